// Fuzz target for the line-format scanner: the input is a pattern, a newline and a line. Every
// pattern is scanned (it must never touch memory outside the value table); a pattern the
// configuration would accept is also handed to the C library's sscanf, and both must give the
// same count and values.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "position/scanner.h"

namespace {

struct destination {
  int size;  // bytes: 1, 2, 4 or 8
  bool is_signed;
};

// The destinations of the assigning conversions of a pattern that passed scan_pattern_ok, in
// order (an independent walk over the pattern, so that it does not repeat the scanner's reading).
int destinations_of(const char* f, destination* out) {
  int n = 0;
  while (*f != 0) {
    if (*f++ != '%') continue;
    if (*f == '%') {
      ++f;
      continue;
    }
    bool suppress = *f == '*';
    if (suppress) ++f;
    while (*f >= '0' && *f <= '9') ++f;
    int size = 4;
    if (f[0] == 'h' && f[1] == 'h') {
      size = 1;
      f += 2;
    } else if (f[0] == 'h') {
      size = 2;
      ++f;
    } else if (f[0] == 'l' && f[1] == 'l') {
      size = 8;
      f += 2;
    } else if (*f != 0 && std::strchr("lLqjzt", *f) != nullptr) {
      size = 8;
      ++f;
    }
    char conversion = *f++;
    if (conversion == '[') {
      if (*f == '^') ++f;
      if (*f == ']') ++f;
      while (*f != ']') ++f;
      ++f;
    }
    if (!suppress && n < zevez::scan_max_assigned)
      out[n++] = {size, conversion == 'd' || conversion == 'i'};
  }
  return n;
}

int64_t widen(const int64_t& slot, destination d) {
  const auto* b = reinterpret_cast<const unsigned char*>(&slot);
  uint64_t bits = 0;
  std::memcpy(&bits, b, static_cast<size_t>(d.size));  // little-endian: the low bytes
  int shift = 64 - 8 * d.size;
  if (shift == 0) return static_cast<int64_t>(bits);
  if (d.is_signed) return static_cast<int64_t>(bits << shift) >> shift;
  return static_cast<int64_t>(bits);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  size_t cut = input.find('\n');
  std::string pattern = input.substr(0, cut);
  std::string line = cut == std::string::npos ? std::string() : input.substr(cut + 1);

  int64_t ours[zevez::scan_max_assigned] = {};
  int n = zevez::scan_integers(line.c_str(), pattern.c_str(), ours);
  if (n < -1 || n > zevez::scan_max_assigned) std::abort();
  if (!zevez::scan_pattern_ok(pattern.c_str())) return 0;

  destination types[zevez::scan_max_assigned];
  destinations_of(pattern.c_str(), types);
  // The pattern holds at most twelve assigning conversions, all integers: each gets a zeroed
  // 8-byte destination, the largest any of them writes.
  int64_t buf[zevez::scan_max_assigned] = {};
  void* d[zevez::scan_max_assigned];
  for (int k = 0; k < zevez::scan_max_assigned; ++k) d[k] = &buf[k];
  int want = std::sscanf(line.c_str(), pattern.c_str(), d[0], d[1], d[2], d[3], d[4], d[5], d[6],
                         d[7], d[8], d[9], d[10], d[11]);
  if (want != n) {
    std::fprintf(stderr, "pattern \"%s\" line \"%s\": sscanf %d, ours %d\n", pattern.c_str(),
                 line.c_str(), want, n);
    std::abort();
  }
  for (int k = 0; k < n; ++k) {
    if (widen(buf[k], types[k]) != ours[k]) {
      std::fprintf(stderr, "pattern \"%s\" line \"%s\": value %d: sscanf %lld, ours %lld\n",
                   pattern.c_str(), line.c_str(), k + 1,
                   static_cast<long long>(widen(buf[k], types[k])),
                   static_cast<long long>(ours[k]));
      std::abort();
    }
  }
  return 0;
}
