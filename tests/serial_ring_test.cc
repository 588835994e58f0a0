// The serial line ring: what becomes a line, what a slot keeps, what a full ring drops, and the
// refusals of open_serial.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "platform/vm_script.h"
#include "position/serial_driver.h"

namespace zevez {
namespace {

// Checks the serial ring by handing bytes straight to serial_driver::receive and taking lines back
// with next_serial_line, which needs no open port. The expected results fix two limits: a line
// keeps at most 127 characters, its line feed included, and a full ring keeps the 19 newest lines.
// The open_serial tests instead build a program on a virtual machine and compare return values and
// the machine's trace.
std::vector<std::string> take_all(serial_driver& d) {
  std::vector<std::string> lines;
  char out[ring_line_size];
  while (next_serial_line(d, out)) lines.emplace_back(out);
  return lines;
}

std::string numbered_lines(int first, int last) {
  std::string s;
  for (int i = first; i <= last; ++i) s += "line " + std::to_string(i) + "\r\n";
  return s;
}

// The same lines as numbered_lines, but one string each, as the reader should return them.
std::vector<std::string> numbered(int first, int last) {
  std::vector<std::string> v;
  for (int i = first; i <= last; ++i) v.push_back("line " + std::to_string(i) + "\r\n");
  return v;
}

// received is a std::string, so its bytes may include a NUL; lines is the full expected result in
// order.
struct ring_case {
  const char* name;
  std::string received;
  std::vector<std::string> lines;
};

TEST(serial_ring, keeps_what_each_case_says) {
  // The lengths sit on both sides of the limit: 126 characters and a line feed make 127 and fit,
  // while with 127 characters the line feed would be the 128th and is lost.
  const std::string a126(126, 'a'), a127(127, 'a'), a200(200, 'b');
  // The length is given because the literal would otherwise end at its NUL; the six bytes are a,
  // b, NUL, c, d and the line feed.
  std::string with_nul("ab\0cd\n", 6);
  // In the overflow cases the oldest lines go: 25 lines lose 6 and leave 7 to 25, and 100 lines
  // leave 82 to 100, 19 each time.
  const ring_case cases[] = {
      {"126 characters keep their line feed", a126 + "\n", {a126 + "\n"}},
      {"127 characters lose the line feed", a127 + "\n", {a127}},
      {"200 characters keep the first 127", a200 + "\n", {a200.substr(0, 127)}},
      {"the rest of a cut line is not a line of its own",
       a200 + "\nnext\n",
       {a200.substr(0, 127), "next\n"}},
      {"an empty line is a line", "\n", {"\n"}},
      {"a carriage return is kept", "$GPRMC\r\n", {"$GPRMC\r\n"}},
      {"a NUL ends the text for the reader", with_nul, {"ab"}},
      {"lines come in the order they arrived", "one\ntwo\nthree\n", {"one\n", "two\n", "three\n"}},
      {"characters without a line feed are never a line", std::string(1000, 'x'), {}},
      {"a long run without a line feed ends at the next one",
       std::string(1000, 'x') + "\n",
       {std::string(127, 'x')}},
      {"an unfinished line waits for its line feed", "done\nhalf", {"done\n"}},
      {"19 lines fit", numbered_lines(1, 19), numbered(1, 19)},
      {"25 lines leave the 19 most recent", numbered_lines(1, 25), numbered(7, 25)},
      {"a full ring wraps many times", numbered_lines(1, 100), numbered(82, 100)},
  };
  for (const ring_case& c : cases) {
    // A new driver for each case, so that no unfinished line or leftover slot carries over.
    auto d = std::make_unique<serial_driver>();
    d->receive(reinterpret_cast<const uint8_t*>(c.received.data()), c.received.size());
    EXPECT_EQ(take_all(*d), c.lines) << c.name;
  }
}

TEST(serial_ring, byte_by_byte_equals_one_chunk) {
  // 31 lines in all, enough to overflow the ring, with the last one too long for a slot, so both
  // limits are met in each way of feeding.
  std::string text = numbered_lines(1, 30) + std::string(300, 'z') + "\n";
  auto whole = std::make_unique<serial_driver>();
  auto single = std::make_unique<serial_driver>();
  whole->receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  for (char c : text) single->receive(reinterpret_cast<const uint8_t*>(&c), 1);
  EXPECT_EQ(take_all(*whole), take_all(*single));
}

TEST(serial_ring, empty_after_the_last_line_until_the_next_line_feed) {
  auto d = std::make_unique<serial_driver>();
  char out[ring_line_size];
  std::string text = "a\nb";
  d->receive(reinterpret_cast<const uint8_t*>(text.data()), text.size());
  ASSERT_TRUE(next_serial_line(*d, out));
  EXPECT_STREQ(out, "a\n");
  EXPECT_FALSE(next_serial_line(*d, out));
  // Asking an empty ring twice must not disturb it: the b already received still waits for its
  // line feed.
  EXPECT_FALSE(next_serial_line(*d, out));
  uint8_t lf = '\n';
  d->receive(&lf, 1);
  ASSERT_TRUE(next_serial_line(*d, out));
  EXPECT_STREQ(out, "b\n");
}

// Taking lines between arrivals keeps the ring from ever filling: nothing is dropped, however
// many lines pass through.
TEST(serial_ring, a_reader_that_keeps_up_loses_nothing) {
  auto d = std::make_unique<serial_driver>();
  std::vector<std::string> taken;
  for (int i = 1; i <= 200; ++i) {
    std::string line = "line " + std::to_string(i) + "\r\n";
    d->receive(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    // Draining after 18 lines stays under the 19 that fit. Eleven rounds take 198 lines, and the
    // call after the loop takes the last two.
    if (i % 18 == 0) {
      for (std::string& s : take_all(*d)) taken.push_back(s);
    }
  }
  for (std::string& s : take_all(*d)) taken.push_back(s);
  EXPECT_EQ(taken, numbered(1, 200));
}

// The reception thread and the main loop at full speed: every line taken is whole, and the lines
// come in rising order (a full ring may drop some, never tear or reorder them).
TEST(serial_ring, concurrent_reception_never_tears_a_line) {
  auto d = std::make_unique<serial_driver>();
  // The longest line, for 100000, has 6 + 1 + 100 + 1 + 6 + 1 = 115 characters, so no line is cut
  // and the second number is there to compare.
  constexpr int count = 100000;
  std::atomic<bool> done{false};
  std::thread producer([&] {
    for (int i = 1; i <= count; ++i) {
      // Each line carries its number at both ends, so a torn copy shows as a mismatch.
      std::string line =
          std::to_string(i) + "," + std::string(100, 'x') + "," + std::to_string(i) + "\n";
      d->receive(reinterpret_cast<const uint8_t*>(line.data()), line.size());
    }
    done = true;
  });
  int last = 0;
  int taken = 0;
  char out[ring_line_size];
  for (;;) {
    // The flag is read before the ring is drained. Once it is true every line has been received,
    // so the drain that follows reaches the last one; read after the drain, it could end the loop
    // with lines still in the ring.
    bool finished = done.load();
    while (next_serial_line(*d, out)) {
      int a = 0, b = 0;
      // The run of x is matched but not stored, so a whole line gives 2 conversions.
      ASSERT_EQ(std::sscanf(out, "%d,%*[x],%d\n", &a, &b), 2) << out;
      ASSERT_EQ(a, b) << out;
      // Strictly greater, so a line delivered twice fails as well; gaps are allowed.
      ASSERT_GT(a, last) << out;
      last = a;
      ++taken;
    }
    if (finished) break;
  }
  producer.join();
  // A full ring gives up old lines, not the newest, so the final line must arrive however many
  // were dropped before it.
  EXPECT_EQ(last, count);
  EXPECT_GT(taken, 0);
}

// A program on a virtual machine with the given number of serial ports, nothing started.
struct bare_program {
  // vm is declared before p because p is built on it: members are destroyed in reverse order, so
  // the program goes first.
  std::unique_ptr<virtual_machine> vm;
  std::unique_ptr<program> p;
  explicit bare_program(int ports) {
    vm_script script;
    std::string error;
    // EXPECT and not ASSERT, since a gtest ASSERT returns from the function and cannot be used in
    // a constructor.
    EXPECT_TRUE(parse_script("serial-ports " + std::to_string(ports) + "\n", script, error))
        << error;
    vm = std::make_unique<virtual_machine>(std::move(script));
    p = std::make_unique<program>(*vm);
  }
};

// results has one entry for each open, while trace lists only the opens that succeeded.
struct open_case {
  const char* name;
  int ports;
  std::vector<std::pair<int16_t, int16_t>> opens;  // (port, speed), in order
  std::vector<int16_t> results;
  std::vector<std::string> trace;
};

TEST(open_serial, refuses_an_open_port_a_missing_port_and_an_unknown_speed) {
  // Only one port can be open at a time, whichever port the second call names, and a refused open
  // leaves no trace line.
  const open_case cases[] = {
      {"COM1 at 4800", 2, {{1, 4800}}, {0}, {"serial open COM1 4800"}},
      {"COM2 at 9600", 2, {{2, 9600}}, {0}, {"serial open COM2 9600"}},
      {"every speed of the table", 2, {{1, 50}}, {0}, {"serial open COM1 50"}},
      {"19200 is not in the table", 2, {{1, 19200}}, {-1}, {}},
      {"a speed of 0 ends the table", 2, {{1, 0}}, {-1}, {}},
      {"COM2 on a machine with one port", 1, {{2, 4800}}, {-1}, {}},
      {"COM1 on a machine with no port", 0, {{1, 4800}}, {-1}, {}},
      {"port 3", 2, {{3, 4800}}, {-1}, {}},
      {"port 0", 2, {{0, 4800}}, {-1}, {}},
      {"a second open keeps the first setting",
       2,
       {{1, 4800}, {1, 9600}},
       {0, -1},
       {"serial open COM1 4800"}},
      {"a second open on the other port",
       2,
       {{1, 4800}, {2, 4800}},
       {0, -1},
       {"serial open COM1 4800"}},
      {"a refusal does not count as open",
       2,
       {{1, 19200}, {1, 9600}},
       {-1, 0},
       {"serial open COM1 9600"}},
  };
  for (const open_case& c : cases) {
    bare_program b(c.ports);
    std::vector<int16_t> results;
    for (auto [port, speed] : c.opens) results.push_back(open_serial(*b.p, port, speed));
    EXPECT_EQ(results, c.results) << c.name;
    EXPECT_EQ(b.vm->trace_lines(), c.trace) << c.name;
  }
}

TEST(open_serial, open_receiver_starts_reception_and_close_serial_ends_it) {
  bare_program b(2);
  ASSERT_EQ(open_receiver(*b.p, 1, 4800), 0);
  EXPECT_EQ(b.p->receiver.receiver_on, 1);
  // The PC serial clock rate of 115200 divided by 4800 gives 24.
  EXPECT_EQ(b.p->serial.divisor, 24);
  close_serial(*b.p);
  EXPECT_EQ(b.vm->trace_lines(),
            (std::vector<std::string>{"serial open COM1 4800", "serial close COM1"}));
}

TEST(open_serial, a_receiver_that_cannot_be_opened_stays_off) {
  bare_program b(1);
  EXPECT_EQ(open_receiver(*b.p, 2, 4800), -1);
  EXPECT_EQ(b.p->receiver.receiver_on, 0);
  // Closing after a refused open must do nothing, which the empty trace shows.
  close_serial(*b.p);
  EXPECT_TRUE(b.vm->trace_lines().empty());
}

}  // namespace
}  // namespace zevez
