// The BIOS keystroke table of the enhanced (101/102-key) keyboard, US layout.
#include "platform/bios_keys.h"

#include <array>
#include <cctype>

namespace zevez {
namespace {

// A keystroke as one 16-bit word: scan code high, character code low; 0 = no keystroke.
using key_word = uint16_t;

// Rows are found by position: the pc_key value is the index into the finished table, and the name
// serves only parse_key and key_name. bios_keystroke picks exactly one of the four words.
struct key_row {
  std::string_view name;
  key_word plain, shift, ctrl, alt;
};

// Indexed by letter from A, not by place on the keyboard: entry 16 is Q, 0x10.
constexpr uint8_t letter_scan[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                     0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                     0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
constexpr std::string_view shifted_digits = ")!@#$%^&*(";  // Shift with 0..9

// chr has to stay within 0..255, or its high bits would spill into the scan code. word(0x1E, 'a')
// is 0x1E61.
constexpr key_word word(int scan, int chr) { return static_cast<key_word>(scan << 8 | chr); }

// The grey cursor keys give character code 0xE0 (function 10h tells them from the keypad's),
// except with Alt.
constexpr key_row fixed_rows[] = {
    {"Up", 0x48E0, 0x48E0, 0x8DE0, 0x9800},
    {"Down", 0x50E0, 0x50E0, 0x91E0, 0xA000},
    {"Left", 0x4BE0, 0x4BE0, 0x73E0, 0x9B00},
    {"Right", 0x4DE0, 0x4DE0, 0x74E0, 0x9D00},
    {"Home", 0x47E0, 0x47E0, 0x77E0, 0x9700},
    {"End", 0x4FE0, 0x4FE0, 0x75E0, 0x9F00},
    {"PgUp", 0x49E0, 0x49E0, 0x84E0, 0x9900},
    {"PgDn", 0x51E0, 0x51E0, 0x76E0, 0xA100},
    {"Ins", 0x52E0, 0x52E0, 0x92E0, 0xA200},
    {"Del", 0x53E0, 0x53E0, 0x93E0, 0xA300},
    {"Enter", 0x1C0D, 0x1C0D, 0x1C0A, 0x1C00},
    {"Esc", 0x011B, 0x011B, 0x011B, 0x0100},
    {"Space", 0x3920, 0x3920, 0x3920, 0x3920},
    {"Backspace", 0x0E08, 0x0E08, 0x0E7F, 0x0E00},
    {"Tab", 0x0F09, 0x0F00, 0x9400, 0xA500},
    {"Minus", 0x0C2D, 0x0C5F, 0x0C1F, 0x8200},
    {"Equals", 0x0D3D, 0x0D2B, 0, 0x8300},
    {"LeftBracket", 0x1A5B, 0x1A7B, 0x1A1B, 0x1A00},
    {"RightBracket", 0x1B5D, 0x1B7D, 0x1B1D, 0x1B00},
    {"Semicolon", 0x273B, 0x273A, 0, 0x2700},
    {"Apostrophe", 0x2827, 0x2822, 0, 0x2800},
    {"Grave", 0x2960, 0x297E, 0, 0x2900},
    {"Backslash", 0x2B5C, 0x2B7C, 0x2B1C, 0x2B00},
    {"Comma", 0x332C, 0x333C, 0, 0x3300},
    {"Period", 0x342E, 0x343E, 0, 0x3400},
    {"Slash", 0x352F, 0x353F, 0, 0x3500},
    // The keypad with Num Lock on: digits, and with Shift the cursor keys of the keypad
    // (character code 0). Alt with a keypad digit composes a character code instead.
    {"KP0", 0x5230, 0x5200, 0x9200, 0},
    {"KP1", 0x4F31, 0x4F00, 0x7500, 0},
    {"KP2", 0x5032, 0x5000, 0x9100, 0},
    {"KP3", 0x5133, 0x5100, 0x7600, 0},
    {"KP4", 0x4B34, 0x4B00, 0x7300, 0},
    {"KP5", 0x4C35, 0x4C00, 0x8F00, 0},
    {"KP6", 0x4D36, 0x4D00, 0x7400, 0},
    {"KP7", 0x4737, 0x4700, 0x7700, 0},
    {"KP8", 0x4838, 0x4800, 0x8D00, 0},
    {"KP9", 0x4939, 0x4900, 0x8400, 0},
    {"KPPeriod", 0x532E, 0x5300, 0x9300, 0},
    {"KPEnter", 0xE00D, 0xE00D, 0xE00A, 0xA600},
    {"KPPlus", 0x4E2B, 0x4E2B, 0x9000, 0x4E00},
    {"KPMinus", 0x4A2D, 0x4A2D, 0x8E00, 0x4A00},
    {"KPMultiply", 0x372A, 0x372A, 0x9600, 0x3700},
    {"KPDivide", 0xE02F, 0xE02F, 0x9500, 0xA400},
};
// build_table copies fixed_rows by position onto the enumerators from up to the last, so the
// counts have to match. Only the count is checked here: rows must also stand in enumerator order,
// or a key would get its neighbour's codes.
static_assert(static_cast<int>(pc_key::up) + std::size(fixed_rows) == pc_key_count);

// The one-character row names are views cut out of these literals, which last as long as the
// program, so the names never dangle.
constexpr std::string_view letter_names = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr std::string_view digit_names = "0123456789";
constexpr std::string_view function_names[12] = {"F1", "F2", "F3", "F4",  "F5",  "F6",
                                                 "F7", "F8", "F9", "F10", "F11", "F12"};

// Fills four neighbouring index ranges: letters from 0, digits, function keys, then fixed_rows
// from up on. Together they cover every index, so no row is left without a name.
constexpr std::array<key_row, pc_key_count> build_table() {
  std::array<key_row, pc_key_count> t{};
  for (int i = 0; i < 26; ++i) {
    // Ctrl turns a letter into control character 1..26 and Alt leaves character code 0: C gives
    // 0x2E63, Shift 0x2E43, Ctrl 0x2E03 and Alt 0x2E00.
    t[i] = {letter_names.substr(i, 1), word(letter_scan[i], 'a' + i), word(letter_scan[i], 'A' + i),
            word(letter_scan[i], 1 + i), word(letter_scan[i], 0)};
  }
  for (int d = 0; d < 10; ++d) {
    // The top row: 1..9 then 0, scan codes 0x02..0x0B; Alt gives 0x78..0x81 in the same order.
    const int scan = d == 0 ? 0x0B : d + 1;
    // Stays 0 for the digits that have no Ctrl keystroke.
    key_word ctrl = 0;
    if (d == 2) ctrl = word(0x03, 0x00);  // Ctrl+2 is the NUL character
    if (d == 6) ctrl = word(0x07, 0x1E);  // Ctrl+6 is RS
    // Digit 0 comes first in the enumeration but last on the keyboard, hence its own scan code.
    // For 0, Alt gives 0x0B - 2 + 0x78 = 0x81; for 1 it gives 0x78.
    t[static_cast<int>(pc_key::digit_0) + d] = {digit_names.substr(d, 1), word(scan, '0' + d),
                                                word(scan, shifted_digits[d]), ctrl,
                                                word(scan - 2 + 0x78, 0)};
  }
  for (int n = 0; n < 12; ++n) {
    key_row& r = t[static_cast<int>(pc_key::f1) + n];
    r.name = function_names[n];
    // F11 and F12 don't continue the runs of the first ten keys: plain F10 is 0x3B + 9 = 0x44,
    // while plain F11 is 0x85. Their codes go in pairs, so Shift+F12 is 0x87 + 1 = 0x88.
    if (n < 10) {
      r.plain = word(0x3B + n, 0);
      r.shift = word(0x54 + n, 0);
      r.ctrl = word(0x5E + n, 0);
      r.alt = word(0x68 + n, 0);
    } else {
      r.plain = word(0x85 + n - 10, 0);
      r.shift = word(0x87 + n - 10, 0);
      r.ctrl = word(0x89 + n - 10, 0);
      r.alt = word(0x8B + n - 10, 0);
    }
  }
  for (size_t i = 0; i < std::size(fixed_rows); ++i) {
    t[static_cast<int>(pc_key::up) + i] = fixed_rows[i];
  }
  return t;
}

constexpr std::array<key_row, pc_key_count> key_table = build_table();

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  // Equal lengths also keep the index into b within range below.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, which a plain char above 0x7F may
    // be, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<keystroke> bios_keystroke(pc_key key, uint8_t shift_flags) {
  const int index = static_cast<int>(key);
  // An enum value can be cast from any number of its underlying type, so the index is checked
  // before it reaches the table.
  if (index < 0 || index >= pc_key_count) return std::nullopt;
  const key_row& r = key_table[index];
  key_word w = r.plain;
  // The first modifier that matches decides alone, with no falling back to another column:
  // Ctrl+Alt+KP1 takes the Alt word 0 and gives nothing, although Ctrl+KP1 has a keystroke. Other
  // flag bits are ignored.
  if (shift_flags & shift_flag_alt) {
    w = r.alt;
  } else if (shift_flags & shift_flag_ctrl) {
    w = r.ctrl;
  } else if (shift_flags & (shift_flag_left_shift | shift_flag_right_shift)) {
    w = r.shift;
  }
  // The whole word is tested, not the character code: Ctrl+2 is 0x0300 and counts as a keystroke
  // with character 0, while Ctrl+1 is 0 and gives nothing.
  if (w == 0) return std::nullopt;
  return keystroke{static_cast<uint8_t>(w >> 8), static_cast<uint8_t>(w & 0xFF)};
}

// Strips modifiers from the front until no "+" with text behind it is left, then looks up the rest
// as a key name. "Ctrl+Shift+F1" collects two flags and leaves "F1". The outputs are written only
// once a name matches, so a failed parse changes neither.
bool parse_key(std::string_view text, pc_key& key, uint8_t& shift_flags) {
  uint8_t flags = 0;
  for (;;) {
    const size_t plus = text.find('+');
    // A lone "+" is no key name; "Shift+" with nothing behind it neither.
    if (plus == std::string_view::npos || plus + 1 == text.size()) break;
    const std::string_view modifier = text.substr(0, plus);
    if (equal_ignoring_case(modifier, "Shift")) {
      // Flags are ORed in, so a repeated modifier does no harm.
      flags |= shift_flag_left_shift;
    } else if (equal_ignoring_case(modifier, "Ctrl")) {
      flags |= shift_flag_ctrl;
    } else if (equal_ignoring_case(modifier, "Alt")) {
      flags |= shift_flag_alt;
    } else {
      // Any other text before a "+" ends the parse, including an empty one ("+A") or one with a
      // space ("Ctrl +A"), as nothing is trimmed.
      return false;
    }
    text.remove_prefix(plus + 1);
  }
  // The row index is the pc_key value, so the position of the match gives the key. An empty text
  // matches nothing because every row has a name.
  for (int i = 0; i < pc_key_count; ++i) {
    if (equal_ignoring_case(text, key_table[i].name)) {
      key = static_cast<pc_key>(i);
      shift_flags = flags;
      return true;
    }
  }
  return false;
}

std::string_view key_name(pc_key key) {
  const int index = static_cast<int>(key);
  // An out-of-range key gives an empty name, which parse_key doesn't accept.
  if (index < 0 || index >= pc_key_count) return {};
  return key_table[index].name;
}

}  // namespace zevez
