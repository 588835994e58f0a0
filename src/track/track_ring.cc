// The track point ring.
#include "track/track_ring.h"

#include "frame/program.h"

namespace zevez {

void add_track_point(program& p, const geo_point& point, uint8_t mark) {
  track_ring& t = p.track;
  t.track_points[t.track_write] = point;
  t.track_marks[t.track_write] = mark;
  if (p.g.manual_mode == 0) p.g.cursor_pos = point;
  t.track_write = static_cast<int16_t>((t.track_write + 1) % track_slots);
  // One slot always stays free: a full ring drops its oldest point. track_draw is left alone.
  if (t.track_write == t.track_oldest) {
    t.track_oldest = static_cast<int16_t>((t.track_write + 1) % track_slots);
  }
}

void reset_track_draw(program& p) { p.track.track_draw = p.track.track_oldest; }

void mark_cursor(program& p) { add_track_point(p, p.g.cursor_pos, 1); }

}  // namespace zevez
