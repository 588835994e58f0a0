// The graphics screen: the 640 x 480 two-colour mode and back, the 5 x 12 grid of screen cells
// of 128 x 40 pixels that show map tiles, and the text cursor for text over the map.
#pragma once

#include <cstdint>

namespace zevez {

struct program;

inline constexpr int screen_line_count = 2400;  // 60 cells of 40 lines
inline constexpr uint8_t no_saved_mode = 0xFF;

struct screen_state {
  uint8_t saved_video_mode = no_saved_mode;
  // Offset into display memory of line y of cell (c, r), at entry (r * 5 + c) * 40 + y.
  uint16_t screen_line_table[screen_line_count] = {};
};

// Saves the video mode and enters the graphics mode; ends the program with "Can not use VGA
// mode !!!" when the adapter refuses it.
void init_screen(program& p);
// Back to the video mode saved by init_screen; nothing before the first init_screen.
void restore_screen(program& p);
// Copies a 640-byte tile image into screen cell (c 0..4, r 0..11), replacing what was there.
void blit_tile(program& p, int16_t c, int16_t r, const uint8_t image[640]);
// Puts the text cursor at (column 0..79, row 0..29).
void set_text_pos(program& p, int16_t column, int16_t row);

}  // namespace zevez
