// The position line parser: each configured format scanned over the line in turn, the numbers
// routed into the value slots, the first format with enough numbers giving point and course.
#include "position/line_format.h"

#include "frame/program.h"
#include "position/scanner.h"

namespace zevez {
namespace {

// Slot values before each line: 0 for the coordinate fields, a speed above every threshold and
// no course.
constexpr int16_t initial_slot_values[value_slots] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 100, -1};

}  // namespace

int16_t parse_position_line(program& p, const char* line, geo_point& point, int16_t& course) {
  int16_t* slot = p.parser.slot_values;
  for (int i = 0; i < value_slots; ++i) slot[i] = initial_slot_values[i];

  for (const position_format& format : p.cfg.position_formats) {
    // An empty pattern assigns nothing, so an unconfigured format (min_fields 9) never matches.
    int64_t values[scan_max_assigned];
    int n = scan_integers(line, format.format_text, values);
    // What a failed format assigned stays in the slots for the formats after it.
    for (int k = 0; k < n && k < slot_count; ++k) {
      int16_t target = format.slots[k];
      // The configuration reader only gives slot numbers 0..10; a record built some other way
      // could hold any number, and a number that names no slot stores nowhere (like slot 0).
      if (target < 0 || target >= value_slots) continue;
      // Numbers wider than 16 bits keep their low 16 bits.
      slot[target] = static_cast<int16_t>(static_cast<uint16_t>(values[k]));
    }
    if (n < format.min_fields) continue;

    dms_position fields;
    fields.lon_deg = slot[5];
    fields.lon_min = slot[6];
    fields.lon_third = slot[7];
    fields.lon_fourth = slot[8];
    fields.lat_deg = slot[1];
    fields.lat_min = slot[2];
    fields.lat_third = slot[3];
    fields.lat_fourth = slot[4];
    dms_to_point(fields, point, format.dmd_units);
    // Below walking pace the receiver's course is noise: keep the one of the last faster line.
    if (slot[speed_slot] > 5) p.g.heading = slot[course_slot];
    course = p.g.heading;
    return 1;
  }
  return 0;
}

}  // namespace zevez
