// The play file: recorded position lines replayed one per play_speed ticks.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/machine.h"

namespace zevez {

struct program;

struct play_state {
  std::unique_ptr<file> play_fp;
  uint32_t last_play_tick = 0;
};

// Opens the play file (replacing one opened before); a failure is silent. Gives true when open.
bool open_play_file(program& p, const char* file_name);
void close_play_file(program& p);
// Reads the next play line when one is due. Gives true when it read a line.
bool play_step(program& p);

}  // namespace zevez
