// The 8 x 16 console font that both backends draw text with: Terminus, in the code page 437
// order of the PC's character set.
#pragma once

#include <cstdint>

namespace zevez {

inline constexpr int glyph_width = 8;
inline constexpr int glyph_height = 16;

// Glyph of every character code: 16 rows of 8 pixels, top row first, most significant bit
// leftmost, 1 = lit. Codes 0x20..0x7E are ASCII, each with a glyph of its own; a code the font
// has no picture for (0x00 among them) is blank.
extern const uint8_t console_font_glyphs[256][glyph_height];

// The printable ASCII character (0x20..0x7E) whose glyph the 16 rows are, or 0 when they are the
// glyph of none (a blank cell gives ' ').
char recognise_glyph(const uint8_t rows[glyph_height]);

}  // namespace zevez
