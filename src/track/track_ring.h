// The track: a ring of 2000 position slots with mark flags, holding at most 1999 points, the
// oldest dropped when it is full, and the plot position of the track plotter.
#pragma once

#include <cstdint>

#include "position/coordinates.h"

namespace zevez {

struct program;

inline constexpr int16_t track_slots = 2000;

struct track_ring {
  geo_point track_points[track_slots];
  uint8_t track_marks[track_slots] = {};
  int16_t track_oldest = 0;
  int16_t track_write = 0;
  int16_t track_draw = 0;
};

// Appends a point (mark 1 = marked with key M); moves cursor_pos there in automatic mode.
void add_track_point(program& p, const geo_point& point, uint8_t mark);
// Makes plotting start again from the oldest point.
void reset_track_draw(program& p);
// Key M: a marked point at the cursor.
void mark_cursor(program& p);

}  // namespace zevez
