// The graphics mode and back, the cell line table and tile blitting, on the virtual machine.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "frame/program.h"
#include "frame/shutdown.h"
#include "platform/virtual_machine.h"
#include "platform/vm_script.h"

namespace zevez {
namespace {

vm_script parsed(std::string_view text) {
  vm_script s;
  std::string error;
  EXPECT_TRUE(parse_script(text, s, error)) << error;
  return s;
}

// A program on a fresh virtual machine set up by the script's head.
struct rig {
  explicit rig(std::string_view script = "") : vm(parsed(script)), p(vm) {
    vm.set_standard_output(false);
  }
  virtual_machine vm;
  program p;
};

int mode_switches(const virtual_machine& vm) {
  return static_cast<int>(
      std::count_if(vm.trace_lines().begin(), vm.trace_lines().end(),
                    [](const std::string& l) { return l.starts_with("mode "); }));
}

TEST(screen, init_screen_saves_the_mode_and_enters_a_blank_graphics_screen) {
  rig r;
  std::fill_n(r.vm.display_memory(), display_memory_size, 0xA5);
  init_screen(r.p);
  EXPECT_EQ(r.vm.get_video_mode(), graphics_video_mode);
  EXPECT_EQ(r.p.screen.saved_video_mode, text_video_mode);
  EXPECT_EQ(std::count(r.vm.display_memory(), r.vm.display_memory() + display_memory_size, 0),
            static_cast<long>(display_memory_size));
  EXPECT_EQ(r.vm.standard_output(), "");
}

TEST(screen, restore_screen_before_init_screen_leaves_the_mode_alone) {
  rig r;
  restore_screen(r.p);
  EXPECT_EQ(mode_switches(r.vm), 0);
  EXPECT_EQ(r.vm.get_video_mode(), text_video_mode);
}

TEST(screen, restore_screen_goes_back_to_the_saved_mode_and_keeps_it) {
  rig r;
  init_screen(r.p);
  restore_screen(r.p);
  EXPECT_EQ(r.vm.get_video_mode(), text_video_mode);
  EXPECT_EQ(r.p.screen.saved_video_mode, text_video_mode);
  // The help screen's round trip: the second init_screen saves the mode then in force.
  init_screen(r.p);
  EXPECT_EQ(r.vm.get_video_mode(), graphics_video_mode);
  EXPECT_EQ(r.p.screen.saved_video_mode, text_video_mode);
  EXPECT_EQ(mode_switches(r.vm), 3);
}

TEST(screen, refused_graphics_mode_ends_with_minus_one_and_the_message_on_the_text_screen) {
  rig r("refuse-graphics\n");
  try {
    init_screen(r.p);
    FAIL() << "init_screen returned on a refused mode";
  } catch (const program_exit& e) {
    EXPECT_EQ(e.status, -1);
  }
  EXPECT_EQ(r.vm.get_video_mode(), text_video_mode);
  // Once at the refusal, once more by shutdown on the restored screen.
  EXPECT_EQ(r.vm.standard_output(), "Can not use VGA mode !!!\nCan not use VGA mode !!!\n");
  EXPECT_TRUE(r.vm.screen_text().starts_with("Can not use VGA mode !!!\n")) << r.vm.screen_text();
}

// The tile image that cell (c, r) gets in the tests: a different byte almost everywhere.
uint8_t image_byte(int c, int r, int i) {
  return static_cast<uint8_t>((r * 5 + c) * 7 + i * 13 + 1);
}

TEST(screen, blit_tile_puts_every_cell_at_its_place_on_the_screen) {
  rig r;
  init_screen(r.p);
  for (int row = 0; row < 12; ++row) {
    for (int c = 0; c < 5; ++c) {
      uint8_t image[640];
      for (int i = 0; i < 640; ++i) image[i] = image_byte(c, row, i);
      blit_tile(r.p, static_cast<int16_t>(c), static_cast<int16_t>(row), image);
    }
  }
  // Every byte of the frame, from the pixel geometry alone.
  const uint8_t* frame = r.vm.display_memory();
  for (int y = 0; y < 480; ++y) {
    for (int b = 0; b < 80; ++b) {
      ASSERT_EQ(frame[y * 80 + b], image_byte(b / 16, y / 40, (y % 40) * 16 + b % 16))
          << "pixel row " << y << ", byte " << b;
    }
  }
}

TEST(screen, blit_tile_corners_and_replacement) {
  rig r;
  init_screen(r.p);
  uint8_t* frame = r.vm.display_memory();
  std::fill_n(frame, display_memory_size, 0xFF);
  uint8_t image[640];
  for (int i = 0; i < 640; ++i) image[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i);

  blit_tile(r.p, 4, 11, image);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(frame[38384 + i], image[624 + i]) << "byte " << i;
  EXPECT_EQ(frame[38383], 0xFF) << "left of the bottom-right cell";

  blit_tile(r.p, 0, 0, image);
  EXPECT_EQ(frame[80], image[16]) << "start of pixel row 1";
  EXPECT_EQ(frame[0], 0) << "image byte 0 replaces, it does not combine";
  EXPECT_EQ(frame[16], 0xFF) << "right of cell (0, 0)";
  EXPECT_EQ(frame[40 * 80], 0xFF) << "below cell (0, 0)";
}

TEST(screen, set_text_pos_takes_the_column_first) {
  rig r;
  init_screen(r.p);
  set_text_pos(r.p, 60, 0);
  r.p.mach.console_write("N");
  // The character cell at pixel column 480, pixel row 0.
  EXPECT_EQ(r.vm.screen_text().substr(0, 61), std::string(60, ' ') + "N");
}

}  // namespace
}  // namespace zevez
