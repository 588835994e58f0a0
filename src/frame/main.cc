// The program's entry: options, the choice of machine, and the exit status.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "frame/program.h"
#include "platform/sdl_machine.h"
#include "platform/virtual_machine.h"
#include "platform/vm_script.h"

namespace {

// Printed on standard output by --help and on standard error by fail. The default and limit of
// --scale and the default zevez.cfg are set in main, parse_scale and start_up, so this text must
// change along with them.
constexpr char usage[] =
    "usage: zevez [--scale N] [--script FILE] [CONFIG [ARGUMENT ...]]\n"
    "\n"
    "A moving-map display for a position receiver.\n"
    "\n"
    "  CONFIG         the configuration file (default zevez.cfg)\n"
    "  ARGUMENT       1_4800, 2_4800, 1_9600 or 2_9600: follow a receiver on COM1 or COM2;\n"
    "                 @FILE: load a track file; !FILE: a route file; any other: a play file\n"
    "  --scale N      enlarge the 640 x 480 window N times (default 2)\n"
    "  --script FILE  run headless on the virtual machine, driven by the script FILE\n"
    "  --help         print this text and exit\n"
    "  --version      print the version and exit\n";

// strtol stops at the first character it cannot use: end == text means no number at all, a
// leftover character means trailing text. So "16" passes, while "", "4x" and "17" are refused, and
// a number too big for long comes back as LONG_MAX or LONG_MIN and fails the range test. scale
// changes only on success.
bool parse_scale(const char* text, int& scale) {
  char* end = nullptr;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1 || v > 16) return false;
  scale = static_cast<int>(v);
  return true;
}

int fail(const char* message, const char* detail) {
  std::fprintf(stderr, "zevez: %s%s\n", message, detail);
  std::fputs(usage, stderr);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  int scale = 2;
  const char* script_name = nullptr;
  int i = 1;
  // Options stand before the configuration file name.
  for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
    const char* opt = argv[i];
    if (std::strcmp(opt, "--help") == 0) {
      std::fputs(usage, stdout);
      return 0;
    }
    if (std::strcmp(opt, "--version") == 0) {
      std::printf("zevez %s\n", ZEVEZ_VERSION);
      return 0;
    }
    // An unknown option is refused before its value is looked for, so as the last argument it is
    // reported as unknown, not as lacking a value.
    bool takes_value = std::strcmp(opt, "--scale") == 0 || std::strcmp(opt, "--script") == 0;
    if (!takes_value) return fail("unknown option ", opt);
    if (i + 1 >= argc) return fail("missing value for ", opt);
    // This extra step consumes the value; the loop's own ++i then reaches the next option.
    const char* value = argv[++i];
    if (std::strcmp(opt, "--scale") == 0) {
      if (!parse_scale(value, scale))
        return fail("--scale takes a whole number from 1 to 16: ", value);
    } else {
      script_name = value;
    }
  }
  // From here on index 0 is the configuration file name, as run_program expects.
  const char* const* args = argv + i;
  int arg_count = argc - i;

  int status;
  if (script_name) {
    zevez::vm_script script;
    std::string error;
    if (!zevez::load_script_file(script_name, script, error)) {
      std::fprintf(stderr, "zevez: %s\n", error.c_str());
      return 2;
    }
    zevez::virtual_machine vm(std::move(script));
    status = zevez::run_program(vm, arg_count, args);
  } else {
    zevez::sdl_machine window(scale);
    status = zevez::run_program(window, arg_count, args);
  }
  // The status as the system reports it: -1 becomes 255.
  return status & 0xFF;
}
