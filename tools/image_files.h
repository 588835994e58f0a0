// Image files for the map tools: a PNG (any colour type, thresholded) or a PBM (P1 or P4) read
// into a bilevel_image, and a bilevel_image written as a 1-bit PNG.
#pragma once

#include <string>

#include "map/bilevel_image.h"

namespace zevez {

struct image_read_options {
  int threshold = 128;  // PNG: a grey level (0..255) below it is lit (dark is lit)
  bool invert = false;  // light pixels (PNG) or PBM 0 bits are lit instead
};

// Largest image read, in pixels: keeps the grey buffer of a PNG within 256 MiB.
inline constexpr long long max_image_pixels = 1LL << 28;

// Reads the file into image. False on failure, with error naming the problem (cannot open, not
// a PNG or PBM, damaged data, too large); image is then empty.
bool read_image_file(const std::string& path, const image_read_options& options,
                     bilevel_image& image, std::string& error);

// Writes a 1-bit greyscale PNG: lit pixels black on white, or white on black when
// lit_white. False on failure, with error naming it.
bool write_png_file(const std::string& path, const bilevel_image& image, bool lit_white,
                    std::string& error);

}  // namespace zevez
