// The play file: one recorded line per due moment of the tick counter.
#include "position/play_file.h"

#include "frame/program.h"
#include "map/map_view.h"
#include "position/line_format.h"
#include "track/track_ring.h"

namespace zevez {

bool open_play_file(program& p, const char* file_name) {
  p.play.play_fp = p.mach.open_file(file_name, file_mode::read_text);
  return p.play.play_fp != nullptr;
}

void close_play_file(program& p) { p.play.play_fp.reset(); }

bool play_step(program& p) {
  uint32_t now = p.mach.ticks();
  // Unsigned on both sides: a negative play_speed widens to a threshold never reached, and the
  // counter's return to 0 at midnight makes the next step due at once.
  uint32_t threshold = static_cast<uint32_t>(static_cast<int32_t>(p.cfg.play_speed));
  if (now - p.play.last_play_tick < threshold) return false;
  p.play.last_play_tick = now;
  if (!p.play.play_fp || p.g.play_paused == 1) return false;
  char line[256];
  if (!p.play.play_fp->read_line(line, sizeof line)) {
    p.play.play_fp.reset();
    return true;
  }
  geo_point point;
  int16_t course;
  if (!parse_position_line(p, line, point, course)) return true;
  p.g.last_fix = point;
  add_track_point(p, point, 0);
  if (p.g.manual_mode == 0) draw_view(p, point, 0, course);
  return true;
}

}  // namespace zevez
