// Whole-program runs on the virtual machine for tests: a scratch folder for the files a run
// reads and writes, synthetic map files, and what the user would have seen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "map/map_file.h"

namespace zevez::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class scratch_dir {
 public:
  scratch_dir();
  ~scratch_dir();
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;

  std::string path(const std::string& name) const { return root_ + "/" + name; }
  // Writes the file and gives its path.
  std::string write(const std::string& name, const std::string& content) const;
  std::string write(const std::string& name, const std::vector<uint8_t>& content) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;

 private:
  std::string root_;
};

struct run_result {
  int status = 0;
  std::string output;       // what the program printed on the text screen / standard output
  std::string screen_text;  // the characters on the screen at the end
  std::vector<std::string> trace;
  std::vector<uint8_t> frame;  // display memory at the end
  uint8_t video_mode = 0;

  // The first line of the screen text, the status line while the map is shown.
  std::string status_line() const;
  bool lit(int x, int y) const { return (frame[y * 80 + x / 8] >> (7 - x % 8)) & 1; }
};

// Runs the program with args (configuration file first) on a virtual machine driven by script.
// A script that does not parse fails the test and gives status -2.
run_result run_script(const std::string& script, const std::vector<std::string>& args);

// A map file of cols x rows tiles whose tile (c, r) shows a pattern of its own (its number
// written into the bits of line 0 and a solid border) so that tests can tell tiles apart.
// Tiles listed in empty (as r * cols + c) get index entry 0; odd tiles are stored raw, even
// ones compressed.
struct test_map {
  int16_t cols = 5;
  int16_t rows = 12;
  int32_t west = 139 * 360000;
  int32_t north = 36 * 360000;
  int32_t tile_width = 12800;
  int32_t tile_height = 4000;
  std::vector<int> empty;
};
std::vector<uint8_t> make_map_file(const test_map& m);
// The tile image that make_map_file stores for tile (c, r).
void test_tile_image(int c, int r, uint8_t image[tile_image_size]);

// Whether the 128 x 40 pixels of screen cell (i, j) in frame equal image.
bool cell_shows(const std::vector<uint8_t>& frame, int i, int j, const uint8_t* image);

}  // namespace zevez::testing
