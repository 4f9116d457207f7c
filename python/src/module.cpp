// The compiled part of the Python package: the conversions as NumPy ufuncs, whose inner
// loops run the geodesy's span forms over runs of points (NumPy broadcasts, casts, takes
// out= and where=, and releases the GIL around them), and the results rows.

#define NPY_NO_DEPRECATED_API NPY_1_7_API_VERSION
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <numpy/arrayobject.h>
#include <numpy/ufuncobject.h>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <span>
#include <string>
#include <type_traits>
#include <vector>

#include "geodesy/geodesy.hpp"
#include "points/point.hpp"
#include "textio/row_format.hpp"

namespace py = pybind11;
using namespace pybind11::literals;
namespace geodesy = mapconv::geodesy;

namespace {

const geodesy::ProjectionConstants& constants = geodesy::clarke1866();

// ---- storing the inputs ----

// Points converted per call of a span form when an argument has to be gathered or cast:
// a few buffers that stay in L1.
constexpr npy_intp chunk_points = 2048;

template <typename T>
T load(const char* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A real is stored as a typed reply is: rounded to the nearest float32.
inline float stored_float(float v) { return v; }
inline float stored_float(double v) { return static_cast<float>(v); }

// A zone or whole degrees: the int32 value itself, or nothing (`valid` cleared) for an
// integer beyond int32 or a real that is not a whole number in its range, NaN included;
// never wrapped around or truncated as a cast would do.
inline std::int32_t stored_int(std::int32_t v, bool&) { return v; }
inline std::int32_t stored_int(std::int64_t v, bool& valid) {
  if (v < INT32_MIN || v > INT32_MAX) {
    valid = false;
    return 0;
  }
  return static_cast<std::int32_t>(v);
}
inline std::int32_t stored_int(double v, bool& valid) {
  if (!(v >= INT32_MIN && v <= INT32_MAX) || std::trunc(v) != v) {
    valid = false;
    return 0;
  }
  return static_cast<std::int32_t>(v);
}

// Elements [start, start + count) of one operand as the stored type S: in place when the
// operand already is a contiguous run of S, otherwise converted into `buffer`.
template <typename S, typename T>
const S* input(const char* base, npy_intp step, npy_intp start, npy_intp count, S* buffer,
               bool* valid = nullptr) {
  const char* p = base + start * step;
  if constexpr (std::is_same_v<S, T>) {
    if (step == sizeof(T)) return reinterpret_cast<const S*>(p);
  }
  for (npy_intp i = 0; i < count; ++i) {
    const T v = load<T>(p + i * step);
    if constexpr (std::is_same_v<S, float>) {
      buffer[i] = stored_float(v);
    } else {
      buffer[i] = stored_int(v, valid[i]);
    }
  }
  return buffer;
}

// Where a span form writes one output: in place, or into `buffer` for `flush`.
template <typename S>
S* output(char* base, npy_intp step, npy_intp start, S* buffer) {
  if (step == sizeof(S)) return reinterpret_cast<S*>(base + start * step);
  return buffer;
}

template <typename S>
void flush(char* base, npy_intp step, npy_intp start, npy_intp count, const S* values) {
  char* p = base + start * step;
  if (values == reinterpret_cast<const S*>(p)) return;
  for (npy_intp i = 0; i < count; ++i) std::memcpy(p + i * step, &values[i], sizeof(S));
}

// The floating-point flags that NumPy reads after a loop are the caller's own, plus
// "invalid" for an integer argument that could not be stored: the geodesy's internal
// steps (NaN lanes, x87 conversions) raise flags that say nothing about the results.
class Flags {
 public:
  Flags() { std::fegetexceptflag(&saved_, FE_ALL_EXCEPT); }
  ~Flags() {
    std::fesetexceptflag(&saved_, FE_ALL_EXCEPT);
    if (invalid_) std::feraiseexcept(FE_INVALID);
  }
  void invalid() { invalid_ = true; }

 private:
  std::fexcept_t saved_;
  bool invalid_ = false;
};

constexpr float nan = std::numeric_limits<float>::quiet_NaN();

// Integer arguments not stored: their points' results are NaN.
template <typename... Outputs>
void mark_unstored(const bool* valid, npy_intp count, Flags& flags, Outputs*... outputs) {
  for (npy_intp i = 0; i < count; ++i) {
    if (!valid[i]) {
      ((outputs[i] = nan), ...);
      flags.invalid();
    }
  }
}

// ---- the inner loops: NumPy's signature, one per type combination ----

template <typename Real>
void geographic_to_utm_loop(char** args, const npy_intp* dimensions, const npy_intp* steps,
                            void*) {
  Flags flags;
  float lat[chunk_points], lon[chunk_points], n_buf[chunk_points], e_buf[chunk_points];
  std::int32_t z_buf[chunk_points];
  for (npy_intp start = 0; start < dimensions[0]; start += chunk_points) {
    const npy_intp count = std::min(chunk_points, dimensions[0] - start);
    const std::size_t c = static_cast<std::size_t>(count);
    const float* la = input<float, Real>(args[0], steps[0], start, count, lat);
    const float* lo = input<float, Real>(args[1], steps[1], start, count, lon);
    std::int32_t* z = output(args[2], steps[2], start, z_buf);
    float* n = output(args[3], steps[3], start, n_buf);
    float* e = output(args[4], steps[4], start, e_buf);
    geodesy::geographic_to_utm(constants, {la, c}, {lo, c}, {z, c}, {n, c}, {e, c});
    flush(args[2], steps[2], start, count, z);
    flush(args[3], steps[3], start, count, n);
    flush(args[4], steps[4], start, count, e);
  }
}

template <typename Zone, typename Real>
void utm_to_geographic_loop(char** args, const npy_intp* dimensions, const npy_intp* steps,
                            void*) {
  Flags flags;
  std::int32_t zone[chunk_points];
  bool valid[chunk_points];
  float north[chunk_points], east[chunk_points], la_buf[chunk_points], lo_buf[chunk_points];
  for (npy_intp start = 0; start < dimensions[0]; start += chunk_points) {
    const npy_intp count = std::min(chunk_points, dimensions[0] - start);
    const std::size_t c = static_cast<std::size_t>(count);
    constexpr bool checked = !std::is_same_v<Zone, std::int32_t>;
    if constexpr (checked) std::fill_n(valid, count, true);
    const std::int32_t* z = input<std::int32_t, Zone>(args[0], steps[0], start, count, zone, valid);
    const float* n = input<float, Real>(args[1], steps[1], start, count, north);
    const float* e = input<float, Real>(args[2], steps[2], start, count, east);
    float* la = output(args[3], steps[3], start, la_buf);
    float* lo = output(args[4], steps[4], start, lo_buf);
    geodesy::utm_to_geographic(constants, {z, c}, {n, c}, {e, c}, {la, c}, {lo, c});
    if constexpr (checked) mark_unstored(valid, count, flags, la, lo);
    flush(args[3], steps[3], start, count, la);
    flush(args[4], steps[4], start, count, lo);
  }
}

template <typename Real>
void meridian_arc_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*) {
  Flags flags;
  for (npy_intp i = 0; i < dimensions[0]; ++i) {
    const float lat = stored_float(load<Real>(args[0] + i * steps[0]));
    const float arc = geodesy::meridian_arc(constants, lat);
    std::memcpy(args[1] + i * steps[1], &arc, sizeof arc);
  }
}

template <typename Real>
void split_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*) {
  Flags flags;
  for (npy_intp i = 0; i < dimensions[0]; ++i) {
    std::int32_t degrees;
    float minutes;
    geodesy::degrees_to_degrees_minutes(stored_float(load<Real>(args[0] + i * steps[0])), degrees,
                                        minutes);
    std::memcpy(args[1] + i * steps[1], &degrees, sizeof degrees);
    std::memcpy(args[2] + i * steps[2], &minutes, sizeof minutes);
  }
}

template <typename Whole, typename Real>
void combine_loop(char** args, const npy_intp* dimensions, const npy_intp* steps, void*) {
  Flags flags;
  for (npy_intp i = 0; i < dimensions[0]; ++i) {
    bool valid = true;
    const std::int32_t degrees = stored_int(load<Whole>(args[0] + i * steps[0]), valid);
    float angle = geodesy::degrees_minutes_to_degrees(
        degrees, stored_float(load<Real>(args[1] + i * steps[1])));
    if (!valid) {
      angle = nan;
      flags.invalid();
    }
    std::memcpy(args[2] + i * steps[2], &angle, sizeof angle);
  }
}

// ---- the ufuncs ----

// What a ufunc's loops carry as their data: the names of its inputs, for the messages.
struct Names {
  const char* inputs[3];
};

// NumPy's own type resolution, after refusing what it would take but is not a number
// here: booleans and objects (None among them) would be cast to 1, 0 or NaN; text is not
// read with NumPy's reader, which is not the program's; complex numbers would lose their
// imaginary part; dates mean nothing here.
int resolve_types(PyUFuncObject* ufunc, NPY_CASTING casting, PyArrayObject** operands,
                  PyObject* type_tuple, PyArray_Descr** out_dtypes) {
  const Names* names = static_cast<const Names*>(ufunc->data[0]);
  for (int i = 0; i < ufunc->nin; ++i) {
    PyArray_Descr* dtype = PyArray_DESCR(operands[i]);
    if (dtype->kind != 'i' && dtype->kind != 'u' && dtype->kind != 'f') {
      PyErr_Format(PyExc_TypeError, "%s() argument %s: numbers expected, not dtype %S",
                   ufunc->name, names->inputs[i], reinterpret_cast<PyObject*>(dtype));
      return -1;
    }
  }
  return PyUFunc_DefaultTypeResolver(ufunc, casting, operands, type_tuple, out_dtypes);
}

// Loops are tried in order, the first one whose inputs NumPy casts safely is taken: the
// stored types first, then float64 reals (rounded in the loop), int64 integers (range
// checked in the loop) and float64 integers (whole numbers only).
struct Loop {
  PyUFuncGenericFunction function;
  std::initializer_list<char> types;  // inputs, then outputs
};

py::object make_ufunc(const char* name, int nin, int nout, std::initializer_list<Loop> loops,
                      const Names& names, const char* doc) {
  // NumPy keeps the pointers: they live as long as the module, in static storage.
  static std::vector<std::vector<PyUFuncGenericFunction>> functions;
  static std::vector<std::vector<void*>> data;
  static std::vector<std::vector<char>> types;
  functions.emplace_back();
  data.emplace_back();
  types.emplace_back();
  for (const Loop& loop : loops) {
    functions.back().push_back(loop.function);
    data.back().push_back(const_cast<Names*>(&names));
    types.back().insert(types.back().end(), loop.types);
  }
  PyObject* ufunc = PyUFunc_FromFuncAndData(
      functions.back().data(), data.back().data(), types.back().data(),
      static_cast<int>(loops.size()), nin, nout, PyUFunc_None, name, doc, 0);
  if (ufunc == nullptr) throw py::error_already_set();
  reinterpret_cast<PyUFuncObject*>(ufunc)->type_resolver = &resolve_types;
  return py::reinterpret_steal<py::object>(ufunc);
}

constexpr char i32 = NPY_INT32, i64 = NPY_INT64, f32 = NPY_FLOAT32, f64 = NPY_FLOAT64;


// ---- the results rows ----

py::module_ numpy() { return py::module_::import("numpy"); }

std::string dtype_name(const py::array& a) { return py::str(a.dtype()).cast<std::string>(); }

// The ufuncs' refusals, for the rows' own arguments.
py::array numbers(py::handle value, const char* name) {
  py::array a = numpy().attr("asarray")(value);
  const char kind = a.dtype().kind();
  if (kind != 'i' && kind != 'u' && kind != 'f') {
    throw py::type_error(std::string("results_rows() argument ") + name +
                         ": numbers expected, not dtype " + dtype_name(a));
  }
  return a;
}

py::array to_float32(py::handle value, const char* name) {
  return numbers(value, name).attr("astype")("float32", "copy"_a = false);
}

// Integers become int32 only when they are int32 values: wider ones are not wrapped
// around and reals are not truncated, as a cast would do.
py::array to_int32(py::handle value, const char* name) {
  const py::module_ np = numpy();
  py::array a = numbers(value, name);
  if (!a.dtype().is(py::dtype::of<std::int32_t>()) && a.size() > 0) {
    const bool whole = a.dtype().kind() != 'f' ||
                       np.attr("array_equal")(np.attr("trunc")(a), a).cast<bool>();
    if (!whole) throw py::value_error(std::string(name) + ": whole numbers expected");
    if (a.attr("min")() < py::int_(INT32_MIN) || a.attr("max")() > py::int_(INT32_MAX)) {
      throw py::value_error(std::string(name) + ": values beyond the 32-bit integer range");
    }
  }
  return a.attr("astype")("int32", "copy"_a = false);
}

constexpr std::size_t row_width = 68;  // the visible text; the terminator is not part of it

// The rows as NumPy stores str: 68 UCS-4 code units each. The inputs are broadcast and
// made contiguous by NumPy; the text is a few times their size, so the copies hardly show.
py::array results_rows(py::handle zone, py::handle northing, py::handle easting,
                       py::handle latitude, py::handle longitude) {
  const py::module_ np = numpy();
  const py::tuple broadcast = np.attr("broadcast_arrays")(
      to_int32(zone, "zone"), to_float32(northing, "northing"), to_float32(easting, "easting"),
      to_float32(latitude, "latitude"), to_float32(longitude, "longitude"));
  py::array_t<std::int32_t, py::array::c_style | py::array::forcecast> z(broadcast[0]);
  py::array_t<float, py::array::c_style | py::array::forcecast> n(broadcast[1]), e(broadcast[2]),
      lat(broadcast[3]), lon(broadcast[4]);
  const py::array shaped = broadcast[0];
  std::vector<py::ssize_t> shape(shaped.shape(), shaped.shape() + shaped.ndim());
  py::array rows(py::dtype("<U" + std::to_string(row_width)), shape);
  auto* text = static_cast<std::uint32_t*>(rows.mutable_data());
  const std::size_t count = static_cast<std::size_t>(z.size());
  const std::int32_t* zs = z.data();
  const float *ns = n.data(), *es = e.data(), *lats = lat.data(), *lons = lon.data();
  py::gil_scoped_release unlocked;
  textio::RowBuffer row;
  for (std::size_t i = 0; i < count; ++i) {
    points::Point p;
    p.zone = zs[i];
    p.northing = ns[i];
    p.easting = es[i];
    p.latitude = lats[i];
    p.longitude = lons[i];
    // The angles are split as the U.T.M. and decimal-degree conversions split them.
    geodesy::degrees_to_degrees_minutes(p.latitude, p.latitude_degrees, p.latitude_minutes);
    geodesy::degrees_to_degrees_minutes(p.longitude, p.longitude_degrees, p.longitude_minutes);
    points::format_point_row(p, points::shown_latitude(p.latitude_degrees, p.latitude_minutes),
                             points::shown_longitude(p.longitude_degrees, p.longitude_minutes),
                             row);
    std::uint32_t* out = text + i * row_width;
    for (std::size_t c = 0; c < row_width; ++c) out[c] = static_cast<unsigned char>(row[c]);
  }
  return rows;
}

py::str results_row(py::handle zone, py::handle northing, py::handle easting,
                    py::handle latitude, py::handle longitude) {
  const py::array rows = results_rows(zone, northing, easting, latitude, longitude);
  if (rows.ndim() != 0) {
    throw py::type_error("results_row takes one point; results_rows takes arrays");
  }
  return rows.attr("item")();
}

constexpr const char* module_doc = R"(Exact Clarke 1866 U.T.M. conversions on NumPy arrays.

Every value is stored as the program stores it: angles in decimal degrees and lengths in
metres as float32, zones and whole degrees as int32. Latitudes are positive north,
longitudes positive WEST (east is negative); northings are metres from the equator,
negative in the south, with no false northing; eastings are 500000 m on the central
meridian. Each result is bit for bit the one the interactive program computes.

The conversions are NumPy ufuncs: inputs are array-likes of any shape, broadcast
together; outputs are new float32 or int32 arrays of the broadcast shape (NumPy scalars
for scalar inputs), or the arrays given as out=, written where where= is true. Booleans,
objects (None among them), text, complex numbers and dates are refused (TypeError). A
pandas nullable array passes its missing values on: the results are missing there. Dask
Arrays are converted lazily, block by block (the two- and three-output conversions once
mapconv.dask has been imported).
)";

constexpr const char* geographic_to_utm_doc = R"(Convert latitude and longitude to U.T.M. zone, northing and easting.

Parameters
----------
latitude : array_like
    Degrees, north positive, south negative.
longitude : array_like
    Degrees, WEST positive, east negative; any value, not brought into +-180.

    Both are stored as float32 first: a float64 (or integer) input is rounded to the
    nearest float32, as the program rounds a typed reply. Contiguous float32 arrays
    are read in place, without a copy.
out : tuple of three arrays, optional
where : array_like of bool, optional
    As for every ufunc.

Returns
-------
zone : ndarray of int32
    (186 - longitude) / 6 truncated toward zero; not folded into 1..60: 180 W is zone 1,
    longitudes from 180 to 192 W are zone 0 and 180 E is zone 61.
northing : ndarray of float32
    Metres from the equator, negative in the south (no false northing).
easting : ndarray of float32
    Metres, 500000 on the central meridian, growing eastward.

Notes
-----
Nothing is range-checked. Integers follow the x87 machine's rules: 6 * zone wraps in
32 bits (from about +-2.1e9 degrees), and a NaN or an infinite longitude, or one beyond
about +-1.29e10 degrees, gives the integer indefinite -2147483648 as the zone, with the
northing and easting the series make of it (infinities; NaN from NaN).

Examples
--------
>>> zone, northing, easting = geographic_to_utm(45.5, 75.5)
>>> int(zone), float(northing), float(easting)
(18, 5038400.5, 460935.4375)
)";

constexpr const char* utm_to_geographic_doc = R"(Convert U.T.M. zone, northing and easting to latitude and longitude.

Parameters
----------
zone : array_like of integers
    Zone number; the central meridian is 183 - 6 * zone degrees west, for any zone.
    Stored as int32. An integer beyond its range, or a real that is not a whole number
    (NaN among them), is not wrapped or truncated: that point's latitude and longitude
    are NaN, and NumPy reports an invalid value (a RuntimeWarning, by default).
northing : array_like
    Metres from the equator, negative in the south (no false northing).
easting : array_like
    Metres, 500000 on the central meridian.

    Northing and easting are stored as float32 first: a float64 input is rounded to the
    nearest float32, as the program rounds a typed reply. Contiguous int32 and float32
    arrays are read in place, without a copy.
out : tuple of two arrays, optional
where : array_like of bool, optional
    As for every ufunc.

Returns
-------
latitude : ndarray of float32
    Degrees, north positive.
longitude : ndarray of float32
    Degrees, WEST positive, east negative; not brought into +-180.

Notes
-----
Nothing is range-checked; near the pole the series give values beyond +-90 and +-180.
A NaN or infinite northing, or one beyond about +-1.85e12 m, gives NaN for both.

Examples
--------
>>> latitude, longitude = utm_to_geographic(18, 5038400.5, 460935.4375)
>>> float(latitude), float(longitude)
(45.5, 75.5)
)";

constexpr const char* meridian_arc_doc = R"(Meridian arc from the equator to a latitude, times the scale factor 0.9996.

Parameters
----------
latitude : array_like
    Degrees, north positive; stored as float32 first (a float64 is rounded to nearest).

Returns
-------
ndarray of float32
    Metres, negative in the south; meridian_arc(90) is 9997887, the pole's northing.
)";

constexpr const char* split_doc = R"(Split decimal degrees into whole degrees and minutes, as the results table does.

Parameters
----------
angle : array_like
    Degrees (north or west positive); stored as float32 first (a float64 is rounded to
    nearest).

Returns
-------
degrees : ndarray of int32
    The angle truncated toward zero; -2147483648 (the integer indefinite) beyond the
    int32 range and for NaN, with minutes (angle + 2^31) * 60.
minutes : ndarray of float32
    Minutes, with the angle's sign, below 60 in magnitude: -5.5 is -5 degrees and -30
    minutes, -0.25 is 0 degrees and -15 minutes.
)";

constexpr const char* combine_doc = R"(Combine whole degrees and minutes into decimal degrees: minutes / 60 + degrees.

Parameters
----------
degrees : array_like of integers
    Whole degrees, with the angle's sign; stored as int32 (an integer beyond its range
    or a real that is not whole gives NaN, with NumPy's invalid-value report).
minutes : array_like
    Minutes, with the angle's sign; stored as float32 first. Nothing is checked: 5
    degrees and 90 minutes give 6.5, -5 degrees and 30 minutes give -4.5.

Returns
-------
ndarray of float32
    Decimal degrees.
)";

constexpr const char* row_doc = R"(results_row(zone, northing, easting, latitude, longitude)
--

The results row the conversion screen shows for one point, as a 68-character str.

Parameters
----------
zone : int
    Stored as int32: integers beyond its range and reals that are not whole numbers
    raise ValueError.
northing, easting : float
    Metres, shown truncated to whole metres.
latitude, longitude : float
    Degrees, north and west positive; shown in whole degrees and minutes with one
    decimal and the letters N/S and W/E, split as the U.T.M. and decimal-degree
    conversions split them.

    Values are stored as utm_to_geographic and geographic_to_utm store them. Pass one
    direction's inputs with its outputs, e.g. ``results_row(18, 5038400.5, 460935.44,
    45.5, 75.5)``.

Returns
-------
str
    Zone in columns 0-3, northing 7-15, easting 17-25, latitude 33-44, longitude 53-67;
    a number too wide for its field shows as asterisks.

Examples
--------
>>> results_row(18, 5038400.5, 460935.4375, 45.5, 75.5)
'  18     5038400    460935         45   30.0N            75    30.0W'
)";

constexpr const char* rows_doc = R"(results_rows(zone, northing, easting, latitude, longitude)
--

The results rows of many points: results_row over broadcast array-likes.

Returns
-------
ndarray of str (dtype '<U68')
    One 68-character row per point, of the broadcast shape (not a ufunc: NumPy's ufuncs
    write no text).
)";


const Names forward_names{{"latitude", "longitude"}};
const Names inverse_names{{"zone", "northing", "easting"}};
const Names arc_names{{"latitude"}};
const Names split_names{{"angle"}};
const Names combine_names{{"degrees", "minutes"}};

}  // namespace

PYBIND11_MODULE(_core, m) {
  if (_import_array() < 0 || _import_umath() < 0) throw py::error_already_set();
  py::options options;
  options.disable_function_signatures();
  m.doc() = module_doc;
  m.attr("__version__") = MAPCONV_VERSION;
  m.attr("geographic_to_utm") = make_ufunc(
      "geographic_to_utm", 2, 3,
      {{geographic_to_utm_loop<float>, {f32, f32, i32, f32, f32}},
       {geographic_to_utm_loop<double>, {f64, f64, i32, f32, f32}}},
      forward_names, geographic_to_utm_doc);
  m.attr("utm_to_geographic") = make_ufunc(
      "utm_to_geographic", 3, 2,
      {{utm_to_geographic_loop<std::int32_t, float>, {i32, f32, f32, f32, f32}},
       {utm_to_geographic_loop<std::int64_t, float>, {i64, f32, f32, f32, f32}},
       {utm_to_geographic_loop<std::int32_t, double>, {i32, f64, f64, f32, f32}},
       {utm_to_geographic_loop<std::int64_t, double>, {i64, f64, f64, f32, f32}},
       {utm_to_geographic_loop<double, float>, {f64, f32, f32, f32, f32}},
       {utm_to_geographic_loop<double, double>, {f64, f64, f64, f32, f32}}},
      inverse_names, utm_to_geographic_doc);
  m.attr("meridian_arc") = make_ufunc(
      "meridian_arc", 1, 1,
      {{meridian_arc_loop<float>, {f32, f32}}, {meridian_arc_loop<double>, {f64, f32}}},
      arc_names, meridian_arc_doc);
  m.attr("degrees_to_degrees_minutes") = make_ufunc(
      "degrees_to_degrees_minutes", 1, 2,
      {{split_loop<float>, {f32, i32, f32}}, {split_loop<double>, {f64, i32, f32}}}, split_names,
      split_doc);
  m.attr("degrees_minutes_to_degrees") = make_ufunc(
      "degrees_minutes_to_degrees", 2, 1,
      {{combine_loop<std::int32_t, float>, {i32, f32, f32}},
       {combine_loop<std::int64_t, float>, {i64, f32, f32}},
       {combine_loop<std::int32_t, double>, {i32, f64, f32}},
       {combine_loop<std::int64_t, double>, {i64, f64, f32}},
       {combine_loop<double, float>, {f64, f32, f32}},
       {combine_loop<double, double>, {f64, f64, f32}}},
      combine_names, combine_doc);
  m.def("results_row", &results_row, "zone"_a, "northing"_a, "easting"_a, "latitude"_a,
        "longitude"_a, row_doc);
  m.def("results_rows", &results_rows, "zone"_a, "northing"_a, "easting"_a, "latitude"_a,
        "longitude"_a, rows_doc);
}
