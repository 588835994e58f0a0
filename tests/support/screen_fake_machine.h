// A machine with only what the screen uses: display memory, video modes, the text cursor, the
// console and the tick counter. Every other service does nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace zevez::testing {

class screen_fake_machine : public machine {
 public:
  // Display memory exactly as large as the frame, so that AddressSanitizer catches any write
  // past it.
  std::vector<uint8_t> frame = std::vector<uint8_t>(display_memory_size);
  uint8_t mode = text_video_mode;
  bool refuse_graphics = false;
  int mode_sets = 0;
  int text_column = -1;
  int text_row = -1;
  std::string console;
  uint32_t tick_count = 0;

  uint8_t get_video_mode() override { return mode; }
  void set_video_mode(uint8_t m) override {
    ++mode_sets;
    if (m == graphics_video_mode && refuse_graphics) return;
    mode = m;
    std::fill(frame.begin(), frame.end(), 0);
  }
  uint8_t* display_memory() override { return frame.data(); }
  void set_text_cursor(int column, int row) override {
    text_column = column;
    text_row = row;
  }
  void console_write(std::string_view text) override { console += text; }
  bool key_waiting() override { return false; }
  uint8_t shift_flags() override { return 0; }
  keystroke take_key() override { return {}; }
  bool read_typed_line(char* buf, int size) override {
    if (size > 0) buf[0] = 0;
    return false;
  }
  uint32_t ticks() override { return tick_count; }
  interrupt_handler hook_interrupt(interrupt_handler) override { return nullptr; }
  void wait_for_event() override {}
  calendar_time local_time() override { return {}; }
  uint32_t free_memory_paragraphs() override { return 0xFF00; }
  std::unique_ptr<file> open_file(const char*, file_mode) override { return nullptr; }
  void close_all_files() override {}
  bool serial_port_present(int, const char*) override { return false; }
  bool open_serial_port(int, const char*, int, serial_sink&) override { return false; }
  void close_serial_port(int) override {}
  void speaker_on() override {}
  void speaker_off() override {}
};

}  // namespace zevez::testing
