// The map file and the one open map. A map file holds a 28-byte header, an index of one 32-bit
// entry per tile and the tile records the index points at (the format: doc/map_file_format.md).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/machine.h"

namespace zevez {

struct program;

inline constexpr char map_magic_1[8] = {'D', 'E', 'D', 'U', 'R', 'A', '1', '\0'};
inline constexpr char map_magic_2[8] = {'D', 'E', 'D', 'U', 'R', 'A', '2', '\0'};
inline constexpr int map_header_size = 28;
inline constexpr uint32_t tile_entry_compressed = 0x80000000u;  // index entry bit 31
inline constexpr int tile_index_block = 4096;                   // entries read at a time

// A tile image: 40 lines of 16 bytes, top line first, most significant bit leftmost, 1 = lit.
inline constexpr int tile_pixel_width = 128;
inline constexpr int tile_pixel_height = 40;
inline constexpr int tile_bytes_per_line = 16;
inline constexpr int tile_image_size = 640;
inline constexpr int tile_record_max_code = 640;  // longest code of a compressed record

// Longitudes and latitudes in 1/100 arc-second.
struct map_header {
  char magic[8] = {};
  int16_t map_cols = 0;
  int16_t map_rows = 0;
  int32_t map_west = 0;
  int32_t map_north = 0;
  int32_t tile_width = 0;
  int32_t tile_height = 0;
};

// Decodes and encodes the 28 little-endian header bytes.
map_header parse_map_header(const uint8_t bytes[map_header_size]);
void serialize_map_header(const map_header& h, uint8_t bytes[map_header_size]);

struct map_state {
  map_header header;
  std::unique_ptr<file> map_stream;
  // The whole tile index, element row * map_cols + col; empty while no map is held. Allocated
  // once per selection, the only allocation after start-up.
  std::vector<uint32_t> tile_index;
  uint8_t blank_tile[tile_image_size] = {};
};

// The checkerboard shown for a tile without data: lines 0, 2, .. 38 0xAA, lines 1, 3, .. 0x55.
void build_blank_tile(uint8_t tile[tile_image_size]);

// Makes map n (1..8) the open map, falling back to map 1 when its file cannot be opened; ends
// the program on a map-1 open failure, a bad magic or no memory. Selecting the open map changes
// nothing.
void select_map(program& p, int16_t n);
// Closes the map file and frees the index. current_map is kept.
void close_map(program& p);

}  // namespace zevez
