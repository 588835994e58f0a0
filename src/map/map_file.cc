// Map selection: opening a map file, checking its header and loading its tile index.
#include "map/map_file.h"

#include <cstring>
#include <new>

#include "frame/program.h"
#include "frame/shutdown.h"

namespace zevez {
namespace {

int16_t get_le16(const uint8_t* b) { return static_cast<int16_t>(b[0] | (b[1] << 8)); }

int32_t get_le32(const uint8_t* b) {
  return static_cast<int32_t>(static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                              (static_cast<uint32_t>(b[2]) << 16) |
                              (static_cast<uint32_t>(b[3]) << 24));
}

void put_le16(uint8_t* b, int16_t v) {
  b[0] = static_cast<uint8_t>(v);
  b[1] = static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8);
}

void put_le32(uint8_t* b, int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) b[i] = static_cast<uint8_t>(u >> (8 * i));
}

}  // namespace

void build_blank_tile(uint8_t tile[tile_image_size]) {
  for (int line = 0; line < tile_pixel_height; ++line) {
    std::memset(tile + line * tile_bytes_per_line, line % 2 == 0 ? 0xAA : 0x55,
                tile_bytes_per_line);
  }
}

map_header parse_map_header(const uint8_t bytes[map_header_size]) {
  map_header h;
  std::memcpy(h.magic, bytes, sizeof h.magic);
  h.map_cols = get_le16(bytes + 8);
  h.map_rows = get_le16(bytes + 10);
  h.map_west = get_le32(bytes + 12);
  h.map_north = get_le32(bytes + 16);
  h.tile_width = get_le32(bytes + 20);
  h.tile_height = get_le32(bytes + 24);
  return h;
}

void serialize_map_header(const map_header& h, uint8_t bytes[map_header_size]) {
  std::memcpy(bytes, h.magic, sizeof h.magic);
  put_le16(bytes + 8, h.map_cols);
  put_le16(bytes + 10, h.map_rows);
  put_le32(bytes + 12, h.map_west);
  put_le32(bytes + 16, h.map_north);
  put_le32(bytes + 20, h.tile_width);
  put_le32(bytes + 24, h.tile_height);
}

void select_map(program& p, int16_t n) {
  if (n == p.g.current_map) return;
  close_map(p);
  std::unique_ptr<file> stream;
  for (;;) {
    stream = p.mach.open_file(p.cfg.map_file[n - 1], file_mode::read_binary);
    if (stream) break;
    if (n == 1) shutdown(p, -1, "Map-1 open error!!!\n");
    n = 1;
  }
  // A file shorter than the header reads as zeros past its end: such a header has no magic.
  uint8_t bytes[map_header_size] = {};
  stream->read(bytes, sizeof bytes);
  map_header h = parse_map_header(bytes);
  if (std::memcmp(h.magic, map_magic_1, 8) != 0 && std::memcmp(h.magic, map_magic_2, 8) != 0) {
    stream.reset();
    shutdown(p, -1, "Map file format error!!! (maybe for old version)\n");
  }
  p.map.header = h;
  p.g.current_map = n;
  int32_t count = static_cast<int32_t>(h.map_cols) * h.map_rows;
  // The index grows block by block as the file supplies it, so a damaged header that claims
  // millions of tiles costs no more memory than the file holds. Entries that a truncated file
  // does not supply are left out, and the view reads them as 0: no tile there.
  std::vector<uint32_t>& index = p.map.tile_index;
  try {
    uint8_t block[tile_index_block * 4];
    for (int32_t done = 0; done < count;) {
      int32_t take = count - done < tile_index_block ? count - done : tile_index_block;
      size_t got = stream->read(block, static_cast<size_t>(take) * 4) / 4;
      for (size_t i = 0; i < got; ++i)
        index.push_back(static_cast<uint32_t>(get_le32(block + 4 * i)));
      if (got < static_cast<size_t>(take)) break;
      done += take;
    }
  } catch (const std::bad_alloc&) {
    shutdown(p, -1, "Memory Allocation Error\n");
  }
  p.map.map_stream = std::move(stream);
  p.g.view_col = p.g.view_row = nothing_shown;
  for (cache_slot& slot : p.view.tile_cache) slot.tile_col = slot.tile_row = nothing_shown;
  build_blank_tile(p.map.blank_tile);
}

void close_map(program& p) {
  p.map.map_stream.reset();
  p.map.tile_index.clear();
  p.map.tile_index.shrink_to_fit();
}

}  // namespace zevez
