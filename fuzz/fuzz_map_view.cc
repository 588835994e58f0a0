// Fuzz target: the map reader and the view on random map files. The first bytes choose keys
// that move about and switch maps; the rest is the map file. Nothing may be read or written
// outside a buffer, and the program must end through its orderly way out.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "platform/vm_script.h"

namespace {

const char* const keys[] = {"Up",       "Down",       "Left",       "Right",
                            "Shift+Up", "Shift+Down", "Shift+Left", "Shift+Right",
                            "Ctrl+Up",  "Ctrl+Down",  "Ctrl+Left",  "Ctrl+Right",
                            "F1",       "F2",         "A",          "C"};

std::string scratch_folder() {
  char name[] = "/tmp/zevez-fuzz-XXXXXX";
  return mkdtemp(name) ? name : "/tmp";
}

void write_file(const std::string& name, const uint8_t* data, size_t size) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  if (!f) return;
  if (size) std::fwrite(data, 1, size, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = scratch_folder();
  size_t key_count = size ? data[0] % 16 : 0;
  if (size < 1 + key_count) return 0;
  std::string script = "idle 1\n";
  for (size_t i = 0; i < key_count; ++i) {
    script += std::string("key ") + keys[data[1 + i] % 16] + "\nidle 2\n";
  }
  const std::string map = folder + "/fuzz.map";
  const std::string cfg = folder + "/fuzz.cfg";
  write_file(map, data + 1 + key_count, size - 1 - key_count);
  std::string config = "map1_file=" + map + "\nmap2_file=" + map + "\nmap1_parent=2\n";
  write_file(cfg, reinterpret_cast<const uint8_t*>(config.data()), config.size());

  zevez::vm_script parsed;
  std::string error;
  if (!zevez::parse_script(script, parsed, error)) __builtin_trap();
  zevez::virtual_machine vm(std::move(parsed));
  vm.set_standard_output(false);
  const char* args[] = {cfg.c_str()};
  int status = zevez::run_program(vm, 1, args);
  if (status != 0 && status != -1) __builtin_trap();
  return 0;
}
