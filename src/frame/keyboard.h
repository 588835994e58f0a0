// The keyboard and the interrupt signal: BIOS scan codes combined with the shift class into
// key codes, and the hook that turns an interrupt signal into the key code of Ctrl+C.
#pragma once

#include <csignal>
#include <cstdint>

#include "platform/machine.h"

namespace zevez {

struct program;

// A key code: the shift class (0 none, 1 Shift, 2 Ctrl, 3 Alt) in the high byte, the BIOS scan
// code in the low byte; 0 = no key waiting.
using key_code = uint16_t;

inline constexpr key_code key_ctrl_c = 0x22E;

// Set by the interrupt-signal handler, cleared when poll_key reports it. The one piece of
// namespace-scope state: a signal handler has nothing else it may touch.
extern volatile std::sig_atomic_t break_flag;

key_code read_key(program& p);
key_code poll_key(program& p);
void install_break_hook(program& p);
void restore_break_hook(program& p);
void break_handler();

}  // namespace zevez
