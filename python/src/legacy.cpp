// The package's functions as they were before the ufuncs: array-likes broadcast by hand,
// the span forms without the GIL. Built in the build tree only, as mapconv._legacy, for
// the tests and the benchmark to compare the ufuncs' bits and speed with; never installed.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "geodesy/geodesy.hpp"

namespace py = pybind11;
using namespace pybind11::literals;

namespace {

mapconv::geodesy::ProjectionConstants constants;  // set once at import, only read afterwards

using Shape = std::vector<py::ssize_t>;

// Points gathered at a time from a broadcast input: a few buffers that stay in L1.
constexpr std::size_t chunk_points = 4096;

py::module_ numpy() { return py::module_::import("numpy"); }

std::string dtype_name(const py::array& a) { return py::str(a.dtype()).cast<std::string>(); }

py::tuple as_tuple(const Shape& shape) {
  py::tuple t(shape.size());
  for (std::size_t d = 0; d < shape.size(); ++d) t[d] = py::int_(shape[d]);
  return t;
}

// Text is refused rather than parsed with NumPy's reader, which is not the program's;
// complex numbers would lose their imaginary part, dates mean nothing here.
py::array numbers(py::handle value, const char* name) {
  py::array a = numpy().attr("asarray")(value);
  const char kind = a.dtype().kind();
  if (kind != 'b' && kind != 'i' && kind != 'u' && kind != 'f' && kind != 'O') {
    throw py::type_error(std::string(name) + ": numbers expected, not dtype " + dtype_name(a));
  }
  return a;
}

// The array itself when it is already aligned, C-contiguous and of the stored type (a
// read-only one included), a converted copy otherwise.
py::array stored(const py::array& a, const char* dtype) {
  return numpy().attr("require")(a, "dtype"_a = dtype, "requirements"_a = "CA");
}

// Reals are stored as a typed reply is: rounded to the nearest float32.
py::array to_float32(py::handle value, const char* name) {
  return stored(numbers(value, name), "float32");
}

// Integers become int32 only when they are int32 values: wider ones are not wrapped
// around and reals are not truncated, as a cast would do.
py::array to_int32(py::handle value, const char* name) {
  const py::module_ np = numpy();
  py::array a = numbers(value, name);
  // Python integers too wide for int64 arrive as objects; float64 holds every int32.
  if (a.dtype().kind() == 'O') a = np.attr("asarray")(a, "dtype"_a = "float64");
  if (!a.dtype().is(py::dtype::of<std::int32_t>()) && a.size() > 0) {
    const bool whole = a.dtype().kind() != 'f' ||
                       np.attr("array_equal")(np.attr("trunc")(a), a).cast<bool>();
    if (!whole) throw py::value_error(std::string(name) + ": whole numbers expected");
    if (a.attr("min")() < py::int_(INT32_MIN) || a.attr("max")() > py::int_(INT32_MAX)) {
      throw py::value_error(std::string(name) + ": values beyond the 32-bit integer range");
    }
  }
  return stored(a, "int32");
}

// One argument over the broadcast shape, read in C order.
template <typename T>
class Input {
 public:
  explicit Input(py::array a) : array_(std::move(a)) {}

  Shape shape() const { return Shape(array_.shape(), array_.shape() + array_.ndim()); }

  void broadcast_to(const Shape& shape) {
    if (this->shape() == shape) return;
    view_ = numpy().attr("broadcast_to")(array_, as_tuple(shape));
    direct_ = false;
    strides_.assign(view_.strides(), view_.strides() + view_.ndim());
    shape_ = shape;
    buffer_.resize(chunk_points);
  }

  bool direct() const { return direct_; }

  // Elements [start, start + count) of the broadcast; count <= chunk_points unless direct.
  std::span<const T> values(std::size_t start, std::size_t count) {
    const T* data = static_cast<const T*>(array_.data());
    if (direct()) return {data + start, count};
    gather(reinterpret_cast<const char*>(data), start, std::span<T>(buffer_.data(), count));
    return {buffer_.data(), count};
  }

 private:
  void gather(const char* base, std::size_t start, std::span<T> out) const {
    const std::size_t dims = shape_.size();
    std::vector<py::ssize_t> index(dims);
    py::ssize_t offset = 0;
    for (std::size_t d = dims; d-- > 0;) {
      index[d] = static_cast<py::ssize_t>(start % static_cast<std::size_t>(shape_[d]));
      start /= static_cast<std::size_t>(shape_[d]);
      offset += index[d] * strides_[d];
    }
    for (std::size_t i = 0; i < out.size(); ++i) {
      std::memcpy(&out[i], base + offset, sizeof(T));
      // Odometer over the broadcast shape; a zero stride repeats the element.
      for (std::size_t d = dims; d-- > 0;) {
        offset += strides_[d];
        if (++index[d] < shape_[d]) break;
        offset -= strides_[d] * shape_[d];
        index[d] = 0;
      }
    }
  }

  py::array array_;
  bool direct_ = true;  // of the full shape, read in place
  py::array view_;      // otherwise its broadcast view
  Shape shape_;
  std::vector<py::ssize_t> strides_;  // bytes, 0 along broadcast dimensions
  std::vector<T> buffer_;
};

template <typename T>
class Output {
 public:
  explicit Output(const Shape& shape) : array_(shape), data_(array_.mutable_data()) {}
  std::span<T> values(std::size_t start, std::size_t count) { return {data_ + start, count}; }
  // A 0-d result is a NumPy scalar, as a ufunc gives for scalar arguments.
  py::object result() const {
    if (array_.ndim() == 0) return array_[py::tuple()];
    return array_;
  }

 private:
  py::array_t<T> array_;
  T* data_;
};

template <typename... Inputs>
Shape broadcast(Inputs&... inputs) {
  const py::tuple shapes = numpy().attr("broadcast_shapes")(as_tuple(inputs.shape())...);
  Shape shape;
  for (py::handle extent : shapes) shape.push_back(extent.cast<py::ssize_t>());
  (inputs.broadcast_to(shape), ...);
  return shape;
}

std::size_t elements(const Shape& shape) {
  std::size_t n = 1;
  for (py::ssize_t extent : shape) n *= static_cast<std::size_t>(extent);
  return n;
}

// Calls work(start, count) over every point without the GIL: once for the whole arrays
// when every input is read in place, in chunks when one is gathered from a broadcast.
template <typename Work>
void over_points(const Shape& shape, bool all_direct, Work work) {
  const std::size_t n = elements(shape);
  py::gil_scoped_release unlocked;
  const std::size_t step = all_direct ? n : chunk_points;
  for (std::size_t start = 0; start < n; start += step) work(start, std::min(step, n - start));
}

py::tuple geographic_to_utm(py::handle latitude, py::handle longitude) {
  Input<float> lat(to_float32(latitude, "latitude")), lon(to_float32(longitude, "longitude"));
  const Shape shape = broadcast(lat, lon);
  Output<std::int32_t> zone(shape);
  Output<float> northing(shape), easting(shape);
  over_points(shape, lat.direct() && lon.direct(), [&](std::size_t start, std::size_t count) {
    mapconv::geodesy::geographic_to_utm(constants, lat.values(start, count), lon.values(start, count),
                               zone.values(start, count), northing.values(start, count),
                               easting.values(start, count));
  });
  return py::make_tuple(zone.result(), northing.result(), easting.result());
}

py::tuple utm_to_geographic(py::handle zone, py::handle northing, py::handle easting) {
  Input<std::int32_t> z(to_int32(zone, "zone"));
  Input<float> n(to_float32(northing, "northing")), e(to_float32(easting, "easting"));
  const Shape shape = broadcast(z, n, e);
  Output<float> lat(shape), lon(shape);
  over_points(shape, z.direct() && n.direct() && e.direct(),
              [&](std::size_t start, std::size_t count) {
                mapconv::geodesy::utm_to_geographic(constants, z.values(start, count),
                                           n.values(start, count), e.values(start, count),
                                           lat.values(start, count), lon.values(start, count));
              });
  return py::make_tuple(lat.result(), lon.result());
}

py::object meridian_arc(py::handle latitude) {
  Input<float> lat(to_float32(latitude, "latitude"));
  const Shape shape = broadcast(lat);
  Output<float> arc(shape);
  over_points(shape, lat.direct(), [&](std::size_t start, std::size_t count) {
    const std::span<const float> in = lat.values(start, count);
    const std::span<float> out = arc.values(start, count);
    for (std::size_t i = 0; i < count; ++i) out[i] = mapconv::geodesy::meridian_arc(constants, in[i]);
  });
  return arc.result();
}

py::tuple degrees_to_degrees_minutes(py::handle angle) {
  Input<float> a(to_float32(angle, "angle"));
  const Shape shape = broadcast(a);
  Output<std::int32_t> degrees(shape);
  Output<float> minutes(shape);
  over_points(shape, a.direct(), [&](std::size_t start, std::size_t count) {
    const std::span<const float> in = a.values(start, count);
    const std::span<std::int32_t> d = degrees.values(start, count);
    const std::span<float> m = minutes.values(start, count);
    for (std::size_t i = 0; i < count; ++i) mapconv::geodesy::degrees_to_degrees_minutes(in[i], d[i], m[i]);
  });
  return py::make_tuple(degrees.result(), minutes.result());
}

py::object degrees_minutes_to_degrees(py::handle degrees, py::handle minutes) {
  Input<std::int32_t> d(to_int32(degrees, "degrees"));
  Input<float> m(to_float32(minutes, "minutes"));
  const Shape shape = broadcast(d, m);
  Output<float> angle(shape);
  over_points(shape, d.direct() && m.direct(), [&](std::size_t start, std::size_t count) {
    const std::span<const std::int32_t> whole = d.values(start, count);
    const std::span<const float> part = m.values(start, count);
    const std::span<float> out = angle.values(start, count);
    for (std::size_t i = 0; i < count; ++i) {
      out[i] = mapconv::geodesy::degrees_minutes_to_degrees(whole[i], part[i]);
    }
  });
  return angle.result();
}

}  // namespace

PYBIND11_MODULE(_legacy, m) {
  mapconv::geodesy::set_projection_constants(constants);
  m.doc() = "The functions before the ufuncs, for the tests and the benchmark to compare with.";
  m.attr("__version__") = MAPCONV_VERSION;
  m.def("geographic_to_utm", &geographic_to_utm, "latitude"_a, "longitude"_a);
  m.def("utm_to_geographic", &utm_to_geographic, "zone"_a, "northing"_a, "easting"_a);
  m.def("meridian_arc", &meridian_arc, "latitude"_a);
  m.def("degrees_to_degrees_minutes", &degrees_to_degrees_minutes, "angle"_a);
  m.def("degrees_minutes_to_degrees", &degrees_minutes_to_degrees, "degrees"_a, "minutes"_a);
}
