// The whole program with its window off screen following a receiver on a pseudo-terminal as
// COM1: a recorded voyage written into the far end, the cable pulled and plugged in again half
// way. What the user sees at the end: the cursor and the status line at the last fix, a track
// dot for every third fix, and every line in the log, byte for byte.
#include <SDL.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/program.h"
#include "map/map_file.h"
#include "platform/console_font.h"
#include "platform/sdl_machine.h"
#include "support/program_run.h"
#include "support/pseudo_terminal.h"

namespace zevez {
namespace {

using namespace std::chrono_literals;

std::vector<std::string> voyage_lines(int n) {
  std::ifstream in(
      std::string(ZEVEZ_SHARED_DIR) + "/demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea",
      std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; static_cast<int>(lines.size()) < n && std::getline(in, line);) {
    lines.push_back(line + "\n");
  }
  return lines;
}

// The position of a sentence to the thousandth of a minute, as the format below reads it.
geo_point point_of(const std::string& line) {
  int lat_d, lat_m, lat_h, lat_t, lon_d, lon_m, lon_h, lon_t;
  EXPECT_EQ(std::sscanf(line.c_str(), "$GPRMC,%*[^,],A,%2d%2d.%2d%1d%*d,N,%3d%2d.%2d%1d", &lat_d,
                        &lat_m, &lat_h, &lat_t, &lon_d, &lon_m, &lon_h, &lon_t),
            8)
      << line;
  return {lon_d * 360000 + lon_m * 6000 + lon_h * 60 + lon_t * 6,
          lat_d * 360000 + lat_m * 6000 + lat_h * 60 + lat_t * 6};
}

int count_lines(const std::string& file_name) {
  std::ifstream in(file_name, std::ios::binary);
  int n = 0;
  for (std::string line; std::getline(in, line);) ++n;
  return n;
}

bool wait_for_lines(const std::string& file_name, int n) {
  for (auto end = std::chrono::steady_clock::now() + 10s; std::chrono::steady_clock::now() < end;
       std::this_thread::sleep_for(20ms)) {
    if (count_lines(file_name) >= n) return true;
  }
  return false;
}

std::string status_line(const uint8_t* frame) {
  std::string s;
  for (int col = 0; col < 40; ++col) {
    uint8_t rows[glyph_height];
    for (int y = 0; y < glyph_height; ++y) rows[y] = frame[y * screen_bytes_per_row + col];
    char c = recognise_glyph(rows);
    s += c ? c : '?';
  }
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

bool lit(const uint8_t* frame, int x, int y) {
  return (frame[y * screen_bytes_per_row + x / 8] >> (7 - x % 8)) & 1;
}

TEST(receiver_on_a_pseudo_terminal, follows_a_voyage_and_resumes_after_the_cable_is_replugged) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  constexpr int fixes = 48;
  constexpr int dot_step = 3;
  const std::vector<std::string> lines = voyage_lines(fixes);
  ASSERT_EQ(lines.size(), static_cast<size_t>(fixes));

  // One pixel is one unit (1/100 arc-second): tiles of 128 x 40 units, all of them empty. The
  // first view is centred on tile (2, 6) of the 5 x 12, so a point lies at pixel
  // (lon - west, north - 40 - lat), and the voyage's first minute stays in the inner cells.
  const geo_point first = point_of(lines[0]);
  map_header h;
  std::memcpy(h.magic, map_magic_1, sizeof h.magic);
  h.map_cols = 5;
  h.map_rows = 12;
  h.map_west = first.lon - 200;
  h.map_north = first.lat + 40 + 100;
  h.tile_width = 128;
  h.tile_height = 40;
  std::vector<uint8_t> map(map_header_size + 4 * 60 + tile_image_size, 0);
  serialize_map_header(h, map.data());
  const uint32_t record = map_header_size + 4 * 60;
  for (int i = 0; i < 60; ++i) std::memcpy(&map[map_header_size + 4 * i], &record, 4);

  testing::scratch_dir dir;
  dir.write("bay.map", map);
  const std::string device = dir.path("gps");
  const std::string log = dir.path("received.log");
  const std::string config = dir.write(
      "zevez.cfg", "map1_file=" + dir.path("bay.map") +
                       "\nform1_str=$GPRMC,%*d.%*d,A,%2d%2d.%2d%1d%*d,N,%3d%2d.%2d%1d%*d,E,%d.%*d,"
                       "%d\nform1_val=10,dmd,1,2,3,4,5,6,7,8,9,10\ndot_step=" +
                       std::to_string(dot_step) + "\nlog_file=" + log + "\ncom1_device=" + device +
                       "\n");

  auto cable = std::make_unique<testing::pseudo_terminal>();
  cable->make_raw();
  ASSERT_FALSE(cable->slave.empty());
  std::filesystem::create_symlink(cable->slave, device);

  std::atomic<bool> program_done{false};
  bool first_half_logged = false, resumed = false, second_half_logged = false, replugged = true;
  std::thread receiver([&] {
    for (int i = 0; i < fixes / 2; ++i) {
      cable->send(lines[i]);
      std::this_thread::sleep_for(25ms);
    }
    first_half_logged = wait_for_lines(log, fixes / 2);
    // Pulled: the far end goes away, and a new one appears under the same name.
    cable->hang_up();
    std::this_thread::sleep_for(300ms);
    cable = std::make_unique<testing::pseudo_terminal>();
    cable->make_raw();
    std::error_code ec;
    std::filesystem::create_symlink(cable->slave, device + ".new", ec);
    std::filesystem::rename(device + ".new", device, ec);
    replugged = !ec;
    // The first line waits in the new terminal until the program finds it; the others follow
    // at the receiver's pace (sent all at once they would overrun the ring of 19 lines).
    cable->send(lines[fixes / 2]);
    resumed = wait_for_lines(log, fixes / 2 + 1);
    for (int i = fixes / 2 + 1; i < fixes; ++i) {
      cable->send(lines[i]);
      std::this_thread::sleep_for(25ms);
    }
    second_half_logged = wait_for_lines(log, fixes);
    std::this_thread::sleep_for(200ms);
    // Closing the window ends the program in order.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    while (!program_done && SDL_PushEvent(&quit) != 1) std::this_thread::sleep_for(50ms);
  });

  sdl_machine window(1);
  const char* args[] = {config.c_str(), "1_4800"};
  int status = run_program(window, 2, args);
  program_done = true;
  receiver.join();

  EXPECT_EQ(status, 0);
  EXPECT_TRUE(first_half_logged);
  EXPECT_TRUE(replugged);
  EXPECT_TRUE(resumed) << "reception resumed on the new device";
  EXPECT_TRUE(second_half_logged);
  std::string expected;
  for (const std::string& line : lines) expected += line;
  EXPECT_EQ(dir.read("received.log"), expected);

  // The screen as the program left it (the text mode does not clear display memory).
  const uint8_t* frame = window.screen().memory();
  auto pixel = [&](const geo_point& p) {
    return std::pair<int, int>{p.lon - h.map_west, h.map_north - 40 - p.lat};
  };
  const auto [cx, cy] = pixel(point_of(lines.back()));
  // The last sentence: 54 20.4188 N, 13 30.4869 E, read to the thousandth of a minute.
  EXPECT_EQ(status_line(frame), "A1  N54'20\"25.0  E013'30\"29.1");

  // Above the cursor, every lit pixel belongs to a track dot, and every third fix has one.
  int limit = cy - 20;
  std::vector<std::pair<int, int>> dots;
  for (int i = dot_step - 1; i < fixes; i += dot_step) dots.push_back(pixel(point_of(lines[i])));
  for (bool moved = true; moved;) {
    moved = false;
    for (auto [x, y] : dots) {
      if (y - 1 < limit && y + 1 >= limit) limit = y - 1, moved = true;
    }
  }
  int expected_pixels = 0;
  for (auto [x, y] : dots) {
    if (y + 1 >= limit) continue;
    expected_pixels += 4;
    EXPECT_TRUE(lit(frame, x, y - 1) && lit(frame, x - 1, y) && lit(frame, x + 1, y) &&
                lit(frame, x, y + 1) && !lit(frame, x, y))
        << "a dot at " << x << ", " << y;
  }
  int lit_pixels = 0;
  for (int y = 32; y < limit; ++y) {
    for (int x = 0; x < screen_width; ++x) lit_pixels += lit(frame, x, y);
  }
  EXPECT_GE(expected_pixels, 4 * 5) << "enough dots above the cursor to tell";
  EXPECT_EQ(lit_pixels, expected_pixels);
  EXPECT_GE(cx, 128);
  EXPECT_LT(cy, 440);
}

}  // namespace
}  // namespace zevez
