// Serial reception on POSIX terminal devices: one reception thread per open port, waiting in
// poll() on the device and on a wake pipe, and reopening the device by name after it went away.
#include "platform/posix_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

namespace zevez {
namespace {

// How long the reception thread waits between attempts to reopen a device that went away.
constexpr int reopen_interval_ms = 1000;

speed_t speed_constant(int baud) {
  switch (baud) {
    case 50:
      return B50;
    case 75:
      return B75;
    case 110:
      return B110;
    case 150:
      return B150;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    default:
      return B0;
  }
}

// The device opened as a terminal, or -1. Non-blocking, so that neither opening (a modem line
// without carrier) nor reading can hang the thread; poll() does the waiting.
int open_terminal(const char* device) {
  int fd = ::open(device, O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (!isatty(fd)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// Raw 8N1 reception at the speed, modem lines ignored, no flow control.
bool apply_settings(int fd, speed_t speed) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return false;
  cfmakeraw(&t);
  t.c_cflag &= ~(CSIZE | PARENB | CSTOPB | CRTSCTS);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (cfsetispeed(&t, speed) != 0 || cfsetospeed(&t, speed) != 0) return false;
  return tcsetattr(fd, TCSANOW, &t) == 0;
}

}  // namespace

struct posix_serial_ports::port {
  std::string device;
  speed_t speed = B0;
  serial_sink* sink = nullptr;
  std::function<void()>* on_bytes = nullptr;
  // Owned by the reception thread while it runs; by close() once it has been joined.
  int fd = -1;
  termios found{};
  int wake[2] = {-1, -1};
  std::atomic<bool> stopping{false};
  std::thread thread;

  ~port() {
    if (wake[0] >= 0) ::close(wake[0]);
    if (wake[1] >= 0) ::close(wake[1]);
  }

  // Gives true when the wake pipe asked the thread to end.
  bool wait(int timeout_ms, bool with_device, short& device_events) {
    pollfd fds[2] = {{wake[0], POLLIN, 0}, {fd, POLLIN, 0}};
    int n = ::poll(fds, with_device ? 2 : 1, timeout_ms);
    device_events = 0;
    if (n < 0) return stopping.load();
    if (fds[0].revents != 0 || stopping.load()) return true;
    if (with_device) device_events = fds[1].revents;
    return false;
  }

  // The device went away (unplugged, or the far end of a pseudo-terminal closed): reception
  // ends quietly, and the device is looked for again under its name.
  void lose_device() {
    ::close(fd);
    fd = -1;
  }

  void reception() {
    uint8_t buf[512];
    for (;;) {
      short events = 0;
      if (fd < 0) {
        if (wait(reopen_interval_ms, false, events)) return;
        int again = open_terminal(device.c_str());
        if (again < 0) continue;
        if (!apply_settings(again, speed)) {
          ::close(again);
          continue;
        }
        fd = again;
        continue;
      }
      if (wait(-1, true, events)) return;
      if (events & POLLIN) {
        ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
          sink->receive(buf, static_cast<size_t>(n));
          if (*on_bytes) (*on_bytes)();
          continue;
        }
        bool hung_up = (events & (POLLHUP | POLLERR)) != 0;
        if (n < 0 && (errno == EAGAIN || errno == EINTR) && !hung_up) continue;
        // End of file, a read error or a hang-up with nothing left to read: the device is gone.
        lose_device();
        continue;
      }
      if (events & (POLLHUP | POLLERR | POLLNVAL)) lose_device();
    }
  }
};

posix_serial_ports::posix_serial_ports(std::function<void()> on_bytes)
    : on_bytes_(std::move(on_bytes)) {}

posix_serial_ports::~posix_serial_ports() {
  close(0);
  close(1);
}

bool posix_serial_ports::present(int index, const char* device) {
  if (index < 0 || index > 1 || device == nullptr) return false;
  int fd = open_terminal(device);
  if (fd < 0) return false;
  ::close(fd);
  return true;
}

bool posix_serial_ports::open(int index, const char* device, int baud, serial_sink& sink) {
  if (index < 0 || index > 1 || device == nullptr || ports_[index]) return false;
  speed_t speed = speed_constant(baud);
  if (speed == B0) return false;
  auto pt = std::make_unique<port>();
  pt->device = device;
  pt->speed = speed;
  pt->sink = &sink;
  pt->on_bytes = &on_bytes_;
  pt->fd = open_terminal(device);
  if (pt->fd < 0) return false;
  if (tcgetattr(pt->fd, &pt->found) != 0) {
    ::close(pt->fd);
    return false;
  }
  if (::pipe2(pt->wake, O_CLOEXEC | O_NONBLOCK) != 0 || !apply_settings(pt->fd, speed)) {
    tcsetattr(pt->fd, TCSANOW, &pt->found);
    ::close(pt->fd);
    return false;
  }
  port* raw = pt.get();
  pt->thread = std::thread([raw] { raw->reception(); });
  ports_[index] = std::move(pt);
  return true;
}

void posix_serial_ports::close(int index) {
  if (index < 0 || index > 1 || !ports_[index]) return;
  port& pt = *ports_[index];
  pt.stopping.store(true);
  char b = 1;
  // A full pipe already holds a wake-up, so a failed write needs no retry.
  [[maybe_unused]] ssize_t ignored = ::write(pt.wake[1], &b, 1);
  pt.thread.join();
  if (pt.fd >= 0) {
    tcsetattr(pt.fd, TCSANOW, &pt.found);
    ::close(pt.fd);
    pt.fd = -1;
  }
  ports_[index].reset();
}

}  // namespace zevez
