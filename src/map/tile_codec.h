// The code of compressed tile records: the tile's lines replaced by their XOR with the line
// above, then the 5120 pixels run-length coded with the Modified Huffman code words of T.4,
// white (0) and black (1) runs alternating from white, the colour changing after every code word
// (make-up words included), seven 0 bits a zero-length run in both colours. The format:
// doc/tile_code_format.md.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zevez {

inline constexpr int tile_pixels = 5120;

// Decodes n code bytes into a 640-byte tile image. Never reads beyond code[n - 1] and never
// writes outside image; a code that ends before pixel 5120 leaves the pixels it did not reach 0
// (before the difference stage is undone).
void decode_tile(const uint8_t* code, size_t n, uint8_t image[640]);

// Encodes a 640-byte tile image into out (room for out_size bytes); gives the number of bytes
// written, or 0 when the code does not fit. decode_tile gives the image back exactly.
size_t encode_tile(const uint8_t image[640], uint8_t* out, size_t out_size);

}  // namespace zevez
