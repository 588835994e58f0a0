// The screen state both backends share, so that they show the same pixels: display memory of
// the graphics mode, the video mode, the text cursor, the 80 x 25 text screen of the text mode,
// console output as the BIOS teletype writes it, the screen text and screenshots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/machine.h"

namespace zevez {

inline constexpr int text_columns = 80;
inline constexpr int text_mode_rows = 25;      // the text mode's screen
inline constexpr int graphics_text_rows = 30;  // character rows of 16 pixels in graphics mode

class display {
 public:
  // Starts in the text mode with a blank text screen and the cursor at (0, 0).
  display();
  display(const display&) = delete;
  display& operator=(const display&) = delete;

  uint8_t video_mode() const { return mode_; }
  // Enters text_video_mode (text screen blank) or graphics_video_mode (display memory all 0);
  // either puts the cursor at (0, 0). Any other mode is refused: false, nothing changes.
  bool set_video_mode(uint8_t mode);

  // display_memory_size bytes, valid whatever the mode.
  uint8_t* memory() { return memory_.get(); }
  const uint8_t* memory() const { return memory_.get(); }

  // Column 0..79, row 0..29 in graphics mode and 0..24 in text mode; values outside are moved to
  // the nearest edge.
  void set_text_cursor(int column, int row);
  int cursor_column() const { return column_; }
  int cursor_row() const { return row_; }

  // Teletype output at the cursor. A character replaces its 8 x 16 cell (graphics mode: glyph
  // bits lit, the rest of the cell cleared) or its text screen cell (text mode), and the cursor
  // moves on; after column 79 it goes to column 0 of the next row. "\n" goes to column 0 of the
  // next row, "\r" to column 0, "\b" one column back (nothing is erased), "\a" does nothing.
  // Going below the last row scrolls the screen up one character row. In text mode the bytes
  // also go unchanged to standard output (flushed at once) and to the output copy.
  void console_write(std::string_view text);
  // Where a copy of the text-mode output goes (not owned; nullptr: none). Tests read it as what
  // the program printed.
  void set_output_copy(std::string* copy) { output_copy_ = copy; }
  // Whether text-mode output goes to the process's standard output (the default); tests that
  // only read the copy may turn it off.
  void set_standard_output(bool on) { to_stdout_ = on; }

  // The characters on the screen, one line per character row ("\n" after each: 30 in graphics
  // mode, 25 in text mode) with trailing blanks removed. In graphics mode a cell reads as the
  // printable ASCII character whose glyph it holds exactly, else as a blank.
  std::string screen_text() const;

  // The 640 x 480 picture being shown, in the layout of display memory: display memory itself in
  // graphics mode, the text screen drawn with the font into the top 400 rows in text mode.
  void render(uint8_t frame[display_memory_size]) const;
  // Counts changes of the text screen and of the mode, so that a backend can tell whether the
  // text mode picture needs drawing again.
  uint64_t text_changes() const { return text_changes_; }

  // Writes the rendered picture as a PNG (1-bit greyscale, lit = white) or, when the name ends
  // in ".pbm", as a raw PBM (P4, bit 1 = lit). False when the file cannot be written.
  bool write_screenshot(const char* name) const;

 private:
  int last_row() const;
  void put_char(uint8_t c);
  void next_row();
  void scroll_up();

  uint8_t mode_ = text_video_mode;
  int column_ = 0;
  int row_ = 0;
  // A block of its own, exactly as large as the frame, so that AddressSanitizer catches a write
  // past its end.
  std::unique_ptr<uint8_t[]> memory_;
  uint8_t text_[text_mode_rows][text_columns];
  uint64_t text_changes_ = 0;
  std::string* output_copy_ = nullptr;
  bool to_stdout_ = true;
};

}  // namespace zevez
