// Two-colour images as 1-bit grey PNG files.
#include "platform/png_writer.h"

#include <png.h>

#include <vector>

namespace zevez {
namespace {

// libpng reports errors by longjmp back here, so this frame holds nothing that needs unwinding;
// line, room for one row, belongs to the caller.
bool write_rows(std::FILE* f, int width, int height, const uint8_t* rows, size_t stride,
                bool lit_white, uint8_t* line) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 1,
               PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // In a 1-bit grey PNG 1 is white, so lit pixels drawn black are the bits inverted.
  for (int y = 0; y < height; ++y) {
    const uint8_t* row = rows + stride * static_cast<size_t>(y);
    for (size_t i = 0; i < stride; ++i)
      line[i] = lit_white ? row[i] : static_cast<uint8_t>(~row[i]);
    png_write_row(png, line);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

bool write_bilevel_png(std::FILE* f, int width, int height, const uint8_t* rows, size_t stride,
                       bool lit_white) {
  std::vector<uint8_t> line(stride);
  return write_rows(f, width, height, rows, stride, lit_white, line.data());
}

}  // namespace zevez
