// Fuzz target: the virtual machine's script parser on random scripts.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/vm_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zevez::vm_script script;
  std::string error;
  zevez::parse_script(std::string_view(reinterpret_cast<const char*>(data), size), script, error);
  return 0;
}
