// Receiver line processing: every waiting line parsed, thinned into track points and log lines,
// the view brought up to date once per batch, the manual-mode countdown; and the log file.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/machine.h"

namespace zevez {

struct program;

struct receiver_state {
  int16_t receiver_on = 0;
  int16_t dot_count = 0;
  int16_t log_count = 0;
  std::unique_ptr<file> log_fp;
};

// Idle task: drains the ring. Gives true when it took at least one line.
bool process_receiver_lines(program& p);
// Stops reception and closes the log file.
void close_receiver(program& p);

}  // namespace zevez
