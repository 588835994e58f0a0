// The map file writer: tiles cut from the image, coded, shared where identical, and laid out
// after the header and the index.
#include "map/map_writer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "map/tile_codec.h"

namespace zevez {
namespace {

// Overwrites four bytes that must already exist: at + 4 may not exceed out.size(), since nothing
// here grows the vector. build_map_file sizes the index first and then fills its slots through
// this.
void put_le32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Returns an empty string when the input can be built. build_map_file relies on these tests for
// its narrowing casts and for spans above 0, so it must call this before computing anything.
std::string check_layout(const bilevel_image& image, const map_georef& where,
                         const map_build_options& options) {
  if (image.width <= 0 || image.height <= 0) return "the image is empty";
  if (image.bits.size() < image.stride() * static_cast<size_t>(image.height)) {
    return "the image holds fewer bytes than its size needs";
  }
  // Rounds up, so a partly filled last column or row counts: 129 pixels across need 2 columns.
  int64_t cols = (image.width + tile_pixel_width - 1) / tile_pixel_width;
  int64_t rows = (image.height + tile_pixel_height - 1) / tile_pixel_height;
  if (cols > INT16_MAX || rows > INT16_MAX) {
    return "the image needs more than 32767 tile columns or rows";
  }
  if (where.tile_width <= 0 || where.tile_height <= 0) {
    return "the tile width and height must be above 0";
  }
  // Only these two edges can leave the range: west and north are 32-bit already, and positive
  // spans move east and south away from them.
  int64_t east = int64_t{where.map_west} + cols * where.tile_width;
  int64_t south = int64_t{where.map_north} - rows * where.tile_height;
  if (east > INT32_MAX || south < INT32_MIN) {
    return "the map's east or south edge lies outside the 32-bit range";
  }
  if (options.magic_version != 1 && options.magic_version != 2) {
    return "the magic version must be 1 or 2";
  }
  return {};
}

}  // namespace

map_georef georef_from_extent(int32_t west, int32_t east, int32_t north, int32_t south, int width,
                              int height, std::string& error) {
  map_georef g;
  error.clear();
  if (width <= 0 || height <= 0) {
    error = "the image is empty";
  } else if (east <= west) {
    error = "the east edge must lie east of the west edge";
  } else if (north <= south) {
    error = "the north edge must lie north of the south edge";
  }
  if (!error.empty()) return g;
  // 64 bits: the spans can be up to 2^32 units, times 128.
  int64_t across = int64_t{east} - west, down = int64_t{north} - south;
  g.map_west = west;
  g.map_north = north;
  // Adding half the divisor rounds to nearest: 1000 units over 300 pixels give (128000 + 150) /
  // 300 = 427 units per tile, where plain division would give 426.
  int64_t tile_width = (across * tile_pixel_width + width / 2) / width;
  int64_t tile_height = (down * tile_pixel_height + height / 2) / height;
  if (tile_width < 1 || tile_height < 1) {
    error = "the image has more than one pixel per 1/100 arc-second";
  } else if (tile_width > INT32_MAX || tile_height > INT32_MAX) {
    error = "a tile would span more than the 32-bit range";
  } else {
    // Set only when both spans pass, so a failed call leaves both at 0, which check_layout
    // refuses.
    g.tile_width = static_cast<int32_t>(tile_width);
    g.tile_height = static_cast<int32_t>(tile_height);
  }
  return g;
}

// Clearing the tile first lets both early exits, right of the image and below it, leave background
// behind.
void cut_tile(const bilevel_image& image, int col, int row, uint8_t tile[tile_image_size]) {
  std::memset(tile, 0, tile_image_size);
  int x0 = col * tile_pixel_width;
  if (x0 >= image.width) return;
  // Pixels of the tile's lines that lie inside the image; the rest of each line stays 0.
  int inside = image.width - x0 < tile_pixel_width ? image.width - x0 : tile_pixel_width;
  // With an image 300 pixels wide, column 2 starts at x0 = 256 and has 44 pixels inside: 5 whole
  // bytes, then 4 bits kept by the mask 0xF0. The mask keeps stray bits after the row's last pixel
  // from becoming tile pixels, which would also defeat the blank test and record sharing.
  int whole = inside / 8, part = inside % 8;
  for (int y = 0; y < tile_pixel_height; ++y) {
    int source = row * tile_pixel_height + y;
    if (source >= image.height) break;
    // Tiles start at multiples of 128 pixels, so x0 / 8 is exact and no bit shifting is needed.
    const uint8_t* from = image.row(source) + x0 / 8;
    uint8_t* to = tile + y * tile_bytes_per_line;
    std::memcpy(to, from, whole);
    if (part != 0) to[whole] = static_cast<uint8_t>(from[whole] & (0xFF00 >> part));
  }
}

map_build_result build_map_file(const bilevel_image& image, const map_georef& where,
                                const map_build_options& options) {
  map_build_result result;
  result.error = check_layout(image, where, options);
  if (!result.error.empty()) return result;

  map_header h;
  std::memcpy(h.magic, options.magic_version == 1 ? map_magic_1 : map_magic_2, sizeof h.magic);
  h.map_cols = static_cast<int16_t>((image.width + tile_pixel_width - 1) / tile_pixel_width);
  h.map_rows = static_cast<int16_t>((image.height + tile_pixel_height - 1) / tile_pixel_height);
  h.map_west = where.map_west;
  h.map_north = where.map_north;
  h.tile_width = where.tile_width;
  h.tile_height = where.tile_height;
  result.tiles = h.map_cols * h.map_rows;

  std::vector<uint8_t>& out = result.file;
  size_t index_at = map_header_size;
  // The new bytes are zero, so an index entry reads as "no tile" until put_le32 fills it.
  out.resize(index_at + 4 * static_cast<size_t>(result.tiles));
  serialize_map_header(h, out.data());

  // Raw and compressed records can share this map without being confused: a raw key has 640 bytes,
  // a compressed one at most 639.
  std::unordered_map<std::string, uint32_t> written;  // record bytes -> index entry
  uint8_t tile[tile_image_size];
  uint8_t record[tile_image_size];
  constexpr size_t max_offset = 0x7FFFFFFF;  // offsets have 31 bits
  for (int row = 0; row < h.map_rows; ++row) {
    for (int col = 0; col < h.map_cols; ++col) {
      // Row by row, the order in which index_entry in the map view looks tiles up. It is an
      // offset, not a pointer, so it stays valid when appending records reallocates the vector.
      size_t slot = index_at + 4 * (static_cast<size_t>(row) * h.map_cols + col);
      cut_tile(image, col, row, tile);
      bool blank = std::all_of(tile, tile + tile_image_size, [](uint8_t b) { return b == 0; });
      if (blank && options.blank_as_none) {
        ++result.none;
        continue;  // the entry stays 0
      }
      // Compressed only when the 2-byte length and the code together are below 640 bytes.
      size_t n = encode_tile(tile, record + 2, tile_image_size - 3);
      std::string_view bytes;
      uint32_t kind = 0;
      // A result of 0 means no code within the limit, and the tile is stored raw.
      if (n > 0) {
        // Length low byte first, as load_tile reads it: 300 code bytes are stored as 0x2C, 0x01.
        record[0] = static_cast<uint8_t>(n);
        record[1] = static_cast<uint8_t>(n >> 8);
        bytes = {reinterpret_cast<const char*>(record), n + 2};
        kind = tile_entry_compressed;
      } else {
        bytes = {reinterpret_cast<const char*>(tile), tile_image_size};
      }
      // A copy is needed because bytes only views the tile or record buffer, which the next tile
      // overwrites.
      std::string key(bytes);
      if (options.share_records) {
        auto found = written.find(key);
        if (found != written.end()) {
          put_le32(out, slot, found->second);
          ++result.shared;
          continue;
        }
      }
      if (out.size() + bytes.size() > max_offset) {
        // This also empties out, which refers to result.file, so a failure returns neither a
        // partial file nor counts.
        result = {};
        result.error = "the map file would reach 2 GiB";
        return result;
      }
      // Taken before the insert, while the file's size is still the offset where this record will
      // begin.
      uint32_t entry = static_cast<uint32_t>(out.size()) | kind;
      out.insert(out.end(), bytes.begin(), bytes.end());
      put_le32(out, slot, entry);
      if (options.share_records) written.emplace(std::move(key), entry);
      ++(kind ? result.compressed : result.raw);
    }
  }
  return result;
}

}  // namespace zevez
