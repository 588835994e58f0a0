// The script-driven machine.
#include "platform/virtual_machine.h"

#include <algorithm>
#include <cstring>

namespace zevez {
namespace {

// After the end-of-script signal, a program that keeps polling gets the signal again this often.
constexpr uint32_t polls_between_late_signals = 100000;

// A host file whose seeks go into the trace. It must not outlive the machine.
class traced_file final : public file {
 public:
  traced_file(std::unique_ptr<file> f, std::string name, virtual_machine& vm)
      : f_(std::move(f)), name_(std::move(name)), vm_(vm) {}
  size_t read(void* buf, size_t n) override { return f_->read(buf, n); }
  bool read_line(char* buf, int size) override { return f_->read_line(buf, size); }
  size_t write(const void* buf, size_t n) override { return f_->write(buf, n); }
  // The trace line goes out before the seek is tried, so a seek that fails is traced too.
  bool seek(uint32_t offset) override {
    vm_.trace("seek " + name_ + " " + std::to_string(offset));
    return f_->seek(offset);
  }
  bool flush() override { return f_->flush(); }

 private:
  std::unique_ptr<file> f_;
  std::string name_;
  virtual_machine& vm_;
};

// The constructor runs commands only as long as this returns true, so the first other command ends
// the head of the script: in `clock 100`, `key a`, `echo x` only the clock runs early, and the
// echo waits for a poll.
bool sets_up_machine(script_op op) {
  switch (op) {
    case script_op::ticks_per_pass:
    case script_op::tick:
    case script_op::clock:
    case script_op::trace:
    case script_op::serial_ports:
    case script_op::refuse_graphics:
    case script_op::echo:
      return true;
    default:
      return false;
  }
}

std::string hex_byte(uint8_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "0x%02X", v);
  return buf;
}

}  // namespace

virtual_machine::virtual_machine(vm_script script) : script_(std::move(script)) {
  // The display keeps a pointer to stdout_copy_; the address holds because the machine can be
  // neither copied nor moved.
  screen_.set_output_copy(&stdout_copy_);
  while (next_ < script_.commands.size() && sets_up_machine(script_.commands[next_].op)) {
    run(script_.commands[next_++]);
  }
}

virtual_machine::~virtual_machine() {
  if (trace_file_) std::fclose(trace_file_);
}

void virtual_machine::trace(std::string line) {
  if (trace_file_) {
    std::fprintf(trace_file_, "%s\n", line.c_str());
    // Flushed line by line, so the trace is complete even when the program dies.
    std::fflush(trace_file_);
  }
  // Moved only now, as the file output above still reads the string.
  trace_lines_.push_back(std::move(line));
}

void virtual_machine::run(const script_command& c) {
  switch (c.op) {
    case script_op::key:
      keys_.insert(keys_.end(), c.keys.begin(), c.keys.end());
      break;
    case script_op::idle:
      // Replaces whatever is left of an earlier idle; it does not add to it.
      idle_polls_ = c.number;
      break;
    case script_op::ticks_per_pass:
      ticks_per_pass_ = c.number;
      break;
    case script_op::tick:
      // The sum is taken in 64 bits because the script may give any 32-bit number: 1000 +
      // 4294967295 would wrap to 999 before the remainder is taken.
      ticks_ = static_cast<uint32_t>((uint64_t{ticks_} + c.number) % ticks_per_day);
      break;
    case script_op::clock:
      ticks_ = c.number;
      break;
    case script_op::raise_break:
      raise_interrupt();
      break;
    case script_op::type:
      typed_lines_.push_back(c.text);
      break;
    case script_op::screenshot:
      if (!screen_.write_screenshot(c.text.c_str())) {
        std::fprintf(stderr, "script line %d: can not write %s\n", c.line, c.text.c_str());
      }
      break;
    case script_op::screen_text: {
      const std::string text = screen_.screen_text();
      std::FILE* f = std::fopen(c.text.c_str(), "wb");
      bool ok = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
      // Buffered data may reach the disk only at the close, so a failing close counts as a failed
      // write.
      if (f && std::fclose(f) != 0) ok = false;
      if (!ok) std::fprintf(stderr, "script line %d: can not write %s\n", c.line, c.text.c_str());
      break;
    }
    case script_op::trace:
      // A later `trace` switches files. The new file gets only the lines from here on, while
      // trace_lines_ keeps them all; if the open fails, lines are still collected there.
      if (trace_file_) std::fclose(trace_file_);
      trace_file_ = std::fopen(c.text.c_str(), "w");
      if (!trace_file_) {
        std::fprintf(stderr, "script line %d: can not write %s\n", c.line, c.text.c_str());
      }
      break;
    case script_op::serial: {
      // The parser lets only 0 and 1 through for this command, which keeps the index inside
      // sinks_. Bytes for a port that is not open are dropped.
      serial_sink* sink = sinks_[c.number];
      if (sink && !c.text.empty()) {
        sink->receive(reinterpret_cast<const uint8_t*>(c.text.data()), c.text.size());
      }
      break;
    }
    case script_op::serial_ports:
      serial_ports_ = c.number;
      break;
    case script_op::refuse_graphics:
      refuse_graphics_ = true;
      break;
    case script_op::echo:
      trace(c.text);
      break;
  }
}

void virtual_machine::raise_interrupt() {
  if (handler_) handler_();
}

void virtual_machine::reach_end() {
  if (!ended_) {
    // Set before the signal is raised, so a handler that polls the keyboard itself does not raise
    // it a second time from here.
    ended_ = true;
    raise_interrupt();
  }
}

// Fruitless polls are what moves the clock between `tick` and `clock` commands: each adds
// ticks_per_pass_, wrapping at the end of the day.
void virtual_machine::no_key_found() {
  ticks_ = static_cast<uint32_t>((uint64_t{ticks_} + ticks_per_pass_) % ticks_per_day);
}

void virtual_machine::set_video_mode(uint8_t mode) {
  // With refuse_graphics_ set the display is not even asked, so it stays in its present mode, and
  // get_video_mode shows the caller the refusal.
  if ((mode == graphics_video_mode && refuse_graphics_) || !screen_.set_video_mode(mode)) {
    trace("mode " + hex_byte(mode) + " refused");
    return;
  }
  trace("mode " + hex_byte(mode));
}

bool virtual_machine::key_waiting() {
  // A pending idle comes before the queue, so it also holds back keys that read_typed_line queued
  // on its way to a `type` line.
  if (idle_polls_ > 0) {
    --idle_polls_;
    no_key_found();
    return false;
  }
  if (!keys_.empty()) return true;
  while (next_ < script_.commands.size()) {
    // next_ moves on before the command runs, so a handler called by `break` that polls again
    // continues with the following command instead of repeating this one.
    const script_command& c = script_.commands[next_++];
    run(c);
    if (c.op == script_op::key) return true;
    if (c.op == script_op::raise_break || (c.op == script_op::idle && idle_polls_ > 0)) {
      // This poll uses up the first of the N: `idle 3` leaves 2, the next two polls bring it to 0,
      // and the fourth goes on with the script. `idle 0` never gets here and is passed over.
      if (c.op == script_op::idle) --idle_polls_;
      no_key_found();
      return false;
    }
  }
  // Tested before reach_end sets ended_, so the poll that first finds the end raises the signal
  // once and is not counted.
  if (ended_ && ++polls_after_end_ % polls_between_late_signals == 0) raise_interrupt();
  reach_end();
  no_key_found();
  return false;
}

// Must be asked before take_key, since the flags leave the queue together with their key.
uint8_t virtual_machine::shift_flags() { return keys_.empty() ? 0 : keys_.front().shift_flags; }

// Takes only what is already queued and runs no script commands; with an empty queue it returns a
// default keystroke.
keystroke virtual_machine::take_key() {
  if (keys_.empty()) return {};
  const keystroke k = keys_.front().stroke;
  keys_.pop_front();
  return k;
}

bool virtual_machine::read_typed_line(char* buf, int size) {
  if (size <= 0) return false;
  buf[0] = '\0';
  while (typed_lines_.empty() && next_ < script_.commands.size()) {
    // Keys and idles met on the way to the `type` line stay in force for later key_waiting calls.
    run(script_.commands[next_++]);
  }
  if (typed_lines_.empty()) {
    reach_end();
    return false;
  }
  const std::string line = std::move(typed_lines_.front());
  typed_lines_.pop_front();
  // One byte is kept for the terminating NUL and the excess is discarded: with size 5, `HELLO`
  // arrives as `HELL`.
  const size_t n = std::min(line.size(), static_cast<size_t>(size - 1));
  std::memcpy(buf, line.data(), n);
  buf[n] = '\0';
  // Echoed as the console echoes typing, Enter included.
  console_write(std::string_view(buf, n));
  console_write("\n");
  return true;
}

interrupt_handler virtual_machine::hook_interrupt(interrupt_handler handler) {
  const interrupt_handler before = handler_;
  handler_ = handler;
  return before;
}

calendar_time virtual_machine::local_time() {
  // Needs 64 bits, as the product outgrows 32 from 65536 ticks on. 65543 ticks give 3599 seconds,
  // 65544 give 3600, so the clock turns to 1:00 there.
  const uint32_t seconds = static_cast<uint32_t>(uint64_t{ticks_} * 65536 / 1193182);
  calendar_time t;
  // Years count from 1900 and months from 0. The date stays the same when the ticks wrap at
  // midnight.
  t.year = 100;
  t.month = 0;
  t.day = 1;
  t.hour = static_cast<int>(seconds / 3600 % 24);
  t.minute = static_cast<int>(seconds / 60 % 60);
  return t;
}

void virtual_machine::console_write(std::string_view text) {
  std::string line = "text " + std::to_string(screen_.cursor_column()) + " " +
                     std::to_string(screen_.cursor_row()) + " ";
  // Line ends are spelled out so that one write stays one line of the trace.
  for (char c : text) {
    if (c == '\n') {
      line += "\\n";
    } else if (c == '\r') {
      line += "\\r";
    } else {
      line += c;
    }
  }
  trace(line);
  screen_.console_write(text);
}

std::unique_ptr<file> virtual_machine::open_file(const char* name, file_mode mode) {
  std::unique_ptr<file> f = files_.open(name, mode);
  if (!f) return nullptr;
  trace(std::string("open ") + name);
  return std::make_unique<traced_file>(std::move(f), name, *this);
}

bool virtual_machine::serial_port_present(int index, const char*) {
  return index >= 0 && static_cast<uint32_t>(index) < serial_ports_;
}

bool virtual_machine::open_serial_port(int index, const char* device, int baud, serial_sink& sink) {
  // sinks_ has two entries, so only COM1 and COM2 can be opened, even when `serial-ports` reports
  // more as present.
  if (index < 0 || index > 1 || !serial_port_present(index, device)) return false;
  // Not owned: the sink has to live until close_serial_port, because `serial` commands call it
  // through this pointer.
  sinks_[index] = &sink;
  trace("serial open COM" + std::to_string(index + 1) + " " + std::to_string(baud));
  return true;
}

void virtual_machine::close_serial_port(int index) {
  // Closing a port that is not open does nothing and leaves no trace line.
  if (index < 0 || index > 1 || !sinks_[index]) return;
  sinks_[index] = nullptr;
  trace("serial close COM" + std::to_string(index + 1));
}

}  // namespace zevez
