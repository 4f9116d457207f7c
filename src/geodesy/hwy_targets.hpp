#pragma once
// The Highway targets the geodesy builds, for every file that includes Highway: before
// <hwy/foreach_target.h> or <hwy/highway.h>.

// The SVE targets' vectors are sizeless and cannot be held in a lane group's array.
#ifndef HWY_DISABLED_TARGETS
#define HWY_DISABLED_TARGETS (HWY_SVE | HWY_SVE2 | HWY_SVE_256 | HWY_SVE2_128)
#endif
