// Fuzz target: the configuration reader on random files, and the position line formats it
// accepted on a few real and random lines.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "frame/config.h"
#include "frame/program.h"
#include "frame/shutdown.h"
#include "platform/virtual_machine.h"
#include "position/line_format.h"

namespace {

// mkdtemp replaces the X's in name, giving each process its own folder, so fuzzers running side by
// side do not overwrite each other's file.
std::string scratch_file() {
  char name[] = "/tmp/zevez-fuzz-XXXXXX";
  return std::string(mkdtemp(name) ? name : "/tmp") + "/fuzz.cfg";
}

// The last line tries number edges: one below the 16-bit range, one beyond 32 bits, hexadecimal
// and octal forms, and a doubled sign.
const char* const lines[] = {
    "$GPRMC,085859.000,A,5420.4611,N,01330.4455,E,3.37,125.79,300613,,,A*6F\r\n",
    "N35 39 12.6 E139 44 28.5\r\n",
    "",
    "-32769 99999999999 0x1f 077 +-3",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string name = scratch_file();
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return 0;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);

  // A new program for each input keeps formats accepted from one file from reaching the next.
  zevez::virtual_machine vm{zevez::vm_script{}};
  vm.set_standard_output(false);
  zevez::program p(vm);
  try {
    zevez::load_config(p, name.c_str());
  } catch (const zevez::program_exit&) {
    // A refused configuration ends in shutdown, which arrives here as this exception and is a
    // normal result.
    return 0;
  }
  for (const char* line : lines) {
    zevez::geo_point point;
    int16_t course;
    zevez::parse_position_line(p, line, point, course);
  }
  return 0;
}
