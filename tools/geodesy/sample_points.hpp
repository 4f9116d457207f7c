#pragma once
// Reproducible random inputs for comparing the fast geodesy with the extended one, by
// index, so that any thread draws the same point i: a quarter each from the accepted
// ranges, the whole fast domain, every float of that domain equally often (every
// exponent down to the subnormals), and the grid coordinates of real points.

#include <bit>
#include <cmath>
#include <cstdint>

#include "geodesy/geodesy.hpp"

namespace geodesy_sample {

enum Kind { accepted, domain, every_float, kinds };
inline constexpr const char* kind_names[kinds] = {"accepted ranges and real points", "whole fast domain",
                                                  "every float equally"};

// The standard record, set once.
inline const mapconv::geodesy::ProjectionConstants& standard_constants() {
  static const mapconv::geodesy::ProjectionConstants k = [] {
    mapconv::geodesy::ProjectionConstants c;
    mapconv::geodesy::set_projection_constants(c);
    return c;
  }();
  return k;
}

// splitmix64's output function.
inline std::uint64_t mix(std::uint64_t x) {
  x += 0x9E3779B97F4A7C15ull;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

struct Draw {
  std::uint64_t state;
  std::uint64_t next() { return state = mix(state); }
  float uniform(double lo, double hi) {
    return static_cast<float>(lo + (hi - lo) * static_cast<double>(next() >> 11) * 0x1p-53);
  }
  // Uniform over the bit patterns of the floats with |v| <= limit, either sign.
  float any_float(float limit) {
    const std::uint64_t r = next();
    const auto top = std::uint64_t{std::bit_cast<std::uint32_t>(limit)} + 1;
    return std::bit_cast<float>(static_cast<std::uint32_t>((r >> 1) % top) | (r & 1 ? 0x80000000u : 0));
  }
};

struct ForwardInput {
  float latitude, longitude;
  Kind kind;
};
struct InverseInput {
  std::int32_t zone;
  float northing, easting;
  Kind kind;
};

inline ForwardInput forward_input(std::uint64_t i) {
  Draw d{i * 2 + 1};
  switch (d.next() & 3) {
    case 0:
    case 3: return {d.uniform(-90, 90), d.uniform(-180, 180), accepted};
    case 1: return {d.uniform(-92, 92), d.uniform(-190, 190), domain};
    default: return {d.any_float(92), d.any_float(190), every_float};
  }
}

inline InverseInput inverse_input(const mapconv::geodesy::ProjectionConstants& k, std::uint64_t i) {
  Draw d{i * 2 + 2};
  const auto zone = static_cast<std::int32_t>(d.next() % 62);
  switch (d.next() & 3) {
    case 0: return {zone, d.uniform(-9997887, 9997886), d.uniform(100000, 900000), accepted};
    case 1: return {zone, d.uniform(-1e7, 1e7), d.uniform(-1e7, 1e7), domain};
    case 2: {
      // Half of them close to the central meridian, where x is tiny.
      const float n = d.any_float(1e7f);
      return {zone, n, d.next() & 1 ? d.any_float(1e7f) : static_cast<float>(500000.0 + d.any_float(1e6f)),
              every_float};
    }
    default: {
      InverseInput in{0, 0, 0, accepted};
      mapconv::geodesy::geographic_to_utm(k, d.uniform(-84, 84), d.uniform(-180, 180), in.zone, in.northing, in.easting);
      return in;
    }
  }
}

}  // namespace geodesy_sample
