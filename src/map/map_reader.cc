// The map reader over bytes in memory: bounds-checked header, index and record reads.
#include "map/map_reader.h"

#include <cstring>
#include <unordered_set>

#include "map/tile_codec.h"

namespace zevez {
namespace {

// Copies up to n bytes from offset at; gives the number copied (fewer past the end).
size_t copy_from(const uint8_t* file, size_t size, uint64_t at, uint8_t* to, size_t n) {
  // This test must come first: with at beyond size the unsigned subtraction below would wrap to a
  // huge count. For a size of 100, at 90 and n 640, 10 bytes are copied.
  if (at >= size) return 0;
  size_t got = size - at < n ? static_cast<size_t>(size - at) : n;
  std::memcpy(to, file + at, got);
  return got;
}

}  // namespace

// Only the length is checked here and h is left alone on failure; the magic is a separate question
// for has_map_magic.
bool read_map_header(const uint8_t* file, size_t size, map_header& h) {
  if (size < static_cast<size_t>(map_header_size)) return false;
  h = parse_map_header(file);
  return true;
}

bool has_map_magic(const map_header& h) {
  return std::memcmp(h.magic, map_magic_1, 8) == 0 || std::memcmp(h.magic, map_magic_2, 8) == 0;
}

// A position outside the map, or an entry the file does not hold in full, gives 0, the value for
// no tile. With 10 columns, column 3 of row 2 is entry 23, at byte 28 + 4 * 23 = 120.
uint32_t read_index_entry(const uint8_t* file, size_t size, const map_header& h, int col, int row) {
  if (col < 0 || col >= h.map_cols || row < 0 || row >= h.map_rows) return 0;
  uint64_t at = map_header_size + 4 * (static_cast<uint64_t>(row) * h.map_cols + col);
  uint8_t b[4] = {};
  if (copy_from(file, size, at, b, 4) != 4) return 0;
  return static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
         static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
}

tile_read read_map_tile(const uint8_t* file, size_t size, uint32_t e,
                        uint8_t image[tile_image_size]) {
  tile_read r;
  if (e == 0) {
    build_blank_tile(image);
    return r;
  }
  // Clearing first leaves the pixels unlit that a truncated raw record does not supply, and the
  // whole image unlit when a compressed record lacks its length.
  std::memset(image, 0, tile_image_size);
  if (!(e & tile_entry_compressed)) {
    r.kind = tile_record_kind::raw;
    r.damaged = copy_from(file, size, e, image, tile_image_size) != tile_image_size;
    return r;
  }
  r.kind = tile_record_kind::compressed;
  // Bit 31 is only the flag; the rest is the file offset, so 0x80001000 means a compressed record
  // at 0x1000.
  uint64_t at = e & ~tile_entry_compressed;
  uint8_t length[2] = {};
  if (copy_from(file, size, at, length, 2) != 2) {
    r.damaged = true;
    return r;
  }
  // The length is little-endian and does not count its own two bytes: 0x40 0x01 means 320 bytes of
  // code.
  size_t n = length[0] | length[1] << 8;
  if (n > static_cast<size_t>(tile_record_max_code)) {
    // A length above 640 is cut to what the code buffer holds, and the tile is still decoded from
    // that part.
    r.damaged = true;
    n = tile_record_max_code;
  }
  uint8_t code[tile_record_max_code];
  size_t got = copy_from(file, size, at + 2, code, n);
  if (got != n) r.damaged = true;
  r.code_bytes = got;
  decode_tile(code, got, image);
  return r;
}

// Sorts the tiles by their index entries and checks that each record lies within the file, without
// decoding. distinct may be null; it receives the number of different nonzero entries, so tiles
// sharing a record count once.
map_tile_counts survey_map(const uint8_t* file, size_t size, const map_header& h, int* distinct) {
  map_tile_counts counts;
  std::unordered_set<uint32_t> records;
  int64_t count = h.map_cols > 0 && h.map_rows > 0 ? int64_t{h.map_cols} * h.map_rows : 0;
  // Entries that the file does not hold are counted, not visited: a damaged header may claim a
  // billion tiles.
  int64_t held = size > static_cast<size_t>(map_header_size) ? (size - map_header_size) / 4 : 0;
  if (held > count) held = count;
  // Tiles whose entry is cut off count as both none and damaged: if the file holds 60 of 100
  // entries, both start at 40. A stored 0 adds to none alone.
  counts.none = counts.damaged = static_cast<int>(count - held);
  for (int64_t i = 0; i < held; ++i) {
    const uint8_t* b = file + map_header_size + 4 * i;
    uint32_t e = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 |
                 static_cast<uint32_t>(b[2]) << 16 | static_cast<uint32_t>(b[3]) << 24;
    if (e == 0) {
      ++counts.none;
      continue;
    }
    records.insert(e);
    uint64_t at = e & ~tile_entry_compressed;
    if (!(e & tile_entry_compressed)) {
      ++counts.raw;
      if (at + tile_image_size > size) ++counts.damaged;
      continue;
    }
    ++counts.compressed;
    // When even the length lies past the end, 641 stands in for it, so the next test counts the
    // record as damaged.
    size_t n = at + 2 <= size ? (file[at] | file[at + 1] << 8) : tile_record_max_code + 1;
    if (n > static_cast<size_t>(tile_record_max_code) || at + 2 + n > size) ++counts.damaged;
  }
  if (distinct) *distinct = static_cast<int>(records.size());
  return counts;
}

// The window may reach past the map's edges, where the entry reads as 0 and the checkerboard is
// drawn. counts may be null; it is added to, not reset.
bilevel_image render_map(const uint8_t* file, size_t size, const map_header& h, int col0, int row0,
                         int cols, int rows, map_tile_counts* counts) {
  bilevel_image out(cols * tile_pixel_width, rows * tile_pixel_height);
  uint8_t tile[tile_image_size];
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      uint32_t e = read_index_entry(file, size, h, col0 + c, row0 + r);
      tile_read t = read_map_tile(file, size, e, tile);
      if (counts) {
        if (t.damaged) ++counts->damaged;
        switch (t.kind) {
          case tile_record_kind::none:
            ++counts->none;
            break;
          case tile_record_kind::raw:
            ++counts->raw;
            break;
          case tile_record_kind::compressed:
            ++counts->compressed;
            break;
        }
      }
      for (int y = 0; y < tile_pixel_height; ++y) {
        std::memcpy(out.row(r * tile_pixel_height + y) + c * tile_bytes_per_line,
                    tile + y * tile_bytes_per_line, tile_bytes_per_line);
      }
    }
  }
  return out;
}

}  // namespace zevez
