// Two-colour images written as 1-bit grey PNG files through libpng: the screenshots of the
// machines and the pictures of the map tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace zevez {

// Writes width x height pixels from rows of stride bytes each (most significant bit leftmost,
// 1 = lit) to f, lit pixels white when lit_white, else black. False when libpng fails (a write
// error); f is left open either way.
bool write_bilevel_png(std::FILE* f, int width, int height, const uint8_t* rows, size_t stride,
                       bool lit_white);

}  // namespace zevez
