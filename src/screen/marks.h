// Marks drawn straight into display memory over the tiles: the blinking cross cursor and the
// track dots (both XOR, removed by drawing them again) and the 32 x 32 direction arrow in the
// top-right corner (which replaces the pixels under it).
#pragma once

#include <cstdint>

namespace zevez {

struct program;

inline constexpr int arrow_sprite_count = 17;  // 16 directions and the empty sprite 16
inline constexpr int16_t arrow_none = 16;
inline constexpr int cross_blinks = 10;
inline constexpr uint32_t blink_interval = 8;  // ticks

struct cross_state {
  int16_t cross_x = 0;
  int16_t cross_y = 0;
  int16_t cross_active = 0;
  int16_t cross_visible = 0;
  int16_t blinks_left = 0;
  uint32_t blink_last_tick = 0;
};

// Rows of the cross at row distance 0..12: bit 31 is column x - 13, bit 0 column x + 18.
extern const uint32_t cross_shape[13];
// 17 sprites of 32 rows of 4 bytes, most significant bit leftmost. Sprite k (0..15) points
// k * 22.5 degrees clockwise from up; sprite 16 is empty.
extern const uint8_t arrow_sprites[arrow_sprite_count][32][4];

void xor_cross(program& p, int16_t x, int16_t y);
void show_cross(program& p, int16_t x, int16_t y);
void hide_cross(program& p);
// Idle task: one blink toggle when 8 ticks have passed since the last passing check. Gives true
// when it changed the screen.
bool blink_cursor(program& p);
void plot_track_dot(program& p, int16_t x, int16_t y);
void draw_arrow(program& p, int16_t index);

}  // namespace zevez
