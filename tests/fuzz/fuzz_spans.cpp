// The span conversions against the single-point ones: for any bit patterns of the
// inputs, on every Highway form this processor runs, in place or not, whatever
// floating-point mode the caller has set, every output has the bits that the
// single-point function gives for that element.
//
// Byte 0 chooses the run: bit 0 the direction (set: U.T.M. to geographic), bit 1 outputs
// over the inputs (in place), bits 2-3 the caller's rounding direction, bit 4 flush to
// zero and denormals are zero, bits 5-7 the form (an index into the forms built and run
// here, modulo their number). The rest: points, 8 bytes each forward (latitude,
// longitude) and 12 inverse (zone, northing, easting), native byte order.
#include <cfenv>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <hwy/targets.h>
#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#endif

#include "geodesy/geodesy.hpp"
#include "geodesy/vector_batch.hpp"

namespace {

const mapconv::geodesy::ProjectionConstants& constants() {
    static const mapconv::geodesy::ProjectionConstants k = [] {
        mapconv::geodesy::ProjectionConstants c;
        mapconv::geodesy::set_projection_constants(c);
        return c;
    }();
    return k;
}

const std::vector<std::int64_t>& forms() {
    static const std::vector<std::int64_t> targets = mapconv::geodesy::vector_targets();
    return targets;
}

std::uint32_t bits(float v) {
    std::uint32_t b;
    std::memcpy(&b, &v, sizeof b);
    return b;
}

[[noreturn]] void finding(const char* direction, std::int64_t target, std::size_t index) {
    std::fprintf(stderr, "fuzz_spans: %s on %s: point %zu differs from the single-point bits\n", direction,
                 hwy::TargetName(target), index);
    std::abort();
}

// The caller's mode for the span call, and the standard one back afterwards.
class CallerMode {
public:
    explicit CallerMode(std::uint8_t choice) {
        static constexpr int roundings[] = {FE_TONEAREST, FE_DOWNWARD, FE_UPWARD, FE_TOWARDZERO};
        std::fesetround(roundings[choice >> 2 & 3]);
#if defined(__x86_64__) || defined(__i386__)
        if ((choice & 16) != 0) _mm_setcsr(_mm_getcsr() | 0x8040);  // FTZ and DAZ
#endif
    }
    ~CallerMode() {
        std::fesetround(FE_TONEAREST);
#if defined(__x86_64__) || defined(__i386__)
        _mm_setcsr(_mm_getcsr() & ~0x8040u);
#endif
    }
    CallerMode(const CallerMode&) = delete;
    CallerMode& operator=(const CallerMode&) = delete;
};

template <class T>
T take(const std::uint8_t*& at) {
    T v;
    std::memcpy(&v, at, sizeof v);
    at += sizeof v;
    return v;
}

void forward(const std::uint8_t* at, std::size_t count, std::uint8_t choice, std::int64_t target) {
    const auto& k = constants();
    std::vector<float> latitudes(count), longitudes(count), northings(count), eastings(count);
    std::vector<std::int32_t> zones(count), want_zones(count);
    std::vector<float> want_northings(count), want_eastings(count);
    for (std::size_t i = 0; i < count; ++i) {
        latitudes[i] = take<float>(at);
        longitudes[i] = take<float>(at);
        mapconv::geodesy::geographic_to_utm(k, latitudes[i], longitudes[i], want_zones[i], want_northings[i],
                                   want_eastings[i]);
    }
    const bool in_place = (choice & 2) != 0;
    float* north = in_place ? latitudes.data() : northings.data();
    float* east = in_place ? longitudes.data() : eastings.data();
    {
        const CallerMode mode(choice);
        mapconv::geodesy::geographic_to_utm(k, latitudes, longitudes, zones, {north, count}, {east, count});
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (zones[i] != want_zones[i] || bits(north[i]) != bits(want_northings[i]) ||
            bits(east[i]) != bits(want_eastings[i])) {
            finding("geographic to U.T.M.", target, i);
        }
    }
}

void inverse(const std::uint8_t* at, std::size_t count, std::uint8_t choice, std::int64_t target) {
    const auto& k = constants();
    std::vector<std::int32_t> zones(count);
    std::vector<float> northings(count), eastings(count), latitudes(count), longitudes(count);
    std::vector<float> want_latitudes(count), want_longitudes(count);
    for (std::size_t i = 0; i < count; ++i) {
        zones[i] = take<std::int32_t>(at);
        northings[i] = take<float>(at);
        eastings[i] = take<float>(at);
        mapconv::geodesy::utm_to_geographic(k, zones[i], northings[i], eastings[i], want_latitudes[i], want_longitudes[i]);
    }
    const bool in_place = (choice & 2) != 0;
    float* lat = in_place ? northings.data() : latitudes.data();
    float* lon = in_place ? eastings.data() : longitudes.data();
    {
        const CallerMode mode(choice);
        mapconv::geodesy::utm_to_geographic(k, zones, northings, eastings, {lat, count}, {lon, count});
    }
    for (std::size_t i = 0; i < count; ++i) {
        if (bits(lat[i]) != bits(want_latitudes[i]) || bits(lon[i]) != bits(want_longitudes[i])) {
            finding("U.T.M. to geographic", target, i);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::uint8_t choice = data[0];
    const std::int64_t target = forms()[(choice >> 5) % forms().size()];
    const bool inverse_direction = (choice & 1) != 0;
    const std::size_t count = (size - 1) / (inverse_direction ? 12 : 8);
    hwy::SetSupportedTargetsForTest(target);
    if (inverse_direction) {
        inverse(data + 1, count, choice, target);
    } else {
        forward(data + 1, count, choice, target);
    }
    hwy::SetSupportedTargetsForTest(0);
    return 0;
}
