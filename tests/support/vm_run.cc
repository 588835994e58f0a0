// Whole-program runs on the virtual machine.
#include "support/vm_run.h"

#include "frame/program.h"
#include "platform/virtual_machine.h"

namespace zevez::testing {

// Parses the script, moves it into a new machine, runs the program to its end and then copies what
// the machine holds into the result. A script that does not parse gives status 2 and nothing is
// run.
script_run run_script(std::string_view script_text, const std::vector<std::string>& args) {
  script_run r;
  vm_script script;
  if (!parse_script(script_text, script, r.script_error)) {
    r.status = 2;
    return r;
  }
  virtual_machine vm(std::move(script));
  vm.set_standard_output(false);
  // These pointers borrow the strings in args, which must not change until run_program returns.
  std::vector<const char*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  r.status = run_program(vm, static_cast<int>(argv.size()), argv.data());
  r.output = vm.standard_output();
  r.screen = vm.screen_text();
  r.trace = vm.trace_lines();
  r.video_mode = vm.get_video_mode();
  return r;
}

}  // namespace zevez::testing
