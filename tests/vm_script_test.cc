// Parsing of the virtual machine's scripts.
#include "platform/vm_script.h"

#include <gtest/gtest.h>

namespace zevez {
namespace {

// Checks parse_script from both sides. A table of bad scripts is compared with the exact message,
// which carries the line number, the reason and the line as written, and one good script is
// checked command by command for its operation, line number and arguments. The table marks the
// limits of what is accepted, such as a clock of 1573040 being refused because it must be below
// that.
struct error_case {
  const char* script;
  const char* error;
};

// Blank and comment lines count in the numbering; the message quotes the line as written.
constexpr error_case error_cases[] = {
    {"key A\n\n# note\nfrobnicate 3\n",
     "script line 4: unknown command \"frobnicate\": frobnicate 3"},
    {"key Ctrl+Q1", "script line 1: unknown key \"Ctrl+Q1\": key Ctrl+Q1"},
    {"idle 1\nkey", "script line 2: key needs at least one key: key"},
    {"key Ctrl+1", "script line 1: the keyboard gives no keystroke for \"Ctrl+1\": key Ctrl+1"},
    {"idle -1", "script line 1: idle needs a whole number: idle -1"},
    {"tick 5x", "script line 1: tick needs a whole number: tick 5x"},
    {"ticks-per-pass", "script line 1: ticks-per-pass needs a whole number: ticks-per-pass"},
    {"clock 1573040", "script line 1: clock must be below 1573040 (a day of ticks): clock 1573040"},
    {"serial-ports 8", "script line 1: serial-ports must be 0 to 7: serial-ports 8"},
    {"break now", "script line 1: break takes nothing after it: break now"},
    {"screenshot  ", "script line 1: screenshot needs a file name: screenshot  "},
    {"serial COM3 x", "script line 1: serial needs the port COM1 or COM2: serial COM3 x"},
    {"serial COM1x", "script line 1: serial needs the port COM1 or COM2: serial COM1x"},
    {"serial COM1 a\\qb", "script line 1: unknown escape \\q: serial COM1 a\\qb"},
    {"serial COM1 \\xZZ", "script line 1: \\x without hex digits: serial COM1 \\xZZ"},
    {"Key A", "script line 1: unknown command \"Key\": Key A"},
};

TEST(vm_script, bad_lines_are_reported_with_their_number_and_text) {
  for (const error_case& c : error_cases) {
    // Script and error are new for each case, so no message can carry over from the one before.
    vm_script script;
    std::string error;
    EXPECT_FALSE(parse_script(c.script, script, error)) << c.script;
    EXPECT_EQ(error, c.error) << c.script;
  }
}

TEST(vm_script, commands_keep_their_line_numbers_and_arguments) {
  vm_script script;
  std::string error;
  ASSERT_TRUE(
      parse_script("# start\r\n  key A Shift+Up\r\n\nidle 7\ntype   54 30.5 N\n"
                   "serial COM2 $GP\\x41\\r\\n\\\\\\t\nscreenshot out/a.pbm \n"
                   "echo\nrefuse-graphics\n",
                   script, error))
      << error;
  const auto& c = script.commands;
  // Comment and blank lines yield no command. The count is asserted because the indexing below
  // would otherwise run past the end.
  ASSERT_EQ(c.size(), 7u);
  EXPECT_EQ(c[0].op, script_op::key);
  EXPECT_EQ(c[0].line, 2);
  ASSERT_EQ(c[0].keys.size(), 2u);
  EXPECT_EQ(c[0].keys[0].stroke.scan_code, 0x1E);
  EXPECT_EQ(c[0].keys[1].stroke.scan_code, 0x48);
  EXPECT_EQ(c[0].keys[1].shift_flags, shift_flag_left_shift);
  EXPECT_EQ(c[1].op, script_op::idle);
  EXPECT_EQ(c[1].number, 7u);
  EXPECT_EQ(c[1].line, 4);
  // Only the one blank after the command word separates; the typed text keeps the rest.
  EXPECT_EQ(c[2].text, "  54 30.5 N");
  // The port is stored counting from 0, so COM2 becomes 1.
  EXPECT_EQ(c[3].number, 1u);
  // Escapes are already turned into bytes: \x41 becomes A, and a doubled backslash becomes one.
  EXPECT_EQ(c[3].text, "$GPA\r\n\\\t");
  // A file name loses its trailing blank, unlike typed text, whose blanks are kept.
  EXPECT_EQ(c[4].text, "out/a.pbm");
  EXPECT_EQ(c[5].op, script_op::echo);
  // echo may stand alone and then has empty text, whereas screenshot without a name is an error.
  EXPECT_EQ(c[5].text, "");
  EXPECT_EQ(c[6].op, script_op::refuse_graphics);
}

}  // namespace
}  // namespace zevez
