// Recognising printed characters in display memory by their glyphs.
#include "platform/console_font.h"

#include <cstring>

namespace zevez {

char recognise_glyph(const uint8_t rows[glyph_height]) {
  for (int c = 0x20; c <= 0x7E; ++c) {
    if (std::memcmp(rows, console_font_glyphs[c], glyph_height) == 0) return static_cast<char>(c);
  }
  return 0;
}

}  // namespace zevez
