// Conversions between geo_point and dms_position.
#include "position/coordinates.h"

namespace zevez {
namespace {

// Fields of 16 bits can weigh more than 32 bits hold (32767 degrees); the sums are formed in
// unsigned arithmetic so that they wrap as the 32-bit arithmetic they stand for, without
// undefined behaviour.
int32_t half_to_units(int16_t deg, int16_t min, int16_t third, int16_t fourth, int16_t dmd_units) {
  auto u = [](int16_t v) { return static_cast<uint32_t>(static_cast<int32_t>(v)); };
  uint32_t value;
  if (dmd_units != 0) {
    uint32_t hundredths_of_minute = (u(deg) * 60 + u(min)) * 100 + u(third);
    value = (hundredths_of_minute * 10 + u(fourth)) * 6;
  } else {
    uint32_t total_seconds = (u(deg) * 60 + u(min)) * 60 + u(third);
    value = (total_seconds * 10 + u(fourth)) * 10;
  }
  return static_cast<int32_t>(value);
}

void split_units(int32_t v, int16_t& deg, int16_t& min, int16_t& sec, int16_t& tenths) {
  tenths = static_cast<int16_t>((v % 100) / 10);
  int32_t s = v / 100;
  sec = static_cast<int16_t>(s % 60);
  int32_t m = s / 60;
  min = static_cast<int16_t>(m % 60);
  deg = static_cast<int16_t>(m / 60);
}

}  // namespace

void dms_to_point(const dms_position& in, geo_point& out, int16_t dmd_units) {
  out.lon = half_to_units(in.lon_deg, in.lon_min, in.lon_third, in.lon_fourth, dmd_units);
  out.lat = half_to_units(in.lat_deg, in.lat_min, in.lat_third, in.lat_fourth, dmd_units);
}

void point_to_dms(const geo_point& in, dms_position& out) {
  split_units(in.lon, out.lon_deg, out.lon_min, out.lon_third, out.lon_fourth);
  split_units(in.lat, out.lat_deg, out.lat_min, out.lat_third, out.lat_fourth);
}

}  // namespace zevez
