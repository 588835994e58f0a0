// A full refill of the view from a cold cache: 60 tiles read from the demo map file, decoded
// and blitted, with the cursor and the status line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "frame/config.h"
#include "frame/program.h"
#include "map/map_view.h"
#include "platform/virtual_machine.h"
#include "screen/screen.h"

namespace {

void BM_refill_from_cold_cache(benchmark::State& state) {
  zevez::virtual_machine vm{zevez::vm_script{}};
  vm.set_standard_output(false);
  zevez::program p(vm);
  std::snprintf(p.cfg.map_file[0], sizeof p.cfg.map_file[0], "%s/data/demo/bodden.map",
                ZEVEZ_SOURCE_DIR);
  zevez::select_map(p, 1);
  zevez::init_screen(p);
  const zevez::map_header& h = p.map.header;
  zevez::geo_point middle{h.map_west + h.map_cols * h.tile_width / 2,
                          h.map_north - h.map_rows * h.tile_height / 2};
  for (auto _ : state) {
    p.g.view_col = p.g.view_row = zevez::nothing_shown;
    for (zevez::cache_slot& slot : p.view.tile_cache) slot.tile_col = slot.tile_row = -10;
    zevez::draw_view(p, middle, 1, -1);
    benchmark::DoNotOptimize(vm.display_memory()[0]);
  }
  state.counters["tiles/s"] =
      benchmark::Counter(60.0 * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_refill_from_cold_cache);

}  // namespace
