// The graphics mode and back, the cell line table and tile blitting.
#include "screen/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "frame/program.h"
#include "frame/shutdown.h"
#include "support/screen_fake_machine.h"

namespace zevez {
namespace {

using testing::screen_fake_machine;

struct screen_test : ::testing::Test {
  screen_fake_machine m;
  program p{m};
};

TEST_F(screen_test, init_screen_saves_the_mode_and_enters_graphics) {
  init_screen(p);
  EXPECT_EQ(m.mode, graphics_video_mode);
  EXPECT_EQ(p.screen.saved_video_mode, text_video_mode);
  EXPECT_EQ(m.console, "");
}

TEST_F(screen_test, restore_screen_before_init_screen_leaves_the_mode_alone) {
  m.mode = 0x07;
  restore_screen(p);
  EXPECT_EQ(m.mode_sets, 0);
  EXPECT_EQ(m.mode, 0x07);
}

TEST_F(screen_test, restore_screen_goes_back_to_the_saved_mode_and_keeps_it) {
  m.mode = 0x07;
  init_screen(p);
  restore_screen(p);
  EXPECT_EQ(m.mode, 0x07);
  EXPECT_EQ(p.screen.saved_video_mode, 0x07);
  // The help screen's round trip: the second init_screen saves the mode then in force.
  init_screen(p);
  EXPECT_EQ(m.mode, graphics_video_mode);
  EXPECT_EQ(p.screen.saved_video_mode, 0x07);
}

TEST_F(screen_test, refused_graphics_mode_ends_with_minus_one_and_the_message_twice) {
  m.refuse_graphics = true;
  try {
    init_screen(p);
    FAIL() << "init_screen returned on a refused mode";
  } catch (const program_exit& e) {
    EXPECT_EQ(e.status, -1);
  }
  EXPECT_EQ(m.mode, text_video_mode);
  // Once on the screen at the refusal, once more by shutdown on the restored screen.
  EXPECT_EQ(m.console, "Can not use VGA mode !!!\nCan not use VGA mode !!!\n");
}

// The tile image that cell (c, r) gets in the tests: a different byte everywhere.
uint8_t image_byte(int c, int r, int i) {
  return static_cast<uint8_t>((r * 5 + c) * 7 + i * 13 + 1);
}

TEST_F(screen_test, blit_tile_puts_every_cell_at_its_place_on_the_screen) {
  init_screen(p);
  for (int r = 0; r < 12; ++r) {
    for (int c = 0; c < 5; ++c) {
      uint8_t image[640];
      for (int i = 0; i < 640; ++i) image[i] = image_byte(c, r, i);
      blit_tile(p, static_cast<int16_t>(c), static_cast<int16_t>(r), image);
    }
  }
  // Every byte of the frame, computed from the pixel geometry alone.
  for (int y = 0; y < 480; ++y) {
    for (int b = 0; b < 80; ++b) {
      const int c = b / 16, r = y / 40;
      ASSERT_EQ(m.frame[y * 80 + b], image_byte(c, r, (y % 40) * 16 + b % 16))
          << "pixel row " << y << ", byte " << b;
    }
  }
}

TEST_F(screen_test, blit_tile_corners_and_replacement) {
  init_screen(p);
  std::fill(m.frame.begin(), m.frame.end(), 0xFF);
  uint8_t image[640];
  for (int i = 0; i < 640; ++i) image[i] = static_cast<uint8_t>(i % 7 == 0 ? 0 : i);

  blit_tile(p, 4, 11, image);
  for (int i = 0; i < 16; ++i) EXPECT_EQ(m.frame[38384 + i], image[624 + i]) << "byte " << i;
  EXPECT_EQ(m.frame[38383], 0xFF) << "left of the bottom-right cell";

  blit_tile(p, 0, 0, image);
  EXPECT_EQ(m.frame[80], image[16]) << "start of pixel row 1";
  EXPECT_EQ(m.frame[0], 0) << "image byte 0 replaces, it does not combine";
  EXPECT_EQ(m.frame[16], 0xFF) << "right of cell (0, 0)";
  EXPECT_EQ(m.frame[40 * 80], 0xFF) << "below cell (0, 0)";
}

TEST_F(screen_test, set_text_pos_takes_the_column_first) {
  set_text_pos(p, 60, 0);
  EXPECT_EQ(m.text_column, 60);
  EXPECT_EQ(m.text_row, 0);
}

}  // namespace
}  // namespace zevez
