// The serial line ring: what becomes a line, what a slot keeps, what a full ring drops, and the
// refusals of open_serial.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "position/serial_driver.h"

namespace zevez {
namespace {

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

std::vector<std::string> numbered(int first, int last) {
  std::vector<std::string> v;
  for (int i = first; i <= last; ++i) v.push_back("line " + std::to_string(i) + "\r\n");
  return v;
}

struct ring_case {
  const char* name;
  std::string received;
  std::vector<std::string> lines;
};

TEST(serial_ring, keeps_what_each_case_says) {
  const std::string a126(126, 'a'), a127(127, 'a'), a200(200, 'b');
  std::string with_nul("ab\0cd\n", 6);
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
    auto d = std::make_unique<serial_driver>();
    d->receive(reinterpret_cast<const uint8_t*>(c.received.data()), c.received.size());
    EXPECT_EQ(take_all(*d), c.lines) << c.name;
  }
}

TEST(serial_ring, byte_by_byte_equals_one_chunk) {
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
  constexpr int count = 200000;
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
    bool finished = done.load();
    while (next_serial_line(*d, out)) {
      int a = 0, b = 0;
      ASSERT_EQ(std::sscanf(out, "%d,%*[x],%d\n", &a, &b), 2) << out;
      ASSERT_EQ(a, b) << out;
      ASSERT_GT(a, last) << out;
      last = a;
      ++taken;
    }
    if (finished) break;
  }
  producer.join();
  EXPECT_EQ(last, count);
  EXPECT_GT(taken, 0);
}

}  // namespace
}  // namespace zevez
