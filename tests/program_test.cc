// The whole program on the virtual machine: start-up and its errors, the command line, the keys
// of the main loop and how often it draws, map switching and the parent fall-back, the tile
// cache, the way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "map/map_file.h"
#include "support/program_run.h"

namespace zevez {
namespace {

using testing::run_result;
using testing::run_script;
using testing::scratch_dir;
using testing::test_map;

int count_prefix(const std::vector<std::string>& trace, const std::string& prefix) {
  return static_cast<int>(std::count_if(trace.begin(), trace.end(), [&](const std::string& l) {
    return l.compare(0, prefix.size(), prefix) == 0;
  }));
}

// A map of 10 x 20 tiles east of 139 E, south of 36 N, one dot 100 x 100 units: its middle is
// the north-west corner of tile (5, 10), 139 10'40" E, 35 53'20" N.
class program_test : public ::testing::Test {
 protected:
  void SetUp() override {
    map.cols = 10;
    map.rows = 20;
    map_name = dir.write("one.map", testing::make_map_file(map));
  }
  std::string config(const std::string& extra = "") {
    return dir.write("zevez.cfg", "map1_file=" + map_name + "\n" + extra);
  }
  run_result run(const std::string& script, std::vector<std::string> more_args = {}) {
    std::vector<std::string> args = {config_name.empty() ? config() : config_name};
    args.insert(args.end(), more_args.begin(), more_args.end());
    return run_script(script, args);
  }

  scratch_dir dir;
  test_map map;
  std::string map_name;
  std::string config_name;
};

TEST_F(program_test, CtrlCEndsWithStatusZeroAndPrintsNothing) {
  run_result r = run("key Ctrl+C\nkey Up\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.output, "");
  EXPECT_EQ(r.video_mode, 0x03) << "the text mode is back";
  run_result end = run("idle 3\n");
  EXPECT_EQ(end.status, 0) << "the end of the script is an interrupt signal";
}

TEST_F(program_test, StartUpErrorsEndWithTheirMessage) {
  struct error_case {
    const char* name;
    std::string config_text;
    const char* message;
  };
  std::vector<uint8_t> bad = testing::make_map_file(map);
  bad[6] = '3';  // "DEDURA3"
  std::string bad_magic = dir.write("bad.map", bad);
  bad[6] = '1';
  bad[7] = 'x';  // no zero byte after "DEDURA1"
  std::string no_zero = dir.write("nozero.map", bad);
  std::string truncated = dir.write("short.map", std::string("DEDUR"));
  const error_case cases[] = {
      {"no map file", "map1_file=" + dir.path("missing.map") + "\n", "Map-1 open error!!!\n"},
      {"the initial map falls back to a missing map 1",
       "map1_file=" + dir.path("missing.map") + "\nmap3_file=" + map_name + "\ninit_map=4\n",
       "Map-1 open error!!!\n"},
      {"a bad magic", "map1_file=" + bad_magic + "\n",
       "Map file format error!!! (maybe for old version)\n"},
      {"no zero byte after the magic", "map1_file=" + no_zero + "\n",
       "Map file format error!!! (maybe for old version)\n"},
      {"a file shorter than its header", "map1_file=" + truncated + "\n",
       "Map file format error!!! (maybe for old version)\n"},
      {"a bad configuration line", "map1_file=" + map_name + "\nlog_step=0\n",
       "Config file format error!!! (2)\n"},
  };
  for (const error_case& c : cases) {
    config_name = dir.write("error.cfg", c.config_text);
    run_result r = run("key Ctrl+C\n");
    EXPECT_EQ(r.status, -1) << c.name;
    EXPECT_EQ(r.output, c.message) << c.name;
    EXPECT_EQ(count_prefix(r.trace, "mode 0x11"), 0) << c.name << ": still on the text screen";
  }
  run_result missing = run_script("key Ctrl+C\n", {dir.path("none.cfg")});
  EXPECT_EQ(missing.output, "Configuration file open error !!!\n");
}

TEST_F(program_test, RefusedGraphicsModeEndsWithItsMessageOnTheTextScreen) {
  run_result r = run("refuse-graphics\nkey Ctrl+C\n");
  EXPECT_EQ(r.status, -1);
  EXPECT_EQ(r.output, "Can not use VGA mode !!!\nCan not use VGA mode !!!\n");
  EXPECT_EQ(r.screen_text.substr(0, 24), "Can not use VGA mode !!!");
}

TEST_F(program_test, FirstViewIsCentredOnTheMiddleOfTheMap) {
  run_result r = run("");
  EXPECT_EQ(r.status_line(), "A1  N35'53\"20.0  E139'10\"40.0");
  // The middle tile (5, 10) is in cell (2, 5), so cell (i, j) shows tile (3 + i, 5 + j).
  uint8_t tile[tile_image_size];
  for (int j = 1; j < 12; ++j) {
    for (int i = 0; i < 5; ++i) {
      if ((i == 1 || i == 2) && (j == 4 || j == 5)) continue;  // the cross
      testing::test_tile_image(3 + i, 5 + j, tile);
      EXPECT_TRUE(testing::cell_shows(r.frame, i, j, tile)) << "cell " << i << "," << j;
    }
  }
  // The cross at the tile's corner (256, 200): its waist pixel (255, 200) is unlit in tile
  // (4, 10) and lit by the cross.
  EXPECT_TRUE(r.lit(255, 200));
  EXPECT_TRUE(r.lit(255 - 12, 200 - 12) && r.lit(255 + 12, 200 + 12));
}

TEST_F(program_test, TilesWithoutDataAndCellsOutsideTheMapShowTheCheckerboard) {
  map.empty = {7 * 10 + 3};  // tile (3, 7), shown in cell (0, 2)
  map_name = dir.write("holes.map", testing::make_map_file(map));
  run_result r = run("key Ctrl+Down\nidle 1\n");  // 12 tiles south: rows beyond the map
  uint8_t blank[tile_image_size];
  for (int y = 0; y < 40; ++y) std::memset(blank + 16 * y, y % 2 ? 0x55 : 0xAA, 16);
  run_result first = run("");
  EXPECT_TRUE(testing::cell_shows(first.frame, 0, 2, blank));
  EXPECT_TRUE(testing::cell_shows(r.frame, 0, 11, blank));
}

TEST_F(program_test, CursorKeysMoveByADotATileAndAScreen) {
  struct move_case {
    const char* keys;
    const char* status;
  };
  // One dot is 100 units (1 second) both ways; a tile 12800 x 4000, a screen five and twelve.
  const move_case cases[] = {
      {"Up", "M1  N35'53\"21.0  E139'10\"40.0"},
      {"Down Down", "M1  N35'53\"18.0  E139'10\"40.0"},
      {"Left", "M1  N35'53\"20.0  E139'10\"39.0"},
      {"Right", "M1  N35'53\"20.0  E139'10\"41.0"},
      {"Shift+Up", "M1  N35'54\"00.0  E139'10\"40.0"},
      {"Shift+Down", "M1  N35'52\"40.0  E139'10\"40.0"},
      {"Shift+Left", "M1  N35'53\"20.0  E139'08\"32.0"},
      {"Shift+Right", "M1  N35'53\"20.0  E139'12\"48.0"},
      {"Ctrl+Up", "M1  N36'01\"20.0  E139'10\"40.0"},
      {"Ctrl+Down", "M1  N35'45\"20.0  E139'10\"40.0"},
      {"Ctrl+Left", "M1  N35'53\"20.0  E139'00\"00.0"},
      {"Ctrl+Right", "M1  N35'53\"20.0  E139'21\"20.0"},
      {"Up A", "A1  N35'53\"20.0  E139'10\"40.0"},
      {"Up P", "M1  N35'53\"21.0  E139'10\"40.0"},       // pausing keeps manual mode
      {"Up P P F1", "A1  N35'53\"21.0  E139'10\"40.0"},  // resuming ends it
      {"X Shift+W Ctrl+W Alt+A Shift+F1", "A1  N35'53\"20.0  E139'10\"40.0"},
  };
  for (const move_case& c : cases) {
    run_result r = run(std::string("key ") + c.keys + "\nidle 2\n");
    EXPECT_EQ(r.status_line(), c.status) << c.keys;
  }
}

// Every view drawn prints the status line at the top left.
int draws(const run_result& r) { return count_prefix(r.trace, "text 0 0 "); }

TEST_F(program_test, WaitingCursorKeysAreAppliedTogetherBeforeOneDrawing) {
  run_result ten = run("key Up Up Up Up Up Up Up Up Up Up\nidle 1\n");
  EXPECT_EQ(ten.status_line(), "M1  N35'53\"30.0  E139'10\"40.0");
  EXPECT_EQ(draws(ten), 2) << "the first view and one after the ten keys";
  run_result marked = run("key Up M\nidle 1\n");
  EXPECT_EQ(draws(marked), 2) << "Up then M: M is handled in the pile, then one drawing";
  run_result apart = run("key Up\nidle 1\nkey Up\nidle 1\n");
  EXPECT_EQ(draws(apart), 3);
  run_result commands = run("key P C X\nidle 1\n");
  // P draws nothing; C draws itself; X only asks for a drawing.
  EXPECT_EQ(draws(commands), 3);
  run_result idle = run("ticks-per-pass 1\nidle 50\n");
  EXPECT_EQ(draws(idle), 1) << "idle passes draw nothing";
}

TEST_F(program_test, FunctionKeysSwitchMapsAndMissingMapsFallBackToMapOne) {
  test_map small = map;
  small.cols = 2;
  small.rows = 2;
  small.west = map.west + 4 * map.tile_width;
  small.north = map.north - 9 * map.tile_height;  // covers the middle of map 1
  std::string small_name = dir.write("small.map", testing::make_map_file(small));
  config_name = config("map2_file=" + small_name + "\n");
  run_result r = run("key F2\nidle 1\nscreen-text " + dir.path("f2.txt") + "\nkey F5\nidle 1\n");
  EXPECT_EQ(dir.read("f2.txt").substr(0, 3), "A2 ") << "map 2 covers the cursor";
  EXPECT_EQ(r.status_line().substr(0, 3), "A1 ") << "no file for map 5: map 1";

  // Three tiles south, outside map 2, the view falls back to its parent, map 1.
  run_result away = run("key Shift+Down Shift+Down Shift+Down F2\nidle 1\n");
  EXPECT_EQ(away.status_line().substr(0, 3), "M1 ");
}

TEST_F(program_test, MapsThatAreEachOthersParentStopAfterEightSwitches) {
  test_map other = map;
  other.west = map.west + 100 * map.tile_width;
  std::string other_name = dir.write("other.map", testing::make_map_file(other));
  config_name = config("map1_file=" + other_name + "\nmap2_file=" + map_name + "\nmap1_parent=2\n" +
                       "init_map=2\n");
  // Three screens south lies in neither map. The keys pile up and draw once: eight switches.
  run_result r = run("key Ctrl+Down Ctrl+Down Ctrl+Down\nidle 1\n");
  EXPECT_EQ(r.status, 0);
  int opens =
      count_prefix(r.trace, "open " + other_name) + count_prefix(r.trace, "open " + map_name);
  EXPECT_EQ(opens, 1 + 8) << "the initial map and eight switches";
  EXPECT_EQ(r.status_line().substr(0, 3), "M2 ") << "the map selected last";
}

TEST_F(program_test, DamagedMapFilesShowWhatTheyHoldAndNothingBreaks) {
  std::vector<uint8_t> good = testing::make_map_file(map);
  auto entry_at = [&](int n) { return map_header_size + 4 * n; };
  auto set_entry = [&](std::vector<uint8_t>& f, int n, uint32_t e) {
    for (int b = 0; b < 4; ++b) f[entry_at(n) + b] = static_cast<uint8_t>(e >> (8 * b));
  };
  // Cut in the middle of the index: the entries it lacks are no tile.
  std::vector<uint8_t> cut(good.begin(), good.begin() + entry_at(100) + 2);
  // Records past the end of the file, a compressed record claiming 2000 code bytes, and a
  // compressed one whose length field is cut off.
  std::vector<uint8_t> wild = good;
  set_entry(wild, 7 * 10 + 5, 0x7FFFFFF0);
  set_entry(wild, 8 * 10 + 5, tile_entry_compressed | 0x7FFFFFF0);
  size_t long_record = wild.size();
  wild.insert(wild.end(), {0xD0, 0x07, 0x00, 0x00});
  set_entry(wild, 9 * 10 + 4, tile_entry_compressed | static_cast<uint32_t>(long_record));
  wild.push_back(0x01);
  set_entry(wild, 11 * 10 + 4, tile_entry_compressed | static_cast<uint32_t>(wild.size() - 1));
  // A header with spans of 0 and a grid of 32767 x 32767 tiles that the file does not hold.
  std::vector<uint8_t> huge(good.begin(), good.begin() + 40);
  map_header h = parse_map_header(huge.data());
  h.map_cols = h.map_rows = 32767;
  h.tile_width = 0;
  h.tile_height = 0;
  serialize_map_header(h, huge.data());
  for (const auto& [name, bytes] :
       {std::pair{"cut.map", cut}, std::pair{"wild.map", wild}, std::pair{"huge.map", huge}}) {
    config_name = dir.write("damaged.cfg", "map1_file=" + dir.write(name, bytes) + "\n");
    run_result r = run("key Up Ctrl+Right Ctrl+Down Shift+Left\nidle 2\nkey A\nidle 2\n");
    EXPECT_EQ(r.status, 0) << name;
  }
  config_name = dir.write("damaged.cfg", "map1_file=" + dir.write("cut.map", cut) + "\n");
  uint8_t blank[tile_image_size];
  for (int y = 0; y < 40; ++y) std::memset(blank + 16 * y, y % 2 ? 0x55 : 0xAA, 16);
  run_result r = run("idle 1\n");
  // Cell (0, 11) shows tile (3, 16), entry 163: beyond the cut.
  EXPECT_TRUE(testing::cell_shows(r.frame, 0, 11, blank));
}

TEST_F(program_test, OneTileEastReadsOnlyTheTwelveNewTiles) {
  run_result r = run("idle 1\necho moved\nkey Shift+Right\nidle 1\n");
  auto mark = std::find(r.trace.begin(), r.trace.end(), "moved");
  ASSERT_NE(mark, r.trace.end());
  std::vector<std::string> after(mark, r.trace.end());
  EXPECT_EQ(count_prefix(after, "seek " + map_name), 12);
  EXPECT_EQ(count_prefix(std::vector<std::string>(r.trace.begin(), mark), "seek " + map_name), 60);
}

TEST_F(program_test, ReceiverWordsMustMatchExactly) {
  struct arg_case {
    const char* arg;
    bool opens_com1;
  };
  const arg_case cases[] = {{"1_4800", true}, {"1_9600", true},   {"1_4800x", false},
                            {"1_480", false}, {"1_4800 ", false}, {"2_4800", false}};
  for (const arg_case& c : cases) {
    run_result r = run("idle 1\n", {c.arg});
    EXPECT_EQ(count_prefix(r.trace, "serial open COM1"), c.opens_com1 ? 1 : 0) << c.arg;
  }
  run_result two = run("idle 1\n", {"2_9600", "1_4800"});
  EXPECT_EQ(count_prefix(two.trace, "serial open COM2 9600"), 1);
  EXPECT_EQ(count_prefix(two.trace, "serial open COM1"), 0) << "a second receiver word is ignored";
  EXPECT_EQ(count_prefix(two.trace, "serial close COM2"), 1) << "closed on the way out";
}

TEST_F(program_test, OtherArgumentsArePlayFilesTrackFilesAndRouteFiles) {
  std::string play = dir.write("1_4800x", "");
  run_result r = run("idle 1\n", {dir.path("1_4800x"), "!" + dir.path("route"), "@"});
  EXPECT_EQ(count_prefix(r.trace, "open " + play), 1);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace zevez
