// The 8 x 8 font of the large "ERROR!" banner, drawn for this door.
#pragma once

#include <cstdint>

namespace portico {

// The 8 x 8 glyph of a printable character (32-126), one byte per row, bit 7 the left pixel.
const uint8_t* BannerGlyph(unsigned char ch);

}  // namespace portico
