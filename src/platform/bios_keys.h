// The keys of a PC keyboard and the keystrokes (scan code, character code) that the BIOS
// enhanced keyboard service (interrupt 16h, function 10h) reports for them with the modifiers
// held. Both backends turn their key events into keystrokes through this one table, so the key
// codes the core sees are the same on either.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/machine.h"

namespace zevez {

// Each enumerator range (letters, digits, function keys, keypad digits) is contiguous, so
// pc_key(int(pc_key::a) + i) is the i-th letter.
enum class pc_key : uint8_t {
  // clang-format off
  a, b, c, d, e, f, g, h, i, j, k, l, m, n, o, p, q, r, s, t, u, v, w, x, y, z,
  digit_0, digit_1, digit_2, digit_3, digit_4, digit_5, digit_6, digit_7, digit_8, digit_9,
  f1, f2, f3, f4, f5, f6, f7, f8, f9, f10, f11, f12,
  up, down, left, right, home, end, page_up, page_down, insert, del,
  enter, esc, space, backspace, tab,
  minus, equals, left_bracket, right_bracket, semicolon, apostrophe, grave, backslash, comma,
  period, slash,
  kp_0, kp_1, kp_2, kp_3, kp_4, kp_5, kp_6, kp_7, kp_8, kp_9,
  kp_period, kp_enter, kp_plus, kp_minus, kp_multiply, kp_divide,
  // clang-format on
};
inline constexpr int pc_key_count = static_cast<int>(pc_key::kp_divide) + 1;

// The keystroke for the key with the modifiers of the shift-flags byte (shift_flag_* bits;
// either Shift bit counts as Shift). Alt takes precedence over Ctrl and Ctrl over Shift, as in
// the BIOS. Gives nothing for a combination the BIOS ignores (Ctrl+1, Alt+keypad digit). The
// keypad is taken with Num Lock on; Caps Lock plays no part.
std::optional<keystroke> bios_keystroke(pc_key key, uint8_t shift_flags);

// Parses a key as the scripts write it: modifiers "Shift+", "Ctrl+" and "Alt+" in any order and
// combination, then a key name ("A".."Z", "0".."9", "F1".."F12", "Up", "Down", "Left", "Right",
// "Enter", "Esc", "Space", "Backspace", "Tab", "Home", "End", "PgUp", "PgDn", "Ins", "Del",
// "Minus", "Equals", "LeftBracket", "RightBracket", "Semicolon", "Apostrophe", "Grave",
// "Backslash", "Comma", "Period", "Slash", "KP0".."KP9", "KPPeriod", "KPEnter", "KPPlus",
// "KPMinus", "KPMultiply", "KPDivide"), all without regard to case. Sets the key and the
// shift-flags byte (Shift as left Shift); false, leaving both alone, for anything else.
bool parse_key(std::string_view text, pc_key& key, uint8_t& shift_flags);

// The name parse_key takes for the key ("A", "F1", "Up", ...).
std::string_view key_name(pc_key key);

}  // namespace zevez
