// The tile code decoded one tree step per bit, the way the code is defined: the yardstick that
// the table-driven decode_tile is tested, fuzzed and benchmarked against.
#pragma once

#include <cstddef>
#include <cstdint>

namespace zevez {

// Same contract as decode_tile (tile_codec.h), and the same image for every input.
void decode_tile_reference(const uint8_t* code, size_t n, uint8_t image[640]);

}  // namespace zevez
