// Time from a key press in the SDL window to the window showing its effect: the whole program
// runs on the window backend (offscreen, or X11 when DISPLAY is set) over the Baltic demo map,
// and each iteration pushes Left or Right into SDL's event queue at an arbitrary moment and
// stops the clock when a present shows the status line with the moved longitude.
#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>

#include "frame/program.h"
#include "platform/console_font.h"
#include "platform/sdl_machine.h"
#include "support/sdl_key_events.h"

namespace zevez {
namespace {

using clock_type = std::chrono::steady_clock;
using testing::push_key;

// Text row 0 of the graphics screen: the status line.
std::string status_line(const uint8_t* memory) {
  std::string line;
  for (int col = 0; col < 80; ++col) {
    uint8_t cell[glyph_height];
    for (int y = 0; y < glyph_height; ++y) cell[y] = memory[y * screen_bytes_per_row + col];
    const char c = recognise_glyph(cell);
    line += c ? c : ' ';
  }
  return line;
}

struct probe {
  std::mutex mutex;
  std::condition_variable changed;
  std::string shown;  // status line of the last present
  clock_type::time_point shown_at;
  bool ready = false;
};

void key_press_to_window(benchmark::State& state) {
  if (!std::getenv("DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  const std::string config = "/tmp/zevez_latency_bench.cfg";
  {
    std::FILE* f = std::fopen(config.c_str(), "w");
    std::fprintf(f, "map1_file=%s/data/demo/baltic.map\n", ZEVEZ_SOURCE_DIR);
    std::fclose(f);
  }
  probe p;
  std::thread program([&] {
    sdl_machine m(2);
    m.set_present_hook([&] {
      const clock_type::time_point now = clock_type::now();
      if (m.get_video_mode() != graphics_video_mode) return;
      std::string line = status_line(m.display_memory());
      std::lock_guard<std::mutex> lock(p.mutex);
      p.shown = std::move(line);
      p.shown_at = now;
      p.ready = p.shown[0] != ' ';
      p.changed.notify_all();
    });
    const char* args[] = {config.c_str()};
    run_program(m, 1, args);
  });
  {
    std::unique_lock<std::mutex> lock(p.mutex);
    p.changed.wait(lock, [&] { return p.ready; });
  }
  std::mt19937 random(1);
  bool left = true;
  double worst = 0;
  for (auto _ : state) {
    // Presses fall at any moment of the program's wait for the next tick.
    std::this_thread::sleep_for(std::chrono::microseconds(20000 + random() % 60000));
    std::unique_lock<std::mutex> lock(p.mutex);
    const std::string before = p.shown;
    const clock_type::time_point pushed = clock_type::now();
    push_key(left ? SDLK_LEFT : SDLK_RIGHT, left ? SDL_SCANCODE_LEFT : SDL_SCANCODE_RIGHT,
             KMOD_NONE);
    left = !left;
    p.changed.wait(lock, [&] { return p.shown != before; });
    const double seconds = std::chrono::duration<double>(p.shown_at - pushed).count();
    worst = std::max(worst, seconds);
    state.SetIterationTime(seconds);
  }
  state.counters["worst_ms"] = worst * 1000;
  push_key(SDLK_c, SDL_SCANCODE_C, KMOD_LCTRL);
  program.join();
  SDL_SetModState(KMOD_NONE);
  std::remove(config.c_str());
}
BENCHMARK(key_press_to_window)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace zevez

BENCHMARK_MAIN();
