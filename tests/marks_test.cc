// The cross cursor and its blinking, the track dots and the direction arrows.
#include "screen/marks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "platform/vm_script.h"

namespace zevez {
namespace {

using pixel_set = std::set<std::pair<int, int>>;  // (x, y)

bool lit(const std::vector<uint8_t>& frame, int x, int y) {
  return frame[y * 80 + x / 8] & (0x80 >> (x % 8));
}

// The pixels in which two frames differ.
pixel_set changed(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  pixel_set out;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      if (lit(a, x, y) != lit(b, x, y)) out.insert({x, y});
    }
  }
  return out;
}

std::string describe(const pixel_set& s) {
  std::ostringstream o;
  o << s.size() << " pixels:";
  int n = 0;
  for (auto [x, y] : s) {
    if (++n > 40) {
      o << " ...";
      break;
    }
    o << " (" << x << "," << y << ")";
  }
  return o.str();
}

// The cross at (x, y) from its geometry: row y + i lit from x - 1 - |i| to x - 1 + |i|, cut to
// the screen.
pixel_set cross_pixels(int x, int y) {
  pixel_set out;
  for (int i = -12; i <= 12; ++i) {
    for (int d = -std::abs(i); d <= std::abs(i); ++d) {
      const int px = x - 1 + d, py = y + i;
      if (px >= 0 && px < 640 && py >= 0 && py < 480) out.insert({px, py});
    }
  }
  return out;
}

pixel_set dot_pixels(int x, int y) {
  pixel_set out;
  for (auto [px, py] : {std::pair{x, y - 1}, {x - 1, y}, {x + 1, y}, {x, y + 1}}) {
    if (px >= 0 && px < 640 && py >= 0 && py < 480) out.insert({px, py});
  }
  return out;
}

vm_script parsed(std::string_view text) {
  vm_script s;
  std::string error;
  EXPECT_TRUE(parse_script(text, s, error)) << error;
  return s;
}

struct marks_test : ::testing::Test {
  // The clock starts at tick 1000, and every idle poll moves it on by one tick.
  virtual_machine vm{parsed("clock 1000\nticks-per-pass 1\n")};
  program p{vm};

  uint8_t* frame() { return vm.display_memory(); }
  std::vector<uint8_t> screen() { return {frame(), frame() + display_memory_size}; }
  // A map under the marks: a pattern with both lit and unlit pixels in every byte.
  void fill_map() {
    for (size_t i = 0; i < display_memory_size; ++i)
      frame()[i] = static_cast<uint8_t>(i * 37 + 0x5A);
  }
  // Lets n ticks pass, as n idle polls of the main loop do.
  void wait_ticks(int n) {
    for (int i = 0; i < n; ++i) vm.key_waiting();
  }
};

TEST(cross_shape, rows_are_centred_on_bit_19) {
  for (int k = 0; k <= 12; ++k) {
    const uint32_t want = ((uint32_t{1} << (2 * k + 1)) - 1) << (19 - k);
    EXPECT_EQ(cross_shape[k], want) << "row distance " << k;
  }
  EXPECT_EQ(cross_shape[0], uint32_t{1} << 19);
  EXPECT_EQ(cross_shape[12], 0xFFFFFF80u);
}

TEST_F(marks_test, show_cross_draws_the_hourglass) {
  const auto before = screen();
  show_cross(p, 128, 40);
  const pixel_set got = changed(before, screen());
  EXPECT_EQ(got, cross_pixels(128, 40)) << describe(got);
  EXPECT_EQ(got.size(), 337u);
  int top = 480, bottom = -1;
  for (auto [x, y] : got) {
    top = std::min(top, y);
    bottom = std::max(bottom, y);
  }
  EXPECT_EQ(top, 28);
  EXPECT_EQ(bottom, 52);
  for (int x = 115; x <= 139; ++x) EXPECT_TRUE(lit(screen(), x, 28)) << "top row column " << x;
  EXPECT_FALSE(lit(screen(), 114, 28));
  EXPECT_FALSE(lit(screen(), 140, 28));
  EXPECT_TRUE(lit(screen(), 127, 40)) << "the waist is at x - 1";
  EXPECT_FALSE(lit(screen(), 128, 40));
  EXPECT_EQ(p.cross.cross_active, 1);
  EXPECT_EQ(p.cross.cross_visible, 1);
  EXPECT_EQ(p.cross.blinks_left, 10);
}

// Every x across the screen and beyond, on rows that cut the cross at the top, in the middle and
// at the bottom: the pixels changed are exactly the cross's on-screen pixels, nothing outside
// the frame is written (AddressSanitizer watches the frame's end), and a second xor_cross puts
// the map back.
TEST_F(marks_test, xor_cross_clips_at_every_edge_and_undoes_itself) {
  fill_map();
  const auto map = screen();
  const int rows[] = {-13, -12, 0, 5, 240, 474, 479, 491, 492};
  for (int y : rows) {
    for (int x = -16; x <= 656; ++x) {
      // Comparing whole frames catches a stray write anywhere; the pixel lists only explain it.
      std::vector<uint8_t> want = map;
      for (auto [px, py] : cross_pixels(x, y)) want[py * 80 + px / 8] ^= 0x80 >> (px % 8);
      xor_cross(p, static_cast<int16_t>(x), static_cast<int16_t>(y));
      ASSERT_TRUE(screen() == want)
          << "cross at (" << x << ", " << y << "): " << describe(changed(map, screen()));
      xor_cross(p, static_cast<int16_t>(x), static_cast<int16_t>(y));
      ASSERT_TRUE(screen() == map) << "second cross at (" << x << ", " << y << ")";
    }
  }
  for (auto [x, y] : {std::pair{-32768, -32768}, {32767, 32767}, {-32768, 240}, {320, 32767}}) {
    xor_cross(p, static_cast<int16_t>(x), static_cast<int16_t>(y));
    EXPECT_EQ(screen(), map) << "cross at (" << x << ", " << y << ") is wholly off the screen";
  }
}

TEST_F(marks_test, blink_waits_8_ticks_between_toggles) {
  fill_map();
  const auto map = screen();
  show_cross(p, 300, 200);
  const auto with_cross = screen();
  // The last passing check was long ago (tick 0), so the first toggle comes at once.
  EXPECT_TRUE(blink_cursor(p));
  EXPECT_EQ(screen(), map) << "off half";
  EXPECT_EQ(p.cross.cross_visible, 0);
  EXPECT_EQ(p.cross.blink_last_tick, 1000u);

  wait_ticks(7);
  EXPECT_FALSE(blink_cursor(p));
  EXPECT_EQ(screen(), map);
  EXPECT_EQ(p.cross.blink_last_tick, 1000u);

  wait_ticks(1);
  EXPECT_TRUE(blink_cursor(p));
  EXPECT_EQ(screen(), with_cross) << "on half";
  EXPECT_EQ(p.cross.cross_visible, 1);
  EXPECT_EQ(p.cross.blink_last_tick, 1008u);
  EXPECT_FALSE(blink_cursor(p)) << "same tick again";
}

TEST_F(marks_test, blink_ends_visible_after_ten_toggles_and_keeps_counting_ticks) {
  fill_map();
  show_cross(p, 300, 200);
  const auto with_cross = screen();
  for (int i = 0; i < 10; ++i) {
    EXPECT_TRUE(blink_cursor(p)) << "check " << i;
    wait_ticks(8);
  }
  EXPECT_EQ(p.cross.cross_visible, 1);
  EXPECT_EQ(p.cross.blinks_left, 0);
  EXPECT_EQ(screen(), with_cross);

  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(blink_cursor(p)) << "check after the last toggle " << i;
    EXPECT_EQ(screen(), with_cross);
    EXPECT_EQ(p.cross.blink_last_tick, vm.tick_count())
        << "passing checks move the last tick even with no toggle";
    wait_ticks(9);
  }
  // So a new placement waits for the running interval, not a fresh one.
  EXPECT_FALSE(blink_cursor(p));
  show_cross(p, 100, 100);
  wait_ticks(7);
  EXPECT_FALSE(blink_cursor(p));
  wait_ticks(1);
  EXPECT_TRUE(blink_cursor(p));
}

TEST(marks, blink_interval_is_the_unsigned_32_bit_difference) {
  struct tick_case {
    const char* name;
    uint32_t last;
    uint32_t start;  // the clock when the cross is placed
    int wait;        // ticks until the check
    bool passes;
  };
  const tick_case cases[] = {
      {"same tick", 500, 500, 0, false},
      {"7 later", 500, 500, 7, false},
      {"8 later", 500, 500, 8, true},
      {"back to 0 at midnight", ticks_per_day - 3, ticks_per_day - 3, 3, true},
      {"one tick past midnight", ticks_per_day - 1, ticks_per_day - 1, 2, true},
      {"32-bit wrap, 7 on", 0xFFFFFFFCu, 3, 0, false},
      {"32-bit wrap, 8 on", 0xFFFFFFFCu, 3, 1, true},
  };
  for (const tick_case& c : cases) {
    virtual_machine vm(parsed("clock " + std::to_string(c.start) + "\nticks-per-pass 1\n"));
    program p(vm);
    show_cross(p, 300, 200);
    p.cross.blink_last_tick = c.last;
    for (int i = 0; i < c.wait; ++i) vm.key_waiting();
    const uint32_t now = vm.tick_count();
    EXPECT_EQ(blink_cursor(p), c.passes) << c.name;
    EXPECT_EQ(p.cross.blink_last_tick, c.passes ? now : c.last) << c.name;
  }
}

TEST_F(marks_test, blink_does_nothing_before_a_cross_is_placed) {
  EXPECT_FALSE(blink_cursor(p));
  EXPECT_EQ(p.cross.blink_last_tick, 0u);
  EXPECT_EQ(screen(), std::vector<uint8_t>(display_memory_size));
}

TEST_F(marks_test, hide_cross_removes_a_visible_cross_once) {
  fill_map();
  const auto map = screen();
  show_cross(p, 200, 300);
  hide_cross(p);
  EXPECT_EQ(screen(), map);
  EXPECT_EQ(p.cross.cross_active, 0);
  EXPECT_EQ(p.cross.cross_visible, 1);
  hide_cross(p);
  EXPECT_EQ(screen(), map) << "a second hide_cross changes nothing";
  EXPECT_FALSE(blink_cursor(p)) << "a removed cross does not blink";
  EXPECT_EQ(screen(), map);
}

TEST_F(marks_test, hide_cross_in_the_off_half_changes_nothing) {
  fill_map();
  const auto map = screen();
  show_cross(p, 200, 300);
  ASSERT_TRUE(blink_cursor(p));
  ASSERT_EQ(p.cross.cross_visible, 0);
  hide_cross(p);
  EXPECT_EQ(screen(), map);
  EXPECT_EQ(p.cross.cross_active, 1);
  EXPECT_EQ(p.cross.cross_visible, 0);
  show_cross(p, 400, 100);
  const pixel_set got = changed(map, screen());
  EXPECT_EQ(got, cross_pixels(400, 100)) << "exactly one cross: " << describe(got);
}

TEST_F(marks_test, dot_over_the_cross_survives_its_removal) {
  fill_map();
  const auto map = screen();
  show_cross(p, 320, 240);
  plot_track_dot(p, 318, 236);  // straddles the cross's edge
  plot_track_dot(p, 319, 240);  // on the waist
  hide_cross(p);
  pixel_set want = dot_pixels(318, 236);
  want.merge(dot_pixels(319, 240));
  EXPECT_EQ(changed(map, screen()), want);
}

TEST_F(marks_test, track_dot_is_four_pixels_cut_to_the_screen) {
  struct dot_case {
    int x, y;
  };
  const dot_case cases[] = {{1, 18},   {638, 476}, {320, 240}, {0, 0},      {639, 479},
                            {7, 100},  {8, 100},   {-1, -1},   {640, 480},  {-2, 240},
                            {320, -2}, {641, 0},   {0, 481},   {-32768, 0}, {32767, 32767}};
  fill_map();
  const auto map = screen();
  for (const dot_case& c : cases) {
    plot_track_dot(p, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
    const pixel_set got = changed(map, screen());
    EXPECT_EQ(got, dot_pixels(c.x, c.y))
        << "dot at (" << c.x << ", " << c.y << "): " << describe(got);
    plot_track_dot(p, static_cast<int16_t>(c.x), static_cast<int16_t>(c.y));
    EXPECT_EQ(screen(), map) << "second dot at (" << c.x << ", " << c.y << ")";
  }
  EXPECT_EQ(dot_pixels(1, 18), (pixel_set{{1, 17}, {0, 18}, {2, 18}, {1, 19}}));
  EXPECT_EQ(dot_pixels(638, 476), (pixel_set{{638, 475}, {637, 476}, {639, 476}, {638, 477}}));
}

TEST_F(marks_test, draw_arrow_replaces_the_corner_only) {
  for (int index : {0, 5, 12, 15, 16, 17, -1, 32767, -32768}) {
    std::fill_n(frame(), display_memory_size, 0xFF);
    draw_arrow(p, static_cast<int16_t>(index));
    const int sprite = index >= 0 && index <= 16 ? index : 16;
    for (int y = 0; y < 480; ++y) {
      for (int b = 0; b < 80; ++b) {
        const uint8_t want = y < 32 && b >= 76 ? arrow_sprites[sprite][y][b - 76] : 0xFF;
        ASSERT_EQ(frame()[y * 80 + b], want)
            << "arrow " << index << ", row " << y << ", byte " << b;
      }
    }
  }
}

// The arrow table as pixel grids: [row][column].
using grid = std::vector<std::vector<int>>;

grid sprite_grid(int k) {
  grid g(32, std::vector<int>(32));
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) g[r][c] = (arrow_sprites[k][r][c / 8] >> (7 - c % 8)) & 1;
  }
  return g;
}

grid transformed(const grid& s, int which) {
  grid g(32, std::vector<int>(32));
  for (int r = 0; r < 32; ++r) {
    for (int c = 0; c < 32; ++c) {
      switch (which) {
        case 0:
          g[r][c] = s[31 - r][c];
          break;  // upside down
        case 1:
          g[r][c] = s[r][31 - c];
          break;  // left to right
        case 2:
          g[r][c] = s[31 - c][r];
          break;  // quarter turn clockwise
        default:
          g[r][c] = s[c][31 - r];
          break;  // quarter turn anticlockwise
      }
    }
  }
  return g;
}

TEST(arrow_sprites, table_relations) {
  grid zero(32, std::vector<int>(32));
  for (int r = 1; r <= 10; ++r) {
    for (int c = 16 - r; c <= 15 + r; ++c) zero[r][c] = 1;
  }
  for (int r = 11; r <= 30; ++r) {
    for (int c = 11; c <= 20; ++c) zero[r][c] = 1;
  }
  struct relation {
    std::string name;
    grid got, want;
  };
  std::vector<relation> relations = {
      {"sprite 0 exactly", sprite_grid(0), zero},
      {"sprite 4 is sprite 0 turned clockwise", sprite_grid(4), transformed(zero, 2)},
      {"sprite 12 is sprite 0 turned anticlockwise", sprite_grid(12), transformed(zero, 3)},
      {"sprite 16 is empty", sprite_grid(16), grid(32, std::vector<int>(32))},
  };
  for (int k = 0; k < 16; ++k) {
    relations.push_back({"sprite " + std::to_string((8 - k + 16) % 16) + " is sprite " +
                             std::to_string(k) + " upside down",
                         sprite_grid((8 - k + 16) % 16), transformed(sprite_grid(k), 0)});
  }
  for (int k = 1; k < 16; ++k) {
    relations.push_back(
        {"sprite " + std::to_string(16 - k) + " is sprite " + std::to_string(k) + " left to right",
         sprite_grid(16 - k), transformed(sprite_grid(k), 1)});
  }
  for (const relation& r : relations) EXPECT_TRUE(r.got == r.want) << r.name;
}

// The sprites between the quarter turns show the same arrow: turned back by their angle about
// the middle of the grid they cover sprite 0 up to pixels along the outline.
TEST(arrow_sprites, every_direction_is_sprite_0_turned) {
  const grid zero = sprite_grid(0);
  int zero_count = 0;
  for (const auto& row : zero) {
    for (int v : row) zero_count += v;
  }
  for (int k = 1; k < 16; ++k) {
    const double a = k * 22.5 * std::acos(-1.0) / 180;
    const grid s = sprite_grid(k);
    int differ = 0;
    for (int r = 0; r < 32; ++r) {
      for (int c = 0; c < 32; ++c) {
        // Where pixel (r, c) of sprite k came from in sprite 0 (y grows downwards).
        const double dx = c + 0.5 - 16, dy = r + 0.5 - 16;
        const int c0 = static_cast<int>(std::floor(16 + dx * std::cos(a) + dy * std::sin(a)));
        const int r0 = static_cast<int>(std::floor(16 - dx * std::sin(a) + dy * std::cos(a)));
        const int want = c0 >= 0 && c0 < 32 && r0 >= 0 && r0 < 32 ? zero[r0][c0] : 0;
        differ += s[r][c] != want;
      }
    }
    EXPECT_LE(differ, zero_count / 20)
        << "sprite " << k << " against sprite 0 turned by " << k * 22.5 << " degrees";
  }
}

}  // namespace
}  // namespace zevez
