// The conversions over spans of points.

#include <cstddef>
#include <initializer_list>
#include <stdexcept>

#include "geodesy/fp_mode.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/vector_batch.hpp"

namespace mapconv::geodesy {
namespace {

// The vector routines take bare pointers and a single count, so this is where a short span is
// caught. The first mismatch throws, and since the callers check before converting, no output has
// been touched by then.
void require_same_length(std::size_t expected, std::initializer_list<std::size_t> sizes) {
  for (std::size_t size : sizes) {
    if (size != expected) throw std::invalid_argument("geodesy: spans of different lengths");
  }
}

}  // namespace

void geographic_to_utm(const ProjectionConstants& k, std::span<const float> latitudes,
                       std::span<const float> longitudes, std::span<std::int32_t> zones,
                       std::span<float> northings, std::span<float> eastings) {
  require_same_length(latitudes.size(),
                      {longitudes.size(), zones.size(), northings.size(), eastings.size()});
  // Has to be a named object: it then lives until the function returns and spans the vector call
  // below, whereas an unnamed temporary would be gone at the semicolon.
  const fp::StandardMode mode;
  vector_geographic_to_utm(k, latitudes.data(), longitudes.data(), zones.data(), northings.data(),
                           eastings.data(), latitudes.size());
}

void utm_to_geographic(const ProjectionConstants& k, std::span<const std::int32_t> zones,
                       std::span<const float> northings, std::span<const float> eastings,
                       std::span<float> latitudes, std::span<float> longitudes) {
  require_same_length(zones.size(),
                      {northings.size(), eastings.size(), latitudes.size(), longitudes.size()});
  // Declared after the length check, so a call that throws never constructs it. Empty spans pass
  // the check and go on with a count of 0.
  const fp::StandardMode mode;
  vector_utm_to_geographic(k, zones.data(), northings.data(), eastings.data(), latitudes.data(),
                           longitudes.data(), zones.size());
}

}  // namespace mapconv::geodesy
