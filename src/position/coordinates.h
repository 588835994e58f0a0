// Positions and their conversion between 1/100 arc-second and degrees, minutes and seconds.
// All arithmetic is signed 32-bit integer arithmetic; nothing here uses floating point.
#pragma once

#include <cstdint>

namespace zevez {

// One degree is 360000 units, one minute 6000, one second 100. East and north are positive.
inline constexpr int32_t units_per_degree = 360000;
inline constexpr int32_t units_per_minute = 6000;
inline constexpr int32_t units_per_second = 100;

// A position in 1/100 arc-second, longitude first.
struct geo_point {
  int32_t lon = 0;
  int32_t lat = 0;
  friend bool operator==(const geo_point&, const geo_point&) = default;
};

// Degrees, minutes and a third and fourth field for each half, longitude first. Under the dms
// convention the third and fourth fields are seconds and tenths of a second; under dmd they are
// hundredths and thousandths of a minute.
struct dms_position {
  int16_t lon_deg = 0, lon_min = 0, lon_third = 0, lon_fourth = 0;
  int16_t lat_deg = 0, lat_min = 0, lat_third = 0, lat_fourth = 0;
  friend bool operator==(const dms_position&, const dms_position&) = default;
};

// Weighs and sums the fields of each half (no range test, no normalisation). dmd_units non-zero
// selects the dmd convention.
void dms_to_point(const dms_position& in, geo_point& out, int16_t dmd_units);

// Splits each coordinate into degrees, minutes, seconds and tenths (dms convention), truncating
// toward zero: a negative coordinate gives fields that are all zero or negative.
void point_to_dms(const geo_point& in, dms_position& out);

}  // namespace zevez
