// The BIOS keystroke table and the key names of the scripts.
#include <gtest/gtest.h>

#include "platform/bios_keys.h"

namespace zevez {
namespace {

// Each row pairs a key name with the keystroke expected for it. The tests send names through
// parse_key, which yields a key and modifier flags, and then through bios_keystroke, which turns
// those two into a scan and character code or into nothing.
struct key_case {
  const char* key;  // as a script writes it
  int scan;
  // An int, so 0xE0 stays 224 where a signed char would make it negative.
  int chr;
};

// The scan codes the core's key table relies on, and the character codes of function 10h.
constexpr key_case key_cases[] = {
    {"A", 0x1E, 'a'},
    {"Shift+A", 0x1E, 'A'},
    {"Ctrl+A", 0x1E, 0x01},
    {"Alt+A", 0x1E, 0x00},
    {"Ctrl+C", 0x2E, 0x03},
    {"Shift+X", 0x2D, 'X'},
    {"W", 0x11, 'w'},
    {"M", 0x32, 'm'},
    {"Q", 0x10, 'q'},
    {"Z", 0x2C, 'z'},
    {"1", 0x02, '1'},
    {"9", 0x0A, '9'},
    {"0", 0x0B, '0'},
    {"Shift+2", 0x03, '@'},
    {"Alt+1", 0x78, 0x00},
    {"Alt+0", 0x81, 0x00},
    {"F1", 0x3B, 0},
    {"F8", 0x42, 0},
    {"F10", 0x44, 0},
    {"Shift+F1", 0x54, 0},
    {"Shift+F10", 0x5D, 0},
    {"Ctrl+F1", 0x5E, 0},
    {"Ctrl+F10", 0x67, 0},
    {"Alt+F1", 0x68, 0},
    {"Alt+F10", 0x71, 0},
    {"F11", 0x85, 0},
    {"F12", 0x86, 0},
    {"Shift+F11", 0x87, 0},
    {"Shift+F12", 0x88, 0},
    {"Ctrl+F11", 0x89, 0},
    {"Ctrl+F12", 0x8A, 0},
    {"Alt+F11", 0x8B, 0},
    {"Alt+F12", 0x8C, 0},
    {"Up", 0x48, 0xE0},
    {"Left", 0x4B, 0xE0},
    {"Right", 0x4D, 0xE0},
    {"Down", 0x50, 0xE0},
    {"Shift+Up", 0x48, 0xE0},
    {"Shift+Down", 0x50, 0xE0},
    {"Ctrl+Left", 0x73, 0xE0},
    {"Ctrl+Right", 0x74, 0xE0},
    {"Ctrl+Up", 0x8D, 0xE0},
    {"Ctrl+Down", 0x91, 0xE0},
    {"Alt+Up", 0x98, 0},
    {"Alt+Left", 0x9B, 0},
    {"Alt+Right", 0x9D, 0},
    {"Alt+Down", 0xA0, 0},
    {"Enter", 0x1C, 0x0D},
    {"Esc", 0x01, 0x1B},
    {"Space", 0x39, ' '},
    {"Backspace", 0x0E, 0x08},
    {"Period", 0x34, '.'},
    {"Minus", 0x0C, '-'},
    {"KP8", 0x48, '8'},
    // Alt wins over Ctrl, Ctrl over Shift, as in the BIOS.
    {"Ctrl+Shift+A", 0x1E, 0x01},
    {"Shift+Alt+Up", 0x98, 0},
    {"alt+ctrl+f1", 0x68, 0},
};

TEST(bios_keys, keystroke_table_gives_bios_scan_and_character_codes) {
  for (const key_case& c : key_cases) {
    pc_key key;
    uint8_t flags = 0;
    // A rejected name leaves key unset, so the test must stop here before key is used.
    ASSERT_TRUE(parse_key(c.key, key, flags)) << c.key;
    const std::optional<keystroke> k = bios_keystroke(key, flags);
    // Also fatal, because reading through an empty optional below would be undefined.
    ASSERT_TRUE(k.has_value()) << c.key;
    EXPECT_EQ(k->scan_code, c.scan) << c.key;
    EXPECT_EQ(k->char_code, c.chr) << c.key;
  }
}

// These names are valid and must parse; it is bios_keystroke that turns the combination down.
TEST(bios_keys, combinations_the_bios_ignores_give_no_keystroke) {
  for (const char* name : {"Ctrl+1", "Ctrl+0", "Alt+KP5", "Ctrl+Period"}) {
    pc_key key;
    uint8_t flags = 0;
    ASSERT_TRUE(parse_key(name, key, flags)) << name;
    EXPECT_FALSE(bios_keystroke(key, flags).has_value()) << name;
  }
}

TEST(bios_keys, key_names_give_modifier_flags_and_reject_strangers) {
  pc_key key;
  // Starts with all bits set, so the exact comparison below fails if parse_key only ORs its
  // modifiers in.
  uint8_t flags = 0xFF;
  ASSERT_TRUE(parse_key("ctrl+shift+up", key, flags));
  EXPECT_EQ(key, pc_key::up);
  // A plain "shift" counts as the left one.
  EXPECT_EQ(flags, shift_flag_ctrl | shift_flag_left_shift);
  ASSERT_TRUE(parse_key("Alt+F12", key, flags));
  EXPECT_EQ(key, pc_key::f12);
  EXPECT_EQ(flags, shift_flag_alt);
  for (const char* bad : {"", "Shift+", "+", "Meta+A", "F13", "F0", "AB", "Shift-A", "Up+"}) {
    // Set afresh for each name, so that a rejected name which still wrote to either output shows
    // up.
    key = pc_key::z;
    flags = 0x55;
    EXPECT_FALSE(parse_key(bad, key, flags)) << '"' << bad << '"';
    EXPECT_EQ(key, pc_key::z) << bad;
    EXPECT_EQ(flags, 0x55) << bad;
  }
}

TEST(bios_keys, every_key_name_parses_back_to_its_key) {
  // The cast relies on the pc_key values running from 0 to pc_key_count - 1 without gaps.
  for (int i = 0; i < pc_key_count; ++i) {
    const pc_key key = static_cast<pc_key>(i);
    pc_key parsed;
    uint8_t flags = 0;
    ASSERT_TRUE(parse_key(key_name(key), parsed, flags)) << key_name(key);
    EXPECT_EQ(parsed, key) << key_name(key);
    // Without modifiers each key must give a keystroke, even KP5, which gives none with Alt.
    EXPECT_TRUE(bios_keystroke(key, 0).has_value()) << key_name(key);
  }
}

}  // namespace
}  // namespace zevez
