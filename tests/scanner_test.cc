// The integer scanner of the line formats: a table of patterns and lines, the patterns it
// refuses, and a comparison with the C library's sscanf over generated and real lines.
#include "position/scanner.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace zevez {
namespace {

// "n=2 [5 -7]": the count and the values assigned.
std::string result_text(int n, const int64_t* values) {
  std::string s = "n=" + std::to_string(n) + " [";
  // A count of -1 or 0 skips the loop, so "n=-1 []" (the line ended before the first assignment)
  // stays distinct from "n=0 []" (something in the line did not match).
  for (int k = 0; k < n; ++k) s += (k ? " " : "") + std::to_string(values[k]);
  return s + "]";
}

std::string ours(const std::string& line, const std::string& pattern) {
  int64_t values[scan_max_assigned] = {};
  int n = scan_integers(line.c_str(), pattern.c_str(), values);
  return result_text(n, values);
}

// The expected text has the form result_text builds, so one string comparison checks the count and
// each assigned value together.
struct scan_case {
  const char* pattern;
  const char* line;
  const char* expected;
};

TEST(scanner, table_of_patterns_and_lines) {
  // Some rows traced: 4294967297 is 2^32 + 1, so %d keeps the low 32 bits, 1. Twenty nines
  // saturate at 2^63 - 1, whose low 32 bits are all ones, hence -1. With %hd, 70000 - 65536 =
  // 4464, and with %hhd, 200 - 256 = -56. In "%2x%d" on "0x5" the width is used up by the prefix,
  // which reads as 0 and leaves the 5 to %d.
  const scan_case cases[] = {
      // Numbers, signs, widths.
      {"%d", "42", "n=1 [42]"},
      {"%d", "  -42x", "n=1 [-42]"},
      {"%d%d", "1 2", "n=2 [1 2]"},
      {"%2d%2d.%2d%1d", "3539.210", "n=4 [35 39 21 0]"},
      {"%3d", "-1234", "n=1 [-12]"},
      {"%1d", "-5", "n=0 []"},
      {"%d", "-", "n=0 []"},
      {"%d", "+", "n=0 []"},
      {"%d", "0x1f", "n=1 [0]"},
      // Bases: %i finds the base, "0x" alone reads as 0 and the x is gone.
      {"%i %i %i", "0x1f 017 -9", "n=3 [31 15 -9]"},
      {"%i%d", "0x5", "n=1 [5]"},
      {"%x%d", "0xg", "n=1 [0]"},
      {"%1i%d", "0x5", "n=1 [0]"},
      {"%2x%d", "0x5", "n=2 [0 5]"},
      {"%o%d", "0789", "n=2 [7 89]"},
      {"%X", "fF", "n=1 [255]"},
      // Overflow: saturation in 64 bits, then the destination's width.
      {"%d", "4294967297", "n=1 [1]"},
      {"%d", "99999999999999999999", "n=1 [-1]"},
      {"%lld", "-99999999999999999999", "n=1 [-9223372036854775808]"},
      {"%lld %lld", "-9223372036854775808 9223372036854775808",
       "n=2 [-9223372036854775808 9223372036854775807]"},
      {"%hd %hhd %hu %hhu", "70000 200 -1 -1", "n=4 [4464 -56 65535 255]"},
      {"%u", "-1", "n=1 [4294967295]"},
      {"%llu", "-18446744073709551615", "n=1 [1]"},
      {"%llu", "18446744073709551616", "n=1 [-1]"},
      {"%0d", "123456", "n=1 [123456]"},
      {"%99999999999d", "123", "n=1 [123]"},
      // White space and literals.
      {"a b", "ab", "n=0 []"},
      {"%d,%d", "1 ,2", "n=1 [1]"},
      {"%d ,%d", "1 ,2", "n=2 [1 2]"},
      {"%%%d", "  %5", "n=1 [5]"},
      {"%d%%", "5", "n=1 [5]"},
      // The line ends before the first assignment: -1, also behind matched suppressions.
      {"%d", "", "n=-1 []"},
      {"%d", " \t\r\n", "n=-1 []"},
      {" x", "  ", "n=-1 []"},
      {"x%d", "", "n=-1 []"},
      {"x%d", "y", "n=0 []"},
      {"%*d%d", "5", "n=-1 []"},
      {"%*d%d", "5 x", "n=0 []"},
      {"%d%d", "5", "n=1 [5]"},
      {"%d ", "5   ", "n=1 [5]"},
      {"%*c%d", "", "n=-1 []"},
      {"%*[a]%d", "", "n=-1 []"},
      {"%*[a]%d", "b", "n=0 []"},
      {"%*n%d", "   5", "n=1 [5]"},
      // Suppressed conversions of every kind.
      {"%*s %d", "abc 5", "n=1 [5]"},
      {"%*2s%d", "ab5", "n=1 [5]"},
      {"%*c%d", " 5", "n=1 [5]"},
      {"%*3c%d", "ab 5", "n=1 [5]"},
      {"%*[^,],%d", "a b,7", "n=1 [7]"},
      {"%*[]]%d", "]]5", "n=1 [5]"},
      {"%*[^]]]%d", "ab]5", "n=1 [5]"},
      {"%*[A-Z]%d", "GP5", "n=1 [5]"},
      {"%*[z-a]%d", "-5", "n=1 [5]"},
      {"%*[a-]%d", "-a-5", "n=1 [5]"},
      {"%*2[A-Z]RMC", "GPRMC", "n=0 []"},
      {"%*f%d", "1e5 7", "n=1 [7]"},
      {"%*f%d", "-.5 3", "n=1 [3]"},
      {"%*f%d", "1e", "n=-1 []"},
      {"%*f%d", "100ergs", "n=0 []"},
      {"%*f%d", ".", "n=0 []"},
      {"%*f%d", "0x", "n=0 []"},
      {"%*a %d", "0x1.8p3 4", "n=1 [4]"},
      {"%*g%d", "infinity5", "n=1 [5]"},
      {"%*f%d", "infin", "n=0 []"},
      {"%*f%d", "nan(1)", "n=0 []"},
      {"%*p%d", "(nil)5", "n=1 [5]"},
      {"%*4p%d", "(nil)5", "n=0 []"},
      {"%*x%d", "0x1f 5", "n=1 [5]"},
      // A real sentence under the demo pattern of the worked example.
      {"$GPRMC,%*d,A,%2d%2d.%2d%1d,N,%3d%2d.%2d%1d,E,%d.%*d,%d",
       "$GPRMC,081530,A,3539.210,N,13944.475,E,012.5,271.0,150395,,",
       "n=10 [35 39 21 0 139 44 47 5 12 271]"},
  };
  for (const scan_case& c : cases) {
    EXPECT_TRUE(scan_pattern_ok(c.pattern)) << c.pattern;
    EXPECT_EQ(ours(c.line, c.pattern), c.expected)
        << "pattern \"" << c.pattern << "\" line \"" << c.line << "\"";
  }
}

TEST(scanner, refuses_patterns_that_would_store_anything_but_integers) {
  // Assigning conversions other than integers are refused, as are %n, cut-off conversions,
  // unclosed sets, positional and wide forms, and bytes above 127. The last entry holds thirteen
  // %d, one more than the table of values can take.
  const char* refused[] = {
      "%s",   "%c",    "%[a-z]", "%f",   "%e",   "%g",     "%a",       "%p",
      "%n",   "%d%n",  "%",      "%d%",  "%5",   "%l",     "%hh",      "%*[abc",
      "%*[]", "%*[^]", "%y",     "%*y",  "%1$d", "%**d",   "%'d",      "%Id",
      "%*ls", "%*lc",  "%*l[a]", "%*ms", "%*as", "%*a[x]", "%*C",      "%*S",
      "%hld", "%llld", "%*%",    "%5%",  "%5*d", "\xb0%d", "%*[\xb0]", "%d%d%d%d%d%d%d%d%d%d%d%d%d",
  };
  for (const char* pattern : refused) EXPECT_FALSE(scan_pattern_ok(pattern)) << pattern;

  EXPECT_TRUE(scan_pattern_ok(""));
  EXPECT_TRUE(scan_pattern_ok("no conversion"));
  // Exactly twelve assigning conversions, the most a pattern may hold, with the length modifiers
  // spread over them.
  EXPECT_TRUE(scan_pattern_ok("%d%i%u%o%x%X%hhd%hd%ld%lld%Ld%qd"));
  EXPECT_TRUE(scan_pattern_ok("%jd%zd%td%*d%*s%*c%*[x]%*f%*F%*E%*G%*A%*p%*n%% %*hs%*hhc"));
  // Suppressed conversions store nothing, so two of them behind twelve assigning ones stay within
  // the limit.
  EXPECT_TRUE(scan_pattern_ok("%d%d%d%d%d%d%d%d%d%d%d%d%*d%*d"));
}

// A scanner given a pattern nobody checked still stores at most twelve values and stops at what
// it does not take.
TEST(scanner, unchecked_patterns_store_nothing_beyond_the_table) {
  // The four spare slots start at zero, so a thirteenth value written past the table would show up
  // in values[scan_max_assigned] below.
  int64_t values[scan_max_assigned + 4] = {};
  std::string pattern;
  std::string line;
  for (int k = 0; k < 16; ++k) {
    pattern += "%d";
    line += std::to_string(k + 1) + " ";
  }
  EXPECT_EQ(scan_integers(line.c_str(), pattern.c_str(), values), scan_max_assigned);
  EXPECT_EQ(values[scan_max_assigned - 1], 12);
  EXPECT_EQ(values[scan_max_assigned], 0);
  // The scan ends at the conversion it does not take and keeps the count reached so far: the 5 is
  // stored, %s stops it, and the 6 is never read. The later calls reuse the array without clearing
  // it, so only their return values mean anything.
  EXPECT_EQ(scan_integers("5 abc 6", "%d %s %d", values), 1);
  EXPECT_EQ(scan_integers("5 7", "%d %n%d", values), 1);
  EXPECT_EQ(scan_integers("5", "%d%", values), 1);
  EXPECT_EQ(scan_integers("5 ab", "%d %*[ab", values), 1);
}

// ---------------------------------------------------------------------------------------------
// Differential comparison with the C library.

struct destination {
  // Tells glibc() how many bytes of the 8-byte slot sscanf has written and may be read back.
  int size;  // bytes: 1, 2, 4 or 8
  bool is_signed;
};

// Text and destinations must grow together: the k-th value sscanf stores is read back by
// destinations[k], so a conversion added to one but not the other would make every later value be
// read with the wrong width or sign.
struct built_pattern {
  std::string text;
  std::vector<destination> destinations;  // one per assigning conversion, in order
};

// The count and values the C library's sscanf gives. The patterns are our own generated ones,
// holding only integer assignments, each given an 8-byte destination.
std::string glibc(const std::string& line, const built_pattern& p) {
  int64_t buf[scan_max_assigned] = {};
  void* d[scan_max_assigned];
  for (int k = 0; k < scan_max_assigned; ++k) d[k] = &buf[k];
  // All twelve pointers are passed whatever the pattern holds, since sscanf ignores surplus
  // arguments. A pattern with more than twelve assignments would read arguments that are not
  // there, which is why the generator stops at scan_max_assigned.
  int n = std::sscanf(line.c_str(), p.text.c_str(), d[0], d[1], d[2], d[3], d[4], d[5], d[6], d[7],
                      d[8], d[9], d[10], d[11]);
  int64_t values[scan_max_assigned] = {};
  for (int k = 0; k < n; ++k) {
    // A short store leaves the rest of its slot untouched, so the value is rebuilt from the first
    // size bytes and widened by its own signedness. For example, the byte 0xC8 becomes -56 under
    // %hhd and 200 under %hhu, the same form in which scan_integers reports it.
    const destination& t = p.destinations[k];
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&buf[k]);
    switch (t.size) {
      case 1:
        values[k] = t.is_signed ? int64_t{static_cast<int8_t>(b[0])} : int64_t{b[0]};
        break;
      case 2: {
        int16_t s;
        uint16_t u;
        std::memcpy(&s, b, 2);
        std::memcpy(&u, b, 2);
        values[k] = t.is_signed ? int64_t{s} : int64_t{u};
        break;
      }
      case 4: {
        int32_t s;
        uint32_t u;
        std::memcpy(&s, b, 4);
        std::memcpy(&u, b, 4);
        values[k] = t.is_signed ? int64_t{s} : int64_t{u};
        break;
      }
      default:
        // Eight bytes are copied as they are, so an unsigned value above 2^63 - 1 appears
        // negative. The scanner's int64_t results do the same, as with -1 for a saturated %llu in
        // the table above.
        std::memcpy(&values[k], b, 8);
    }
  }
  return result_text(n, values);
}

// Every choice is drawn from the one seeded engine, so a seed repeats its cases, and adding or
// removing a draw anywhere changes all the cases after it.
class generator {
 public:
  explicit generator(uint64_t seed) : rng_(seed) {}

  int pick(std::initializer_list<int> choices) {
    return choices.begin()[below(static_cast<int>(choices.size()))];
  }
  // Gives 0 to n - 1. n must be positive, because zero would divide by zero; callers therefore
  // check for an empty line or add one first.
  int below(int n) { return static_cast<int>(rng_() % static_cast<uint64_t>(n)); }
  bool chance(int percent) { return below(100) < percent; }
  template <size_t n>
  const char* pick(const char* const (&choices)[n]) {
    // Entries are equally likely, so a list repeats an entry to raise its odds: {"", "", "", "-",
    // "+"} gives a sign two times in five.
    return choices[below(static_cast<int>(n))];
  }
  // A text that follows the pattern, or now and then one of the edge cases.
  template <size_t n, size_t m>
  const char* pick(const char* const (&usual)[n], const char* const (&edge)[m]) {
    return chance(edge_percent_) ? pick(edge) : pick(usual);
  }

  // A pattern and, beside it, a line written to follow it (mostly).
  void pattern_and_line(built_pattern& p, std::string& line) {
    p = {};
    line.clear();
    // Some lines follow their pattern closely so that the scan gets deep; others are full of
    // edge cases.
    edge_percent_ = pick({0, 5, 30});
    // Up to 16 pieces can ask for more than twelve integers; piece() then switches to suppressed
    // ones.
    int pieces = 1 + below(chance(50) ? 8 : 16);
    for (int i = 0; i < pieces; ++i) piece(p, line);
    if (edge_percent_ > 0) mutate(line);
  }

  // Random characters of the kinds that matter to the scanner.
  std::string random_line() {
    static const char alphabet[] = "0123456789+-.xXeEpPnaNAiIfFtTy() \t,%$*[]^GPRMC\xb0\xff";
    std::string s;
    // The - 1 keeps the terminating zero out of the draw. Bytes above 127 may appear in lines,
    // although patterns holding them are refused.
    for (int n = below(24); n > 0; --n) s += alphabet[below(sizeof alphabet - 1)];
    return s;
  }

  void mutate(std::string& line) {
    static const char noise[] = "0 -+.,x9\tAe%";
    // The cut always drops at least one character and can leave nothing, so the next step has to
    // check for an empty line again. The insertion needs no such check, since position 0 exists
    // even then.
    if (chance(15) && !line.empty()) line.resize(below(static_cast<int>(line.size())));
    if (chance(15) && !line.empty()) line[below(static_cast<int>(line.size()))] = noise[below(12)];
    if (chance(10))
      line.insert(line.begin() + below(static_cast<int>(line.size()) + 1), noise[below(12)]);
  }

  // A pattern made out of a real line: some runs of digits and some fields become conversions.
  built_pattern pattern_from(const std::string& real) {
    built_pattern p;
    size_t i = 0;
    while (i < real.size() && real[i] != '\r' && real[i] != '\n') {
      char c = real[i];
      if (c >= '0' && c <= '9' && chance(70)) {
        size_t end = i;
        while (end < real.size() && real[end] >= '0' && real[end] <= '9') ++end;
        // No line is passed because the real one already exists; only the pattern is built.
        integer_conversion(p, nullptr, chance(40) ? 1 + below(4) : 0);
        // Half the time the whole run of digits is replaced, otherwise between one digit and all
        // of them. For "3539" a step of 2 leaves "39" to become literals or another conversion, so
        // widths can split a field and an unlimited %d can run past its share.
        i = chance(50) ? end : i + 1 + below(static_cast<int>(end - i));
        continue;
      }
      if (chance(6)) {
        static const char* const skips[] = {"%*[^,]",    "%*[0-9.]", "%*s", "%*f",      "%*2[A-Z]",
                                            "%*[0-9.,]", "%*c",      "%*d", "%*[A-Z$]", "%*x"};
        // The conversion stands for the rest of the field up to the comma, whether or not it would
        // really consume that much, so some patterns fail here on purpose. At a comma nothing is
        // skipped and the loop simply draws again.
        p.text += pick(skips);
        while (i < real.size() && real[i] != ',') ++i;
        continue;
      }
      if (c == '%') p.text += '%';
      // A byte above 127 would make scan_pattern_ok refuse the pattern, so it becomes a question
      // mark and the scan of the source line ends in a mismatch there. A percent sign has to be
      // doubled to stay a literal.
      p.text += static_cast<unsigned char>(c) < 128 ? c : '?';
      ++i;
    }
    return p;
  }

 private:
  void piece(built_pattern& p, std::string& line) {
    switch (below(10)) {
      case 0:
      case 1: {
        // Several of these can also continue or begin a number, such as x, 0, e and the minus
        // sign, which tests where a conversion stops. The draw below must match the length of ten.
        static const char literals[] = ",.$AxN-0e(";
        char c = literals[below(10)];
        p.text += c;
        line += c;
        break;
      }
      case 2:
        // White space in pattern and line is drawn independently, since any amount in the pattern
        // matches any amount in the line, including none.
        p.text += pick({" ", "\t", "  ", "\n"});
        line += pick({"", " ", "\t", "   ", "\r\n"});
        break;
      case 3:
        p.text += "%%";
        line += pick({"%", " %"}, {"", "x"});
        break;
      case 4:
      case 5:
      case 6:
        if (p.destinations.size() < scan_max_assigned) {
          integer_conversion(p, &line, chance(50) ? below(6) : 0);
        } else {
          p.text += "%*d";
          line += number_text(10);
        }
        break;
      default:
        suppressed_conversion(p, line);
    }
  }

  std::string width_text(int width) {
    // A width of 0 means no width. The rare written "0" must act the same way, as "%0d" does in
    // the table.
    if (width == 0) return chance(3) ? "0" : "";
    return std::to_string(width);
  }

  void integer_conversion(built_pattern& p, std::string* line, int width) {
    static const char* const lengths[] = {"",   "",  "",  "hh", "h", "l",
                                          "ll", "L", "q", "j",  "z", "t"};
    static const char conversions[] = "diuoxX";
    const char* length = pick(lengths);
    char conv = conversions[below(6)];
    // pattern_from() does not count its conversions, so the limit of twelve is enforced here by
    // suppressing the surplus.
    bool suppress = p.destinations.size() >= scan_max_assigned || chance(15);
    p.text += std::string("%") + (suppress ? "*" : "") + width_text(width) + length + conv;
    if (!suppress) {
      // "hh" has to be tested before the single h, which would otherwise claim it and give 2 bytes
      // instead of 1. No modifier means 4 bytes, and all remaining ones are taken as 8.
      int size = length[0] == 0 ? 4 : std::strcmp(length, "hh") == 0 ? 1 : length[0] == 'h' ? 2 : 8;
      p.destinations.push_back({size, conv == 'd' || conv == 'i'});
    }
    if (line) {
      int base = conv == 'o' ? 8 : conv == 'x' || conv == 'X' ? 16 : conv == 'i' ? 0 : 10;
      *line += number_text(base);
    }
  }

  std::string number_text(int base) {
    std::string s = pick({"", "", "", " ", "  ", "\t"});
    s += pick({"", "", "", "-", "+"});
    if (base == 16 || base == 0) s += pick({"", "", "0x", "0X", "0"});
    if (base == 8) s += pick({"", "0"});
    // The sign and prefix chosen above stay in front, so "-" with 9223372036854775809 tests a
    // value just below the smallest 64-bit integer.
    if (chance(5)) {
      // The edges of the destination types and of the 64-bit conversion.
      return s + pick({"127",
                       "128",
                       "255",
                       "256",
                       "32767",
                       "32768",
                       "65535",
                       "65536",
                       "2147483647",
                       "2147483648",
                       "4294967295",
                       "4294967296",
                       "9223372036854775807",
                       "9223372036854775808",
                       "9223372036854775809",
                       "18446744073709551615",
                       "18446744073709551616",
                       "0xffffffffffffffff",
                       "0x10000000000000000",
                       "0x8000000000000000",
                       "01777777777777777777777",
                       "02000000000000000000000"});
    }
    static const char digits[] = "0123456789abcdefABCDEF";
    // One number in ten has 15 to 26 digits, enough to overflow 64 bits. Edge cases have 0 to 2
    // digits and may thus be only a sign or prefix; the rest have 1 to 5.
    int count = chance(10) ? 15 + below(12) : chance(edge_percent_) ? below(3) : 1 + below(5);
    // Now and then a digit just outside the base.
    int span = base == 8 ? 8 : base == 10 || base == 0 ? 10 : 22;
    if (chance(edge_percent_)) ++span;
    for (int i = 0; i < count; ++i) s += digits[below(span)];
    return s;
  }

  void suppressed_conversion(built_pattern& p, std::string& line) {
    std::string width = width_text(chance(40) ? 1 + below(6) : 0);
    switch (below(7)) {
      case 0:
        p.text += "%*" + width + pick({"", "h", "hh"}) + "s";
        line += pick({"", " ", "  "});
        line += pick({"abc", "x", "0x1", "-", "ab cd"}, {""});
        break;
      case 1:
        p.text += "%*" + width + pick({"", "h"}) + "c";
        line += pick({"a", " ", "ab", "abcdef", "\t5"}, {""});
        break;
      case 2: {
        // The order of the three parts matters: a caret negates only in first place, and a closing
        // bracket is a member of the set only at its start or right after that caret. "^", "]" and
        // "A-Z" give %*[^]A-Z].
        std::string set = pick({"", "", "^"});
        set += pick({"", "", "]", "-"});
        set += pick({"A-Z", "0-9", "^,", "a-c", "z-a", ".,", "0-9.", "a-", "x", "--0", "]-a", " ",
                     "a-a", "0-0-9"});
        p.text += "%*" + width + "[" + set + "]";
        line += pick({"GP", "123", "a-b", "]]", ",", "^x", "-", "ab,c", "Z9.", "0-a"}, {"", " "});
        break;
      }
      case 3:
      case 4:
        p.text += "%*" + width + pick({"", "l", "L", "ll", "h"}) +
                  pick({"e", "E", "f", "F", "g", "G", "a", "A"});
        line += pick({"", " "});
        line +=
            pick({"1.5", "-2e10", "1e-5", ".5", "0x1p3", "0x1.8P-2", "0x1e+2", "inf", "INFINITY",
                  "nan", "-inf", "0", "00", "1.e2", "12345678901234567890.5"},
                 {"1e",    "1e+",     ".",  "-",     "+.e1", "0x", "0x.", "0xg", "infin", "NaN(12)",
                  "1.2.3", "100ergs", "0e", "5E5E5", "0xp1", "i",  "n",   "na",  "infx",  ""});
        break;
      case 5:
        p.text += "%*" + width + "p";
        line += pick({"(nil)", "(NIL)", "0x1f", "ff", "-1"}, {"(ni", "(x", ""});
        break;
      default:
        // Consumes no input, so nothing is added to the line.
        p.text += "%*n";
    }
  }

  std::mt19937_64 rng_;
  int edge_percent_ = 10;
};

#if defined(__SANITIZE_ADDRESS__)
// Divides the number of generated cases, since the address sanitizer slows each one down: 200000
// becomes 40000.
constexpr int case_scale = 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int case_scale = 5;
#else
constexpr int case_scale = 1;
#endif
#else
constexpr int case_scale = 1;
#endif

void expect_same(const std::string& line, const built_pattern& p, int& failures) {
  // The check comes before sscanf sees the pattern, so one that stores anything but integers never
  // reaches it. The assertion leaves only this function; the caller's loop goes on with the next
  // case.
  ASSERT_TRUE(scan_pattern_ok(p.text.c_str())) << p.text;
  std::string want = glibc(line, p);
  std::string got = ours(line, p.text);
  // Every mismatch is counted but only the first 20 are printed; the final check on the count in
  // each test covers the rest.
  if (got != want && ++failures <= 20) {
    ADD_FAILURE() << "pattern \"" << p.text << "\" line \"" << line << "\": sscanf " << want
                  << ", ours " << got;
  }
}

TEST(scanner, agrees_with_sscanf_on_generated_patterns_and_lines) {
  generator gen(20130630);
  int failures = 0;
  built_pattern p;
  std::string line;
  for (int i = 0; i < 200000 / case_scale; ++i) {
    gen.pattern_and_line(p, line);
    expect_same(line, p, failures);
    // Every fourth pattern is also run on a line that was not written for it, which adds a quarter
    // more comparisons.
    if (i % 4 == 0) expect_same(gen.random_line(), p, failures);
  }
  EXPECT_EQ(failures, 0);
}

std::vector<std::string> real_lines() {
  std::vector<std::string> lines;
  const std::filesystem::path shared = ZEVEZ_SHARED_DIR;
  std::vector<std::filesystem::path> files = {
      shared / "demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea"};
  // The order of directory entries is unspecified, so the lines picked by a given seed can differ
  // between machines.
  for (const auto& entry : std::filesystem::directory_iterator(shared / "nmea")) {
    if (entry.path().extension() == ".log") files.push_back(entry.path());
  }
  for (const auto& name : files) {
    std::ifstream in(name, std::ios::binary);
    std::string s;
    while (std::getline(in, s)) lines.push_back(s + "\n");
  }
  return lines;
}

TEST(scanner, agrees_with_sscanf_on_real_receiver_lines) {
  std::vector<std::string> lines = real_lines();
  // A file that cannot be opened adds no lines and raises no error, so this is where missing
  // captures are noticed. It also keeps below() from being called with zero.
  ASSERT_GT(lines.size(), 20000u);
  generator gen(5420);
  int failures = 0;
  for (int i = 0; i < 40000 / case_scale; ++i) {
    const std::string& source = lines[gen.below(static_cast<int>(lines.size()))];
    built_pattern p = gen.pattern_from(source);
    // Each pattern meets its own source line, then a random other line, then another one after
    // mutate(), so both deep matches and early failures are compared.
    for (int j = 0; j < 3; ++j) {
      std::string line = j == 0 ? source : lines[gen.below(static_cast<int>(lines.size()))];
      if (j == 2) gen.mutate(line);
      expect_same(line, p, failures);
    }
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace zevez
