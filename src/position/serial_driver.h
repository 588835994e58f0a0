// The serial receiver driver: bytes from COM1 or COM2 collected in a ring of 20 line slots of
// 128 bytes, closed at each line feed, taken by the main loop one complete line at a time.
#pragma once

#include <cstdint>
#include <mutex>

#include "platform/machine.h"

namespace zevez {

struct program;

inline constexpr int ring_lines = 20;
inline constexpr int ring_line_size = 128;

struct baud_entry {
  int16_t speed;
  uint16_t divisor;
};
extern const baud_entry baud_table[11];  // ended by {0, 0}

// The driver's own state. Reception (the platform's reception thread) and the main loop meet
// only in store_rx_char and next_serial_line, both under ring_guard.
struct serial_driver : serial_sink {
  int16_t serial_open = 0;
  int16_t port_index = 0;
  int16_t requested_baud = 0;
  uint16_t divisor = 0;
  char line_ring[ring_lines][ring_line_size] = {};
  int16_t ring_write_line = 0;
  int16_t ring_read_line = 0;
  int16_t ring_write_col = 0;
  std::mutex ring_guard;

  void receive(const uint8_t* bytes, size_t n) override;
};

// One received byte into the ring; the caller holds ring_guard.
void store_rx_char(serial_driver& d, uint8_t c);
// Copies the oldest complete line (NUL-terminated, at most 127 characters) into out and hands
// its slot back. Gives false when no complete line waits.
bool next_serial_line(serial_driver& d, char out[ring_line_size]);
// 0 when reception runs; -1 when already open, the port is not present or the speed is not in
// baud_table.
int16_t open_serial(program& p, int16_t port, int16_t speed);
void close_serial(program& p);
// open_serial, and receiver_on = 1 on success.
int16_t open_receiver(program& p, int16_t port, int16_t speed);

}  // namespace zevez
