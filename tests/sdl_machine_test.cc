// The SDL window backend without a display (SDL_VIDEODRIVER=offscreen): key events become the
// same keystrokes as on the virtual machine, the window follows the screen, the signals and the
// closing of the window reach the interrupt handler.
#include "platform/sdl_machine.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>

#include "platform/virtual_machine.h"
#include "support/sdl_key_events.h"

namespace zevez {
namespace {

// Drives an sdl_machine with SDL events, signals and direct calls, and checks what comes back
// through its methods. The fixture makes a new machine for each test, puts it in graphics mode and
// hooks count_interrupt, so interrupts tells how often the handler ran. Pushed events wait in
// SDL's queue, so tests that push them then call key_waiting or read_typed_line before looking at
// the result.
int interrupts = 0;
void count_interrupt() { ++interrupts; }

class sdl_machine_test : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both drivers are chosen before the machine is made, because SDL reads these variables when
    // it starts video and audio.
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    m = std::make_unique<sdl_machine>(1);
    interrupts = 0;
    saved = m->hook_interrupt(count_interrupt);
    m->set_video_mode(graphics_video_mode);
    ASSERT_EQ(m->get_video_mode(), graphics_video_mode) << SDL_GetError();
  }
  void TearDown() override {
    // gtest runs TearDown even after a fatal failure in SetUp, so m is null here if its
    // constructor threw.
    if (m) m->hook_interrupt(saved);
    m.reset();
  }

  // The ASSERT leaves only this helper: after a failed push the calling test is marked failed but
  // runs on.
  void push_key(SDL_Keycode sym, SDL_Scancode scan, Uint16 mod) {
    ASSERT_TRUE(testing::push_key(sym, scan, mod)) << SDL_GetError();
  }

  std::unique_ptr<sdl_machine> m;
  interrupt_handler saved = nullptr;
};

// Folds both Shift bits into the left one and keeps the others: right Shift with Ctrl becomes left
// Shift with Ctrl, and no Shift stays none.
uint8_t either_shift(uint8_t flags) {
  const uint8_t shift = shift_flag_left_shift | shift_flag_right_shift;
  return static_cast<uint8_t>((flags & ~shift) | ((flags & shift) ? shift_flag_left_shift : 0));
}

struct window_key {
  const char* script_key;  // the same key as a script writes it
  SDL_Keycode sym;
  SDL_Scancode scan;
  Uint16 mod;
};

constexpr window_key window_keys[] = {
    {"Ctrl+Up", SDLK_UP, SDL_SCANCODE_UP, KMOD_LCTRL},
    {"Shift+F1", SDLK_F1, SDL_SCANCODE_F1, KMOD_LSHIFT},
    {"Alt+A", SDLK_a, SDL_SCANCODE_A, KMOD_LALT},
    {"Ctrl+C", SDLK_c, SDL_SCANCODE_C, KMOD_RCTRL},
    {"Shift+X", SDLK_x, SDL_SCANCODE_X, KMOD_LSHIFT},
    {"W", SDLK_w, SDL_SCANCODE_W, KMOD_NONE},
    {"Ctrl+Right", SDLK_RIGHT, SDL_SCANCODE_RIGHT, KMOD_LCTRL},
    {"Shift+Down", SDLK_DOWN, SDL_SCANCODE_DOWN, KMOD_LSHIFT},
    {"Alt+Left", SDLK_LEFT, SDL_SCANCODE_LEFT, KMOD_RALT},
    {"F8", SDLK_F8, SDL_SCANCODE_F8, KMOD_NONE},
    {"Ctrl+F12", SDLK_F12, SDL_SCANCODE_F12, KMOD_LCTRL},
    {"7", SDLK_7, SDL_SCANCODE_7, KMOD_NONE},
    {"Enter", SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE},
    {"Esc", SDLK_ESCAPE, SDL_SCANCODE_ESCAPE, KMOD_NONE},
    {"Space", SDLK_SPACE, SDL_SCANCODE_SPACE, KMOD_NONE},
    // A letter goes by what the layout prints on it, so Q stays Q on an AZERTY keyboard.
    {"Q", SDLK_q, SDL_SCANCODE_A, KMOD_NONE},
};

// The virtual machine serves as the reference: each key is parsed from its script form there,
// pushed as an SDL event here, and the two keystrokes are compared.
TEST_F(sdl_machine_test, window_keys_give_the_keystrokes_and_flags_of_the_virtual_machine) {
  for (const window_key& k : window_keys) {
    vm_script script;
    std::string error;
    ASSERT_TRUE(parse_script(std::string("key ") + k.script_key, script, error)) << error;
    virtual_machine vm(std::move(script));
    ASSERT_TRUE(vm.key_waiting()) << k.script_key;
    const uint8_t vm_flags = vm.shift_flags();
    const keystroke vm_key = vm.take_key();

    push_key(k.sym, k.scan, k.mod);
    ASSERT_TRUE(m->key_waiting()) << k.script_key;
    // A right-hand Shift sets the other Shift bit; either is Shift.
    EXPECT_EQ(either_shift(m->shift_flags()), either_shift(vm_flags)) << k.script_key;
    const keystroke key = m->take_key();
    EXPECT_EQ(key.scan_code, vm_key.scan_code) << k.script_key;
    EXPECT_EQ(key.char_code, vm_key.char_code) << k.script_key;
    // One key event must give exactly one keystroke; a leftover would be taken for the next table
    // entry.
    EXPECT_FALSE(m->key_waiting()) << k.script_key;
  }
  // The modifier state is global to SDL and would otherwise outlive this test.
  SDL_SetModState(KMOD_NONE);
}

TEST_F(sdl_machine_test, ctrl_c_in_the_window_is_a_keystroke_and_not_a_signal) {
  push_key(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
  ASSERT_TRUE(m->key_waiting());
  EXPECT_EQ(m->shift_flags(), shift_flag_ctrl);
  EXPECT_EQ(m->take_key().scan_code, 0x2E);
  EXPECT_EQ(interrupts, 0);
  SDL_SetModState(KMOD_NONE);
}

TEST_F(sdl_machine_test, closing_the_window_and_signals_reach_the_interrupt_handler) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // A close request is no key, so key_waiting answers false, yet the call runs the handler once.
  EXPECT_FALSE(m->key_waiting());
  EXPECT_EQ(interrupts, 1);
  // No machine call comes between the signals and the count, so the handler must have run by the
  // time raise returns: 1 + 3 = 4.
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) std::raise(sig);
  EXPECT_EQ(interrupts, 4);
}

TEST_F(sdl_machine_test, the_window_is_drawn_again_when_the_screen_changed) {
  // Lets the window catch up with the mode set in SetUp, so that the next call has nothing to
  // draw.
  m->key_waiting();
  const uint64_t before = m->frames_shown();
  m->key_waiting();
  EXPECT_EQ(m->frames_shown(), before) << "nothing changed";
  m->display_memory()[0] = 0x80;
  // The redraw may take more than one wait; the limit of 10 turns a missing frame into a failure
  // instead of a hang.
  for (int i = 0; i < 10 && m->frames_shown() == before; ++i) m->wait_for_event();
  EXPECT_EQ(m->frames_shown(), before + 1);
  m->set_video_mode(text_video_mode);
  EXPECT_EQ(m->get_video_mode(), text_video_mode);
  for (int i = 0; i < 10 && m->frames_shown() == before + 1; ++i) m->wait_for_event();
  EXPECT_EQ(m->frames_shown(), before + 2) << "the text screen is shown in the window";
}

TEST_F(sdl_machine_test, typed_lines_are_edited_with_backspace_and_echoed) {
  m->set_text_cursor(0, 0);
  push_key(SDLK_5, SDL_SCANCODE_5, KMOD_NONE);
  push_key(SDLK_4, SDL_SCANCODE_4, KMOD_NONE);
  push_key(SDLK_BACKSPACE, SDL_SCANCODE_BACKSPACE, KMOD_NONE);
  push_key(SDLK_PERIOD, SDL_SCANCODE_PERIOD, KMOD_NONE);
  push_key(SDLK_n, SDL_SCANCODE_N, KMOD_LSHIFT);
  push_key(SDLK_RETURN, SDL_SCANCODE_RETURN, KMOD_NONE);
  SDL_SetModState(KMOD_NONE);
  char buf[16];
  ASSERT_TRUE(m->read_typed_line(buf, sizeof buf));
  EXPECT_STREQ(buf, "5.N");
  // The buffer holds no line end, but the echo moves to the next row: three characters and a line
  // feed make the 4 compared.
  EXPECT_EQ(m->screen().screen_text().substr(0, 4), "5.N\n");
  EXPECT_EQ(m->screen().cursor_row(), 1);
}

TEST_F(sdl_machine_test, the_speaker_switches_on_and_off_with_or_without_an_audio_device) {
  m->speaker_off();
  m->speaker_on();
  m->wait_for_event();
  m->speaker_off();
  m->speaker_on();
  EXPECT_EQ(interrupts, 0);
}

TEST_F(sdl_machine_test, ticks_count_the_local_time_of_day) {
  const uint32_t t = m->ticks();
  EXPECT_LT(t, ticks_per_day);
  const uint32_t later = m->ticks();
  // A clock passing midnight between the two calls restarts near 0, which the 20 ticks allow for.
  EXPECT_TRUE(later >= t || later < 20) << "only midnight turns it back";
  m->wait_for_event();
  EXPECT_GT(m->free_memory_paragraphs(), 0u);
  EXPECT_LE(m->free_memory_paragraphs(), 0xFF00u);
}

}  // namespace
}  // namespace zevez
