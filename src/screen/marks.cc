// The cross cursor and its blinking, the track dots and the direction arrow, all drawn straight
// into display memory.
#include "screen/marks.h"

#include <cstring>

#include "frame/program.h"

namespace zevez {
namespace {

constexpr int cross_reach = 12;  // rows above and below the middle row
// The waist of the hourglass is one column left of x; cross_shape bit 31 is column x - 13.
constexpr int cross_left_offset = 13;
// Largest x whose four bytes b..b + 3 (b = (x - 13) / 8) still lie in the pixel row; the lit
// pixels then reach column 639 at most. From 13 to this x no lit pixel is off the row.
constexpr int cross_fast_max_x = (screen_bytes_per_row - 4) * 8 + 7 + cross_left_offset;  // 628

constexpr uint32_t cross_row(int k) { return ((uint32_t{1} << (2 * k + 1)) - 1) << (19 - k); }

void xor_pixel(uint8_t* frame, int x, int y) {
  if (x < 0 || x >= screen_width || y < 0 || y >= screen_height) return;
  frame[y * screen_bytes_per_row + x / 8] ^= static_cast<uint8_t>(0x80 >> (x % 8));
}

}  // namespace

const uint32_t cross_shape[13] = {
    cross_row(0),  cross_row(1),  cross_row(2),  cross_row(3), cross_row(4),
    cross_row(5),  cross_row(6),  cross_row(7),  cross_row(8), cross_row(9),
    cross_row(10), cross_row(11), cross_row(12),
};

void xor_cross(program& p, int16_t x, int16_t y) {
  uint8_t* frame = p.mach.display_memory();
  // Widened to int so that x - 13 and y + 12 cannot overflow for any int16 input.
  const int cx = x;
  const bool fast = cx >= cross_left_offset && cx <= cross_fast_max_x;
  for (int i = -cross_reach; i <= cross_reach; ++i) {
    const int row = y + i;
    if (row < 0 || row >= screen_height) continue;
    const uint32_t pattern = cross_shape[i < 0 ? -i : i];
    if (fast) {
      const int s = (cx - cross_left_offset) % 8;
      const int b = (cx - cross_left_offset) / 8;
      const uint32_t bits = pattern >> s;
      uint8_t* at = frame + row * screen_bytes_per_row + b;
      at[0] ^= static_cast<uint8_t>(bits >> 24);
      at[1] ^= static_cast<uint8_t>(bits >> 16);
      at[2] ^= static_cast<uint8_t>(bits >> 8);
      at[3] ^= static_cast<uint8_t>(bits);
    } else {
      // Near the left or right edge: pixel by pixel, leaving out what lies off the screen.
      for (int bit = 0; bit < 32; ++bit) {
        if (pattern & (uint32_t{1} << bit))
          xor_pixel(frame, cx - cross_left_offset + 31 - bit, row);
      }
    }
  }
}

void show_cross(program& p, int16_t x, int16_t y) {
  cross_state& c = p.cross;
  c.cross_x = x;
  c.cross_y = y;
  c.cross_active = 1;
  c.cross_visible = 1;
  c.blinks_left = cross_blinks;
  xor_cross(p, x, y);
}

void hide_cross(program& p) {
  cross_state& c = p.cross;
  if (c.cross_active != 1 || c.cross_visible != 1) return;
  xor_cross(p, c.cross_x, c.cross_y);
  c.cross_active = 0;
}

bool blink_cursor(program& p) {
  cross_state& c = p.cross;
  if (c.cross_active == 0) return false;
  const uint32_t t = p.mach.ticks();
  // Unsigned difference: when the count goes back to 0 at midnight it is huge and the check
  // passes at once.
  if (t - c.blink_last_tick < blink_interval) return false;
  c.blink_last_tick = t;
  if (c.blinks_left == 0) return false;
  --c.blinks_left;
  xor_cross(p, c.cross_x, c.cross_y);
  c.cross_visible = static_cast<int16_t>(1 - c.cross_visible);
  return true;
}

void plot_track_dot(program& p, int16_t x, int16_t y) {
  uint8_t* frame = p.mach.display_memory();
  xor_pixel(frame, x, y - 1);
  xor_pixel(frame, x - 1, y);
  xor_pixel(frame, x + 1, y);
  xor_pixel(frame, x, y + 1);
}

void draw_arrow(program& p, int16_t index) {
  // Any index outside 0..16 draws sprite 16 (the empty one), so the table is never read
  // outside its bounds.
  if (index < 0 || index >= arrow_sprite_count) index = arrow_none;
  uint8_t* frame = p.mach.display_memory();
  constexpr int arrow_first_byte = screen_bytes_per_row - 4;  // pixel column 608
  for (int r = 0; r < 32; ++r) {
    std::memcpy(frame + r * screen_bytes_per_row + arrow_first_byte, arrow_sprites[index][r], 4);
  }
}

}  // namespace zevez
