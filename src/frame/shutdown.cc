// The orderly way out: every device switched off or put back, every file closed, then the
// message and the exit status.
#include "frame/shutdown.h"

#include "frame/program.h"
#include "position/play_file.h"
#include "position/receiver.h"
#include "screen/screen.h"

namespace zevez {

void shutdown(program& p, int16_t code, const char* message) {
  p.mach.speaker_off();
  close_receiver(p);
  close_play_file(p);
  close_map(p);
  restore_break_hook(p);
  restore_screen(p);
  p.mach.close_all_files();
  if (message) p.mach.console_write(message);
  throw program_exit{code};
}

}  // namespace zevez
