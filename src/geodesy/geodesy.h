/* U.T.M. <-> geographic conversion on the Clarke 1866 ellipsoid, k0 = 0.9996, for C and
   any language that calls C (Rust, Julia, R, Fortran...). The same functions as
   <mapconv/geodesy.hpp> with the same bits; see there for what each computes. Angles in
   degrees, north and west positive; lengths in metres; every value a 32-bit float, zones
   and whole degrees 32-bit integers.

   Every function that takes a pointer returns a status: MAPCONV_OK, or the reason nothing
   was written. A span is a pointer and its number of elements; a null pointer is allowed
   only with 0 elements. */
#ifndef MAPCONV_GEODESY_H
#define MAPCONV_GEODESY_H

#include <stddef.h>
#include <stdint.h>

/* The library's version; the major number is the shared library's SONAME. */
#define MAPCONV_GEODESY_VERSION_MAJOR 2
#define MAPCONV_GEODESY_VERSION_MINOR 0
#define MAPCONV_GEODESY_VERSION_PATCH 0
#define MAPCONV_GEODESY_VERSION                                              \
  (MAPCONV_GEODESY_VERSION_MAJOR * 10000 + MAPCONV_GEODESY_VERSION_MINOR * 100 + \
   MAPCONV_GEODESY_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* The twelve constants, in the order and layout of mapconv::geodesy::ProjectionConstants. */
typedef struct mapconv_projection_constants {
  float degrees_to_radians;
  float eccentricity_squared;
  float sin_one_second;
  float semi_major_axis;
  float spare;
  float full_circle;
  float seconds_per_degree;
  float one;
  float zone_width;
  float scale_factor;
  float second_eccentricity_squared;
  float sin_squared_one_second;
} mapconv_projection_constants;

typedef enum mapconv_status {
  MAPCONV_OK = 0,
  MAPCONV_NULL_ARGUMENT = 1,    /* a null record, result, or span with elements */
  MAPCONV_LENGTH_MISMATCH = 2,  /* the spans of one call have different lengths */
  MAPCONV_OVERLAP = 3           /* an output overlaps another span other than in place */
} mapconv_status;

/* A short English text for a status ("length mismatch"...); never null. */
const char* mapconv_status_text(mapconv_status status);

/* The library's version at run time: MAPCONV_GEODESY_VERSION of the build. */
int mapconv_geodesy_version(void);

/* The record filled with Clarke 1866 and k0 0.9996: ready to pass to every function. */
const mapconv_projection_constants* mapconv_clarke1866(void);

/* Fills a record of the caller's with the same constants. */
mapconv_status mapconv_set_projection_constants(mapconv_projection_constants* k);

mapconv_status mapconv_meridian_arc(const mapconv_projection_constants* k, float latitude,
                                    float* arc);

mapconv_status mapconv_geographic_to_utm(const mapconv_projection_constants* k, float latitude,
                                         float longitude, int32_t* zone, float* northing,
                                         float* easting);

mapconv_status mapconv_utm_to_geographic(const mapconv_projection_constants* k, int32_t zone,
                                         float northing, float easting, float* latitude,
                                         float* longitude);

/* Over spans of points, element by element. An output may be the very input it replaces
   (same pointer, converted in place); any other overlap is MAPCONV_OVERLAP. */
mapconv_status mapconv_geographic_to_utm_n(const mapconv_projection_constants* k,
                                           const float* latitudes, size_t latitudes_length,
                                           const float* longitudes, size_t longitudes_length,
                                           int32_t* zones, size_t zones_length,
                                           float* northings, size_t northings_length,
                                           float* eastings, size_t eastings_length);

mapconv_status mapconv_utm_to_geographic_n(const mapconv_projection_constants* k,
                                           const int32_t* zones, size_t zones_length,
                                           const float* northings, size_t northings_length,
                                           const float* eastings, size_t eastings_length,
                                           float* latitudes, size_t latitudes_length,
                                           float* longitudes, size_t longitudes_length);

float mapconv_degrees_minutes_to_degrees(int32_t degrees, float minutes);

mapconv_status mapconv_degrees_to_degrees_minutes(float angle, int32_t* degrees,
                                                  float* minutes);

#ifdef __cplusplus
}
#endif

#endif
