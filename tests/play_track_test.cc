// The play file, track plotting, key C and track files, run as the user would: a map, a
// configuration with a position format, and files of position lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "support/program_run.h"
#include "track/track_ring.h"

namespace zevez {
namespace {

using testing::run_result;

// Lines "N35 53 20.0 E139 10 40.0" in seconds and tenths, read by form 1.
std::string position_line(int32_t lon, int32_t lat) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "N%d %d %d.%d E%d %d %d.%d\r\n", lat / 360000, lat / 6000 % 60,
                lat / 100 % 60, lat / 10 % 10, lon / 360000, lon / 6000 % 60, lon / 100 % 60,
                lon / 10 % 10);
  return buf;
}

// The map of 10 x 20 tiles from program_test: one dot is 100 x 100 units, the middle the
// north-west corner of tile (5, 10). With the cursor there, the view's pixel (x, y) is the
// position below.
class play_track_test : public ::testing::Test {
 protected:
  void SetUp() override {
    map.cols = 10;
    map.rows = 20;
    map_name = dir.write("one.map", testing::make_map_file(map));
  }
  int32_t lon_at(int x) const { return map.west + 3 * map.tile_width + 100 * x; }
  int32_t lat_at(int y) const { return map.north - 5 * map.tile_height - 100 * y; }
  std::string line_at(int x, int y) const { return position_line(lon_at(x), lat_at(y)); }
  std::string status_at(int x, int y) const {
    int32_t lon = lon_at(x), lat = lat_at(y);
    char buf[64];
    std::snprintf(buf, sizeof buf, "N%02d'%02d\"%02d.%d  E%03d'%02d\"%02d.%d", lat / 360000,
                  lat / 6000 % 60, lat / 100 % 60, lat / 10 % 10, lon / 360000, lon / 6000 % 60,
                  lon / 100 % 60, lon / 10 % 10);
    return buf;
  }
  std::string config(const std::string& extra = "") {
    return dir.write("zevez.cfg", "map1_file=" + map_name +
                                      "\nform1_str=N%d %d %d.%d E%d %d %d.%d\n"
                                      "form1_val=8,dms,1,2,3,4,5,6,7,8\n" +
                                      extra);
  }
  run_result run(const std::string& script, const std::vector<std::string>& args,
                 const std::string& extra = "") {
    std::vector<std::string> all = {config(extra)};
    all.insert(all.end(), args.begin(), args.end());
    return testing::run_script(script, all);
  }

  testing::scratch_dir dir;
  testing::test_map map;
  std::string map_name;
};

TEST_F(play_track_test, PlayLinesComeOnePerDueTickOnceTheTrackIsPlotted) {
  std::string play =
      dir.write("play.txt", line_at(300, 210) + line_at(310, 220) + line_at(320, 230));
  auto after = [&](int passes) {
    return run("ticks-per-pass 1\nidle " + std::to_string(passes) + "\n", {play}).status_line();
  };
  // Pass 1 (tick 1) reads line 1; pass 2 plots its dot; pass 3 (tick 3) reads line 2.
  EXPECT_EQ(after(1), "A1  " + status_at(300, 210));
  EXPECT_EQ(after(2), "A1  " + status_at(300, 210));
  EXPECT_EQ(after(3), "A1  " + status_at(310, 220));
  EXPECT_EQ(after(20), "A1  " + status_at(320, 230)) << "the end of the file ends the replay";
}

TEST_F(play_track_test, PlaySpeedSetsTheTicksBetweenLines) {
  std::string play =
      dir.write("play.txt", line_at(300, 210) + line_at(310, 220) + line_at(320, 230));
  struct speed_case {
    const char* speed;
    const char* script;
    int line;  // the line shown, 0 = none
  };
  const speed_case cases[] = {
      {"0", "idle 3\n", 2},                // no ticks at all: a line whenever the track is plotted
      {"-1", "clock 99999\nidle 5\n", 0},  // the threshold is never reached
      {"5", "ticks-per-pass 1\nidle 6\n", 1},  // tick 5 reads line 1, tick 10 would read line 2
      {"5", "ticks-per-pass 1\nidle 10\n", 2},
  };
  const int xs[] = {300, 310, 320}, ys[] = {210, 220, 230};
  for (const speed_case& c : cases) {
    run_result r = run(c.script, {play}, std::string("play_speed=") + c.speed + "\n");
    std::string expected = c.line == 0 ? "A1  N35'53\"20.0  E139'10\"40.0"
                                       : "A1  " + status_at(xs[c.line - 1], ys[c.line - 1]);
    EXPECT_EQ(r.status_line(), expected) << "play_speed " << c.speed << ", " << c.script;
  }
}

TEST_F(play_track_test, PauseHoldsTheReplayAndResumingReadsOnlyTheNextLine) {
  std::string lines;
  for (int i = 0; i < 10; ++i) lines += line_at(300 + i, 210);
  std::string play = dir.write("play.txt", lines);
  // Line 1 at pass 1, then P; fifty ticks pass; P again: only line 2 follows at the next tick.
  run_result r = run("ticks-per-pass 1\nidle 2\nkey P\nidle 50\nkey P\nidle 1\n", {play});
  EXPECT_EQ(r.status_line(), "A1  " + status_at(301, 210));
  // A cursor key in between: manual mode, and P's resume ends it.
  run_result moved = run("ticks-per-pass 1\nidle 2\nkey P Up\nidle 5\nkey P F1\nidle 1\n", {play});
  EXPECT_EQ(moved.status_line().substr(0, 3), "A1 ");
}

// The pixels a set of track dots light, as the difference between two screens.
std::set<std::pair<int, int>> difference(const run_result& a, const run_result& b) {
  std::set<std::pair<int, int>> d;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (a.lit(x, y) != b.lit(x, y)) d.insert({x, y});
    }
  }
  return d;
}

std::set<std::pair<int, int>> dot_pixels(const std::vector<std::pair<int, int>>& dots) {
  std::set<std::pair<int, int>> d;
  for (auto [x, y] : dots) {
    for (auto [dx, dy] : {std::pair{0, -1}, {-1, 0}, {1, 0}, {0, 1}}) d.insert({x + dx, y + dy});
  }
  return d;
}

TEST_F(play_track_test, OnlyDotsInsideTheWindowBelowTheStatusLineArePlotted) {
  // The middle of the map comes last, so the cursor and the view stand there.
  std::string inside = line_at(1, 100) + line_at(638, 100) + line_at(100, 18) + line_at(100, 476);
  std::string outside = line_at(0, 200) + line_at(639, 200) + line_at(200, 17) + line_at(200, 477);
  std::string middle = line_at(256, 200);
  std::string track = dir.write("track.txt", inside + outside + middle);
  std::string alone = dir.write("middle.txt", middle);
  run_result all = run("idle 20\n", {"@" + track});
  run_result base = run("idle 20\n", {"@" + alone});
  EXPECT_EQ(all.status_line(), "A1  " + status_at(256, 200));
  EXPECT_EQ(difference(all, base), dot_pixels({{1, 100}, {638, 100}, {100, 18}, {100, 476}}));
}

TEST_F(play_track_test, TrackFilePutsTheCursorOnItsLastAcceptedPoint) {
  std::string track =
      dir.write("track.txt", line_at(300, 210) + "not a position\n" + line_at(310, 220) + "junk\n");
  run_result r = run("idle 1\n", {"@" + track, "@" + dir.path("missing.txt")});
  EXPECT_EQ(r.status_line(), "A1  " + status_at(310, 220));
  run_result none = run("idle 1\n", {"@" + dir.path("missing.txt"), "@"});
  EXPECT_EQ(none.status_line(), "A1  N35'53\"20.0  E139'10\"40.0");
}

TEST_F(play_track_test, ClearTrackLeavesTheMapWithoutDots) {
  std::string track = dir.write("track.txt", line_at(300, 150) + line_at(256, 200));
  std::string alone = dir.write("middle.txt", line_at(256, 200));
  run_result cleared = run("idle 10\nkey C\nidle 10\n", {"@" + track});
  run_result base = run("idle 10\n", {"@" + alone});
  // Against the map with only the middle point plotted: that dot is gone too, and key C drew
  // the arrow for heading 0 in the corner.
  std::set<std::pair<int, int>> d = difference(cleared, base), corner;
  for (auto it = d.begin(); it != d.end();) {
    bool in_corner = it->first >= 608 && it->second < 32;
    if (in_corner) corner.insert(*it);
    it = in_corner ? d.erase(it) : std::next(it);
  }
  EXPECT_EQ(d, dot_pixels({{256, 200}}));
  EXPECT_FALSE(corner.empty()) << "the arrow for heading 0";
}

TEST(track_ring_test, HoldsAtMost1999PointsDroppingTheOldest) {
  virtual_machine vm{vm_script{}};
  program p(vm);
  for (int i = 0; i < 1999; ++i) add_track_point(p, {i, i}, 0);
  EXPECT_EQ(p.track.track_oldest, 0);
  EXPECT_EQ(p.track.track_write, 1999);
  add_track_point(p, {1999, 1999}, 0);
  EXPECT_EQ(p.track.track_write, 0);
  EXPECT_EQ(p.track.track_oldest, 1);
  EXPECT_EQ(p.track.track_points[1999], (geo_point{1999, 1999}));
  EXPECT_EQ(p.g.cursor_pos, (geo_point{1999, 1999})) << "automatic mode follows";
  p.g.manual_mode = 1;
  p.g.cursor_pos = {7, 7};
  mark_cursor(p);
  EXPECT_EQ(p.track.track_marks[0], 1);
  EXPECT_EQ(p.track.track_points[0], (geo_point{7, 7}));
  EXPECT_EQ(p.track.track_oldest, 2);
  EXPECT_EQ(p.track.track_draw, 0) << "adding never moves the plot position";
}

}  // namespace
}  // namespace zevez

namespace zevez {
namespace {

TEST_F(play_track_test, StatusLineShowsModeMapAndPositionInItsFormat) {
  // 35 41'22.5" N, 139 45'30.1" E, as a track file's last point.
  std::string track = dir.write("track.txt", "N35 41 22.5 E139 45 30.1\n");
  map.cols = 60;
  map.rows = 60;
  map_name = dir.write("wide.map", testing::make_map_file(map));
  run_result r = run("idle 1\n", {"@" + track});
  const std::string line = "A1  N35'41\"22.5  E139'45\"30.1  ";
  EXPECT_EQ(line.size(), 31u);
  EXPECT_NE(std::find(r.trace.begin(), r.trace.end(), "text 0 0 " + line), r.trace.end());
}

}  // namespace
}  // namespace zevez
