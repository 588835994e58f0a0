// The whole program: every state record of every subsystem, owned by one object, so that each
// run (and each test) starts from a fresh program on a machine of its own.
#pragma once

#include <cstdint>

#include "frame/config.h"
#include "frame/keyboard.h"
#include "map/map_file.h"
#include "map/map_view.h"
#include "platform/machine.h"
#include "position/coordinates.h"
#include "position/line_format.h"
#include "position/play_file.h"
#include "position/receiver.h"
#include "position/serial_driver.h"
#include "screen/marks.h"
#include "screen/screen.h"
#include "track/track_ring.h"

namespace zevez {

// State that several subsystems share.
struct shared_state {
  geo_point cursor_pos;          // the position the view shows
  geo_point last_fix;            // the newest accepted position
  int16_t manual_mode = 0;       // 1 = the user placed the cursor
  int16_t manual_countdown = 0;  // batches of fixes before manual mode ends by itself
  int16_t current_map = 0;       // 1..8, 0 before the first selection
  int16_t view_col = -10;        // tile shown in screen cell (0, 0); -10 = nothing valid shown
  int16_t view_row = -10;
  int16_t heading = -1;  // remembered course in degrees, -1 = none
  int16_t play_paused = 0;
  int16_t route_count = 0;  // waypoints of the route; 0 = no route
};

struct program {
  explicit program(machine& m) : mach(m) {}
  // Stops reception if the program ends by any other way than shutdown, so that no reception
  // thread is left writing into the freed line ring.
  ~program();
  program(const program&) = delete;
  program& operator=(const program&) = delete;

  machine& mach;
  shared_state g;
  config cfg;
  interrupt_handler saved_break_handler = nullptr;
  map_state map;
  view_state view;
  screen_state screen;
  cross_state cross;
  track_ring track;
  parser_state parser;
  play_state play;
  serial_driver serial;
  receiver_state receiver;
};

// Runs the program with its command line (args[0] is the configuration file name, or none) on
// the machine until it ends; gives the exit status (0 after Ctrl+C, -1 after a fatal error).
int run_program(machine& m, int argc, const char* const* args);

}  // namespace zevez
