// The position line parser: the worked example of two formats, the routing and carrying rules,
// the speed rule, and the demo's RMC format over every real receiver capture.
#include "position/line_format.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "frame/config.h"
#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "platform/vm_script.h"
#include "support/program_run.h"

namespace zevez {
namespace {

struct rig {
  rig() { vm.set_standard_output(false); }
  virtual_machine vm{vm_script{}};
  program p{vm};

  // Sets format number n (1..4) as a value line would.
  void set_format(int n, const char* text, int16_t min_fields, int16_t dmd_units,
                  std::initializer_list<int16_t> slots) {
    position_format& f = p.cfg.position_formats[n - 1];
    std::snprintf(f.format_text, sizeof f.format_text, "%s", text);
    f.min_fields = min_fields;
    f.dmd_units = dmd_units;
    int k = 0;
    for (int16_t s : slots) f.slots[k++] = s;
  }

  // "1 lon=50306850 lat=12835260 course=271", or "0" when nothing was written; the outputs start
  // as sentinels so that a write on failure shows.
  std::string parse(const char* line) {
    geo_point point{-7, -7};
    int16_t course = -7;
    int16_t result = parse_position_line(p, line, point, course);
    std::ostringstream s;
    s << result;
    if (result == 1 || point != geo_point{-7, -7} || course != -7) {
      s << " lon=" << point.lon << " lat=" << point.lat << " course=" << course;
    }
    return s.str();
  }
};

TEST(line_format, worked_example_of_two_formats_and_four_lines) {
  rig r;
  r.set_format(1, "$GPRMC,%*d,A,%2d%2d.%2d%1d,N,%3d%2d.%2d%1d,E,%d.%*d,%d", 10, 1,
               {1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
  r.set_format(2, "N%d %d %d.%d E%d %d %d.%d", 8, 0, {1, 2, 3, 4, 5, 6, 7, 8});
  struct step {
    const char* line;
    const char* expected;
    int16_t heading;
  };
  const step steps[] = {
      {"$GPRMC,081530,A,3539.210,N,13944.475,E,012.5,271.0,150395,,\r\n",
       "1 lon=50306850 lat=12835260 course=271", 271},
      // Speed 3 is not above 5: the course of the faster line before stays.
      {"$GPRMC,081531,A,3539.211,N,13944.475,E,003.0,190.0,150395,,\r\n",
       "1 lon=50306850 lat=12835266 course=271", 271},
      {"$GPRMC,081532,V,,,,,,,150395,,\r\n", "0", 271},
      // Nothing routed to speed or course: speed 100, course -1.
      {"N35 39 12.6 E139 44 28.5\r\n", "1 lon=50306850 lat=12835260 course=-1", -1},
  };
  for (const step& s : steps) {
    EXPECT_EQ(r.parse(s.line), s.expected) << s.line;
    EXPECT_EQ(r.p.g.heading, s.heading) << s.line;
  }
}

struct parse_case {
  const char* name;
  const char* form1;
  int16_t min1;
  std::initializer_list<int16_t> slots1;
  const char* form2;
  int16_t min2;
  std::initializer_list<int16_t> slots2;
  const char* line;
  const char* expected;
};

// Under dms: slot 1 weighs 360000 (latitude degrees), slot 2 6000, slot 5 360000 (longitude).
TEST(line_format, routing_carrying_and_matching_rules) {
  const parse_case cases[] = {
      {"form 1 is taken when both match",
       "%d %d",
       2,
       {1, 5},
       "%d %d",
       2,
       {5, 1},
       "1 2",
       "1 lon=720000 lat=360000 course=-1"},
      {"min_fields 0 accepts a line no conversion matches",
       "x%d",
       0,
       {1},
       "",
       9,
       {},
       "abc",
       "1 lon=0 lat=0 course=-1"},
      {"but not a line that ends before the first conversion", "%d", 0, {1}, "", 9, {}, " ", "0"},
      {"min_fields below 0 accepts even that",
       "%d",
       -1,
       {1},
       "",
       9,
       {},
       "",
       "1 lon=0 lat=0 course=-1"},
      {"an unconfigured format never matches", "", 9, {}, "", 9, {}, "1 2", "0"},
      {"an empty pattern assigns nothing, which min_fields 0 accepts",
       "",
       0,
       {},
       "",
       9,
       {},
       "1 2",
       "1 lon=0 lat=0 course=-1"},
      {"the later conversion routed to a slot wins",
       "%d %d",
       2,
       {1, 1},
       "",
       9,
       {},
       "3 4",
       "1 lon=0 lat=1440000 course=-1"},
      {"the 11th and 12th conversions are discarded",
       "%d%d%d%d%d%d%d%d%d%d%d%d",
       12,
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
       "",
       9,
       {},
       "1 1 1 1 1 1 1 1 1 1 7 7",
       "1 lon=0 lat=0 course=-1"},
      {"nine conversions under a default value line give 0, 0",
       "%d%d%d%d%d%d%d%d%d",
       9,
       {},
       "",
       9,
       {},
       "1 2 3 4 5 6 7 8 9",
       "1 lon=0 lat=0 course=-1"},
      {"numbers keep their low 16 bits",
       "%d %d",
       2,
       {1, 5},
       "",
       9,
       {},
       "65537 -65535",
       "1 lon=360000 lat=360000 course=-1"},
      {"slot numbers outside 0..10 store nowhere",
       "%d %d %d %d",
       4,
       {-1, 11, 32767, 1},
       "",
       9,
       {},
       "5 6 7 1",
       "1 lon=0 lat=360000 course=-1"},
      {"the course is routed when no speed is",
       "%d %d",
       2,
       {1, 10},
       "",
       9,
       {},
       "1 90",
       "1 lon=0 lat=360000 course=90"},
  };
  for (const parse_case& c : cases) {
    rig r;
    r.set_format(1, c.form1, c.min1, 0, c.slots1);
    r.set_format(2, c.form2, c.min2, 0, c.slots2);
    EXPECT_EQ(r.parse(c.line), c.expected) << c.name;
  }
}

TEST(line_format, numbers_of_a_failed_format_carry_into_later_formats_of_the_same_line) {
  rig r;
  r.set_format(1, "%d %d x", 3, 0, {1, 2});
  r.set_format(2, "%*s %*s %d", 1, 0, {5});
  EXPECT_EQ(r.parse("1 2 3"), "1 lon=1080000 lat=372000 course=-1");
  EXPECT_EQ(r.parse("a b 3"), "1 lon=1080000 lat=0 course=-1");
}

TEST(line_format, course_follows_only_lines_faster_than_5) {
  rig r;
  r.set_format(1, "%d %d %d", 3, 0, {1, 9, 10});
  struct step {
    const char* line;
    int16_t course;
  };
  // Before any fast line there is no course; a slow line repeats the last fast line's course.
  const step steps[] = {{"1 5 90", -1},  {"1 6 90", 90}, {"1 5 180", 90}, {"1 0 270", 90},
                        {"1 -20 0", 90}, {"1 7 0", 0},   {"1 5 45", 0}};
  for (const step& s : steps) {
    geo_point point;
    int16_t course = -7;
    ASSERT_EQ(parse_position_line(r.p, s.line, point, course), 1) << s.line;
    EXPECT_EQ(course, s.course) << s.line;
  }
}

// ---------------------------------------------------------------------------------------------
// The demo's format over the real captures.

std::vector<std::string> split(const std::string& s, char by) {
  std::vector<std::string> parts;
  std::string part;
  std::istringstream in(s);
  while (std::getline(in, part, by)) parts.push_back(part);
  if (!s.empty() && s.back() == by) parts.push_back("");
  return parts;
}

// ddmm.mmm... (degree_digits digits of degrees) in 1/100 arc-second, from the text alone: the
// first three decimals of the minutes count, the rest is cut off.
int32_t expected_units(const std::string& field, size_t degree_digits) {
  int32_t degrees = std::stoi(field.substr(0, degree_digits));
  int32_t minutes = std::stoi(field.substr(degree_digits, 2));
  std::string decimals = field.substr(degree_digits + 3, 3);
  return degrees * 360000 + minutes * 6000 + std::stoi(decimals) * 6;
}

struct demo_rig : rig {
  demo_rig() {
    std::string name = std::string(ZEVEZ_SOURCE_DIR) + "/data/demo/demo.cfg";
    load_config(p, name.c_str());
  }
};

std::vector<std::string> lines_of(const std::filesystem::path& name) {
  std::ifstream in(name, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string s; std::getline(in, s);) lines.push_back(s + "\n");
  return lines;
}

TEST(line_format, demo_format_takes_every_valid_north_east_rmc_sentence_of_the_captures) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(ZEVEZ_SHARED_DIR "/nmea")) {
    if (entry.path().extension() == ".log") files.push_back(entry.path());
  }
  files.push_back(ZEVEZ_SHARED_DIR "/demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea");
  ASSERT_EQ(files.size(), 7u);

  int accepted = 0;
  int refused_void = 0;
  for (const auto& name : files) {
    demo_rig r;
    for (const std::string& line : lines_of(name)) {
      std::vector<std::string> f = split(line.substr(0, line.find('*')), ',');
      bool rmc = f.size() >= 10 && f[0].size() == 6 && f[0][0] == '$' && f[0].ends_with("RMC");
      bool valid = rmc && f[2] == "A" && f[4] == "N" && f[6] == "E";
      geo_point point;
      int16_t course = -7;
      int16_t result = parse_position_line(r.p, line.c_str(), point, course);
      ASSERT_EQ(result, valid ? 1 : 0) << name.filename() << ": " << line;
      if (rmc && f[2] == "V") ++refused_void;
      if (!valid) continue;
      ++accepted;
      EXPECT_EQ(point, (geo_point{expected_units(f[5], 3), expected_units(f[3], 2)}))
          << name.filename() << ": " << line;
    }
  }
  // 13 + 146 + 9 of the receivers' sentences and the whole Bodden voyage.
  EXPECT_EQ(accepted, 13 + 146 + 9 + 14264);
  EXPECT_EQ(refused_void, 4 + 6 + 5);
}

TEST(line_format, demo_format_gives_points_and_courses_checked_by_hand) {
  demo_rig r;
  struct step {
    const char* line;
    const char* expected;
  };
  const step steps[] = {
      // 54 deg 20.461 min N, 13 deg 30.445 min E; 3 knots leaves no course yet.
      {"$GPRMC,085859.000,A,5420.4611,N,01330.4455,E,3.37,125.79,300613,,,A*6F\r\n",
       "1 lon=4862670 lat=19562766 course=-1"},
      // The fastest fix of the voyage, 7.84 knots: its course counts.
      {"$GPRMC,094424.000,A,5418.5010,N,01334.4025,E,7.84,176.29,300613,,,A*6C\r\n",
       "1 lon=4886412 lat=19551006 course=176"},
      // 5.71 knots is 5 whole knots: the course of the line before stays.
      {"$GPRMC,094425.000,A,5418.4992,N,01334.4028,E,5.71,173.03,300613,,,A*67\r\n",
       "1 lon=4886412 lat=19550994 course=176"},
      // An empty course field, five decimals, a time with two decimals.
      {"$GPRMC,152505.00,A,5547.82113,N,02334.14130,E,0.253,,091209,,,A*7A\n",
       "1 lon=8484846 lat=20086926 course=176"},
      // GN talker, three decimals of minutes, time without decimals.
      {"$GNRMC,091512,A,4813.035,N,00825.195,E,10.1,181.5,101015,,,A,V*1F\n",
       "1 lon=3031170 lat=17358210 course=181"},
      {"$GPRMC,095257.809,V,2712.6404,S,15303.1201,E,0.00,0.00,080407,,,A*64\n", "0"},
      {"$GPRMC,030858.00,A,4907.85331,N,12243.19743,W,1.049,323.14,100806,,,A*76\n", "0"},
      {"$GPRMC,225308,A,4527.458,S,16709.165,E,000.0,094.5,060601,024.1,E*6D\r\n", "0"},
  };
  for (const step& s : steps) EXPECT_EQ(r.parse(s.line), s.expected) << s.line;
}

// The whole voyage played under the demo configuration's format: the status line ends at the
// mooring in Greifswald (54 deg 06.0314 min N, 13 deg 23.5934 min E).
TEST(line_format, demo_format_plays_the_bodden_voyage_to_its_end) {
  testing::scratch_dir dir;
  testing::test_map map;
  map.cols = 9;   // 13.3 E to 13.62 E
  map.rows = 32;  // 54.4 N to 54.04 N
  map.west = 4788000;
  map.north = 19584000;
  std::string map_name = dir.write("bodden.map", testing::make_map_file(map));
  // The demo configuration with its maps replaced by the test map (later lines win).
  std::ifstream demo(ZEVEZ_SOURCE_DIR "/data/demo/demo.cfg");
  std::string config((std::istreambuf_iterator<char>(demo)), std::istreambuf_iterator<char>());
  std::string config_name =
      dir.write("zevez.cfg", config + "map1_file=" + map_name + "\ninit_map=1\n");
  testing::run_result r = testing::run_script(
      "ticks-per-pass 1\nidle 40000\n",
      {config_name, ZEVEZ_SHARED_DIR "/demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea"});
  EXPECT_EQ(r.status, 0) << r.output;
  EXPECT_EQ(r.status_line(), "A1  N54'06\"01.8  E013'23\"35.5");
}

}  // namespace
}  // namespace zevez
