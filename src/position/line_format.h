// The position line parser: the configured line formats tried in order on a line of text,
// their converted numbers routed into slots, and the slots turned into a position and a course.
#pragma once

#include <cstdint>

#include "position/coordinates.h"

namespace zevez {

struct program;

inline constexpr int value_slots = 11;
inline constexpr int16_t speed_slot = 9;
inline constexpr int16_t course_slot = 10;

struct parser_state {
  int16_t slot_values[value_slots] = {};
};

// Gives 1 and writes point and course when one of the configured formats accepts the line,
// else 0 and writes nothing. Updates the remembered heading.
int16_t parse_position_line(program& p, const char* line, geo_point& point, int16_t& course);

}  // namespace zevez
