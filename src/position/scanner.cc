// The integer scanner behind the position line formats: the sscanf pattern syntax interpreted
// here, so that a pattern from the configuration file can only ever store into the caller's table.
#include "position/scanner.h"

#include <climits>
#include <cstdint>

namespace zevez {
namespace {

constexpr int end_of_input = -1;

bool is_space(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(int c) { return c >= '0' && c <= '9'; }
int to_lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Value of c as a digit of base (8, 10 or 16), or -1.
int digit_value(int c, int base) {
  int v = 99;
  if (is_digit(c)) {
    v = c - '0';
  } else if (base == 16) {
    int l = to_lower(c);
    if (l >= 'a' && l <= 'f') v = l - 'a' + 10;
  }
  return v < base ? v : -1;
}

// The line read one character at a time with one character of push-back, as a string stream
// gives it: the terminating NUL reads as end_of_input for ever.
struct reader {
  const unsigned char* at;
  int c = 0;  // the character read last

  int get() {
    c = *at != 0 ? *at++ : end_of_input;
    return c;
  }
  // Puts back the character read last (nothing after the end).
  void unget() {
    if (c != end_of_input) --at;
  }
};

// How one conversion ends.
enum class outcome { done, mismatch, input_end };

enum class length_kind { none, hh, h, wide };  // wide: l ll L q j z t, all 64 bits here

struct directive {
  bool suppress = false;
  int width = -1;  // -1 = no limit
  length_kind length = length_kind::none;
  char conversion = 0;
  bool invert = false;       // %[^...]
  uint64_t scanset[4] = {};  // %[...]: one bit per byte value
};

bool in_set(const directive& d, int c) { return (d.scanset[c >> 6] >> (c & 63)) & 1; }
void add_to_set(directive& d, int c) { d.scanset[c >> 6] |= uint64_t{1} << (c & 63); }

bool is_integer_conversion(char c) {
  return c == 'd' || c == 'i' || c == 'u' || c == 'o' || c == 'x' || c == 'X';
}
bool is_float_conversion(char c) {
  return c == 'e' || c == 'E' || c == 'f' || c == 'F' || c == 'g' || c == 'G' || c == 'a' ||
         c == 'A';
}

// Reads one directive from f, which points just behind its '%'. Gives the position behind the
// directive, or nullptr when it is malformed or outside the syntax this scanner takes.
const unsigned char* read_directive(const unsigned char* f, directive& d) {
  d = directive{};
  if (*f == '%') {
    d.conversion = '%';
    return f + 1;
  }
  if (*f == '*') {
    d.suppress = true;
    ++f;
  }
  if (is_digit(*f)) {
    // A width too large for an int means no limit, and so does a width of 0.
    int width = 0;
    for (; is_digit(*f); ++f) {
      int digit = *f - '0';
      if (width >= 0) width = width > (INT_MAX - digit) / 10 ? -1 : width * 10 + digit;
    }
    if (*f == '$') return nullptr;  // positional arguments
    d.width = width == 0 ? -1 : width;
  }
  switch (*f) {
    case 'h':
      ++f;
      d.length = length_kind::h;
      if (*f == 'h') {
        ++f;
        d.length = length_kind::hh;
      }
      break;
    case 'l':
      ++f;
      if (*f == 'l') ++f;
      d.length = length_kind::wide;
      break;
    case 'L':
    case 'q':
    case 'j':
    case 'z':
    case 't':
      ++f;
      d.length = length_kind::wide;
      break;
    case 'a':
      // The C library reads %as, %aS and %a[ either as a float conversion followed by a literal
      // or as an allocating string conversion, depending on how the caller was compiled.
      if (f[1] == 's' || f[1] == 'S' || f[1] == '[') return nullptr;
      break;
    default:
      break;
  }
  char c = static_cast<char>(*f++);
  d.conversion = c;
  if (is_integer_conversion(c)) return f;
  if (!d.suppress) return nullptr;  // only integers are ever stored
  if (is_float_conversion(c) || c == 'p' || c == 'n') return f;
  if (c != 's' && c != 'c' && c != '[') return nullptr;
  // With l, ll, L, q, j, z or t these read multibyte characters, which depends on the locale.
  if (d.length == length_kind::wide) return nullptr;
  if (c != '[') return f;

  if (*f == '^') {
    d.invert = true;
    ++f;
  }
  // A ']' or '-' first in the set is a member, not the end or a range.
  if (*f == ']' || *f == '-') add_to_set(d, *f++);
  for (;;) {
    unsigned char m = *f++;
    if (m == 0) return nullptr;  // never closed
    if (m == ']') return f;
    // "a-z" includes the bytes from 'a' up to 'z'; a range that runs backwards ("z-a") and a
    // '-' last in the set stand for the '-' itself. The byte after the '-' is added by the next
    // round of the loop.
    if (m == '-' && *f != 0 && *f != ']' && f[-2] <= *f) {
      for (int b = f[-2]; b < *f; ++b) add_to_set(d, b);
    } else {
      add_to_set(d, m);
    }
  }
}

// A number for %d %i %u %o %x %X (and %p, pointer set): an optional sign, a base prefix, digits,
// all within the width. The value is that of strtol (is_signed) or strtoul, in 64 bits.
outcome scan_number(reader& in, int width, int base, bool is_signed, bool pointer, uint64_t& bits) {
  int c = in.get();
  if (c == end_of_input) return outcome::input_end;
  int taken = 0;  // characters that belong to the number text
  bool negative = false;
  bool sign = false;
  if (c == '-' || c == '+') {
    negative = c == '-';
    sign = true;
    ++taken;
    if (width > 0) --width;
    c = in.get();
  }
  // A leading 0 is a digit of the number; the x of a hexadecimal prefix is not, but it is
  // consumed all the same, so "0x" alone reads as 0 with the x gone.
  if (width != 0 && c == '0') {
    if (width > 0) --width;
    ++taken;
    c = in.get();
    if (width != 0 && to_lower(c) == 'x') {
      if (base == 0) base = 16;
      if (base == 16) {
        if (width > 0) --width;
        c = in.get();
      }
    } else if (base == 0) {
      base = 8;
    }
  }
  if (base == 0) base = 10;

  uint64_t magnitude = 0;
  bool overflow = false;
  while (c != end_of_input && width != 0) {
    int v = digit_value(c, base);
    if (v < 0) break;
    if (magnitude > (UINT64_MAX - static_cast<unsigned>(v)) / static_cast<unsigned>(base)) {
      overflow = true;
    } else {
      magnitude = magnitude * static_cast<unsigned>(base) + static_cast<unsigned>(v);
    }
    ++taken;
    if (width > 0) --width;
    c = in.get();
  }

  if (taken == 0 || (taken == 1 && sign)) {
    // %p also reads the text a null pointer prints as.
    if (pointer && taken == 0 && (width < 0 || width >= 5) && c == '(' &&
        to_lower(in.get()) == 'n' && to_lower(in.get()) == 'i' && to_lower(in.get()) == 'l' &&
        in.get() == ')') {
      bits = 0;
      return outcome::done;
    }
    in.unget();
    return outcome::mismatch;
  }
  in.unget();

  // Saturation as strtol and strtoul do it: strtol clamps to the signed range by the sign,
  // strtoul gives all ones when the magnitude overflows and negates it otherwise.
  if (is_signed) {
    constexpr uint64_t max_positive = uint64_t{INT64_MAX};
    if (negative) {
      bits = overflow || magnitude > max_positive + 1 ? uint64_t{1} << 63 : 0 - magnitude;
    } else {
      bits = overflow || magnitude > max_positive ? max_positive : magnitude;
    }
  } else {
    bits = overflow ? UINT64_MAX : negative ? 0 - magnitude : magnitude;
  }
  return outcome::done;
}

// Skips a floating-point number (%e %f %g %a and their capitals) as the C library reads it:
// sign, "nan", "inf" or "infinity", a decimal or 0x-prefixed hexadecimal mantissa with one point,
// an exponent (e or p) with its sign. The library takes what looks like a number and only then
// asks whether it holds one, so "1e" is consumed whole while ".", "-" and "0x" fail.
outcome skip_float(reader& in, int width) {
  int c = in.get();
  if (width > 0) --width;
  if (c == end_of_input) return outcome::input_end;
  if (c == '-' || c == '+') {
    if (width == 0 || in.get() == end_of_input) return outcome::mismatch;
    c = in.c;
    if (width > 0) --width;
  }
  // Reads the next character of a word such as "nan" and checks it (case ignored).
  auto next_is = [&](char want) {
    if (width == 0 || in.get() == end_of_input || to_lower(in.c) != want) return false;
    if (width > 0) --width;
    return true;
  };
  if (to_lower(c) == 'n') {
    return next_is('a') && next_is('n') ? outcome::done : outcome::mismatch;
  }
  if (to_lower(c) == 'i') {
    if (!next_is('n') || !next_is('f')) return outcome::mismatch;
    if (width != 0 && in.get() != end_of_input) {
      if (to_lower(in.c) != 'i') {
        in.unget();
        return outcome::done;
      }
      if (width > 0) --width;
      bool whole = next_is('n') && next_is('i') && next_is('t') && next_is('y');
      return whole ? outcome::done : outcome::mismatch;
    }
    return outcome::done;
  }

  bool hexadecimal = false;
  bool got_digit = false;
  bool got_dot = false;
  bool got_exponent = false;
  bool after_exponent = false;  // the character taken last is the exponent letter
  int exponent_char = 'e';
  int mantissa_chars = 0;  // characters taken, the 0x prefix not counted
  if (width != 0 && c == '0') {
    c = in.get();
    if (width > 0) --width;
    if (width != 0 && to_lower(c) == 'x') {
      hexadecimal = true;
      exponent_char = 'p';
      c = in.get();
      if (width > 0) --width;
    } else {
      got_digit = true;
      ++mantissa_chars;
    }
  }
  for (;;) {
    bool was_exponent = after_exponent;
    after_exponent = false;
    if (is_digit(c) || (hexadecimal && !got_exponent && digit_value(c, 16) >= 0)) {
      got_digit = true;
    } else if (was_exponent && (c == '-' || c == '+')) {
    } else if (got_digit && !got_exponent && to_lower(c) == exponent_char) {
      got_exponent = got_dot = true;
      after_exponent = true;
    } else if (!got_dot && c == '.') {
      got_dot = true;
    } else {
      in.unget();
      break;
    }
    ++mantissa_chars;
    if (width == 0 || in.get() == end_of_input) break;
    c = in.c;
    if (width > 0) --width;
  }
  // "0x" followed by a point still converts (as the 0); "0x" alone does not.
  if (hexadecimal) return mantissa_chars > 0 ? outcome::done : outcome::mismatch;
  return got_digit ? outcome::done : outcome::mismatch;
}

// Skips the characters %c, %s or %[ would store.
outcome skip_characters(reader& in, const directive& d) {
  if (in.get() == end_of_input) return outcome::input_end;
  if (d.conversion == 'c') {
    for (int left = d.width < 0 ? 1 : d.width; --left > 0 && in.get() != end_of_input;) {
    }
    return outcome::done;
  }
  if (d.conversion == 's') {
    int left = d.width;
    do {
      if (is_space(in.c)) {
        in.unget();
        break;
      }
    } while ((left <= 0 || --left > 0) && in.get() != end_of_input);
    return outcome::done;
  }
  int left = d.width < 0 ? INT_MAX : d.width;
  bool any = false;
  do {
    if (in_set(d, in.c) == d.invert) {
      in.unget();
      break;
    }
    any = true;
  } while (--left > 0 && in.get() != end_of_input);
  return any ? outcome::done : outcome::mismatch;
}

// The value an integer conversion's destination would hold, widened to 64 bits.
int64_t narrow(uint64_t bits, length_kind length, bool is_signed) {
  switch (length) {
    case length_kind::hh:
      return is_signed ? int64_t{static_cast<int8_t>(bits)} : int64_t{static_cast<uint8_t>(bits)};
    case length_kind::h:
      return is_signed ? int64_t{static_cast<int16_t>(bits)} : int64_t{static_cast<uint16_t>(bits)};
    case length_kind::none:
      return is_signed ? int64_t{static_cast<int32_t>(bits)} : int64_t{static_cast<uint32_t>(bits)};
    case length_kind::wide:
      break;
  }
  return static_cast<int64_t>(bits);
}

}  // namespace

bool scan_pattern_ok(const char* pattern) {
  const auto* f = reinterpret_cast<const unsigned char*>(pattern);
  // Bytes from 128 up could start a multibyte character, which the library matches by rules of
  // its own; the configuration never holds them.
  for (const unsigned char* b = f; *b != 0; ++b) {
    if (*b >= 128) return false;
  }
  int assigned = 0;
  while (*f != 0) {
    if (*f++ != '%') continue;
    directive d;
    f = read_directive(f, d);
    if (f == nullptr) return false;
    if (d.conversion != '%' && !d.suppress && ++assigned > scan_max_assigned) return false;
  }
  return true;
}

int scan_integers(const char* line, const char* pattern, int64_t values[scan_max_assigned]) {
  reader in{reinterpret_cast<const unsigned char*>(line)};
  const auto* f = reinterpret_cast<const unsigned char*>(pattern);
  int assigned = 0;
  // An input failure (the line ended) before anything was assigned gives -1, whatever
  // suppressed conversions matched before it.
  auto input_end = [&] { return assigned == 0 ? -1 : assigned; };
  bool skip_space = false;  // white space in the pattern not yet applied to the line

  while (*f != 0) {
    unsigned char fc = *f++;
    if (fc != '%') {
      if (is_space(fc)) {
        skip_space = true;
        continue;
      }
      if (in.get() == end_of_input) return input_end();
      if (skip_space) {
        while (is_space(in.c)) {
          if (in.get() == end_of_input) return input_end();
        }
        skip_space = false;
      }
      if (in.c != fc) {
        in.unget();
        return assigned;
      }
      continue;
    }

    directive d;
    f = read_directive(f, d);
    // Outside the syntax (the pattern was not checked): stop, as at a mismatch.
    if (f == nullptr) return assigned;
    if (!d.suppress && d.conversion != '%' && assigned == scan_max_assigned) return assigned;
    // Every conversion but %c, %[ and %n skips white space first; white space in the pattern
    // before it makes those skip too.
    char conv = d.conversion;
    if (skip_space || (conv != '[' && conv != 'c' && conv != 'n')) {
      while (is_space(in.get())) {
      }
      in.unget();
      skip_space = false;
    }

    outcome result = outcome::done;
    if (conv == '%') {
      if (in.get() == end_of_input) return input_end();
      if (in.c != '%') {
        in.unget();
        return assigned;
      }
    } else if (is_integer_conversion(conv) || conv == 'p') {
      int base = conv == 'd' || conv == 'u' ? 10 : conv == 'o' ? 8 : conv == 'i' ? 0 : 16;
      bool is_signed = conv == 'd' || conv == 'i';
      uint64_t bits = 0;
      result = scan_number(in, d.width, base, is_signed, conv == 'p', bits);
      if (result == outcome::done && !d.suppress) {
        values[assigned++] = narrow(bits, d.length, is_signed);
      }
    } else if (is_float_conversion(conv)) {
      result = skip_float(in, d.width);
    } else if (conv == 'c' || conv == 's' || conv == '[') {
      result = skip_characters(in, d);
    }
    // %n stores nothing when suppressed, and reads nothing.
    if (result == outcome::input_end) return input_end();
    if (result == outcome::mismatch) return assigned;
  }
  if (skip_space) {
    while (is_space(in.get())) {
    }
    in.unget();
  }
  return assigned;
}

}  // namespace zevez
