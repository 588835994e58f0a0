// The headless, deterministic machine: keys, typed lines, ticks, signals and serial bytes come
// from a script (vm_script.h), the screen is only memory, files are the host's. Tests run the
// program on it in-process and then look at what a user would have seen; `--script FILE` runs
// the program on it for batch screenshots. Nothing here reads the wall clock or waits.
//
// The script is consumed as the program polls the keyboard. A key_waiting() that finds no
// queued key runs the next commands until one queues keys (the poll finds a key) or makes the
// poll find nothing: an `idle` (that poll is the first of its N), a `break` (so the signal is
// seen before any later key), or the end of the script. The other commands run as they are
// reached. The commands that set the machine up (ticks-per-pass, tick, clock, trace,
// serial-ports, refuse-graphics, echo) at the head of the script run when the machine is made,
// before the program starts. When a poll finds the script at its end the interrupt signal is
// raised once, so the program leaves through its orderly shutdown; later polls find no key (a
// program that ignores the signal gets it again after every 100 000 further polls, so that it
// cannot spin for ever with nothing left to drive it).
#pragma once

#include <cstdio>
#include <deque>
#include <string>
#include <vector>

#include "platform/display.h"
#include "platform/machine.h"
#include "platform/posix_file.h"
#include "platform/vm_script.h"

namespace zevez {

class virtual_machine final : public machine {
 public:
  explicit virtual_machine(vm_script script);
  ~virtual_machine() override;
  virtual_machine(const virtual_machine&) = delete;
  virtual_machine& operator=(const virtual_machine&) = delete;

  // --- What the program did (for tests) --------------------------------------------------------
  // Everything console_write sent to standard output (the text-mode output), from the start.
  const std::string& standard_output() const { return stdout_copy_; }
  // Whether text-mode output also goes to the process's standard output (default on).
  void set_standard_output(bool on) { screen_.set_standard_output(on); }
  const display& screen() const { return screen_; }
  std::string screen_text() const { return screen_.screen_text(); }
  // Every trace event from the start, whether or not a `trace` file was named yet.
  const std::vector<std::string>& trace_lines() const { return trace_lines_; }
  uint32_t tick_count() const { return ticks_; }
  // Whether the script has been run to its end.
  bool script_ended() const { return ended_; }

  // --- machine ---------------------------------------------------------------------------------
  uint8_t get_video_mode() override { return screen_.video_mode(); }
  void set_video_mode(uint8_t mode) override;
  uint8_t* display_memory() override { return screen_.memory(); }
  void set_text_cursor(int column, int row) override { screen_.set_text_cursor(column, row); }
  // Traced as `text COLUMN ROW TEXT` (the cursor before writing), so that tests can count what
  // was drawn.
  void console_write(std::string_view text) override;

  bool key_waiting() override;
  // The modifiers the keystroke at the head of the queue was typed with; 0 when none waits.
  uint8_t shift_flags() override;
  keystroke take_key() override;
  // The next `type` line, running script commands until one is reached; false at the end.
  bool read_typed_line(char* buf, int size) override;

  uint32_t ticks() override { return ticks_; }
  interrupt_handler hook_interrupt(interrupt_handler handler) override;
  void wait_for_event() override {}
  // 2000-01-01, at the time of day of the tick counter.
  calendar_time local_time() override;

  // A fixed 0x9000 paragraphs (576 KB).
  uint32_t free_memory_paragraphs() override { return 0x9000; }

  std::unique_ptr<file> open_file(const char* name, file_mode mode) override;
  void close_all_files() override { files_.close_all(); }

  bool serial_port_present(int index, const char* device) override;
  bool open_serial_port(int index, const char* device, int baud, serial_sink& sink) override;
  void close_serial_port(int index) override;

  void speaker_on() override { trace("speaker on"); }
  void speaker_off() override { trace("speaker off"); }

  // Adds a line to the trace (also used by the files opened here).
  void trace(std::string line);

 private:
  void run(const script_command& c);
  void no_key_found();
  void raise_interrupt();
  void reach_end();

  vm_script script_;
  size_t next_ = 0;  // the next command to run
  bool ended_ = false;
  uint32_t polls_after_end_ = 0;

  display screen_;
  std::string stdout_copy_;
  posix_files files_;

  std::deque<script_key> keys_;
  std::deque<std::string> typed_lines_;
  uint32_t idle_polls_ = 0;  // polls still to find no key

  uint32_t ticks_ = 0;
  uint32_t ticks_per_pass_ = 0;
  interrupt_handler handler_ = nullptr;

  bool refuse_graphics_ = false;
  uint32_t serial_ports_ = 2;
  serial_sink* sinks_[2] = {nullptr, nullptr};

  std::vector<std::string> trace_lines_;
  std::FILE* trace_file_ = nullptr;
};

}  // namespace zevez
