// The shared screen state: teletype text over graphics, the text screen, screen text and
// screenshots.
#include "platform/display.h"

#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "platform/console_font.h"

namespace zevez {
namespace {

// Row r of the screen text.
std::string text_row(const display& d, int r) {
  // The stream hands out one row a read, so r + 1 reads leave row r in line: row 0 takes one read,
  // row 2 three.
  std::istringstream in(d.screen_text());
  std::string line;
  for (int i = 0; i <= r; ++i) std::getline(in, line);
  return line;
}

// The frame holds one bit a pixel, the highest bit leftmost. Pixel x = 9 is in byte 1 of its line
// under the mask 0x80 >> 1 = 0x40.
bool lit(const uint8_t* frame, int x, int y) {
  return frame[y * screen_bytes_per_row + x / 8] & (0x80 >> (x % 8));
}

TEST(display, modes_clear_their_screen_and_others_are_refused) {
  display d;
  EXPECT_EQ(d.video_mode(), text_video_mode);
  ASSERT_TRUE(d.set_video_mode(graphics_video_mode));
  // A non-zero fill and a cursor off the corner make a clear visible: the refused mode must keep
  // both, the accepted one must reset both.
  std::memset(d.memory(), 0xAA, display_memory_size);
  d.set_text_cursor(5, 5);
  EXPECT_FALSE(d.set_video_mode(0x12));
  EXPECT_EQ(d.video_mode(), graphics_video_mode);
  EXPECT_EQ(d.memory()[100], 0xAA) << "a refused mode changes nothing";
  EXPECT_EQ(d.cursor_column(), 5);
  // The mode set here is the current one already, and setting it again still clears memory and
  // homes the cursor.
  ASSERT_TRUE(d.set_video_mode(graphics_video_mode));
  EXPECT_EQ(d.memory()[display_memory_size - 1], 0);
  EXPECT_EQ(d.cursor_column(), 0);
  EXPECT_EQ(d.cursor_row(), 0);
}

TEST(display, text_over_graphics_replaces_whole_cells_and_reads_back) {
  display d;
  d.set_video_mode(graphics_video_mode);
  // With every pixel lit beforehand, a glyph merged into the old bits would differ from the font's
  // bytes; an exact match proves that the cell was overwritten.
  std::memset(d.memory(), 0xFF, display_memory_size);
  d.set_text_cursor(60, 2);
  d.console_write("N 54.5");
  for (int y = 0; y < 16; ++y) {
    EXPECT_EQ(d.memory()[(32 + y) * 80 + 60], console_font_glyphs['N'][y]) << "row " << y;
    EXPECT_EQ(d.memory()[(32 + y) * 80 + 61], 0) << "a blank clears its cell, row " << y;
    EXPECT_EQ(d.memory()[(32 + y) * 80 + 59], 0xFF) << "the cell before is untouched";
  }
  EXPECT_EQ(d.cursor_column(), 66);
  // The lit cells around are no glyph, so they read as blanks.
  EXPECT_EQ(text_row(d, 2), std::string(60, ' ') + "N 54.5");
  EXPECT_EQ(text_row(d, 1), "");
}

TEST(display, teletype_wraps_scrolls_and_obeys_controls) {
  for (uint8_t mode : {graphics_video_mode, text_video_mode}) {
    // The last row differs by mode: 480 lines of 16-line cells give rows 0 to 29 in graphics,
    // while the text screen has rows 0 to 24.
    const int last = mode == graphics_video_mode ? 29 : 24;
    display d;
    d.set_standard_output(false);
    d.set_video_mode(mode);
    // On row 1 the carriage return puts X over a, the backspace steps back onto X and Y replaces
    // it. The b is never touched, which leaves "Yb".
    d.console_write("top\nab\rX\bY");
    EXPECT_EQ(text_row(d, 1), "Yb") << int(mode);
    d.set_text_cursor(78, last);
    d.console_write("12");  // column 79 is the last: the cursor wraps and the screen scrolls
    EXPECT_EQ(d.cursor_row(), last) << int(mode);
    EXPECT_EQ(d.cursor_column(), 0) << int(mode);
    EXPECT_EQ(text_row(d, last - 1), std::string(78, ' ') + "12") << int(mode);
    EXPECT_EQ(text_row(d, 0), "Yb") << "scrolled up one row, mode " << int(mode);
    // The text goes on the last row at column 0, where the wrap left the cursor. The newline there
    // scrolls it up one row and leaves the last row blank.
    d.console_write("end\n");
    EXPECT_EQ(text_row(d, last - 1), "end") << int(mode);
    EXPECT_EQ(text_row(d, last), "") << int(mode);
    // Positions off the screen are clamped to the nearest edge: column 200 becomes 79 and row -3
    // becomes 0.
    d.set_text_cursor(200, -3);
    EXPECT_EQ(d.cursor_column(), 79);
    EXPECT_EQ(d.cursor_row(), 0);
  }
}

TEST(display, text_mode_output_reaches_the_output_copy_and_not_graphics_output) {
  display d;
  std::string out;
  d.set_output_copy(&out);
  d.set_standard_output(false);
  d.console_write("Can not use VGA mode !!!\n");
  d.set_video_mode(graphics_video_mode);
  d.console_write("status line");
  d.set_video_mode(text_video_mode);
  d.console_write("bye\n");
  // The line written in graphics mode is missing from the copy, while the text before and after it
  // is there in order.
  EXPECT_EQ(out, "Can not use VGA mode !!!\nbye\n");
  EXPECT_EQ(text_row(d, 0), "bye");
  // The return to text mode cleared the screen, so there are 4 characters of "bye\n" and one
  // newline for each of the other 24 rows.
  EXPECT_EQ(d.screen_text().size(), std::string("bye\n").size() + 24);
}

std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(display, pbm_screenshot_has_display_memory_bits_with_1_lit) {
  display d;
  d.set_video_mode(graphics_video_mode);
  d.memory()[0] = 0x80;                        // pixel (0, 0)
  d.memory()[display_memory_size - 1] = 0x01;  // pixel (639, 479)
  const std::string name = ::testing::TempDir() + "display_shot.pbm";
  ASSERT_TRUE(d.write_screenshot(name.c_str()));
  const std::string pbm = read_file(name);
  // The header "P4\n640 480\n" is 3 + 8 = 11 bytes, and the pixel bytes follow it directly.
  ASSERT_EQ(pbm.size(), 11 + display_memory_size);
  EXPECT_EQ(pbm.substr(0, 11), "P4\n640 480\n");
  EXPECT_EQ(uint8_t(pbm[11]), 0x80);
  EXPECT_EQ(uint8_t(pbm.back()), 0x01);
  // Byte 11 is checked above, so the search starts at 12. Finding the last byte first means that
  // all those between are zero.
  EXPECT_EQ(pbm.find_first_not_of('\0', 12), pbm.size() - 1);
  EXPECT_FALSE(d.write_screenshot("/nonexistent-dir/x.pbm"));
}

TEST(display, png_screenshot_of_text_mode_shows_the_text_screen_white_on_black) {
  display d;
  d.set_standard_output(false);
  d.console_write("\n\nH");
  const std::string name = ::testing::TempDir() + "display_shot.png";
  ASSERT_TRUE(d.write_screenshot(name.c_str()));
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&image, name.c_str()));
  ASSERT_EQ(image.width, 640u);
  ASSERT_EQ(image.height, 480u);
  // The format has to be set between the two read calls: PNG_IMAGE_SIZE is worked out from it, and
  // libpng converts the file's pixels to it.
  image.format = PNG_FORMAT_GRAY;
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  uint8_t expected[display_memory_size];
  d.render(expected);
  int lit_pixels = 0;
  for (int y = 0; y < 480; ++y) {
    for (int x = 0; x < 640; ++x) {
      const uint8_t grey = pixels[y * 640 + x];
      ASSERT_EQ(grey, lit(expected, x, y) ? 255 : 0) << x << "," << y;
      lit_pixels += grey != 0;
      if (grey) {
        EXPECT_TRUE(y >= 32 && y < 48 && x < 8) << "only the H cell is lit: " << x << "," << y;
      }
    }
  }
  // An all-black picture would pass the loop if render drew nothing either; this count rules that
  // out.
  EXPECT_GT(lit_pixels, 10);
}

}  // namespace
}  // namespace zevez
