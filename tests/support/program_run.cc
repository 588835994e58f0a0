// Whole-program runs on the virtual machine for tests.
#include "support/program_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "frame/program.h"
#include "map/tile_codec.h"
#include "platform/virtual_machine.h"
#include "platform/vm_script.h"

namespace zevez::testing {

// Runs the whole program on a virtual machine from a script and collects what it printed, traced
// and showed. A scratch_dir holds the files of a run and removes them when it is destroyed, so it
// must outlive the run that uses its paths. make_map_file builds maps from the patterns of
// test_tile_image, and cell_shows looks for such a pattern in a captured frame.
scratch_dir::scratch_dir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "zevez-test-XXXXXX").string();
  // mkdtemp replaces the X characters in place, so it needs a writable copy ending in NUL.
  std::vector<char> buf(pattern.begin(), pattern.end());
  buf.push_back('\0');
  if (!mkdtemp(buf.data())) throw std::runtime_error("mkdtemp failed");
  root_ = buf.data();
}

scratch_dir::~scratch_dir() {
  std::error_code ec;
  // The error_code form does not throw when the folder cannot be removed, as a throw from a
  // destructor would end the test program.
  std::filesystem::remove_all(root_, ec);
}

std::string scratch_dir::write(const std::string& name, const std::string& content) const {
  // The temporary stream is closed at the end of this statement, so the file is complete before
  // its path is returned.
  std::ofstream(path(name), std::ios::binary) << content;
  return path(name);
}

std::string scratch_dir::write(const std::string& name, const std::vector<uint8_t>& content) const {
  return write(name, std::string(content.begin(), content.end()));
}

// A missing file reads as an empty string, which run_script relies on to notice that no capture
// was made.
std::string scratch_dir::read(const std::string& name) const {
  std::ifstream in(path(name), std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool scratch_dir::exists(const std::string& name) const {
  return std::filesystem::exists(path(name));
}

std::string run_result::status_line() const {
  return screen_text.substr(0, screen_text.find('\n'));
}

run_result run_script(const std::string& script_text, const std::vector<std::string>& args) {
  run_result r;
  // What the user sees at the end of the script, before the program leaves the graphics screen.
  scratch_dir capture;
  std::string full = script_text;
  // Without the line feed the first capture command would join the script's last line.
  if (!full.empty() && full.back() != '\n') full += '\n';
  full += "screen-text " + capture.path("screen.txt") + "\nscreenshot " +
          capture.path("screen.pbm") + "\n";
  vm_script script;
  std::string error;
  if (!parse_script(full, script, error)) {
    ADD_FAILURE() << error;
    r.status = -2;
    return r;
  }
  virtual_machine vm(std::move(script));
  vm.set_standard_output(false);
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  r.status = run_program(vm, static_cast<int>(argv.size()), argv.data());
  r.output = vm.standard_output();
  r.trace = vm.trace_lines();
  // Read after the program has ended, so it can differ from the mode in which the frame was
  // captured.
  r.video_mode = vm.get_video_mode();
  r.screen_text = capture.read("screen.txt");
  std::string pbm = capture.read("screen.pbm");
  const std::string pbm_header = "P4\n640 480\n";
  // Only a complete picture has exactly this size; a missing or short one takes the other branch.
  if (pbm.size() == pbm_header.size() + display_memory_size) {
    r.frame.assign(pbm.begin() + static_cast<long>(pbm_header.size()), pbm.end());
  } else {
    // The script ended the program before the capture: what the machine shows now.
    r.screen_text = vm.screen_text();
    const uint8_t* mem = vm.display_memory();
    r.frame.assign(mem, mem + display_memory_size);
  }
  return r;
}

void test_tile_image(int c, int r, uint8_t image[tile_image_size]) {
  std::memset(image, 0, tile_image_size);
  // Tile (2, 1) gets 1003, stored low byte first as EB 03 00 00. The 1 added keeps tile (0, 0)
  // from being 0.
  uint32_t number = static_cast<uint32_t>(r * 1000 + c + 1);
  for (int b = 0; b < 4; ++b) image[2 + b] = static_cast<uint8_t>(number >> (8 * b));
  for (int x = 0; x < tile_bytes_per_line; ++x) image[39 * tile_bytes_per_line + x] = 0xFF;
  for (int y = 0; y < tile_pixel_height; ++y) image[y * tile_bytes_per_line] |= 0x80;
}

std::vector<uint8_t> make_map_file(const test_map& m) {
  // Header and index are reserved first, filled with zeros; tile data is appended behind them, so
  // out.size() is the offset of the next tile.
  std::vector<uint8_t> out(map_header_size + 4 * static_cast<size_t>(m.cols) * m.rows);
  map_header h;
  std::memcpy(h.magic, map_magic_2, 8);
  h.map_cols = m.cols;
  h.map_rows = m.rows;
  h.map_west = m.west;
  h.map_north = m.north;
  h.tile_width = m.tile_width;
  h.tile_height = m.tile_height;
  serialize_map_header(h, out.data());
  for (int r = 0; r < m.rows; ++r) {
    for (int c = 0; c < m.cols; ++c) {
      int n = r * m.cols + c;
      uint32_t entry = 0;
      bool empty = false;
      for (int e : m.empty) empty |= e == n;
      if (!empty) {
        uint8_t image[tile_image_size];
        test_tile_image(c, r, image);
        entry = static_cast<uint32_t>(out.size());
        if (n % 2 == 1) {
          out.insert(out.end(), image, image + tile_image_size);
        } else {
          uint8_t code[2048];
          size_t len = encode_tile(image, code, sizeof code);
          // A compressed tile is marked in its index entry and starts with its length in two
          // bytes, low byte first: 300 is stored as 2C 01.
          entry |= tile_entry_compressed;
          out.push_back(static_cast<uint8_t>(len));
          out.push_back(static_cast<uint8_t>(len >> 8));
          out.insert(out.end(), code, code + len);
        }
      }
      for (int b = 0; b < 4; ++b)
        out[map_header_size + 4 * n + b] = static_cast<uint8_t>(entry >> (8 * b));
    }
  }
  return out;
}

// A screen line has 80 bytes and a cell 16, so cell (1, 2) starts at byte 80 * 80 + 16 = 6416.
// frame must hold the whole screen, with i from 0 to 4 and j from 0 to 11.
bool cell_shows(const std::vector<uint8_t>& frame, int i, int j, const uint8_t* image) {
  for (int y = 0; y < tile_pixel_height; ++y) {
    if (std::memcmp(&frame[(j * 40 + y) * 80 + i * 16], image + y * 16, 16) != 0) return false;
  }
  return true;
}

}  // namespace zevez::testing
