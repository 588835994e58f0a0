// The configuration reader: which lines are accepted, which end the program naming their line,
// and what the accepted ones set.
#include "frame/config.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "frame/program.h"
#include "frame/shutdown.h"
#include "platform/virtual_machine.h"
#include "support/program_run.h"

namespace zevez {
namespace {

// Feeds configuration texts to load_config and checks the resulting settings, the exit status and
// the printed message. load writes the text to a scratch file, builds a new virtual machine and
// program for it, and turns a program_exit into a plain status, so the tests can inspect accepted
// and refused files alike. Most inputs stand in one table; separate tests cover overlong lines, a
// missing file, star expansion, and the formats applied to receiver lines by parse_position_line.
struct loaded {
  int status = 1;  // 1: returned normally, else the exit status
  std::string output;
  // Declared before p, so that p, which is built on *vm, is destroyed first. Both live on the
  // heap, so their addresses hold when a loaded is moved.
  std::unique_ptr<virtual_machine> vm;
  std::unique_ptr<program> p;
};

loaded load(const std::string& text) {
  testing::scratch_dir dir;
  std::string name = dir.write("zevez.cfg", text);
  loaded r;
  r.vm = std::make_unique<virtual_machine>(vm_script{});
  r.vm->set_standard_output(false);
  r.p = std::make_unique<program>(*r.vm);
  // load_config ends the program by throwing, so the exception is caught here and the output is
  // fetched below on both paths. Without a throw, status keeps its 1, which differs from the -1 of
  // a refused file.
  try {
    load_config(*r.p, name.c_str());
  } catch (const program_exit& e) {
    r.status = e.status;
  }
  r.output = r.vm->standard_output();
  return r;
}

struct config_case {
  const char* name;
  std::string text;
  int error_line;  // 0: accepted
  // Called only for accepted texts; nullptr means that acceptance itself is the whole test.
  std::function<bool(const config&)> check;
};

TEST(ConfigTest, LinesAreAcceptedOrReportedWithTheirNumber) {
  const config_case cases[] = {
      {"comments and empty lines keep the defaults", ";c\n\n;x=1\n", 0,
       [](const config& c) {
         // Keys count from 1 and the arrays from 0: map_parent[7] belongs to map8_parent, and
         // position_formats[3] to form4.
         return std::string(c.map_file[0]) == "zenkoku1.map" && c.map_file[1][0] == 0 &&
                c.map_parent[0] == 0 && c.map_parent[7] == 1 && c.init_map == 1 &&
                c.log_step == 1 && c.dot_step == 1 &&
                std::string(c.out_file_name) == "DEDURA.OUT" && c.arrive == 200 &&
                c.play_speed == 1 && c.position_formats[3].min_fields == 9 &&
                std::string(c.com_device[0]) == "/dev/ttyS0" &&
                std::string(c.com_device[1]) == "/dev/ttyS1";
       }},
      {"keys ignore case", "MAP2_FILE=tokyo.map\n", 0,
       [](const config& c) { return std::string(c.map_file[1]) == "tokyo.map"; }},
      {"blanks around the equals sign", "map2_file = tokyo.map\n", 1, nullptr},
      {"empty map file name", "map1_file=\n", 0,
       [](const config& c) { return c.map_file[0][0] == 0; }},
      {"a further equals sign belongs to the value", "map3_file=a=b\n", 0,
       [](const config& c) { return std::string(c.map_file[2]) == "a=b"; }},
      {"map01_file is no key", "map01_file=x\n", 1, nullptr},
      {"map9_file is no key", "map9_file=x\n", 1, nullptr},
      {"parent 0", "map2_parent=0\n", 1, nullptr},
      {"parent 9", "map2_parent=9\n", 1, nullptr},
      {"parent 8", "map2_parent=8\n", 0, [](const config& c) { return c.map_parent[1] == 8; }},
      {"initial map 0", "init_map=0\n", 1, nullptr},
      {"log step 0", "log_step=0\n", 1, nullptr},
      {"a number with a unit behind it", "log_step=5 km\n", 0,
       [](const config& c) { return c.log_step == 5; }},
      {"a number with blanks before it", "dot_step=   7\n", 0,
       [](const config& c) { return c.dot_step == 7; }},
      {"no number", "dot_step=x\n", 1, nullptr},
      {"a number beyond 16 bits is refused", "play_speed=40000\n", 1, nullptr},
      {"negative arrive", "arrive=-5\n", 0, [](const config& c) { return c.arrive == -5; }},
      {"play speed 0", "play_speed=0\n", 0, [](const config& c) { return c.play_speed == 0; }},
      {"a value is cut at a tab", "log_step=3\t; three\n", 0,
       [](const config& c) { return c.log_step == 3; }},
      {"a format text is cut at a tab", "form1_str=N%d\tE%d\n", 0,
       [](const config& c) { return std::string(c.position_formats[0].format_text) == "N%d"; }},
      {"a line of blanks", "   \n", 1, nullptr},
      {"a line starting with a high byte is ignored", "\xE9map\n", 0, nullptr},
      {"a line without an equals sign", "init_map\n", 1, nullptr},
      {"an unknown key", "zoom=2\n", 1, nullptr},
      {"the error names its line", ";1\n;2\n\nmap1_file=a\n;5\ninit_map=2\nbogus\n", 7, nullptr},
      {"four items are too few", "form2_val=5,dmd,1,2\n", 1, nullptr},
      {"an unknown unit word", "form2_val=5,deg,1,2,3\n", 1, nullptr},
      {"a value line sets the given slots", "form1_val=9,dms,1,2,3,4,5,6,7,8\n", 0,
       [](const config& c) {
         // The first item is min_fields, the second the unit word, and the slots follow from
         // slots[0]. Eight numbers fill slots[0] to slots[7]; the last four still hold the 0 of a
         // new program.
         const position_format& f = c.position_formats[0];
         return f.min_fields == 9 && f.dmd_units == 0 && f.slots[0] == 1 && f.slots[7] == 8 &&
                f.slots[8] == 0 && f.slots[9] == 0 && f.slots[10] == 0 && f.slots[11] == 0;
       }},
      {"the unit word ignores case and blanks may stand before it", "form4_val=7, DMD,3,2,1\n", 0,
       [](const config& c) {
         const position_format& f = c.position_formats[3];
         return f.min_fields == 7 && f.dmd_units == 1 && f.slots[0] == 3 && f.slots[2] == 1;
       }},
      {"slots not given keep their earlier value",
       "form1_val=9,dms,1,2,3,4,5,6,7,8,9,10\nform1_val=3,dmd,4,4,4\n", 0,
       [](const config& c) {
         // The second line gives three slots and so replaces slots[0] to slots[2] only. The 4 in
         // slots[3] and the 10 in slots[9] come from the first line.
         const position_format& f = c.position_formats[0];
         return f.min_fields == 3 && f.slots[0] == 4 && f.slots[2] == 4 && f.slots[3] == 4 &&
                f.slots[9] == 10;
       }},
      {"a blank before a comma ends the items", "form1_val=9 ,dms,1,2,3\n", 1, nullptr},
      {"a slot number outside 0 to 10", "form1_val=9,dms,1,2,11\n", 1, nullptr},
      {"a pattern that would store text", "form1_str=$GPRMC,%s\n", 1, nullptr},
      {"a pattern with suppressed text is fine", "form1_str=$%*2[A-Z]RMC,%*[^,],A,%2d\n", 0,
       [](const config& c) { return c.position_formats[0].format_text[0] == '$'; }},
      {"a later line for the same key wins", "init_map=3\ninit_map=5\n", 0,
       [](const config& c) { return c.init_map == 5; }},
      {"serial devices", "com1_device=/dev/ttyUSB0\nCOM2_DEVICE=/tmp/gps\n", 0,
       [](const config& c) {
         return std::string(c.com_device[0]) == "/dev/ttyUSB0" &&
                std::string(c.com_device[1]) == "/tmp/gps";
       }},
  };
  for (const config_case& c : cases) {
    // Each case gets its own program, so no setting carries over from the case before and the
    // defaults can be tested too.
    loaded r = load(c.text);
    if (c.error_line == 0) {
      EXPECT_EQ(r.status, 1) << c.name << ": " << r.output;
      if (c.check) {
        EXPECT_TRUE(c.check(r.p->cfg)) << c.name;
      }
    } else {
      EXPECT_EQ(r.status, -1) << c.name;
      // The whole output is compared, so exactly one message may appear. Comments and empty lines
      // count: in the case that expects 7, the bad line follows three comments, one empty line and
      // two valid settings.
      EXPECT_EQ(r.output, "Config file format error!!! (" + std::to_string(c.error_line) + ")\n")
          << c.name;
    }
  }
}

TEST(ConfigTest, LongLinesAreReadInPiecesThatCountAsLines) {
  // 300 characters: the first 255 form a line (an unknown key), the rest is line 2.
  std::string text = ";" + std::string(254, 'x') + "init_map=2\n";
  // The semicolon and 254 x make exactly 255 characters, so the second piece starts at the i of
  // init_map. A piece one character longer or shorter would spoil the key and the file would be
  // refused.
  loaded comment = load(text);
  EXPECT_EQ(comment.status, 1) << "the rest of a long comment is a line of its own";
  EXPECT_EQ(comment.p->cfg.init_map, 2);
  loaded error = load(std::string(300, 'y') + "\n");
  EXPECT_EQ(error.output, "Config file format error!!! (1)\n");
}

TEST(ConfigTest, MissingFileEndsTheProgram) {
  // load cannot serve here because it always creates the file, so the machine and the program are
  // built by hand.
  auto vm = std::make_unique<virtual_machine>(vm_script{});
  vm->set_standard_output(false);
  program p(*vm);
  int status = 1;
  try {
    load_config(p, "/nonexistent/zevez.cfg");
  } catch (const program_exit& e) {
    status = e.status;
  }
  EXPECT_EQ(status, -1);
  EXPECT_EQ(vm->standard_output(), "Configuration file open error !!!\n");
}

TEST(ConfigTest, StarsExpandToTheLocalDateAndTime) {
  loaded r = load("log_file=*.LOG\nout_file=a*b*\n");
  ASSERT_EQ(r.status, 1);
  calendar_time t = r.vm->local_time();
  char stamp[16];
  // The stamp has 8 characters, with month and hour as letters counted from A. Year 1995, month
  // value 2, day 15, 08:15 gives 95C15I15. The clock is read after loading, so the comparison
  // needs both readings to fall in the same minute.
  std::snprintf(stamp, sizeof stamp, "%02d%c%02d%c%02d", t.year % 100, 'A' + t.month, t.day,
                'A' + t.hour, t.minute);
  EXPECT_EQ(std::string(r.p->cfg.log_file_name), std::string(stamp) + ".LOG");
  // Every star in a name is replaced, not just the first. At 8 characters each, 32 stars make 256
  // and still fit, while the 33 below make 264.
  EXPECT_EQ(std::string(r.p->cfg.out_file_name), "a" + std::string(stamp) + "b" + stamp);
  // Thirty-three stars expand beyond the 259 characters a name holds: refused, not cut.
  EXPECT_EQ(load("log_file=" + std::string(33, '*') + "\n").status, -1);
}

}  // namespace
}  // namespace zevez

namespace zevez {
namespace {

// The two formats of the configuration example, read by the reader and applied by the parser.
TEST(ConfigTest, FormatsReadFromTheFileParseTheExampleLines) {
  // form1 assigns ten values: four for the latitude, four for the longitude, then the whole part
  // of the speed and the course. The time and the speed's decimals are suppressed and take no slot
  // number. form2 assigns eight and has no course.
  loaded r = load(
      "form1_str=$GPRMC,%*d,A,%2d%2d.%2d%1d,N,%3d%2d.%2d%1d,E,%d.%*d,%d\n"
      "form1_val=10,dmd,1,2,3,4,5,6,7,8,9,10\n"
      "form2_str=N%d %d %d.%d E%d %d %d.%d\n"
      "form2_val=8,dms,1,2,3,4,5,6,7,8\n");
  ASSERT_EQ(r.status, 1) << r.output;
  program& p = *r.p;
  struct line_case {
    const char* line;
    int16_t result;
    geo_point point;
    int16_t course;
  };
  // Points are longitude, then latitude, in hundredths of a second: 139 degrees 44.475 minutes is
  // 503068.5 seconds, stored as 50306850. The last line gives the same point in degrees, minutes
  // and seconds. The order matters, since all lines share one program: the second line carries
  // course 190 at speed 3, yet the expected course is the 271 of the line before.
  const line_case cases[] = {
      {"$GPRMC,081530,A,3539.210,N,13944.475,E,012.5,271.0,150395,,\r\n",
       1,
       {50306850, 12835260},
       271},
      {"$GPRMC,081531,A,3539.211,N,13944.475,E,003.0,190.0,150395,,\r\n",
       1,
       {50306850, 12835266},
       271},
      {"$GPRMC,081532,V,,,,,,,150395,,\r\n", 0, {}, 0},
      {"N35 39 12.6 E139 44 28.5\r\n", 1, {50306850, 12835260}, -1},
  };
  for (const line_case& c : cases) {
    // Values that no case expects, set anew for each line, so that a write by a failed parse shows
    // up below.
    geo_point point{-1, -1};
    int16_t course = 999;
    EXPECT_EQ(parse_position_line(p, c.line, point, course), c.result) << c.line;
    if (c.result == 1) {
      EXPECT_EQ(point, c.point) << c.line;
      EXPECT_EQ(course, c.course) << c.line;
    } else {
      EXPECT_EQ(point, (geo_point{-1, -1})) << c.line << ": nothing written";
      EXPECT_EQ(course, 999) << c.line;
    }
  }
  // The last line has no course and yields -1, and the program's heading has followed it.
  EXPECT_EQ(p.g.heading, -1);
}

}  // namespace
}  // namespace zevez
