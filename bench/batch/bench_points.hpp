#pragma once
#include <cstdint>

namespace bench_batch {

// The same pseudo-random points every run, all in U.T.M. zone 18 (72 to 78 W) so that
// cs2cs, which projects to one zone per run, converts the same points.
class Points {
public:
    double uniform(double low, double high) {
        state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
        return low + (high - low) * static_cast<double>(state_ >> 11) / 9007199254740992.0;
    }

private:
    std::uint64_t state_ = 1866;
};

}  // namespace bench_batch
