// Track plotting, key C and track files.
#include "track/track_plot.h"

#include "frame/program.h"
#include "map/map_view.h"
#include "position/line_format.h"
#include "position/play_file.h"
#include "screen/marks.h"
#include "track/track_ring.h"

namespace zevez {

void clear_track(program& p) {
  p.g.view_col = p.g.view_row = nothing_shown;
  p.track.track_oldest = p.track.track_write = p.track.track_draw = 0;
  draw_view(p, p.g.cursor_pos, 0, 0);
}

bool draw_track_step(program& p) {
  track_ring& t = p.track;
  if (t.track_draw == t.track_write) return play_step(p);
  const geo_point& pt = t.track_points[t.track_draw];
  const map_header& h = p.map.header;
  // 64-bit arithmetic: the 32-bit product of a longitude difference and 128 overflows beyond
  // about 46 degrees, and only points that really lie inside the window may be plotted. A
  // damaged header's span of 0 plots nothing.
  if (h.tile_width != 0 && h.tile_height != 0) {
    int64_t x = ((static_cast<int64_t>(pt.lon) - h.map_west -
                  static_cast<int64_t>(p.g.view_col) * h.tile_width) *
                 128) /
                h.tile_width;
    if (x >= 1 && x <= 638) {
      int64_t y = ((static_cast<int64_t>(h.map_north) -
                    static_cast<int64_t>(p.g.view_row) * h.tile_height - pt.lat) *
                   40) /
                  h.tile_height;
      if (y >= 18 && y <= 476) plot_track_dot(p, static_cast<int16_t>(x), static_cast<int16_t>(y));
    }
  }
  t.track_draw = static_cast<int16_t>((t.track_draw + 1) % track_slots);
  return true;
}

void load_track_file(program& p, const char* file_name) {
  std::unique_ptr<file> in = p.mach.open_file(file_name, file_mode::read_text);
  if (!in) return;
  char line[256];
  while (in->read_line(line, sizeof line)) {
    geo_point point;
    int16_t course;
    if (!parse_position_line(p, line, point, course)) continue;
    p.g.last_fix = point;
    add_track_point(p, point, 0);
  }
}

}  // namespace zevez
