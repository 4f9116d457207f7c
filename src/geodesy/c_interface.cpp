// <mapconv/geodesy.h>: the C++ operations behind plain types. Every argument is checked
// before anything is written, so the span forms never throw into the caller's C frames.

#include <bit>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "geodesy/geodesy.h"
#include "geodesy/geodesy.hpp"

namespace {

namespace g = mapconv::geodesy;

// A field added to one record alone stops the build here. Two fields swapped would pass, since all
// are floats, so the order has to be kept in step by hand.
static_assert(sizeof(mapconv_projection_constants) == sizeof(g::ProjectionConstants));
static_assert(alignof(mapconv_projection_constants) == alignof(g::ProjectionConstants));

// The C record and the C++ one hold the same twelve floats in the same order; a copy,
// not a cast, so that neither type is ever read through the other.
g::ProjectionConstants from_c(const mapconv_projection_constants& c) {
  // bit_cast copies the bytes unchanged, so each float keeps its exact bits, and the caller's
  // record is not referred to once the copy is made.
  return std::bit_cast<g::ProjectionConstants>(c);
}

// Byte ranges of a call's spans, for the overlap test.
struct Range {
  std::uintptr_t begin;
  // One past the last byte: three floats at address 1000 give 1000 to 1012.
  std::uintptr_t end;
  int kind;  // spans of one element type may be one and the same (in place)
};

template <typename T>
Range range(const T* data, std::size_t length, int kind) {
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  return {begin, begin + length * sizeof(T), kind};
}

// A null pointer is accepted together with length 0, the way C callers often describe an empty
// span.
bool null(const void* data, std::size_t length) { return data == nullptr && length != 0; }

// Each output either is one input exactly (the same start, type and length) or touches
// no other span at all.
bool overlapping(std::initializer_list<Range> inputs, std::initializer_list<Range> outputs) {
  auto meet = [](const Range& a, const Range& b) {
    // The ranges are half open, so neighbours such as 1000..1012 and 1012..1024 do not meet. Two
    // empty ranges never meet either, whatever their addresses.
    return a.begin < b.end && b.begin < a.end;
  };
  for (const Range* out = outputs.begin(); out != outputs.end(); ++out) {
    for (const Range& in : inputs) {
      // With latitudes at 1000..1012, northings at 1000..1012 count as in place, but northings at
      // 1004..1016 overlap. The kind matters because an int32 span and a float span of equal
      // length cover the same bytes.
      const bool same = in.begin == out->begin && in.end == out->end && in.kind == out->kind;
      if (!same && meet(in, *out)) return true;
    }
    // Pairs each output with those before it, so every pair is tested once. Being identical is no
    // excuse here: two results cannot share one array.
    for (const Range* other = outputs.begin(); other != out; ++other) {
      if (meet(*other, *out)) return true;
    }
  }
  return false;
}

// The values serve only to be compared in overlapping(); they are not sizes.
enum Kind { f32, i32 };

}  // namespace

extern "C" {

const char* mapconv_status_text(mapconv_status status) {
  switch (status) {
    case MAPCONV_OK: return "ok";
    case MAPCONV_NULL_ARGUMENT: return "null argument";
    case MAPCONV_LENGTH_MISMATCH: return "spans of different lengths";
    case MAPCONV_OVERLAP: return "overlapping spans";
  }
  // C callers can pass a number outside the enumeration; it matches no case and ends here. All the
  // texts are string literals, so nobody frees them.
  return "unknown status";
}

int mapconv_geodesy_version(void) { return MAPCONV_GEODESY_VERSION; }

const mapconv_projection_constants* mapconv_clarke1866(void) {
  // Built on the first call and kept for the life of the program, so the returned pointer stays
  // valid and is the same every time. The caller must not free it.
  static const auto k = std::bit_cast<mapconv_projection_constants>(g::clarke1866());
  return &k;
}

mapconv_status mapconv_set_projection_constants(mapconv_projection_constants* k) {
  if (k == nullptr) return MAPCONV_NULL_ARGUMENT;
  *k = *mapconv_clarke1866();
  // The caller now holds its own copy of the constants and can alter it without touching the
  // shared record.
  return MAPCONV_OK;
}

mapconv_status mapconv_meridian_arc(const mapconv_projection_constants* k, float latitude,
                                    float* arc) {
  if (k == nullptr || arc == nullptr) return MAPCONV_NULL_ARGUMENT;
  *arc = g::meridian_arc(from_c(*k), latitude);
  return MAPCONV_OK;
}

mapconv_status mapconv_geographic_to_utm(const mapconv_projection_constants* k, float latitude,
                                         float longitude, int32_t* zone, float* northing,
                                         float* easting) {
  // All pointers are tested before the conversion, so a failed call leaves every result variable
  // as it was.
  if (k == nullptr || zone == nullptr || northing == nullptr || easting == nullptr) {
    return MAPCONV_NULL_ARGUMENT;
  }
  g::geographic_to_utm(from_c(*k), latitude, longitude, *zone, *northing, *easting);
  return MAPCONV_OK;
}

mapconv_status mapconv_utm_to_geographic(const mapconv_projection_constants* k, int32_t zone,
                                         float northing, float easting, float* latitude,
                                         float* longitude) {
  if (k == nullptr || latitude == nullptr || longitude == nullptr) return MAPCONV_NULL_ARGUMENT;
  // The coordinates arrive by value, so a result may be written back to the variable that supplied
  // one of them.
  g::utm_to_geographic(from_c(*k), zone, northing, easting, *latitude, *longitude);
  return MAPCONV_OK;
}

mapconv_status mapconv_geographic_to_utm_n(const mapconv_projection_constants* k,
                                           const float* latitudes, size_t latitudes_length,
                                           const float* longitudes, size_t longitudes_length,
                                           int32_t* zones, size_t zones_length,
                                           float* northings, size_t northings_length,
                                           float* eastings, size_t eastings_length) {
  // Null is tested before length, so a null span with a nonzero length reports
  // MAPCONV_NULL_ARGUMENT even when the lengths also differ.
  if (k == nullptr || null(latitudes, latitudes_length) || null(longitudes, longitudes_length) ||
      null(zones, zones_length) || null(northings, northings_length) ||
      null(eastings, eastings_length)) {
    return MAPCONV_NULL_ARGUMENT;
  }
  const std::size_t n = latitudes_length;
  // Must come before the overlap test, which measures every span with the one length n.
  if (longitudes_length != n || zones_length != n || northings_length != n ||
      eastings_length != n) {
    return MAPCONV_LENGTH_MISMATCH;
  }
  if (overlapping({range(latitudes, n, f32), range(longitudes, n, f32)},
                  {range(zones, n, i32), range(northings, n, f32), range(eastings, n, f32)})) {
    return MAPCONV_OVERLAP;
  }
  // Empty spans have passed all the checks by now, but a null k is still an error even with
  // nothing to convert.
  if (n == 0) return MAPCONV_OK;
  // All five spans are built with n, so the length check inside the C++ function cannot throw.
  g::geographic_to_utm(from_c(*k), {latitudes, n}, {longitudes, n}, {zones, n}, {northings, n},
                       {eastings, n});
  return MAPCONV_OK;
}

mapconv_status mapconv_utm_to_geographic_n(const mapconv_projection_constants* k,
                                           const int32_t* zones, size_t zones_length,
                                           const float* northings, size_t northings_length,
                                           const float* eastings, size_t eastings_length,
                                           float* latitudes, size_t latitudes_length,
                                           float* longitudes, size_t longitudes_length) {
  if (k == nullptr || null(zones, zones_length) || null(northings, northings_length) ||
      null(eastings, eastings_length) || null(latitudes, latitudes_length) ||
      null(longitudes, longitudes_length)) {
    return MAPCONV_NULL_ARGUMENT;
  }
  const std::size_t n = zones_length;
  if (northings_length != n || eastings_length != n || latitudes_length != n ||
      longitudes_length != n) {
    return MAPCONV_LENGTH_MISMATCH;
  }
  // Latitudes may replace northings or eastings in place, but not zones: those are of kind i32, so
  // sharing their array is reported as an overlap although the elements are equally wide.
  if (overlapping({range(zones, n, i32), range(northings, n, f32), range(eastings, n, f32)},
                  {range(latitudes, n, f32), range(longitudes, n, f32)})) {
    return MAPCONV_OVERLAP;
  }
  if (n == 0) return MAPCONV_OK;
  g::utm_to_geographic(from_c(*k), {zones, n}, {northings, n}, {eastings, n}, {latitudes, n},
                       {longitudes, n});
  return MAPCONV_OK;
}

float mapconv_degrees_minutes_to_degrees(int32_t degrees, float minutes) {
  // No pointers are involved, so there is nothing to refuse and the result is returned directly
  // instead of a status.
  return g::degrees_minutes_to_degrees(degrees, minutes);
}

mapconv_status mapconv_degrees_to_degrees_minutes(float angle, int32_t* degrees,
                                                  float* minutes) {
  // Both results are required; a caller that wants just one still has to supply room for the
  // other.
  if (degrees == nullptr || minutes == nullptr) return MAPCONV_NULL_ARGUMENT;
  g::degrees_to_degrees_minutes(angle, *degrees, *minutes);
  return MAPCONV_OK;
}

}  // extern "C"
