// The master side of a pseudo-terminal for tests: the receiver at the far end of the cable,
// whose slave side the program opens as its serial port.
#pragma once

#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace zevez::testing {

struct pseudo_terminal {
  int master = -1;
  std::string slave;  // the device name; empty when no pseudo-terminal could be had

  pseudo_terminal() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slave = ptsname(master);
  }
  ~pseudo_terminal() { hang_up(); }
  pseudo_terminal(const pseudo_terminal&) = delete;
  pseudo_terminal& operator=(const pseudo_terminal&) = delete;

  // Closes the master side: the slave side sees a hang-up, as when the cable is pulled.
  void hang_up() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  // The terminal settings of the slave side (the master's termios calls reach the slave).
  termios settings() const {
    termios t{};
    tcgetattr(master, &t);
    return t;
  }
  // Raw from the start, so that nothing sent before the far end applies its settings is
  // translated by the line discipline.
  void make_raw() const {
    termios t = settings();
    cfmakeraw(&t);
    tcsetattr(master, TCSANOW, &t);
  }
  bool send(const std::string& s) const {
    return ::write(master, s.data(), s.size()) == static_cast<ssize_t>(s.size());
  }
};

}  // namespace zevez::testing
