// PC text attributes: foreground in the low four bits, background in the high four.
#pragma once

#include <cstdint>

namespace screens {

using Attribute = std::uint8_t;

// A role's colour value and the monochrome value that replaces it for good.
struct AttributePair {
    Attribute colour;
    Attribute monochrome;
};

}  // namespace screens
