// A scanner for the integer subset of the sscanf pattern syntax, used for the configured position
// line formats. The patterns come from the user's configuration file, so they are never handed
// to the C library: this scanner stores only into its caller's value table, and a pattern that
// would need anything else is refused when the configuration is read.
//
// Syntax: white space in the pattern skips any white space (none included) in the line; "%%"
// skips white space in the line and then matches a '%'; every other character matches itself; a
// conversion is "%" ["*"] [width] [length] conversion with length one of hh h l ll j z t L q
// and, for assigning conversions, conversion one of d i u o x X. Suppressed conversions
// ("%*...") may also be s c [ (with scanset syntax; length none, h or hh) e f g a E F G A p n,
// and are neither counted nor stored. A width of 0, or one too large for an int, means no limit.
// For every line and accepted pattern the count and values equal those of glibc's sscanf with
// destinations of the types the length modifiers name.
#pragma once

#include <cstdint>

namespace zevez {

inline constexpr int scan_max_assigned = 12;

// True when the pattern is well formed in the syntax above, its assigning conversions are all
// integer conversions and there are at most scan_max_assigned of them. Refused besides: bytes
// from 128 up (they could start a multibyte character), positional arguments ("%1$d"), the ' and
// I flags, the m modifier, %C %S and the wide forms of %c %s %[, and "%*as", "%*aS", "%*a[" (a
// float conversion or an allocating string conversion, depending on the caller's compilation).
bool scan_pattern_ok(const char* pattern);

// Scans line with pattern. The k-th assigned conversion stores into values[k - 1] the value its
// destination type would hold (an hh conversion a signed or unsigned char, h a short, none an
// int, l ll j z t q L 64 bits: strtol's or strtoul's saturated result), widened to 64 bits; a
// 64-bit unsigned value is stored as its bit pattern. Gives the number of assigned conversions,
// or -1 when the line ends (or holds only white space) before the first assignment, exactly as
// sscanf does; only values[0 .. result - 1] are written.
//
// The equality with sscanf holds for patterns that passed scan_pattern_ok. Any other pattern is
// still safe: the scan stops, as at a mismatch, at the first directive outside the syntax, and
// never stores more than scan_max_assigned values. The pattern and the line are only read.
int scan_integers(const char* line, const char* pattern, int64_t values[scan_max_assigned]);

}  // namespace zevez
