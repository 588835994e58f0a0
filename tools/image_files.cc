// PNG through libpng (its simplified reader, which turns every colour type into 8-bit grey) and
// PBM by hand.
#include "tools/image_files.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/png_writer.h"

namespace zevez {
namespace {

// Reads PNG and PBM files into a two-colour image and writes such an image as PNG. read_image_file
// looks at the first bytes, not the file name, and passes the work to read_png, which makes pixels
// lit by a grey threshold, or to read_pbm, which takes the bits as they are. Both refuse empty or
// oversized images before allocating pixels. Failures return false with a message in error, and a
// failed read leaves the image empty.
struct file_closer {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Call this straight after the failing call, since later library calls may overwrite errno.
std::string system_error(const std::string& what, const std::string& path) {
  return what + " " + path + ": " + std::strerror(errno);
}

bool read_png(const std::string& path, const image_read_options& options, bilevel_image& image,
              std::string& error) {
  png_image png{};
  // libpng needs the version set and the rest of the structure zero before reading begins.
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) {
    error = path + ": damaged PNG (" + png.message + ")";
    return false;
  }
  // The product is taken in long long because two 32-bit sizes can overflow 32 bits.
  if (png.width == 0 || png.height == 0 ||
      static_cast<long long>(png.width) * png.height > max_image_pixels) {
    // Reading has begun but will not be finished, so libpng's state must be freed here.
    png_image_free(&png);
    error = path + ": PNG of " + std::to_string(png.width) + " x " + std::to_string(png.height) +
            " pixels is empty or too large";
    return false;
  }
  // The format must be set before PNG_IMAGE_SIZE, which works out the buffer size from it: one
  // byte per pixel here.
  png.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> grey(PNG_IMAGE_SIZE(png));
  png_color white{255, 255, 255};  // transparent parts count as background paper
  // A row stride of 0 means rows packed without gaps, which the row offset y * width below relies
  // on.
  if (!png_image_finish_read(&png, &white, grey.data(), 0, nullptr)) {
    error = path + ": damaged PNG (" + png.message + ")";
    png_image_free(&png);
    return false;
  }
  image = bilevel_image(static_cast<int>(png.width), static_cast<int>(png.height));
  for (int y = 0; y < image.height; ++y) {
    const uint8_t* from = grey.data() + static_cast<size_t>(y) * png.width;
    for (int x = 0; x < image.width; ++x) {
      bool dark = from[x] < options.threshold;
      // With a threshold of 128, grey 100 is dark and is lit unless invert is set; grey 200 is lit
      // only with invert. Pixels are only ever set, so the new image must start clear.
      if (dark != options.invert) image.set(x, y, true);
    }
  }
  return true;
}

// PBM header fields: whitespace and # comments (to the end of the line) between them.
bool pbm_number(std::FILE* f, long long& value) {
  int c = std::fgetc(f);
  for (;;) {
    if (c == '#') {
      while (c != EOF && c != '\n') c = std::fgetc(f);
    } else if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
      c = std::fgetc(f);
    } else {
      break;
    }
  }
  if (c < '0' || c > '9') return false;
  value = 0;
  while (c >= '0' && c <= '9') {
    value = value * 10 + (c - '0');
    // Checked after each digit, so a long row of digits is refused before the value can overflow.
    if (value > max_image_pixels) return false;
    c = std::fgetc(f);
  }
  // One whitespace character ends a number; after the height the P4 data follows it at once.
  return c == EOF || c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

bool read_pbm(std::FILE* f, const std::string& path, char kind, const image_read_options& options,
              bilevel_image& image, std::string& error) {
  long long w = 0, h = 0;
  if (!pbm_number(f, w) || !pbm_number(f, h)) {
    error = path + ": damaged PBM header";
    return false;
  }
  if (w == 0 || h == 0 || w * h > max_image_pixels) {
    error = path + ": PBM of " + std::to_string(w) + " x " + std::to_string(h) +
            " pixels is empty or too large";
    return false;
  }
  image = bilevel_image(static_cast<int>(w), static_cast<int>(h));
  if (kind == '4') {
    // P4 rows are packed bits padded to a whole byte, so each is read straight into the image's
    // row; stride must equal that row length.
    size_t stride = image.stride();
    for (int y = 0; y < image.height; ++y) {
      if (std::fread(image.row(y), 1, stride, f) != stride) {
        error = path + ": PBM data ends at row " + std::to_string(y);
        // Rows already read are dropped, so a caller never gets part of an image.
        image = {};
        return false;
      }
      // The bits after the last pixel of a row are not part of the image.
      if (image.width % 8 != 0) image.row(y)[stride - 1] &= 0xFF00 >> (image.width % 8);
    }
  } else {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) {
        int c = std::fgetc(f);
        // P1 pixels are single digits that need no space between them, so "0110" is four pixels.
        // Whitespace and comments may come before any of them.
        while (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '#') {
          if (c == '#') {
            while (c != EOF && c != '\n') c = std::fgetc(f);
          }
          c = std::fgetc(f);
        }
        if (c != '0' && c != '1') {
          error = path + ": PBM data ends or is damaged at row " + std::to_string(y);
          image = {};
          return false;
        }
        if (c == '1') image.set(x, y, true);
      }
    }
  }
  // PBM pixels are already two-valued, so the threshold plays no part and inversion is a separate
  // pass. It stops at the width, leaving the padding bits 0.
  if (options.invert) {
    for (int y = 0; y < image.height; ++y) {
      for (int x = 0; x < image.width; ++x) image.set(x, y, !image.lit(x, y));
    }
  }
  return true;
}

}  // namespace

bool read_image_file(const std::string& path, const image_read_options& options,
                     bilevel_image& image, std::string& error) {
  image = {};
  file_ptr f(std::fopen(path.c_str(), "rb"));
  if (!f) {
    error = system_error("cannot open", path);
    return false;
  }
  uint8_t magic[8] = {};
  size_t got = std::fread(magic, 1, sizeof magic, f.get());
  if (got == 8 && png_sig_cmp(magic, 0, 8) == 0) {
    // read_png opens the file again by its path, so this handle is closed first.
    f.reset();
    return read_png(path, options, image, error);
  }
  if (got >= 2 && magic[0] == 'P' && (magic[1] == '1' || magic[1] == '4')) {
    // Up to eight bytes were read for the signature; the PBM header continues right after its
    // two-character mark.
    std::fseek(f.get(), 2, SEEK_SET);
    return read_pbm(f.get(), path, static_cast<char>(magic[1]), options, image, error);
  }
  error = path + ": not a PNG or PBM (P1 or P4) image";
  return false;
}

bool write_png_file(const std::string& path, const bilevel_image& image, bool lit_white,
                    std::string& error) {
  // Checked before opening, because "wb" would already have emptied an existing file.
  if (image.width <= 0 || image.height <= 0) {
    error = "nothing to write to " + path;
    return false;
  }
  file_ptr f(std::fopen(path.c_str(), "wb"));
  if (!f) {
    error = system_error("cannot create", path);
    return false;
  }
  if (!write_bilevel_png(f.get(), image.width, image.height, image.bits.data(), image.stride(),
                         lit_white)) {
    error = "cannot write " + path;
    return false;
  }
  // Buffered bytes may not have reached the disk yet. Flushing here lets a full disk be reported,
  // since file_closer ignores the result of fclose.
  if (std::fflush(f.get()) != 0 || std::ferror(f.get())) {
    error = system_error("cannot write", path);
    return false;
  }
  return true;
}

}  // namespace zevez
