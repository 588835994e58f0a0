// A two-colour raster of any size, the form a whole map takes on its way into and out of a map
// file (map_writer.h, map_reader.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zevez {

// Rows top first, each (width + 7) / 8 bytes, most significant bit leftmost, 1 = lit; the bits
// after the last pixel of a row are 0.
struct bilevel_image {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> bits;

  bilevel_image() = default;
  // width and height at least 0; every pixel unlit.
  bilevel_image(int w, int h)
      : width(w), height(h), bits(static_cast<size_t>((w + 7) / 8) * static_cast<size_t>(h)) {}

  size_t stride() const { return static_cast<size_t>((width + 7) / 8); }
  uint8_t* row(int y) { return bits.data() + stride() * static_cast<size_t>(y); }
  const uint8_t* row(int y) const { return bits.data() + stride() * static_cast<size_t>(y); }
  // x in 0..width - 1, y in 0..height - 1.
  bool lit(int x, int y) const { return (row(y)[x / 8] >> (7 - x % 8)) & 1; }
  void set(int x, int y, bool on) {
    uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
    if (on) {
      row(y)[x / 8] |= bit;
    } else {
      row(y)[x / 8] &= static_cast<uint8_t>(~bit);
    }
  }
};

}  // namespace zevez
