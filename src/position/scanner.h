// A scanner for the integer subset of the sscanf pattern syntax, used for the configured position
// line formats. The patterns come from the user's configuration file, so they are never handed
// to the C library: this scanner stores only into its caller's value table, and a pattern that
// would need anything else is refused when the configuration is read.
//
// Syntax: white space in the pattern skips any white space (none included) in the line; "%%" and
// every other character match themselves; a conversion is "%" ["*"] [width] [length] conversion
// with length one of hh h l ll j z t L q and, for assigning conversions, conversion one of d i u o
// x X. Suppressed conversions ("%*...") may also be s c [ (with scanset syntax) e f g a E G A p n,
// and are neither counted nor stored. For every line and accepted pattern the count and values
// equal those of glibc's sscanf with destinations of the types the length modifiers name.
#pragma once

#include <cstdint>

namespace zevez {

inline constexpr int scan_max_assigned = 12;

// True when the pattern's assigning conversions are all integer conversions and there are at
// most scan_max_assigned of them (and the pattern is well formed).
bool scan_pattern_ok(const char* pattern);

// Scans line with pattern, which must have passed scan_pattern_ok. The k-th assigned conversion
// stores into values[k - 1] the value its destination type would hold (an hh conversion a signed
// or unsigned char, h a short, none an int, l ll j z t q L 64 bits), widened to 64 bits. Gives the
// number of assigned conversions, or -1 when the line ends (or holds only white space) before the
// first conversion, exactly as sscanf does.
int scan_integers(const char* line, const char* pattern, int64_t values[scan_max_assigned]);

}  // namespace zevez
