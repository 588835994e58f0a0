// The map view: the 5 x 12 screen cells filled from a cache of 60 decoded tiles around a
// position, the cross cursor on it, the status line and the heading arrow.
#pragma once

#include <cstdint>

#include "map/map_file.h"
#include "position/coordinates.h"

namespace zevez {

struct program;

inline constexpr int view_cols = 5;
inline constexpr int view_rows = 12;
inline constexpr int cache_slots = 60;
inline constexpr int16_t nothing_shown = -10;  // view_col/view_row, and a slot holding no tile

struct cache_slot {
  int16_t in_view = 0;
  int16_t tile_col = 0;
  int16_t tile_row = 0;
  uint8_t image[tile_image_size] = {};
};

struct view_state {
  cache_slot tile_cache[cache_slots];
  int16_t cell_ready[cache_slots] = {};  // index j * 5 + i
  uint8_t packed_tile[tile_record_max_code] = {};
};

// Brings the screen up to date for pos: parent-map fall-back, refill when needed, cursor,
// status line, then navigation or the heading arrow (heading in degrees, -1 = none).
void draw_view(program& p, const geo_point& pos, int16_t force_centre, int16_t heading);

// The arrow sprite index (0..15) for a heading of 0 or more degrees.
int16_t heading_arrow(int16_t heading);

}  // namespace zevez
