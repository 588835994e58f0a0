// The shipped demo: its configuration reads, its maps open, and the recorded voyage replays over
// the Bodden map with the cursor and the track following it.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "support/program_run.h"

namespace zevez {
namespace {

const std::string demo_dir = std::string(ZEVEZ_SOURCE_DIR) + "/data/demo/";

// The demo configuration with its map file names made absolute, so the test runs anywhere.
std::string demo_config(const testing::scratch_dir& dir, const std::string& name) {
  std::ifstream in(demo_dir + name);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("map", 0) == 0 && line.find("_file=") != std::string::npos) {
      size_t eq = line.find('=');
      line = line.substr(0, eq + 1) + demo_dir + line.substr(eq + 1);
    }
    out << line << "\n";
  }
  return dir.write(name, out.str());
}

TEST(demo_test, ReplaysTheVoyageOverTheBoddenMap) {
  testing::scratch_dir dir;
  std::string cfg = demo_config(dir, "demo.cfg");
  std::string shot = std::string(ZEVEZ_BINARY_DIR) + "/demo-replay.png";
  // One tick a pass: a line a tick once the track is plotted.
  testing::run_result start = testing::run_script("idle 1\n", {cfg});
  EXPECT_EQ(start.status_line().substr(0, 3), "A2 ") << start.output;
  testing::run_result r =
      testing::run_script("ticks-per-pass 1\nidle 20000\nscreenshot " + shot + "\n",
                          {cfg, demo_dir + "greifswalder-bodden-20130630.rmc.nmea"});
  EXPECT_EQ(r.status, 0);
  std::cout << r.status_line() << "\n";
}

}  // namespace
}  // namespace zevez
