// Serial reception on POSIX terminal devices (serial ports, USB serial adapters,
// pseudo-terminals) for COM1 and COM2: raw mode, 8N1, receive only, the settings found put back
// on close. A reception thread per port hands bytes to the sink as they arrive; a device that
// goes away ends reception quietly and is reopened when it comes back under the same name.
#pragma once

#include <functional>
#include <memory>

#include "platform/machine.h"

namespace zevez {

class posix_serial_ports {
 public:
  // on_bytes is called from a reception thread after bytes went to a sink (to wake the main
  // loop's wait).
  explicit posix_serial_ports(std::function<void()> on_bytes);
  ~posix_serial_ports();
  posix_serial_ports(const posix_serial_ports&) = delete;
  posix_serial_ports& operator=(const posix_serial_ports&) = delete;

  bool present(int index, const char* device);
  bool open(int index, const char* device, int baud, serial_sink& sink);
  void close(int index);

 private:
  struct port;
  std::unique_ptr<port> ports_[2];
  std::function<void()> on_bytes_;
};

}  // namespace zevez
