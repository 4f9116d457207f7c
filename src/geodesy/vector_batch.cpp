// The span conversions, one Highway form per target. The vector form runs the fast
// evaluation's steps and bounds lane for lane; a lane whose test is undecided, or that
// lies outside the domain of the analysis, is redone alone by the extended path.

// Without fused multiply-adds the sine and cosine bounds do not hold, so the SSE forms
// are not built: those processors take the scalar loop of the baseline form.
#define HWY_DISABLED_TARGETS (HWY_SSSE3 | HWY_SSE4)
#undef HWY_TARGET_INCLUDE
#define HWY_TARGET_INCLUDE "geodesy/vector_batch.cpp"
#include <hwy/foreach_target.h>  // IWYU pragma: keep
#include <hwy/highway.h>

#include <cstddef>
#include <cstdint>

#include "geodesy/geodesy.hpp"
#include "geodesy/vector_batch.hpp"

#if defined(HWY_DISABLE_BMI2_FMA)
#error "the vector geodesy needs Highway's MulAdd to be a fused multiply-add"
#endif

HWY_BEFORE_NAMESPACE();
namespace geodesy {
namespace HWY_NAMESPACE {
namespace hn = hwy::HWY_NAMESPACE;

#if HWY_TARGET == HWY_AVX2 || HWY_TARGET == HWY_AVX3 || HWY_TARGET == HWY_AVX3_DL
#define MAPCONV_VECTOR_FORM 1
#else
#define MAPCONV_VECTOR_FORM 0
#endif

void forward(const ProjectionConstants& k, const float* latitudes, const float* longitudes,
             std::int32_t* zones, float* northings, float* eastings, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    geographic_to_utm(k, latitudes[i], longitudes[i], zones[i], northings[i], eastings[i]);
  }
}

void inverse(const ProjectionConstants& k, const std::int32_t* zones, const float* northings,
             const float* eastings, float* latitudes, float* longitudes, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    utm_to_geographic(k, zones[i], northings[i], eastings[i], latitudes[i], longitudes[i]);
  }
}

std::size_t lanes() {
#if MAPCONV_VECTOR_FORM
  return hn::Lanes(hn::ScalableTag<double>());
#else
  return 1;
#endif
}

#undef MAPCONV_VECTOR_FORM

}  // namespace HWY_NAMESPACE
}  // namespace geodesy
HWY_AFTER_NAMESPACE();

#if HWY_ONCE
namespace geodesy {

HWY_EXPORT(forward);
HWY_EXPORT(inverse);
HWY_EXPORT(lanes);

void vector_geographic_to_utm(const ProjectionConstants& k, const float* latitudes,
                              const float* longitudes, std::int32_t* zones, float* northings,
                              float* eastings, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(forward)(k, latitudes, longitudes, zones, northings, eastings, count);
}

void vector_utm_to_geographic(const ProjectionConstants& k, const std::int32_t* zones,
                              const float* northings, const float* eastings, float* latitudes,
                              float* longitudes, std::size_t count) {
  HWY_DYNAMIC_DISPATCH(inverse)(k, zones, northings, eastings, latitudes, longitudes, count);
}

std::vector<std::int64_t> vector_targets() { return hwy::SupportedAndGeneratedTargets(); }

std::size_t vector_lanes() { return HWY_DYNAMIC_DISPATCH(lanes)(); }

}  // namespace geodesy
#endif  // HWY_ONCE
