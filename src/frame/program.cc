// Start-up, the main loop and its key table.
#include "frame/program.h"

#include <cstring>
#include <memory>

#include "frame/shutdown.h"
#include "track/track_plot.h"

namespace zevez {
namespace {

// Key codes of the key table: shift class in the high byte, BIOS scan code in the low byte.
enum : key_code {
  key_p = 0x019,
  key_a = 0x01E,
  key_c = 0x02E,
  key_m = 0x032,
  key_f1 = 0x03B,
  key_f8 = 0x042,
  key_up = 0x048,
  key_left = 0x04B,
  key_right = 0x04D,
  key_down = 0x050,
  key_shift_up = 0x148,
  key_shift_left = 0x14B,
  key_shift_right = 0x14D,
  key_shift_down = 0x150,
  // With Ctrl the arrow keys have scan codes of their own: left is 0x4B plain or shifted but 0x73
  // with Ctrl, so these codes cannot be made by changing the high byte alone.
  key_ctrl_left = 0x273,
  key_ctrl_right = 0x274,
  key_ctrl_up = 0x28D,
  key_ctrl_down = 0x291,
};

struct receiver_token {
  const char* text;
  int16_t port;
  int16_t speed;
};

constexpr receiver_token receiver_tokens[] = {
    {"1_4800", 1, 4800}, {"2_4800", 2, 4800}, {"1_9600", 1, 9600}, {"2_9600", 2, 9600}};

// Positions add and multiply with the wrap of signed 32-bit arithmetic, without its undefined
// behaviour (a damaged map header can hold any numbers).
int32_t add_wrapping(int32_t a, int64_t b) {
  // A negative b is reduced modulo 2^32, so adding it as unsigned subtracts.
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

int32_t multiply_wrapping(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) * static_cast<uint32_t>(b));
}

// The order matters. The break hook goes in first because an error in load_config or select_map
// ends in shutdown, which puts the saved handler back. The configuration must be read before
// select_map looks up a file name, and the map must be open before its header can give the middle.
void start_up(program& p, int argc, const char* const* args) {
  install_break_hook(p);
  load_config(p, argc > 0 ? args[0] : "zevez.cfg");
  select_map(p, p.cfg.init_map);
  const map_header& h = p.map.header;
  geo_point middle;
  // Latitude falls from the top row down, so half the height is subtracted while half the width is
  // added. With 10 columns of width 4500 the middle lies 22500 east of map_west.
  middle.lon = add_wrapping(h.map_west, multiply_wrapping(h.map_cols, h.tile_width) / 2);
  middle.lat = add_wrapping(h.map_north, -(multiply_wrapping(h.map_rows, h.tile_height) / 2));
  p.g.cursor_pos = p.g.last_fix = middle;
  for (int i = 1; i < argc; ++i) {
    const char* arg = args[i];
    const receiver_token* token = nullptr;
    for (const receiver_token& t : receiver_tokens) {
      if (std::strcmp(arg, t.text) == 0) token = &t;
    }
    if (token) {
      open_receiver(p, token->port, token->speed);
    } else if (arg[0] == '@') {
      load_track_file(p, arg + 1);
    } else if (arg[0] == '!') {
      // Route files ("!" and a name) are not read by this version of the program.
    } else {
      // A receiver word that is not in the table, such as 1_2400, also ends up here as a file
      // name.
      open_play_file(p, arg);
    }
  }
  init_screen(p);
}

// The idle tasks, in their order; true when any of them did something.
bool run_idle_tasks(program& p) {
  // The results are joined with |=, not ||, so a busy task does not keep the later ones from
  // running.
  bool busy = draw_track_step(p);
  busy |= process_receiver_lines(p);
  busy |= blink_cursor(p);
  return busy;
}

struct loop_flags {
  bool redraw_pending = false;
  bool cursor_moved = false;
};

// Each move restarts the countdown at 30. The steps are 64-bit so that multiples such as 12 *
// height are formed without overflow and wrap only in the addition.
void move_cursor(program& p, loop_flags& f, int64_t d_lon, int64_t d_lat) {
  p.g.cursor_pos.lon = add_wrapping(p.g.cursor_pos.lon, d_lon);
  p.g.cursor_pos.lat = add_wrapping(p.g.cursor_pos.lat, d_lat);
  p.g.manual_mode = 1;
  p.g.manual_countdown = 30;
  f.cursor_moved = true;
  f.redraw_pending = true;
}

void handle_key(program& p, key_code key, loop_flags& f) {
  const int64_t width = p.map.header.tile_width;
  const int64_t height = p.map.header.tile_height;
  switch (key) {
    case 0:
      // The program sleeps only when no task had work; otherwise it returns at once, so that the
      // keyboard is polled between steps.
      if (!run_idle_tasks(p)) p.mach.wait_for_event();
      return;
    case key_p:
      p.g.play_paused = p.g.play_paused == 0 ? 1 : 0;
      if (p.g.play_paused == 0) p.g.manual_mode = 0;
      return;
    case key_a:
      p.g.manual_mode = 0;
      p.g.cursor_pos = p.g.last_fix;
      f.redraw_pending = true;
      return;
    case key_c:
      clear_track(p);
      return;
    case key_m:
      mark_cursor(p);
      return;
    case key_up:
      // A tile is 128 pixels wide and 40 lines high, so a plain arrow moves by about one pixel: a
      // tile_width of 4500 gives 4500 / 128 = 35.
      return move_cursor(p, f, 0, height / 40);
    case key_left:
      return move_cursor(p, f, -(width / 128), 0);
    case key_right:
      return move_cursor(p, f, width / 128, 0);
    case key_down:
      return move_cursor(p, f, 0, -(height / 40));
    case key_shift_up:
      return move_cursor(p, f, 0, height);
    case key_shift_left:
      return move_cursor(p, f, -width, 0);
    case key_shift_right:
      return move_cursor(p, f, width, 0);
    case key_shift_down:
      return move_cursor(p, f, 0, -height);
    case key_ctrl_left:
      // Five tiles of 128 pixels and twelve of 40 lines make 640 x 480, so Ctrl with an arrow
      // moves by a whole window.
      return move_cursor(p, f, -5 * width, 0);
    case key_ctrl_right:
      return move_cursor(p, f, 5 * width, 0);
    case key_ctrl_up:
      return move_cursor(p, f, 0, 12 * height);
    case key_ctrl_down:
      return move_cursor(p, f, 0, -12 * height);
    case key_ctrl_c:
      shutdown(p, 0, nullptr);
    default:
      // F1 is 59 and F8 is 66, so subtracting 58 gives maps 1 to 8. Other keys not listed above
      // only cause a redraw.
      if (key >= key_f1 && key <= key_f8) select_map(p, static_cast<int16_t>(key - 58));
      f.redraw_pending = true;
      return;
  }
}

// The outer loop draws, the middle one handles keys until a redraw is wanted, and the inner one
// gathers cursor moves. Three waiting arrow keys thus give three moves and one redraw. The only
// way out is an exception such as the one shutdown throws.
[[noreturn]] void main_loop(program& p) {
  loop_flags f;
  for (;;) {
    draw_view(p, p.g.cursor_pos, 1, -1);
    do {
      f.redraw_pending = false;
      key_code key = poll_key(p);
      for (;;) {
        f.cursor_moved = false;
        handle_key(p, key, f);
        if (!f.cursor_moved) break;
        key = poll_key(p);
        // An empty buffer ends the gathering here, without reaching handle_key, whose case 0 would
        // run idle tasks or wait before the moved view is drawn.
        if (key == 0) break;
      }
    } while (!f.redraw_pending);
  }
}

}  // namespace

program::~program() {
  // The destructor body runs before the members are destroyed, so the line ring still exists while
  // the port is being closed.
  if (serial.serial_open) mach.close_serial_port(serial.port_index);
}

// Since main_loop does not return, the status comes from the program_exit that shutdown throws.
// The program object is destroyed on leaving this function, while the caller's machine still
// exists.
int run_program(machine& m, int argc, const char* const* args) {
  auto p = std::make_unique<program>(m);
  try {
    start_up(*p, argc, args);
    main_loop(*p);
  } catch (const program_exit& e) {
    return e.status;
  }
}

}  // namespace zevez
