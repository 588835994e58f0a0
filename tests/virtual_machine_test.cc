// The virtual machine driven by its script, used directly as the core uses it.
#include "platform/virtual_machine.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace zevez {
namespace {

// Plays short scripts into a virtual machine and checks what a program would get back: keys,
// ticks, typed lines, trace events, serial bytes and files. make_vm parses a script and hooks a
// handler that counts signals in one global counter; polls then drives the machine one key_waiting
// call at a time. Most commands take effect as the machine is asked for input, so the order of
// calls in a test decides which of them have run by each check.
int interrupts = 0;
void count_interrupt() { ++interrupts; }

// A machine with the script, and a handler that counts interrupt signals.
std::unique_ptr<virtual_machine> make_vm(std::string_view text) {
  vm_script script;
  std::string error;
  EXPECT_TRUE(parse_script(text, script, error)) << error;
  auto vm = std::make_unique<virtual_machine>(std::move(script));
  vm->set_standard_output(false);
  // The counter outlives each machine, so it starts again at 0 here. Making a second machine while
  // one is in use would mix their counts.
  interrupts = 0;
  vm->hook_interrupt(count_interrupt);
  return vm;
}

// What successive polls see: the scan code of the key taken, or "-" for a poll that finds
// none, with "!" for every interrupt signal raised before the poll returned.
std::string polls(virtual_machine& vm, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) {
    // key_waiting is the call that moves the script on and raises signals, so the count is read
    // before it; the difference gives the "!" marks of this poll alone.
    const int before = interrupts;
    const bool waiting = vm.key_waiting();
    for (int s = before; s < interrupts; ++s) out += '!';
    if (waiting) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "%02X", vm.take_key().scan_code);
      out += buf;
    } else {
      out += '-';
    }
    out += ' ';
  }
  return out;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison in the caller.
std::string read_file(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct poll_case {
  const char* name;
  const char* script;
  const char* polls;  // for 8 polls
};

constexpr poll_case poll_cases[] = {
    {"keys one by one, then the end signal once", "key A B\nkey Up", "1E 30 48 !- - - - - "},
    {"idle N makes N polls find nothing", "key A\nidle 3\nkey B", "1E - - - 30 !- - - "},
    {"idle 0 makes none", "idle 0\nkey B", "30 !- - - - - - - "},
    {"break is seen before a later key", "key A\nbreak\nkey B", "1E !- 30 !- - - - - "},
    {"commands between keys run on the way", "key A\ntick 5\necho x\nkey B", "1E 30 !- - - - - - "},
    {"an empty script ends at the first poll", "", "!- - - - - - - - "},
};

TEST(virtual_machine, polls_consume_the_script_as_the_program_asks) {
  for (const poll_case& c : poll_cases) {
    // Each case gets its own machine, because polling uses the script up.
    auto vm = make_vm(c.script);
    EXPECT_EQ(polls(*vm, 8), c.polls) << c.name;
  }
}

TEST(virtual_machine, a_program_that_ignores_the_end_signal_gets_it_again) {
  auto vm = make_vm("key A");
  polls(*vm, 1);
  // The first of these polls raises the signal and later ones repeat it only after a long gap. If
  // the gaps are equal, three signals in 300000 polls put each between 100000 and 149999 polls.
  for (int i = 0; i < 300000; ++i) vm->key_waiting();
  EXPECT_EQ(interrupts, 3);
  EXPECT_TRUE(vm->script_ended());
}

TEST(virtual_machine, shift_flags_are_those_of_the_key_at_the_head_of_the_queue) {
  auto vm = make_vm("key Shift+Up Ctrl+C Alt+F1 A");
  EXPECT_EQ(vm->shift_flags(), 0) << "nothing queued before the first poll";
  // One poll queues all four keystrokes of the line, so the loop below takes them with no further
  // key_waiting call.
  ASSERT_TRUE(vm->key_waiting());
  // The int{} conversions give the list one element type, which the range-for needs to deduce it.
  // The final 0 belongs to the plain A.
  for (int expected : {int{shift_flag_left_shift}, int{shift_flag_ctrl}, int{shift_flag_alt}, 0}) {
    EXPECT_EQ(vm->shift_flags(), expected);
    vm->take_key();
  }
  EXPECT_EQ(vm->take_key().scan_code, 0) << "an empty queue gives {0, 0}";
}

TEST(virtual_machine, ticks_advance_per_empty_poll_and_by_command) {
  auto vm = make_vm("ticks-per-pass 3\nidle 4\nkey A\ntick 10\nkey B\nclock 1573039\ntick 2");
  EXPECT_EQ(vm->ticks(), 0u) << "the head of the script sets up, no poll yet";
  // Each of the four idle polls adds the 3 ticks set by ticks-per-pass, 12 in all.
  polls(*vm, 4);
  EXPECT_EQ(vm->ticks(), 12u);
  polls(*vm, 1);  // A: a poll that finds a key does not advance
  EXPECT_EQ(vm->ticks(), 12u);
  polls(*vm, 1);  // tick 10, then B
  EXPECT_EQ(vm->ticks(), 22u);
  polls(*vm, 1);  // the clock is set near midnight, wraps, then the end poll adds 3
  // A day has 1573040 ticks: 1573039 + 2 wraps to 1, and the empty poll at the end of the script
  // adds 3, giving 4.
  EXPECT_EQ(vm->ticks(), 4u);
  EXPECT_EQ(vm->local_time().hour, 0);
  EXPECT_EQ(vm->local_time().year, 100);
}

TEST(virtual_machine, typed_lines_come_from_type_commands_in_script_order) {
  auto vm = make_vm("key A\ntype 54 30 N  \nkey B\ntype a long line");
  // Room for seven characters and the terminator: "54 30 N" just fits and loses its trailing
  // blanks, while "a long line" is cut to "a long ".
  char buf[8];
  ASSERT_TRUE(vm->read_typed_line(buf, sizeof buf));
  EXPECT_STREQ(buf, "54 30 N") << "cut to size - 1";
  EXPECT_EQ(vm->standard_output(), "54 30 N\n") << "echoed in text mode";
  EXPECT_EQ(polls(*vm, 1), "1E ") << "keys passed on the way stay queued";
  ASSERT_TRUE(vm->read_typed_line(buf, sizeof buf));
  EXPECT_STREQ(buf, "a long ");
  EXPECT_EQ(polls(*vm, 1), "30 ");
  EXPECT_EQ(interrupts, 0);
  // No type command is left, so the call runs to the end of the script, empties the buffer and
  // reports failure.
  EXPECT_FALSE(vm->read_typed_line(buf, sizeof buf));
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(interrupts, 1) << "the end of the script raises the signal";
}

TEST(virtual_machine, trace_lists_modes_serial_speaker_and_files) {
  const std::string dir = ::testing::TempDir();
  const std::string trace_name = dir + "vm_trace.txt";
  const std::string data_name = dir + "vm_data.bin";
  // The echo and trace commands stand before the first key and have run before any poll. "before"
  // precedes the trace command, so it is in trace_lines but not in the trace file.
  auto vm = make_vm("echo before\ntrace " + trace_name + "\nkey A\nrefuse-graphics\nkey B");
  vm->set_video_mode(graphics_video_mode);
  vm->set_video_mode(0x12);
  vm->speaker_on();
  vm->speaker_off();
  {
    std::unique_ptr<file> f = vm->open_file(data_name.c_str(), file_mode::write_binary);
    ASSERT_TRUE(f);
    // Only the open and the seek leave trace lines; the write adds none.
    f->write("abc", 3);
    f->seek(1);
  }
  // A failed open returns null and is not traced.
  EXPECT_FALSE(vm->open_file((dir + "no/such/file").c_str(), file_mode::read_binary));
  // The second poll passes refuse-graphics on its way to B. From then on mode 0x11 is refused as
  // well, while text mode still works.
  polls(*vm, 2);
  vm->set_video_mode(graphics_video_mode);
  vm->set_video_mode(text_video_mode);
  const std::string events = "mode 0x11\nmode 0x12 refused\nspeaker on\nspeaker off\nopen " +
                             data_name + "\nseek " + data_name +
                             " 1\nmode 0x11 refused\nmode 0x03\n";
  // The machine is still alive here, so this also checks that events reach the file without
  // waiting for its destruction.
  EXPECT_EQ(read_file(trace_name), events);
  std::string all;
  for (const std::string& line : vm->trace_lines()) all += line + "\n";
  EXPECT_EQ(all, "before\n" + events);
  EXPECT_EQ(vm->get_video_mode(), text_video_mode);
}

// Joins all received pieces, so the checks do not depend on how the machine splits the bytes into
// calls.
struct collecting_sink : serial_sink {
  std::string bytes;
  void receive(const uint8_t* b, size_t n) override {
    bytes.append(reinterpret_cast<const char*>(b), n);
  }
};

TEST(virtual_machine, serial_bytes_reach_an_open_port_only) {
  auto vm = make_vm(
      "serial COM1 early\\n\nkey A\nserial COM1 $GPGLL,1\\r\\n\nserial COM2 lost\n"
      "key B\nserial COM1 \\x00\\xff");
  collecting_sink sink;
  // Ports count from 0, so 1 is COM2; without a serial-ports command, port 2 does not exist.
  EXPECT_TRUE(vm->serial_port_present(1, "/dev/ttyS1"));
  EXPECT_FALSE(vm->serial_port_present(2, "/dev/ttyS2"));
  ASSERT_TRUE(vm->open_serial_port(0, "/dev/ttyS0", 4800, sink));
  polls(*vm, 1);  // runs the first command and queues A: the port was open by then
  // On the way to B this poll delivers the COM1 line and drops the COM2 one, since only port 0 was
  // opened.
  polls(*vm, 1);
  vm->close_serial_port(0);
  // Closing a closed port does nothing and leaves no second trace line.
  vm->close_serial_port(0);
  // The last serial command runs in this poll, after the close, so its two bytes never reach the
  // sink.
  polls(*vm, 1);
  EXPECT_EQ(sink.bytes, std::string("early\n$GPGLL,1\r\n"));
  std::string all;
  for (const std::string& line : vm->trace_lines()) all += line + "\n";
  EXPECT_EQ(all, "serial open COM1 4800\nserial close COM1\n");
}

TEST(virtual_machine, serial_ports_sets_how_many_ports_exist) {
  auto vm = make_vm("serial-ports 1\nkey A");
  collecting_sink sink;
  EXPECT_TRUE(vm->serial_port_present(0, ""));
  EXPECT_FALSE(vm->serial_port_present(1, ""));
  // Opening a port beyond the configured count fails and is not traced.
  EXPECT_FALSE(vm->open_serial_port(1, "", 9600, sink));
  EXPECT_TRUE(vm->trace_lines().empty());
}

TEST(virtual_machine, screenshot_and_screen_text_commands_write_what_is_shown) {
  const std::string dir = ::testing::TempDir();
  auto vm = make_vm("key A\nscreen-text " + dir + "vm_screen.txt\nscreenshot " + dir +
                    "vm_shot.pbm\nkey B");
  vm->set_video_mode(graphics_video_mode);
  // Column 2, row 1: the saved text therefore starts with an empty row, then two blanks before the
  // word.
  vm->set_text_cursor(2, 1);
  vm->console_write("Zevez");
  polls(*vm, 2);
  const std::string text = read_file(dir + "vm_screen.txt");
  EXPECT_EQ(text.substr(0, 9), "\n  Zevez\n");
  const std::string pbm = read_file(dir + "vm_shot.pbm");
  // The file is an 11-byte header followed by display memory byte for byte. The size is asserted
  // first because substr(11) throws on a shorter string.
  ASSERT_EQ(pbm.size(), 11 + display_memory_size);
  EXPECT_EQ(pbm.substr(11),
            std::string(reinterpret_cast<const char*>(vm->display_memory()), display_memory_size));
}

}  // namespace
}  // namespace zevez
