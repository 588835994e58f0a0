// The graphics mode, the table of screen-cell lines and tile blitting.
#include "screen/screen.h"

#include <cstring>

#include "frame/program.h"
#include "frame/shutdown.h"

namespace zevez {
namespace {

constexpr int cell_columns = 5;
constexpr int cell_rows = 12;
constexpr int cell_lines = 40;
constexpr int cell_bytes_per_line = 16;
constexpr int cell_row_bytes = cell_lines * screen_bytes_per_row;  // 3200

constexpr const char refused_message[] = "Can not use VGA mode !!!\n";

}  // namespace

void init_screen(program& p) {
  screen_state& s = p.screen;
  s.saved_video_mode = p.mach.get_video_mode();
  p.mach.set_video_mode(graphics_video_mode);
  if (p.mach.get_video_mode() != graphics_video_mode) {
    // Once on the screen as it is now, and once more by shutdown on the restored one.
    p.mach.console_write(refused_message);
    shutdown(p, -1, refused_message);
  }
  int entry = 0;
  for (int r = 0; r < cell_rows; ++r) {
    for (int c = 0; c < cell_columns; ++c) {
      for (int y = 0; y < cell_lines; ++y) {
        s.screen_line_table[entry++] = static_cast<uint16_t>(
            r * cell_row_bytes + c * cell_bytes_per_line + y * screen_bytes_per_row);
      }
    }
  }
}

void restore_screen(program& p) {
  if (p.screen.saved_video_mode != no_saved_mode) p.mach.set_video_mode(p.screen.saved_video_mode);
}

void blit_tile(program& p, int16_t c, int16_t r, const uint8_t image[640]) {
  // A cell outside the grid would write past the end of display memory.
  if (c < 0 || c >= cell_columns || r < 0 || r >= cell_rows) return;
  uint8_t* frame = p.mach.display_memory();
  const uint16_t* line = &p.screen.screen_line_table[(r * cell_columns + c) * cell_lines];
  for (int y = 0; y < cell_lines; ++y) {
    std::memcpy(frame + line[y], image + y * cell_bytes_per_line, cell_bytes_per_line);
  }
}

void set_text_pos(program& p, int16_t column, int16_t row) { p.mach.set_text_cursor(column, row); }

}  // namespace zevez
