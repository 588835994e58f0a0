// Receiver line processing, seen as a user sees it: the program follows lines arriving on COM1
// of the virtual machine, and the cursor, the status line, the track dots and the log file show
// what it made of them.
#include "position/receiver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "screen/screen.h"
#include "support/program_run.h"

namespace zevez {
namespace {

using testing::scratch_dir;

// Script text for bytes arriving on COM1.
std::string serial_command(const std::string& bytes) {
  std::string s = "serial COM1 ";
  for (unsigned char c : bytes) {
    if (c == '\\') {
      s += "\\\\";
    } else if (c == '\r') {
      s += "\\r";
    } else if (c == '\n') {
      s += "\\n";
    } else if (c < 32 || c >= 127) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      s += hex;
    } else {
      s += static_cast<char>(c);
    }
  }
  return s + "\n";
}

// A line the format below accepts, at the position given in degrees, minutes and seconds.
std::string fix(int lat_min, int lat_sec, int lon_min, int lon_sec) {
  char s[64];
  std::snprintf(s, sizeof s, "N35 %02d %02d.0 E139 %02d %02d.0\r\n", lat_min, lat_sec, lon_min,
                lon_sec);
  return s;
}

const std::string rejected = "$GPGSV,3,1,12,02,17,318,,04,72,211,45*7A\r\n";

// The test map's 5 x 12 tiles of 128 x 40 seconds of arc cover 139 E to 139 10'40" E and
// 36 N to 35 52' N. The first view is centred on tile (2, 6), so the screen shows tile columns
// 0..4 and rows 1..12, and one pixel is one second of arc: a fix at 139 E + x" and
// 36 N - (y + 40)" lies at pixel (x, y) while the view stays.
const char simple_format[] =
    "form1_str=N%d %d %d.%d E%d %d %d.%d\n"
    "form1_val=8,dms,1,2,3,4,5,6,7,8\n";

struct receiver_setup {
  scratch_dir dir;
  std::string config_name;

  // "{dir}/" in extra_config stands for the scratch folder.
  explicit receiver_setup(std::string extra_config,
                          const testing::test_map& map = testing::test_map{},
                          const char* formats = simple_format) {
    dir.write("test.map", testing::make_map_file(map));
    for (size_t at; (at = extra_config.find("{dir}/")) != std::string::npos;) {
      extra_config.replace(at, 6, dir.path(""));
    }
    config_name =
        dir.write("zevez.cfg", "map1_file=" + dir.path("test.map") + "\n" + formats + extra_config);
  }
  testing::run_result run(const std::string& script) {
    return testing::run_script(script, {config_name, "1_4800"});
  }
  std::string first_line(const std::string& name) const {
    std::string text = dir.read(name);
    return text.substr(0, text.find('\n'));
  }
};

// A track dot is four pixels around the point, the point itself left dark.
bool dot_at(const testing::run_result& r, int x, int y) {
  return r.lit(x, y - 1) && r.lit(x - 1, y) && r.lit(x + 1, y) && r.lit(x, y + 1) && !r.lit(x, y);
}

TEST(receiver, five_lines_in_one_batch_make_points_two_and_four_and_log_line_five) {
  receiver_setup s("dot_step=2\nlog_step=5\nlog_file={dir}/received.log\n");
  struct point {
    int x, y;
    std::string line;
  };
  const point points[] = {
      {192, 100, fix(57, 40, 3, 12)}, {320, 100, fix(57, 40, 5, 20)},
      {448, 100, fix(57, 40, 7, 28)}, {192, 260, fix(55, 0, 3, 12)},
      {448, 340, fix(53, 40, 7, 28)},
  };
  // Lines that no format accepts count for neither step.
  std::string batch = rejected + points[0].line + points[1].line + rejected + points[2].line +
                      points[3].line + rejected + points[4].line;
  testing::run_result r =
      s.run(serial_command(batch) + "idle 12\nscreen-text " + s.dir.path("screen.txt") + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.dir.read("received.log"), points[4].line);
  EXPECT_EQ(s.first_line("screen.txt"), "A1  N35'53\"40.0  E139'07\"28.0");
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dot_at(r, points[i].x, points[i].y), i % 2 == 1) << "line " << i + 1;
  }
}

TEST(receiver, the_first_receiver_word_wins_and_its_port_closes_on_the_way_out) {
  receiver_setup s("");
  testing::run_result r = testing::run_script("idle 1\n", {s.config_name, "1_4800", "2_9600"});
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> serial;
  for (const std::string& t : r.trace) {
    if (t.rfind("serial", 0) == 0 || t == "mode 0x03") serial.push_back(t);
  }
  EXPECT_EQ(serial,
            (std::vector<std::string>{"serial open COM1 4800", "serial close COM1", "mode 0x03"}));
}

TEST(receiver, the_cursor_follows_the_last_fix_of_each_batch) {
  receiver_setup s("");
  testing::run_result r =
      s.run(serial_command(fix(57, 40, 3, 12)) + "idle 1\nscreen-text " + s.dir.path("1.txt") +
            "\n" + serial_command(fix(55, 0, 3, 12) + fix(53, 40, 7, 28)) + "idle 1\nscreen-text " +
            s.dir.path("2.txt") + "\n" + serial_command(rejected) + "idle 1\nscreen-text " +
            s.dir.path("3.txt") + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.first_line("1.txt"), "A1  N35'57\"40.0  E139'03\"12.0");
  EXPECT_EQ(s.first_line("2.txt"), "A1  N35'53\"40.0  E139'07\"28.0");
  EXPECT_EQ(s.first_line("3.txt"), "A1  N35'53\"40.0  E139'07\"28.0") << "a rejected line";
}

struct log_case {
  const char* name;
  std::string config;                 // beyond the map and the format
  std::vector<std::string> batches;   // each arrives and is taken in one pass
  std::optional<std::string> before;  // what the log file held before the run
  std::optional<std::string> log;     // what it holds after; none: there is no file
};

TEST(receiver, the_log_holds_the_accepted_lines_that_fall_due) {
  const std::string a = fix(57, 40, 3, 12), b = fix(55, 0, 3, 12), c = fix(53, 40, 7, 28),
                    d = fix(53, 40, 3, 12);
  const std::string long_line = a.substr(0, a.size() - 2) + std::string(150, ' ') + "\r\n";
  const log_case cases[] = {
      {"every accepted line, byte for byte",
       "",
       {a + rejected + b, c, "N35\n", d},
       {},
       a + b + c + d},
      {"log_step 2 counts across batches", "log_step=2\n", {a, rejected, b, c, d}, {}, b + d},
      {"a line longer than 126 characters runs into the next",
       "",
       {long_line, b},
       {},
       long_line.substr(0, 127) + b},
      {"an existing log is emptied when the first line falls due", "", {a}, "old\n", a},
      {"no file while no line falls due", "log_step=5\n", {a, b, c, d}, {}, {}},
      {"no accepted line leaves an existing file alone",
       "",
       {rejected, "\r\n"},
       "keep\n",
       "keep\n"},
  };
  for (const log_case& k : cases) {
    receiver_setup s(k.config + "log_file={dir}/gps.log\n");
    if (k.before) s.dir.write("gps.log", *k.before);
    std::string script;
    for (const std::string& batch : k.batches) script += serial_command(batch) + "idle 1\n";
    testing::run_result r = s.run(script);
    EXPECT_EQ(r.status, 0) << k.name;
    ASSERT_EQ(s.dir.exists("gps.log"), k.log.has_value()) << k.name;
    if (k.log) {
      EXPECT_EQ(s.dir.read("gps.log"), *k.log) << k.name;
    }
  }
}

TEST(receiver, no_log_file_name_means_no_file_and_a_failed_open_means_no_logging) {
  const std::string a = fix(57, 40, 3, 12), b = fix(53, 40, 7, 28);
  for (const char* log_file : {"", "{dir}/no-such-folder/gps.log"}) {
    receiver_setup s(std::string("log_file=") + log_file + "\n");
    testing::run_result r = s.run(serial_command(a) + "idle 1\n" + serial_command(b) +
                                  "idle 1\nscreen-text " + s.dir.path("screen.txt") + "\n");
    EXPECT_EQ(r.status, 0) << log_file;
    EXPECT_EQ(s.first_line("screen.txt"), "A1  N35'53\"40.0  E139'07\"28.0") << log_file;
    int opens = 0;
    for (const std::string& t : r.trace) opens += t.rfind("open ", 0) == 0;
    EXPECT_EQ(opens, 2) << "the configuration and the map only, with log_file=" << log_file;
  }
}

// Lines of a real receiver capture whose RMC sentence has status A and a course.
std::vector<std::string> capture_lines(const std::string& name) {
  std::ifstream in(std::string(ZEVEZ_SHARED_DIR) + "/nmea/" + name, std::ios::binary);
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(in, line)) lines.push_back(line + "\n");
  return lines;
}

bool has_status_a_and_course(const std::string& line) {
  if (line.rfind("$GPRMC,", 0) != 0) return false;
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
  return fields.size() > 8 && fields[2] == "A" && !fields[8].empty();
}

// A real capture with LF and CRLF lines, comments, other sentences, RMC without a fix and RMC
// without a course: the log holds exactly the lines the format takes, as they were received.
TEST(receiver, the_log_of_a_real_capture_is_a_byte_copy_of_its_accepted_lines) {
  testing::test_map bay;
  bay.west = 23 * 360000 + 30 * 6000;
  bay.north = 55 * 360000 + 50 * 6000;
  receiver_setup s("log_file={dir}/gps.log\n", bay,
                   "form1_str=$GPRMC,%*d.%*d,A,%2d%2d.%2d%1d%*d,N,%3d%2d.%2d%1d%*d,E,%d.%*d,%d\n"
                   "form1_val=10,dmd,1,2,3,4,5,6,7,8,9,10\n");
  std::string script, expected;
  int accepted = 0;
  for (const std::string& line : capture_lines("bt451.log")) {
    script += serial_command(line) + "idle 1\n";
    if (has_status_a_and_course(line)) {
      expected += line;
      ++accepted;
    }
  }
  ASSERT_EQ(accepted, 6);
  testing::run_result r = s.run(script + "screen-text " + s.dir.path("screen.txt") + "\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(s.dir.read("gps.log"), expected);
  // The last accepted sentence: 55 46.81633 N, 23 34.70079 E.
  EXPECT_EQ(s.first_line("screen.txt"), "A1  N55'46\"48.9  E023'34\"42.0");
}

// A cursor key puts the view into manual mode for 30 batches of fixes; batches without an
// accepted line do not count; the 30th returns to the newest fix.
TEST(receiver, manual_mode_ends_after_thirty_batches_with_a_fix) {
  receiver_setup s("");
  std::string script = "key Up\nidle 1\n";
  for (int i = 1; i <= 30; ++i) {
    if (i == 30) script += "screen-text " + s.dir.path("29.txt") + "\n";
    script += serial_command(fix(55, i, 3, 12)) + "idle 1\n";
    script += serial_command(rejected) + "idle 1\nidle 1\n";
  }
  script += "screen-text " + s.dir.path("30.txt") + "\n";
  testing::run_result r = s.run(script);
  EXPECT_EQ(r.status, 0);
  // The middle of the map, one dot up.
  EXPECT_EQ(s.first_line("29.txt"), "M1  N35'56\"01.0  E139'05\"20.0");
  EXPECT_EQ(s.first_line("30.txt"), "A1  N35'55\"30.0  E139'03\"12.0");
}

// The countdown itself, on a running program: what each kind of batch does to it.
struct countdown_case {
  const char* name;
  int16_t manual_mode;
  int16_t countdown;
  const char* batches;  // a: a batch with an accepted line, r: only rejected lines, e: nothing
  int16_t manual_after;
  int16_t countdown_after;
  bool drawn;  // whether the screen changed
};

TEST(receiver, the_manual_countdown_counts_batches_with_an_accepted_line) {
  const countdown_case cases[] = {
      {"batches without an accepted line do not count", 1, 3, "aree", 1, 2, false},
      {"countdown 3 ends with the third accepted batch", 1, 3, "araea", 0, 0, true},
      {"countdown -1 holds", 1, -1, "aaaaa", 1, -1, false},
      {"countdown 0 holds", 1, 0, "aaa", 1, 0, false},
      {"automatic mode draws each accepted batch", 0, 0, "a", 0, 0, true},
      {"nothing waiting draws nothing", 0, 0, "eee", 0, 0, false},
      {"rejected lines draw nothing", 0, 0, "rr", 0, 0, false},
  };
  for (const countdown_case& c : cases) {
    receiver_setup s("");
    virtual_machine vm(vm_script{});
    vm.set_standard_output(false);
    auto p = std::make_unique<program>(vm);
    load_config(*p, s.config_name.c_str());
    select_map(*p, 1);
    init_screen(*p);
    ASSERT_EQ(open_receiver(*p, 1, 4800), 0);
    const geo_point start = p->g.cursor_pos;
    const std::vector<uint8_t> before(vm.display_memory(),
                                      vm.display_memory() + display_memory_size);
    p->g.manual_mode = c.manual_mode;
    p->g.manual_countdown = c.countdown;
    int n = 0;
    for (const char* b = c.batches; *b; ++b) {
      std::string text = *b == 'a' ? fix(55, ++n, 3, 12) : *b == 'r' ? rejected : "";
      p->serial.receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
      EXPECT_EQ(process_receiver_lines(*p), *b != 'e') << c.name;
    }
    EXPECT_EQ(p->g.manual_mode, c.manual_after) << c.name;
    EXPECT_EQ(p->g.manual_countdown, c.countdown_after) << c.name;
    const std::vector<uint8_t> after(vm.display_memory(),
                                     vm.display_memory() + display_memory_size);
    EXPECT_EQ(after != before, c.drawn) << c.name;
    if (c.manual_after == 0) {
      EXPECT_EQ(p->g.cursor_pos, p->g.last_fix) << c.name;
    } else {
      EXPECT_EQ(p->g.cursor_pos, start) << c.name;
    }
    close_receiver(*p);
  }
}

}  // namespace
}  // namespace zevez
