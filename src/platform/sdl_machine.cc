// The SDL2 window backend.
#include "platform/sdl_machine.h"

#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/bios_keys.h"

namespace zevez {
namespace {

// The handler the program registered, and a count of the signals delivered. Namespace-scope
// because a signal handler can reach nothing else; both are lock-free atomics, which a signal
// handler may use.
std::atomic<interrupt_handler> registered_handler{nullptr};
// read_typed_line compares this count with the value it had on entry, so a signal ends the typing
// whatever the registered handler does. Only inequality matters, so a wrap to 0 does no harm.
std::atomic<unsigned> signals_delivered{0};
static_assert(std::atomic<interrupt_handler>::is_always_lock_free);
static_assert(std::atomic<unsigned>::is_always_lock_free);

// The index here is also the index into saved_actions_: the constructor saves by it and the
// destructor restores by it.
constexpr int hooked_signals[3] = {SIGINT, SIGTERM, SIGHUP};

void on_signal(int sig) {
  signals_delivered.fetch_add(1);
  const interrupt_handler h = registered_handler.load();
  // The signal being handled is blocked until this function returns, so the raise below stays
  // pending and takes effect with the default action on return.
  if (h) {
    h();
  } else {
    // No handler registered: the default action, which ends the process.
    ::signal(sig, SIG_DFL);
    ::raise(sig);
  }
}

// handle_event drops a keystroke that arrives while 32 are waiting; the older ones are kept.
constexpr int key_buffer_size = 32;
constexpr uint64_t min_present_interval_ms = 8;  // keeps a redraw within a 60 Hz frame
constexpr uint32_t max_wait_ms = 55;             // one tick, rounded up
constexpr int16_t speaker_amplitude = 6000;
// 1193182 / 1024 is about 1165.2 Hz.
constexpr double speaker_hz = 1193182.0 / 1024.0;

std::optional<pc_key> key_of(const SDL_Keysym& k) {
  // Letters by what the layout prints on them (the commands are mnemonics); every other key by
  // its place, as the PC's scan codes are.
  if (k.sym >= SDLK_a && k.sym <= SDLK_z) {
    // Relies on pc_key listing a to z in alphabetical order without gaps: SDLK_c gives pc_key::a +
    // 2.
    return static_cast<pc_key>(static_cast<int>(pc_key::a) + (k.sym - SDLK_a));
  }
  const SDL_Scancode s = k.scancode;
  // Reached when the layout prints no Latin letter on the key, Cyrillic for instance; its place
  // then decides.
  if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
    return static_cast<pc_key>(static_cast<int>(pc_key::a) + (s - SDL_SCANCODE_A));
  }
  // SDL numbers the digit keys 1 to 9 and then 0, so 0 falls outside this arithmetic and has its
  // own case below. The keypad is split the same way.
  if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_9) {
    return static_cast<pc_key>(static_cast<int>(pc_key::digit_1) + (s - SDL_SCANCODE_1));
  }
  if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F12) {
    return static_cast<pc_key>(static_cast<int>(pc_key::f1) + (s - SDL_SCANCODE_F1));
  }
  if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) {
    return static_cast<pc_key>(static_cast<int>(pc_key::kp_1) + (s - SDL_SCANCODE_KP_1));
  }
  switch (s) {
    case SDL_SCANCODE_0:
      return pc_key::digit_0;
    case SDL_SCANCODE_UP:
      return pc_key::up;
    case SDL_SCANCODE_DOWN:
      return pc_key::down;
    case SDL_SCANCODE_LEFT:
      return pc_key::left;
    case SDL_SCANCODE_RIGHT:
      return pc_key::right;
    case SDL_SCANCODE_HOME:
      return pc_key::home;
    case SDL_SCANCODE_END:
      return pc_key::end;
    case SDL_SCANCODE_PAGEUP:
      return pc_key::page_up;
    case SDL_SCANCODE_PAGEDOWN:
      return pc_key::page_down;
    case SDL_SCANCODE_INSERT:
      return pc_key::insert;
    case SDL_SCANCODE_DELETE:
      return pc_key::del;
    case SDL_SCANCODE_RETURN:
      return pc_key::enter;
    case SDL_SCANCODE_ESCAPE:
      return pc_key::esc;
    case SDL_SCANCODE_SPACE:
      return pc_key::space;
    case SDL_SCANCODE_BACKSPACE:
      return pc_key::backspace;
    case SDL_SCANCODE_TAB:
      return pc_key::tab;
    case SDL_SCANCODE_MINUS:
      return pc_key::minus;
    case SDL_SCANCODE_EQUALS:
      return pc_key::equals;
    case SDL_SCANCODE_LEFTBRACKET:
      return pc_key::left_bracket;
    case SDL_SCANCODE_RIGHTBRACKET:
      return pc_key::right_bracket;
    case SDL_SCANCODE_SEMICOLON:
      return pc_key::semicolon;
    case SDL_SCANCODE_APOSTROPHE:
      return pc_key::apostrophe;
    case SDL_SCANCODE_GRAVE:
      return pc_key::grave;
    case SDL_SCANCODE_BACKSLASH:
      return pc_key::backslash;
    case SDL_SCANCODE_COMMA:
      return pc_key::comma;
    case SDL_SCANCODE_PERIOD:
      return pc_key::period;
    case SDL_SCANCODE_SLASH:
      return pc_key::slash;
    case SDL_SCANCODE_KP_0:
      return pc_key::kp_0;
    case SDL_SCANCODE_KP_PERIOD:
      return pc_key::kp_period;
    case SDL_SCANCODE_KP_ENTER:
      return pc_key::kp_enter;
    case SDL_SCANCODE_KP_PLUS:
      return pc_key::kp_plus;
    case SDL_SCANCODE_KP_MINUS:
      return pc_key::kp_minus;
    case SDL_SCANCODE_KP_MULTIPLY:
      return pc_key::kp_multiply;
    case SDL_SCANCODE_KP_DIVIDE:
      return pc_key::kp_divide;
    // Keys without a pc_key, such as Shift by itself, give nothing, and handle_event ignores them.
    default:
      return std::nullopt;
  }
}

// The two Shift keys keep separate bits, while KMOD_CTRL and KMOD_ALT match the key on either
// side.
uint8_t flags_of(Uint16 mod) {
  uint8_t f = 0;
  if (mod & KMOD_RSHIFT) f |= shift_flag_right_shift;
  if (mod & KMOD_LSHIFT) f |= shift_flag_left_shift;
  if (mod & KMOD_CTRL) f |= shift_flag_ctrl;
  if (mod & KMOD_ALT) f |= shift_flag_alt;
  return f;
}

// Microseconds since local midnight, from the host's clock.
int64_t local_day_microseconds() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm fields{};
  localtime_r(&now.tv_sec, &fields);
  // These are wall clock fields, not elapsed time, so a daylight saving change makes the result
  // jump with the clock. 01:02:03 gives 3723 seconds.
  const int64_t seconds = fields.tm_hour * 3600 + fields.tm_min * 60 + fields.tm_sec;
  return seconds * 1000000 + now.tv_nsec / 1000;
}

// 64-bit: a day of microseconds times 1193182 is about 1.0e17.
constexpr int64_t ticks_at(int64_t microseconds) {
  // The rate is 1193182 / 65536, about 18.2 ticks a second. Multiplying first keeps the fraction
  // until the final division: 54925 microseconds still give 0, 54926 give 1. The cast keeps the
  // divisor, 65536000000, from overflowing int.
  return microseconds * 1193182 / (int64_t{65536} * 1000000);
}

}  // namespace

sdl_machine::sdl_machine(int scale) : scale_(scale < 1 ? 1 : scale) {
  serial_ = std::make_unique<posix_serial_ports>([this] {
    // Runs on a reception thread. Until open_window has set the flag, SDL has no event queue and
    // wake_event_ has no number, so nothing may be pushed.
    if (!events_ready_.load()) return;
    SDL_Event e{};
    e.type = wake_event_;
    SDL_PushEvent(&e);
  });
  // sa_flags stays 0, without SA_RESTART, so a signal can break off a blocking read of standard
  // input instead of having it resumed.
  struct sigaction action {};
  action.sa_handler = on_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < 3; ++i) sigaction(hooked_signals[i], &action, &saved_actions_[i]);
}

sdl_machine::~sdl_machine() {
  // The reception threads end first: they may push events.
  events_ready_.store(false);
  // Destroying the ports joins their threads, so after this line the callback that uses this
  // object can no longer run.
  serial_.reset();
  // The audio callback reads members of this object from SDL's audio thread, so the device has to
  // be closed while they still exist.
  if (audio_device_) SDL_CloseAudioDevice(audio_device_);
  if (window_) SDL_DestroyWindow(window_);
  if (video_tried_ || audio_tried_) SDL_Quit();
  for (int i = 0; i < 3; ++i) sigaction(hooked_signals[i], &saved_actions_[i], nullptr);
}

bool sdl_machine::open_window() {
  // There is one attempt only: after a failure each later call gives false at once and no second
  // message is printed.
  if (video_tried_) return window_ != nullptr;
  video_tried_ = true;
  // The signals are this backend's own business (sigaction above).
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  // The window surface is drawn directly. Left to itself SDL would back it with a GL texture,
  // starting a GL driver (and its threads) that a two-colour picture has no use for.
  SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_DEFAULT);
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "zevez: no SDL video: %s\n", SDL_GetError());
    return false;
  }
  window_ = SDL_CreateWindow("zevez", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             screen_width * scale_, screen_height * scale_, 0);
  if (!window_ || !SDL_GetWindowSurface(window_)) {
    std::fprintf(stderr, "zevez: no window: %s\n", SDL_GetError());
    if (window_) SDL_DestroyWindow(window_);
    window_ = nullptr;
    return false;
  }
  // Keys are read as key-down events; text input events would only pile up.
  SDL_StopTextInput();
  // The event's content is never looked at; handle_event ignores it. It exists to end
  // SDL_WaitEventTimeout, so sharing SDL_USEREVENT when no number is free works too.
  wake_event_ = SDL_RegisterEvents(1);
  if (wake_event_ == static_cast<uint32_t>(-1)) wake_event_ = SDL_USEREVENT;
  // Set last, so that a reception thread that sees true also sees the final wake_event_.
  events_ready_.store(true);
  return true;
}

void sdl_machine::set_video_mode(uint8_t mode) {
  // The window comes first: if it cannot be opened, the mode and the screen stay as they were.
  if (mode == graphics_video_mode && !open_window()) return;
  if (!screen_.set_video_mode(mode)) return;
  show_if_changed();
}

void sdl_machine::handle_event(const SDL_Event& e) {
  switch (e.type) {
    case SDL_KEYDOWN: {
      const std::optional<pc_key> key = key_of(e.key.keysym);
      if (!key) break;
      const std::optional<keystroke> k = bios_keystroke(*key, flags_of(e.key.keysym.mod));
      // Key repeats arrive as key-down events too and are not filtered, so a held key fills the
      // buffer like repeated presses.
      if (k && keys_.size() < key_buffer_size) keys_.push_back(*k);
      break;
    }
    case SDL_QUIT:
      // The window was closed: the same as an interrupt signal.
      window_closed_ = true;
      // Here the handler runs on the main thread, not in signal context.
      if (const interrupt_handler h = registered_handler.load()) h();
      break;
    case SDL_WINDOWEVENT:
      // Uncovered or resized: draw again.
      if (e.window.event == SDL_WINDOWEVENT_EXPOSED ||
          e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
        // Makes show_if_changed skip both the comparison and the minimum interval, and present
        // draw every row.
        shown_once_ = false;
      }
      break;
    default:
      break;
  }
}

void sdl_machine::pump_events() {
  if (!events_ready_.load()) return;
  SDL_Event e;
  while (SDL_PollEvent(&e)) handle_event(e);
}

void sdl_machine::show_if_changed() {
  if (!window_) return;
  const uint8_t mode = screen_.video_mode();
  bool changed = !shown_once_ || mode != shown_mode_;
  if (!changed) {
    // The core writes display memory directly and reports nothing, so graphics mode compares all
    // of it with the copy last shown. Text mode has a change counter, which is cheaper.
    changed = mode == graphics_video_mode
                  ? std::memcmp(screen_.memory(), shown_, display_memory_size) != 0
                  : screen_.text_changes() != shown_text_changes_;
  }
  if (!changed) {
    // A change that was held back may have been undone since; then nothing is left to show.
    present_held_ = false;
    return;
  }
  if (shown_once_ && SDL_GetTicks64() - last_present_ms_ < min_present_interval_ms) {
    // The waiting loops look at this flag and shorten their timeout, so that the held picture
    // appears even if no event arrives.
    present_held_ = true;
    return;
  }
  present();
}

void sdl_machine::present() {
  screen_.render(next_);
  // Has to be read before shown_once_ is set below. When true, shown_ may not match what the
  // window holds, so no row is skipped.
  const bool whole = !shown_once_;
  shown_mode_ = screen_.video_mode();
  shown_text_changes_ = screen_.text_changes();
  shown_once_ = true;
  present_held_ = false;
  // Fetched for each picture because SDL invalidates the surface when the window is resized.
  SDL_Surface* surface = SDL_GetWindowSurface(window_);
  if (!surface) return;
  const int bpp = surface->format->BytesPerPixel;
  const uint32_t lit = SDL_MapRGB(surface->format, 255, 255, 255);
  const uint32_t unlit = SDL_MapRGB(surface->format, 0, 0, 0);
  const int width = screen_width * scale_;
  const int height = screen_height * scale_;
  // The loops below write width x height pixels without further checks, so a smaller surface must
  // be refused.
  if (surface->w < width || surface->h < height) return;
  if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
  // Bands of changed rows, each updated as one rectangle.
  SDL_Rect bands[16];
  int band_count = 0;
  for (int y = 0; y < screen_height; ++y) {
    const uint8_t* row = next_ + y * screen_bytes_per_row;
    if (!whole && std::memcmp(row, shown_ + y * screen_bytes_per_row, screen_bytes_per_row) == 0) {
      continue;
    }
    uint8_t* out = static_cast<uint8_t*>(surface->pixels) + y * scale_ * surface->pitch;
    for (int x = 0; x < screen_width; ++x) {
      // Leftmost pixel in the highest bit: x = 10 tests byte 1 with mask 0x80 >> 2 = 0x20.
      const uint32_t colour = (row[x >> 3] & (0x80 >> (x & 7))) ? lit : unlit;
      for (int s = 0; s < scale_; ++s) {
        // The low bytes of the mapped value are the pixel (little-endian).
        std::memcpy(out + (x * scale_ + s) * bpp, &colour, bpp);
      }
    }
    // Only the first of the scale_ surface lines is computed; the others are copies of it.
    for (int s = 1; s < scale_; ++s) std::memcpy(out + s * surface->pitch, out, width * bpp);
    SDL_Rect* last = band_count > 0 ? &bands[band_count - 1] : nullptr;
    // Joins this row to the last band when at most 16 unchanged rows lie between. At scale 1,
    // after a band of row 0 alone, row 17 extends it to height 18, while row 18 starts a new band.
    if (last && last->y + last->h >= y * scale_ - 16 * scale_) {
      last->h = (y + 1) * scale_ - last->y;
    } else if (band_count < 16) {
      bands[band_count++] = SDL_Rect{0, y * scale_, width, scale_};
    } else {
      // All 16 bands are in use, so the last one stretches down to this row; it may cover
      // unchanged rows, which costs time but not correctness.
      last->h = (y + 1) * scale_ - last->y;
    }
  }
  if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
  std::memcpy(shown_, next_, display_memory_size);
  if (band_count > 0) {
    if (whole) {
      SDL_UpdateWindowSurface(window_);
    } else {
      SDL_UpdateWindowSurfaceRects(window_, bands, band_count);
    }
  }
  last_present_ms_ = SDL_GetTicks64();
  ++frames_shown_;
  if (present_hook_) present_hook_();
}

bool sdl_machine::key_waiting() {
  // Polling for a key also drives the window: events are handled and the picture refreshed here,
  // so a core that keeps polling needs no separate redraw call.
  pump_events();
  show_if_changed();
  return !keys_.empty();
}

uint8_t sdl_machine::shift_flags() {
  if (!events_ready_.load()) return 0;
  // SDL updates this state as events are pumped, so it is as recent as the last pump.
  return flags_of(static_cast<Uint16>(SDL_GetModState()));
}

keystroke sdl_machine::take_key() {
  if (keys_.empty()) return {};
  const keystroke k = keys_.front();
  keys_.pop_front();
  return k;
}

bool sdl_machine::read_typed_line(char* buf, int size) {
  if (size <= 0) return false;
  buf[0] = '\0';
  // Without a window the line comes from standard input, where the terminal does the echo and
  // editing.
  if (!window_) {
    if (!std::fgets(buf, size, stdin)) {
      buf[0] = '\0';
      return false;
    }
    // strcspn gives the full length when there is no newline, so a line cut off by size stays
    // intact; its rest is left for the next read.
    buf[std::strcspn(buf, "\n")] = '\0';
    return true;
  }
  const unsigned signals_before = signals_delivered.load();
  int n = 0;
  for (;;) {
    pump_events();
    while (!keys_.empty()) {
      const uint8_t c = take_key().char_code;
      if (c == '\r') {
        console_write("\n");
        show_if_changed();
        return true;
      }
      if (c == '\b') {
        if (n > 0) {
          buf[--n] = '\0';
          // The console's "\b" only moves the cursor, so the character is overwritten with a blank
          // and the cursor moved back again.
          console_write("\b \b");
        }
      } else if (c >= 0x20 && c <= 0x7E && n < size - 1) {
        buf[n++] = static_cast<char>(c);
        buf[n] = '\0';
        console_write(std::string_view(buf + n - 1, 1));
      }
    }
    // Checked after the waiting keys, so an Enter already in the buffer still completes the line.
    if (window_closed_ || signals_delivered.load() != signals_before) {
      buf[0] = '\0';
      return false;
    }
    show_if_changed();
    SDL_Event e;
    // A signal produces no SDL event, so the wait is limited to 55 ms to get back to the check
    // above; 1 ms when a picture is held back.
    if (SDL_WaitEventTimeout(&e, present_held_ ? 1 : static_cast<int>(max_wait_ms))) {
      handle_event(e);
    }
  }
}

uint32_t sdl_machine::ticks() {
  const int64_t t = ticks_at(local_day_microseconds());
  // A full day at the exact rate is about 1573042.7 ticks, but the counter has only 1573040
  // values. It therefore stands at 1573039 for the last moments before midnight.
  return static_cast<uint32_t>(t < ticks_per_day ? t : ticks_per_day - 1);
}

uint32_t sdl_machine::ms_to_next_tick() {
  const int64_t now = local_day_microseconds();
  const int64_t next = ticks_at(now) + 1;
  // The first microsecond at which the counter shows the next tick.
  const int64_t boundary = (next * 65536 * 1000000 + 1193182 - 1) / 1193182;
  // Rounded up so that the wait does not end just before the tick. With now = 0 the boundary is
  // 54926 microseconds, which gives 55 ms.
  const int64_t ms = (boundary - now + 999) / 1000;
  return static_cast<uint32_t>(ms < 1 ? 1 : ms > max_wait_ms ? max_wait_ms : ms);
}

interrupt_handler sdl_machine::hook_interrupt(interrupt_handler handler) {
  // One atomic exchange, so a signal finds either the old handler or the new one. Passing nullptr
  // brings back on_signal's default action.
  return registered_handler.exchange(handler);
}

void sdl_machine::wait_for_event() {
  uint32_t timeout = ms_to_next_tick();
  if (!events_ready_.load()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(timeout));
    return;
  }
  pump_events();
  show_if_changed();
  // The pump has already taken these events off SDL's queue, so waiting now would sleep although
  // there is work.
  if (!keys_.empty() || window_closed_) return;
  if (present_held_) {
    const uint64_t since = SDL_GetTicks64() - last_present_ms_;
    // With 3 ms gone since the last picture, 5 remain. The minimum of 1 keeps the wait from
    // turning into a busy loop.
    const uint64_t left = since >= min_present_interval_ms ? 1 : min_present_interval_ms - since;
    if (left < timeout) timeout = static_cast<uint32_t>(left);
  }
  SDL_Event e;
  if (SDL_WaitEventTimeout(&e, static_cast<int>(timeout))) {
    // SDL_WaitEventTimeout has removed this event from the queue, so it must be handled here
    // before the rest are pumped.
    handle_event(e);
    pump_events();
  }
  show_if_changed();
}

uint32_t sdl_machine::free_memory_paragraphs() {
  const long pages = sysconf(_SC_AVPHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  // sysconf gives -1 when it cannot tell; that counts as no free memory.
  if (pages <= 0 || page_size <= 0) return 0;
  const uint64_t paragraphs = static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / 16;
  return paragraphs > 0xFF00 ? 0xFF00 : static_cast<uint32_t>(paragraphs);
}

void sdl_machine::open_audio() {
  // Set before the attempt, so a failure is not retried and the speaker simply stays silent.
  audio_tried_ = true;
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want{};
  want.freq = 22050;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 512;
  want.callback = audio_callback;
  want.userdata = this;
  SDL_AudioSpec have{};
  // SDL opens the device paused, so the callback does not run before audio_rate_ is set below.
  audio_device_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
  if (audio_device_) audio_rate_ = have.freq;
}

void sdl_machine::audio_callback(void* self, Uint8* stream, int len) {
  sdl_machine& m = *static_cast<sdl_machine*>(self);
  int16_t* samples = reinterpret_cast<int16_t*>(stream);
  const int count = len / static_cast<int>(sizeof(int16_t));
  const double step = speaker_hz / m.audio_rate_;
  for (int i = 0; i < count; ++i) {
    // A square wave: high for the first half of each period, low for the second.
    samples[i] = m.audio_phase_ < 0.5 ? speaker_amplitude : -speaker_amplitude;
    m.audio_phase_ += step;
    // The phase lives in the object, so the wave continues smoothly from one buffer to the next.
    // At 22050 Hz the step is about 0.053, so one subtraction is enough.
    if (m.audio_phase_ >= 1.0) m.audio_phase_ -= 1.0;
  }
}

void sdl_machine::speaker_on() {
  if (!audio_tried_) open_audio();
  // The device plays only while the speaker is on; paused it costs nothing.
  if (audio_device_) SDL_PauseAudioDevice(audio_device_, 0);
}

void sdl_machine::speaker_off() {
  // The device stays open for the next tone; if it was never opened there is nothing to pause.
  if (audio_device_) SDL_PauseAudioDevice(audio_device_, 1);
}

}  // namespace zevez
