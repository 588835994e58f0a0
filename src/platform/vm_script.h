// The script that drives the virtual machine: one command a line, parsed whole before the
// program starts so that a bad line is reported (with its number) before anything runs.
//
//   key K ...            queue keystrokes; K is [Shift+|Ctrl+|Alt+]... and a key name (bios_keys)
//   idle N               the next N polls find no key
//   ticks-per-pass T     every poll that finds no key advances the tick counter by T (default 0)
//   tick N / clock T     advance the tick counter by N / set it to T
//   break                raise the interrupt signal
//   type TEXT            the next line read from the keyboard
//   screenshot FILE      the screen as PNG, or PBM when FILE ends in ".pbm"
//   screen-text FILE     the screen text
//   trace FILE           from now on one line per platform event to FILE
//   serial PORT TEXT     bytes arriving on COM1 or COM2 (C escapes \r \n \t \\ \xHH)
//   serial-ports N       how many serial ports the machine has (default 2)
//   refuse-graphics      the adapter refuses the graphics mode from now on
//   echo TEXT            TEXT into the trace
//
// Blank lines and lines whose first non-blank character is '#' are ignored. TEXT is the rest of
// the line after the single blank that follows the command word (or the port).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine.h"

namespace zevez {

enum class script_op {
  key,
  idle,
  ticks_per_pass,
  tick,
  clock,
  raise_break,
  type,
  screenshot,
  screen_text,
  trace,
  serial,
  serial_ports,
  refuse_graphics,
  echo,
};

struct script_key {
  keystroke stroke;
  uint8_t shift_flags = 0;  // the modifiers it was typed with (shift_flag_* bits)
};

struct script_command {
  script_op op = script_op::echo;
  int line = 0;                  // 1-based line number in the script text
  std::vector<script_key> keys;  // key
  uint32_t number = 0;  // idle, ticks-per-pass, tick, clock, serial-ports; serial: port 0/1
  std::string text;     // type, echo, file names; serial: the decoded bytes
};

struct vm_script {
  std::vector<script_command> commands;
};

// Parses the whole script. On a bad line gives false and sets error to a one-line message that
// names the line number and its text, e.g. `script line 3: unknown key "Q1": key Ctrl+Q1`;
// script is then unspecified.
bool parse_script(std::string_view text, vm_script& script, std::string& error);

// Reads and parses a script file; false with the message in error when it cannot be read or
// has a bad line.
bool load_script_file(const char* name, vm_script& script, std::string& error);

}  // namespace zevez
