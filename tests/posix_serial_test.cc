// Serial reception on pseudo-terminals: what counts as a port, the settings made and put back,
// bytes handed over as they arrive, and a device that goes away and comes back under its name.
#include "platform/posix_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>

#include "support/pseudo_terminal.h"

namespace zevez {
namespace {

using namespace std::chrono_literals;

using pty = testing::pseudo_terminal;

struct collecting_sink : serial_sink {
  std::mutex guard;
  std::condition_variable arrived;
  std::string bytes;
  void receive(const uint8_t* b, size_t n) override {
    std::lock_guard<std::mutex> hold(guard);
    bytes.append(reinterpret_cast<const char*>(b), n);
    arrived.notify_all();
  }
  // Waits until the bytes received end with text; gives what was received.
  std::string wait_for(const std::string& text, std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock<std::mutex> hold(guard);
    arrived.wait_for(hold, limit, [&] { return bytes.find(text) != std::string::npos; });
    return bytes;
  }
};

struct temp_dir {
  std::filesystem::path path;
  temp_dir() {
    char name[] = "/tmp/zevez_serial_XXXXXX";
    path = mkdtemp(name);
  }
  ~temp_dir() { std::filesystem::remove_all(path); }
};

TEST(posix_serial, a_port_is_present_when_its_device_is_a_terminal) {
  pty line;
  ASSERT_FALSE(line.slave.empty());
  temp_dir dir;
  std::string plain = (dir.path / "plain").string();
  std::FILE* f = std::fopen(plain.c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  posix_serial_ports ports([] {});
  EXPECT_TRUE(ports.present(0, line.slave.c_str()));
  EXPECT_TRUE(ports.present(1, line.slave.c_str()));
  EXPECT_FALSE(ports.present(0, plain.c_str())) << "a plain file";
  EXPECT_FALSE(ports.present(0, "/dev/null")) << "a device that is no terminal";
  EXPECT_FALSE(ports.present(0, (dir.path / "missing").c_str())) << "no such device";
  EXPECT_FALSE(ports.present(2, line.slave.c_str())) << "a third port";
}

TEST(posix_serial, receives_raw_8n1_at_the_speed_and_puts_the_settings_back) {
  pty line;
  ASSERT_FALSE(line.slave.empty());
  termios before = line.settings();
  ASSERT_TRUE(before.c_lflag & ICANON) << "a fresh terminal starts in canonical mode";
  int woken = 0;
  collecting_sink sink;
  posix_serial_ports ports([&] { ++woken; });
  ASSERT_TRUE(ports.open(0, line.slave.c_str(), 4800, sink));
  termios during = line.settings();
  EXPECT_EQ(cfgetispeed(&during), B4800);
  EXPECT_EQ(during.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(during.c_cflag & (PARENB | CSTOPB), 0u);
  EXPECT_EQ(during.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(during.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(during.c_iflag & (ICRNL | IXON), 0u);
  // Carriage returns, NULs and bytes with the high bit set pass unchanged.
  std::string sentence("$GPRMC,1\r\n\0\xff\x03\n", 15);
  ASSERT_TRUE(line.send(sentence));
  EXPECT_EQ(sink.wait_for("\x03\n"), sentence);
  ports.close(0);
  EXPECT_GT(woken, 0);
  termios after = line.settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  EXPECT_EQ(after.c_cflag, before.c_cflag);
  EXPECT_EQ(cfgetispeed(&after), cfgetispeed(&before));
}

TEST(posix_serial, refuses_what_it_cannot_open) {
  pty line;
  collecting_sink sink;
  posix_serial_ports ports([] {});
  EXPECT_FALSE(ports.open(0, "/dev/null", 4800, sink)) << "no terminal";
  EXPECT_FALSE(ports.open(0, line.slave.c_str(), 19200, sink)) << "a speed of no table entry";
  EXPECT_FALSE(ports.open(2, line.slave.c_str(), 4800, sink)) << "a third port";
  ASSERT_TRUE(ports.open(0, line.slave.c_str(), 9600, sink));
  EXPECT_FALSE(ports.open(0, line.slave.c_str(), 9600, sink)) << "already open";
  ports.close(0);
  ports.close(0);  // harmless when closed
}

// Unplugging: the far end closes, and later a new terminal appears under the same name (the
// name is a link, as udev makes for USB adapters). Reception resumes by itself.
TEST(posix_serial, resumes_when_the_device_comes_back_under_its_name) {
  temp_dir dir;
  std::filesystem::path link = dir.path / "gps";
  auto first = std::make_unique<pty>();
  first->make_raw();
  std::filesystem::create_symlink(first->slave, link);
  collecting_sink sink;
  posix_serial_ports ports([] {});
  ASSERT_TRUE(ports.open(0, link.c_str(), 4800, sink));
  ASSERT_TRUE(first->send("before\n"));
  ASSERT_EQ(sink.wait_for("before\n"), "before\n");

  first->hang_up();
  std::this_thread::sleep_for(300ms);
  auto second = std::make_unique<pty>();
  second->make_raw();
  std::filesystem::path fresh = dir.path / "gps.new";
  std::filesystem::create_symlink(second->slave, fresh);
  std::filesystem::rename(fresh, link);
  auto start = std::chrono::steady_clock::now();
  // Sent before the device is reopened, so it waits in the new terminal's input.
  ASSERT_TRUE(second->send("after\n"));
  EXPECT_EQ(sink.wait_for("after\n"), "before\nafter\n");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 4s);
  termios during = second->settings();
  EXPECT_EQ(cfgetispeed(&during), B4800) << "the settings are made again on the new device";

  ASSERT_TRUE(second->send("more\n"));
  EXPECT_EQ(sink.wait_for("more\n"), "before\nafter\nmore\n");
  ports.close(0);
}

TEST(posix_serial, closes_promptly_while_the_device_is_gone) {
  auto line = std::make_unique<pty>();
  collecting_sink sink;
  posix_serial_ports ports([] {});
  ASSERT_TRUE(ports.open(1, line->slave.c_str(), 4800, sink));
  line->hang_up();
  std::this_thread::sleep_for(200ms);
  auto start = std::chrono::steady_clock::now();
  ports.close(1);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
}

}  // namespace
}  // namespace zevez
