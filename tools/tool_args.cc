// Argument parsing for the map tools, in integers throughout.
#include "tools/tool_args.h"

#include <cerrno>
#include <cstdlib>

namespace zevez {

// Turns command-line text into checked values: the tools run parse_tool_args first, then pass the
// stored strings to parse_int32 or parse_angle. Arguments land in out as they are met, so a failed
// parse leaves the earlier ones there, while the two number parsers write their result only on
// success. parse_angle adds up degrees, minutes, seconds and one optional fraction as integers,
// using take_digits and scaled_fraction.
bool parse_tool_args(int argc, char** argv, const std::set<std::string>& value_options,
                     const std::set<std::string>& flag_options, tool_args& out,
                     std::string& error) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "-h") a = "--help";
    if (a.size() < 3 || a.compare(0, 2, "--") != 0) {
      out.positional.push_back(a);
      continue;
    }
    std::string name = a.substr(2), value;
    size_t eq = name.find('=');
    bool has_value = eq != std::string::npos;
    if (has_value) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    // A flag given a value, such as --invert=1, does not match here and ends as an unknown option
    // unless it is also a value option.
    if (flag_options.count(name) && !has_value) {
      out.flags.insert(name);
    } else if (value_options.count(name)) {
      if (!has_value) {
        if (i + 1 >= argc) {
          error = "option --" + name + " needs a value";
          return false;
        }
        // The next argument is taken whatever it looks like, so "--west -5" works; a repeated
        // option keeps its last value.
        value = argv[++i];
      }
      out.values[name] = value;
    } else {
      error = "unknown option " + a;
      return false;
    }
  }
  return true;
}

bool parse_int32(const std::string& text, int32_t& value) {
  if (text.empty()) return false;
  // strtoll sets errno on overflow but does not clear it on success, so an old error would
  // otherwise be taken for a new one.
  errno = 0;
  char* end = nullptr;
  long long v = std::strtoll(text.c_str(), &end, 10);
  if (errno != 0 || *end != '\0' || v < INT32_MIN || v > INT32_MAX) return false;
  if (text[0] == ' ' || text[0] == '\t' || text[0] == '+') return false;
  value = static_cast<int32_t>(v);
  return true;
}

namespace {

// Digits from text[at]; gives how many were taken (at most max_digits, else 0 = refused).
int take_digits(const std::string& text, size_t& at, long long& value, int max_digits) {
  int n = 0;
  value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') {
    if (++n > max_digits) return 0;
    value = value * 10 + (text[at++] - '0');
  }
  return n;
}

// A fraction with n digits, times scale, rounded to the nearest integer.
long long scaled_fraction(long long digits, int n, long long scale) {
  long long ten = 1;
  for (int i = 0; i < n; ++i) ten *= 10;
  // Adding half the divisor rounds halves up: ".005" seconds is digits 5, n 3, scale 100, giving
  // (1000 + 1000) / 2000 = 1 unit.
  return (digits * scale * 2 + ten) / (2 * ten);
}

}  // namespace

bool parse_angle(const std::string& text, int32_t& units) {
  size_t at = 0;
  bool negative = false;
  // The sign is kept apart from the degrees so that "-0:30" still becomes -180000.
  if (at < text.size() && (text[at] == '-' || text[at] == '+')) negative = text[at++] == '-';
  long long degrees = 0, part = 0;
  if (take_digits(text, at, degrees, 4) == 0) return false;
  long long v = degrees * 360000;
  if (at < text.size() && text[at] == '.') {
    ++at;
    int n = take_digits(text, at, part, 9);
    if (n == 0) return false;
    v += scaled_fraction(part, n, 360000);
  } else if (at < text.size() && text[at] == ':') {
    ++at;
    long long minutes = 0;
    if (take_digits(text, at, minutes, 2) == 0 || minutes >= 60) return false;
    v += minutes * 6000;
    if (at < text.size() && text[at] == '.') {
      ++at;
      int n = take_digits(text, at, part, 9);
      if (n == 0) return false;
      v += scaled_fraction(part, n, 6000);
    } else if (at < text.size() && text[at] == ':') {
      ++at;
      long long seconds = 0;
      if (take_digits(text, at, seconds, 2) == 0 || seconds >= 60) return false;
      v += seconds * 100;
      if (at < text.size() && text[at] == '.') {
        ++at;
        int n = take_digits(text, at, part, 9);
        if (n == 0) return false;
        v += scaled_fraction(part, n, 100);
      }
    }
  }
  if (at != text.size()) return false;
  if (negative) v = -v;
  // Four degree digits can reach 9999 * 360000, beyond 32 bits, so the range is checked on the
  // 64-bit sum.
  if (v < INT32_MIN || v > INT32_MAX) return false;
  units = static_cast<int32_t>(v);
  return true;
}

}  // namespace zevez
