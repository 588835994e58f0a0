// The one orderly way out of the program.
#pragma once

#include <cstdint>

namespace zevez {

struct program;

// Thrown by shutdown to unwind to the program entry, which gives the exit status; it is how
// "does not return" is kept while the program runs inside a test.
struct program_exit {
  int status;
};

// Switches everything off in order, prints the message (if any) on the console and ends the
// program with the status. Does not return.
[[noreturn]] void shutdown(program& p, int16_t code, const char* message);

}  // namespace zevez
