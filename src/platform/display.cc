// Display memory, the text screen and the teletype, rendering and screenshots.
#include "platform/display.h"

#include <cstdio>
#include <cstring>

#include "platform/console_font.h"
#include "platform/png_writer.h"

namespace zevez {
namespace {

// Keeps two separate screens, a bitmap in memory_ for graphics mode and character cells in text_
// for text mode, with mode_ choosing the one that writing, scrolling and reading use.
// console_write interprets control characters and moves the cursor, handing other characters to
// put_char and line ends to next_row, which scrolls at the bottom. In graphics mode text survives
// only as pixels, so screen_text has to recognise the glyphs again. render turns either screen
// into one bitmap, which write_screenshot saves.
constexpr int cell_bytes_per_text_row = screen_bytes_per_row * glyph_height;  // 1280

bool ends_with(const char* name, const char* suffix) {
  // The length test comes first so that name + n - s never points before the name.
  const size_t n = std::strlen(name);
  const size_t s = std::strlen(suffix);
  return n >= s && std::strcmp(name + n - s, suffix) == 0;
}

// Binary PBM packs eight pixels to a byte, leftmost in the top bit, as the frame does, so the rows
// go out unconverted. A short write gives false.
bool write_pbm(std::FILE* f, const uint8_t* frame) {
  std::fprintf(f, "P4\n%d %d\n", screen_width, screen_height);
  return std::fwrite(frame, 1, display_memory_size, f) == display_memory_size;
}

}  // namespace

display::display() : memory_(new uint8_t[display_memory_size]()) {
  std::memset(text_, ' ', sizeof text_);
}

// Clears only the screen of the mode being entered, even when it is already the current one; the
// other screen keeps its contents. An unknown mode returns before anything changes.
bool display::set_video_mode(uint8_t mode) {
  if (mode == graphics_video_mode) {
    std::memset(memory(), 0, display_memory_size);
  } else if (mode == text_video_mode) {
    std::memset(text_, ' ', sizeof text_);
  } else {
    return false;
  }
  mode_ = mode;
  column_ = 0;
  row_ = 0;
  ++text_changes_;
  return true;
}

int display::last_row() const {
  return mode_ == graphics_video_mode ? graphics_text_rows - 1 : text_mode_rows - 1;
}

void display::set_text_cursor(int column, int row) {
  // Clamping keeps the cursor on the screen, which put_char relies on since it does no bounds
  // check.
  column_ = column < 0 ? 0 : column >= text_columns ? text_columns - 1 : column;
  row_ = row < 0 ? 0 : row > last_row() ? last_row() : row;
}

void display::console_write(std::string_view text) {
  // Outside graphics mode the raw text, control characters included, also goes to stdout and the
  // copy when these are set. In graphics mode it is only drawn.
  if (mode_ != graphics_video_mode) {
    if (to_stdout_) {
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    }
    if (output_copy_) output_copy_->append(text);
  }
  for (char ch : text) {
    // Unsigned, so that codes from 0x80 up index the font table at 128..255 and not below its
    // start.
    const uint8_t c = static_cast<uint8_t>(ch);
    switch (c) {
      case '\n':
        column_ = 0;
        next_row();
        break;
      case '\r':
        column_ = 0;
        break;
      case '\b':
        // Backspace only moves the cursor: it erases nothing and doesn't go back to the previous
        // row.
        if (column_ > 0) --column_;
        break;
      case '\a':
        break;
      default:
        put_char(c);
        // Wraps as soon as the last column is filled, so the column is valid for the next
        // character. A newline right after a full row therefore leaves an empty row, and filling
        // the last cell of the bottom row scrolls at once.
        if (++column_ == text_columns) {
          column_ = 0;
          next_row();
        }
        break;
    }
  }
}

void display::put_char(uint8_t c) {
  if (mode_ == graphics_video_mode) {
    // A glyph is one byte wide, so the column is a byte offset: row 2, column 5 starts at 2 * 1280
    // + 5 = 2565.
    uint8_t* cell = memory() + row_ * cell_bytes_per_text_row + column_;
    for (int y = 0; y < glyph_height; ++y)
      cell[y * screen_bytes_per_row] = console_font_glyphs[c][y];
  } else {
    text_[row_][column_] = c;
    ++text_changes_;
  }
}

void display::next_row() {
  if (row_ < last_row()) {
    ++row_;
  } else {
    scroll_up();
  }
}

void display::scroll_up() {
  if (mode_ == graphics_video_mode) {
    // Source and destination overlap, which memmove allows and memcpy doesn't.
    std::memmove(memory(), memory() + cell_bytes_per_text_row,
                 display_memory_size - cell_bytes_per_text_row);
    std::memset(memory() + display_memory_size - cell_bytes_per_text_row, 0,
                cell_bytes_per_text_row);
  } else {
    std::memmove(text_[0], text_[1], sizeof text_ - text_columns);
    std::memset(text_[text_mode_rows - 1], ' ', text_columns);
    ++text_changes_;
  }
}

std::string display::screen_text() const {
  std::string out;
  const int rows = last_row() + 1;
  for (int r = 0; r < rows; ++r) {
    std::string line(text_columns, ' ');
    for (int col = 0; col < text_columns; ++col) {
      char c = 0;
      if (mode_ == graphics_video_mode) {
        uint8_t cell[glyph_height];
        for (int y = 0; y < glyph_height; ++y) {
          cell[y] = memory()[r * cell_bytes_per_text_row + y * screen_bytes_per_row + col];
        }
        c = recognise_glyph(cell);
      } else {
        const uint8_t t = text_[r][col];
        if (t >= 0x20 && t <= 0x7E) c = static_cast<char>(t);
      }
      // A cell that is no printable ASCII character keeps the space already in the line, so
      // columns stay aligned.
      if (c) line[col] = c;
    }
    // For a blank row the search gives npos, and npos + 1 wraps to 0, so the whole line is erased.
    line.erase(line.find_last_not_of(' ') + 1);
    out += line;
    out += '\n';
  }
  return out;
}

void display::render(uint8_t frame[display_memory_size]) const {
  if (mode_ == graphics_video_mode) {
    std::memcpy(frame, memory(), display_memory_size);
    return;
  }
  std::memset(frame, 0, display_memory_size);
  for (int r = 0; r < text_mode_rows; ++r) {
    for (int col = 0; col < text_columns; ++col) {
      const uint8_t* glyph = console_font_glyphs[text_[r][col]];
      uint8_t* cell = frame + r * cell_bytes_per_text_row + col;
      for (int y = 0; y < glyph_height; ++y) cell[y * screen_bytes_per_row] = glyph[y];
    }
  }
}

bool display::write_screenshot(const char* name) const {
  static_assert(display_memory_size == screen_height * screen_bytes_per_row);
  uint8_t frame[display_memory_size];
  render(frame);
  std::FILE* f = std::fopen(name, "wb");
  if (!f) return false;
  bool ok = ends_with(name, ".pbm") ? write_pbm(f, frame)
                                    : write_bilevel_png(f, screen_width, screen_height, frame,
                                                        screen_bytes_per_row, true);
  // Buffered data may reach the file only on closing, so a failed close also makes the screenshot
  // fail.
  if (std::fclose(f) != 0) ok = false;
  return ok;
}

}  // namespace zevez
