// Reading a map file held whole in memory, tile by tile, the way the map view reads it: the
// library under zevez-mapdump, and how tests look into the map files they build.
#pragma once

#include <cstddef>
#include <cstdint>

#include "map/bilevel_image.h"
#include "map/map_file.h"

namespace zevez {

// False when the file is shorter than the header. The magic is not checked here.
bool read_map_header(const uint8_t* file, size_t size, map_header& h);
// Whether the header carries one of the two magics, all 8 bytes compared.
bool has_map_magic(const map_header& h);

// The index entry of tile (col, row) of the grid; 0 (no tile) when the entry lies past the end
// of the file or the tile outside the grid.
uint32_t read_index_entry(const uint8_t* file, size_t size, const map_header& h, int col, int row);

enum class tile_record_kind { none, raw, compressed };

struct tile_read {
  tile_record_kind kind = tile_record_kind::none;
  // The record runs past the end of the file, or a compressed record claims more than 640 code
  // bytes; what is missing reads as 0 and the code is cut at 640 bytes, as the view does.
  bool damaged = false;
  size_t code_bytes = 0;  // compressed: the code bytes decoded
};

// Reads the tile of index entry e into image: the blank checkerboard for entry 0, else the raw
// or the decoded compressed record.
tile_read read_map_tile(const uint8_t* file, size_t size, uint32_t e,
                        uint8_t image[tile_image_size]);

// Counts of index entries by what they lead to.
struct map_tile_counts {
  int none = 0;  // entry 0, or a tile outside the grid
  int raw = 0;
  int compressed = 0;
  int damaged = 0;
};

// Counts the tiles of the whole grid without decoding them; index entries past the end of the
// file count as none and as damaged. distinct counts the records that entries point at (several
// entries may share one).
map_tile_counts survey_map(const uint8_t* file, size_t size, const map_header& h, int* distinct);

// The cols x rows tiles from tile (col0, row0) side by side, the checkerboard where a tile has
// no record or lies outside the grid. cols and rows at least 1; the caller bounds the size.
bilevel_image render_map(const uint8_t* file, size_t size, const map_header& h, int col0, int row0,
                         int cols, int rows, map_tile_counts* counts);

}  // namespace zevez
