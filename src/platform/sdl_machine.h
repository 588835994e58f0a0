// The machine of a real desktop: a window (SDL2) for the two-colour screen and the keyboard,
// the host's local clock for the tick counter, POSIX signals for the interrupt signal, host
// files, POSIX serial devices and an SDL audio square wave for the speaker.
//
// Until the program first enters the graphics mode nothing of SDL is started: the text mode is
// the terminal the program runs in. The window opens at the first set_video_mode(0x11) (a
// failure refuses the mode); from then on it shows display memory, or the text screen while the
// text mode is set. The window also works under SDL_VIDEODRIVER=offscreen, without a display.
#pragma once

#include <SDL.h>
#include <signal.h>

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "platform/display.h"
#include "platform/machine.h"
#include "platform/posix_file.h"
#include "platform/posix_serial.h"

namespace zevez {

class sdl_machine final : public machine {
 public:
  // scale: window pixels per screen pixel, at least 1.
  explicit sdl_machine(int scale = 2);
  ~sdl_machine() override;
  sdl_machine(const sdl_machine&) = delete;
  sdl_machine& operator=(const sdl_machine&) = delete;

  // --- For tests and measurements ------------------------------------------------------------
  const display& screen() const { return screen_; }
  bool window_open() const { return window_ != nullptr; }
  // How many times the window has been drawn anew.
  uint64_t frames_shown() const { return frames_shown_; }
  // Called on the main thread right after each drawing of the window has been presented.
  void set_present_hook(std::function<void()> hook) { present_hook_ = std::move(hook); }

  // --- machine ---------------------------------------------------------------------------------
  uint8_t get_video_mode() override { return screen_.video_mode(); }
  void set_video_mode(uint8_t mode) override;
  uint8_t* display_memory() override { return screen_.memory(); }
  void set_text_cursor(int column, int row) override { screen_.set_text_cursor(column, row); }
  void console_write(std::string_view text) override { screen_.console_write(text); }

  // Key-down events of the window become keystrokes when they are taken from SDL's queue, here
  // and in wait_for_event; the buffer holds 32 (the BIOS holds 15) and drops what comes beyond.
  bool key_waiting() override;
  // The modifiers held now (SDL's modifier state).
  uint8_t shift_flags() override;
  keystroke take_key() override;
  // Typed keys (waiting ones first) edited with Backspace, echoed at the text cursor, ended by
  // Enter. False when the window closes or an interrupt signal arrives meanwhile. Without a
  // window the line comes from standard input.
  bool read_typed_line(char* buf, int size) override;

  // Seconds since local midnight x 1193182 / 65536.
  uint32_t ticks() override;
  // SIGINT, SIGTERM and SIGHUP and the closing of the window reach the handler.
  interrupt_handler hook_interrupt(interrupt_handler handler) override;
  // Sleeps until an SDL event (a key, the window, a serial byte) or the next tick boundary,
  // never longer than one tick; at once when a key waits.
  void wait_for_event() override;

  // What the host has available, capped at 0xFF00.
  uint32_t free_memory_paragraphs() override;

  std::unique_ptr<file> open_file(const char* name, file_mode mode) override {
    return files_.open(name, mode);
  }
  void close_all_files() override { files_.close_all(); }

  bool serial_port_present(int index, const char* device) override {
    return serial_->present(index, device);
  }
  bool open_serial_port(int index, const char* device, int baud, serial_sink& sink) override {
    return serial_->open(index, device, baud, sink);
  }
  void close_serial_port(int index) override { serial_->close(index); }

  // A square wave of 1193182 / 1024 Hz; silence when there is no audio device.
  void speaker_on() override;
  void speaker_off() override;

 private:
  bool open_window();
  void open_audio();
  void pump_events();
  void handle_event(const SDL_Event& e);
  // Draws the window when what it should show changed since it was last drawn. Drawings are at
  // least min_present_interval_ms apart; one held back is made at the next call after that.
  void show_if_changed();
  // Draws the rows of the picture that differ from what the window shows (all of them when
  // shown_once_ is false) into the window surface and updates just those bands of the window.
  void present();
  // Milliseconds until the next tick boundary, 1 to 55.
  uint32_t ms_to_next_tick();

  static void audio_callback(void* self, Uint8* stream, int len);

  int scale_;
  display screen_;
  posix_files files_;
  std::unique_ptr<posix_serial_ports> serial_;

  bool video_tried_ = false;
  SDL_Window* window_ = nullptr;
  // The reception threads push a wake-up event only while SDL's event queue exists.
  std::atomic<bool> events_ready_{false};
  uint32_t wake_event_ = 0;

  // What the window shows now, and the picture about to be shown.
  uint8_t shown_[display_memory_size] = {};
  uint8_t next_[display_memory_size] = {};
  uint8_t shown_mode_ = 0;
  uint64_t shown_text_changes_ = 0;
  bool shown_once_ = false;
  bool present_held_ = false;
  uint64_t last_present_ms_ = 0;
  uint64_t frames_shown_ = 0;
  std::function<void()> present_hook_;

  std::deque<keystroke> keys_;
  bool window_closed_ = false;
  struct sigaction saved_actions_[3] = {};  // SIGINT, SIGTERM, SIGHUP as found

  bool audio_tried_ = false;
  SDL_AudioDeviceID audio_device_ = 0;
  int audio_rate_ = 0;
  double audio_phase_ = 0;  // position in the wave period, 0..1; only the audio thread uses it
};

}  // namespace zevez
