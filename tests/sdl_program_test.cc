// The whole program in the SDL window (SDL_VIDEODRIVER=offscreen): key events pushed into the
// window when it shows a given screen drive it, and Ctrl+C typed in the window ends it.
#include <gtest/gtest.h>

#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "frame/program.h"
#include "platform/sdl_machine.h"
#include "support/program_run.h"
#include "support/sdl_key_events.h"

namespace zevez {
namespace {

using testing::push_key;

// Ends a run that hangs with SIGTERM, which the window backend turns into the interrupt signal.
class watchdog {
 public:
  explicit watchdog(std::chrono::seconds limit)
      : thread_([this, limit] {
          std::unique_lock<std::mutex> lock(mutex_);
          if (!done_cv_.wait_for(lock, limit, [this] { return done_; })) std::raise(SIGTERM);
        }) {}
  ~watchdog() {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  std::mutex mutex_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

TEST(sdl_program, keys_typed_in_the_window_move_the_cursor_and_ctrl_c_ends_the_program) {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  testing::scratch_dir dir;
  testing::test_map map;
  map.cols = 10;
  map.rows = 20;
  const std::string map_name = dir.write("one.map", testing::make_map_file(map));
  const std::string config = dir.write("zevez.cfg", "map1_file=" + map_name + "\n");

  sdl_machine m(1);
  std::string first_status, moved_status;
  m.set_present_hook([&] {
    if (m.get_video_mode() != graphics_video_mode) return;
    const std::string text = m.screen().screen_text();
    const std::string status = text.substr(0, text.find('\n'));
    if (first_status.empty() && status.starts_with("A1 ")) {
      first_status = status;
      push_key(SDLK_UP, SDL_SCANCODE_UP, KMOD_NONE);
    } else if (!first_status.empty() && moved_status.empty() && status.starts_with("M1 ")) {
      moved_status = status;
      push_key(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
    }
  });
  const char* args[] = {config.c_str()};
  int status;
  {
    watchdog guard(std::chrono::seconds(30));
    status = run_program(m, 1, args);
  }
  SDL_SetModState(KMOD_NONE);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(first_status, "A1  N35'53\"20.0  E139'10\"40.0");
  EXPECT_EQ(moved_status, "M1  N35'53\"21.0  E139'10\"40.0") << "one dot north";
  EXPECT_EQ(m.get_video_mode(), text_video_mode);
}

}  // namespace
}  // namespace zevez
