// Receiver line processing: each waiting line parsed, every dot_step-th accepted line a track
// point, every log_step-th one copied to the log file, one view update per batch.
#include "position/receiver.h"

#include <cstring>

#include "frame/program.h"

namespace zevez {
namespace {

// Logging ends for the rest of the run when the file cannot be created or takes a line only in
// part; what was written before stays in the file.
void stop_logging(program& p) {
  p.receiver.log_fp.reset();
  p.cfg.log_file_name[0] = '\0';
}

void log_line(program& p, const char* line) {
  receiver_state& r = p.receiver;
  if (!r.log_fp && p.cfg.log_file_name[0] != '\0') {
    r.log_fp = p.mach.open_file(p.cfg.log_file_name, file_mode::write_binary);
    if (!r.log_fp) stop_logging(p);
  }
  if (!r.log_fp) return;
  size_t n = std::strlen(line);
  // Each line goes to the operating system at once, so that a crash, a kill or a power cut
  // loses no fix that was logged.
  if (r.log_fp->write(line, n) < n || !r.log_fp->flush()) stop_logging(p);
}

}  // namespace

bool process_receiver_lines(program& p) {
  receiver_state& r = p.receiver;
  if (r.receiver_on == 0) return false;
  bool took = false;
  bool accepted = false;
  geo_point latest;
  int16_t latest_course = -1;
  // A ring line has at most 127 characters; the larger buffer leaves the parser room.
  char line[256];
  while (next_serial_line(p.serial, line)) {
    took = true;
    geo_point point;
    int16_t course = -1;
    if (parse_position_line(p, line, point, course) != 1) continue;
    accepted = true;
    latest = point;
    latest_course = course;
    p.g.last_fix = point;
    if (++r.dot_count >= p.cfg.dot_step) {
      r.dot_count = 0;
      add_track_point(p, point, 0);
    }
    if (++r.log_count >= p.cfg.log_step) {
      r.log_count = 0;
      log_line(p, line);
    }
  }
  if (!accepted) return took;
  if (p.g.manual_mode == 0) {
    p.g.cursor_pos = latest;
    draw_view(p, latest, 0, latest_course);
    return true;
  }
  if (p.g.manual_countdown <= 0) return true;
  if (--p.g.manual_countdown != 0) return true;
  p.g.manual_mode = 0;
  p.g.cursor_pos = p.g.last_fix;
  draw_view(p, p.g.cursor_pos, 0, latest_course);
  return true;
}

void close_receiver(program& p) {
  if (p.receiver.receiver_on == 1) close_serial(p);
  p.receiver.log_fp.reset();
}

}  // namespace zevez
