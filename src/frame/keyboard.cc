// Keyboard reading and the interrupt-signal hook.
#include "frame/keyboard.h"

#include "frame/program.h"

namespace zevez {

volatile std::sig_atomic_t break_flag = 0;

key_code read_key(program& p) {
  if (!p.mach.key_waiting()) return 0;
  // The shift state counts when the key is taken from the buffer, not when it was typed.
  uint8_t flags = p.mach.shift_flags();
  key_code shift_class = 0;
  if (flags & (shift_flag_right_shift | shift_flag_left_shift)) {
    shift_class = 1;
  } else if (flags & shift_flag_ctrl) {
    shift_class = 2;
  } else if (flags & shift_flag_alt) {
    shift_class = 3;
  }
  keystroke k = p.mach.take_key();
  return static_cast<key_code>(shift_class * 256 + k.scan_code);
}

key_code poll_key(program& p) {
  if (break_flag == 1) {
    break_flag = 0;
    return key_ctrl_c;
  }
  return read_key(p);
}

// It may run in signal context, so all it does is set the flag. The machine keeps the handler
// registered across deliveries, so it has no need to register itself again.
void break_handler() { break_flag = 1; }

void install_break_hook(program& p) {
  p.saved_break_handler = p.mach.hook_interrupt(break_handler);
  break_flag = 0;
}

void restore_break_hook(program& p) { p.mach.hook_interrupt(p.saved_break_handler); }

}  // namespace zevez
