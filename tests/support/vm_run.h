// Runs the whole program on a fresh virtual machine with a script, as `--script FILE` does, and
// gives back what a user would see.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zevez::testing {

struct script_run {
  int status = 0;                  // exit status; 2 when the script did not parse
  std::string output;              // what the program printed on standard output
  std::string screen;              // the screen text at the end
  std::vector<std::string> trace;  // every trace event
  int video_mode = 0;              // the video mode at the end
  std::string script_error;        // the parse error, if any
};

// args are the program's arguments (configuration file first), run in the current directory.
script_run run_script(std::string_view script, const std::vector<std::string>& args);

}  // namespace zevez::testing
