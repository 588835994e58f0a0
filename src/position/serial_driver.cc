// The serial receiver driver: the line ring filled byte by byte from the reception side and
// drained one line at a time by the main loop, and the opening and closing of the port.
#include "position/serial_driver.h"

#include <cstring>

#include "frame/program.h"

namespace zevez {

const baud_entry baud_table[11] = {
    {50, 2304}, {75, 1536}, {110, 1047}, {150, 768}, {300, 384}, {600, 192},
    {1200, 96}, {2400, 48}, {4800, 24},  {9600, 12}, {0, 0},
};

namespace {

int16_t next_slot(int16_t line) {
  return static_cast<int16_t>(line + 1 == ring_lines ? 0 : line + 1);
}

}  // namespace

void store_rx_char(serial_driver& d, uint8_t c) {
  char* slot = d.line_ring[d.ring_write_line];
  slot[d.ring_write_col] = static_cast<char>(c);
  // The last column is kept for the NUL: once a line fills it, later characters overwrite it.
  if (d.ring_write_col + 1 < ring_line_size) ++d.ring_write_col;
  if (c != '\n') return;
  slot[d.ring_write_col] = '\0';
  d.ring_write_col = 0;
  d.ring_write_line = next_slot(d.ring_write_line);
  // A full ring drops its oldest waiting line to make room.
  if (d.ring_write_line == d.ring_read_line) d.ring_read_line = next_slot(d.ring_read_line);
}

bool next_serial_line(serial_driver& d, char out[ring_line_size]) {
  // The copy happens under the guard: once the read position moves on, the slot may be the
  // next one the reception side fills.
  std::lock_guard<std::mutex> hold(d.ring_guard);
  if (d.ring_read_line == d.ring_write_line) return false;
  std::memcpy(out, d.line_ring[d.ring_read_line], ring_line_size);
  out[ring_line_size - 1] = '\0';
  d.ring_read_line = next_slot(d.ring_read_line);
  return true;
}

void serial_driver::receive(const uint8_t* bytes, size_t n) {
  std::lock_guard<std::mutex> hold(ring_guard);
  for (size_t i = 0; i < n; ++i) store_rx_char(*this, bytes[i]);
}

int16_t open_serial(program& p, int16_t port, int16_t speed) {
  serial_driver& d = p.serial;
  if (d.serial_open == 1) return -1;
  d.port_index = static_cast<int16_t>(port - 1);
  d.requested_baud = speed;
  // There are two ports at most; any other number is a port that is not present.
  if (d.port_index < 0 || d.port_index > 1) return -1;
  const char* device = p.cfg.com_device[d.port_index];
  if (!p.mach.serial_port_present(d.port_index, device)) return -1;
  const baud_entry* e = baud_table;
  while (e->speed != 0 && e->speed != speed) ++e;
  if (e->speed == 0) return -1;
  d.divisor = e->divisor;
  if (!p.mach.open_serial_port(d.port_index, device, speed, d)) return -1;
  d.serial_open = 1;
  return 0;
}

void close_serial(program& p) {
  if (p.serial.serial_open == 0) return;
  p.mach.close_serial_port(p.serial.port_index);
}

int16_t open_receiver(program& p, int16_t port, int16_t speed) {
  int16_t result = open_serial(p, port, speed);
  if (result == 0) p.receiver.receiver_on = 1;
  return result;
}

}  // namespace zevez
