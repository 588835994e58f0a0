// Position lines a second: parse_position_line under the demo's RMC format against the C
// library's sscanf called directly with the same pattern, over the real receiver captures.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "position/line_format.h"
#include "position/scanner.h"

namespace zevez {
namespace {

// The format of data/demo/demo.cfg.
const char* const rmc_pattern =
    "$%*2[A-Z]RMC%*[0-9.,]A,%2d%2d.%2d%1d%*[0-9,]N,%3d%2d.%2d%1d%*[0-9,]E,%d%*[.0-9],%d";

std::filesystem::path shared_dir() {
  if (const char* dir = std::getenv("ZEVEZ_SHARED_DIR")) return dir;
#ifdef ZEVEZ_SHARED_DIR
  return ZEVEZ_SHARED_DIR;
#else
  return "../shared";
#endif
}

// Arg 0: every line of the captures in nmea/ and the Bodden voyage (most lines of the captures
// are other sentences); arg 1: the Bodden voyage alone, every line a fix.
const std::vector<std::string>& lines(int which) {
  static std::vector<std::string> sets[2];
  std::vector<std::string>& set = sets[which];
  if (set.empty()) {
    std::vector<std::filesystem::path> files = {
        shared_dir() / "demo-track/bodden/greifswalder-bodden-20130630.rmc.nmea"};
    if (which == 0) {
      for (const auto& entry : std::filesystem::directory_iterator(shared_dir() / "nmea")) {
        if (entry.path().extension() == ".log") files.push_back(entry.path());
      }
    }
    for (const auto& name : files) {
      std::ifstream in(name, std::ios::binary);
      for (std::string s; std::getline(in, s);) set.push_back(s + "\n");
    }
  }
  return set;
}

void parse_position_line_demo_format(benchmark::State& state) {
  const std::vector<std::string>& set = lines(static_cast<int>(state.range(0)));
  virtual_machine vm{vm_script{}};
  auto p = std::make_unique<program>(vm);
  position_format& f = p->cfg.position_formats[0];
  std::snprintf(f.format_text, sizeof f.format_text, "%s", rmc_pattern);
  f.min_fields = 9;
  f.dmd_units = 1;
  for (int k = 0; k < 10; ++k) f.slots[k] = static_cast<int16_t>(k + 1);
  int64_t accepted = 0;
  for (auto _ : state) {
    for (const std::string& line : set) {
      geo_point point;
      int16_t course = 0;
      accepted += parse_position_line(*p, line.c_str(), point, course);
      benchmark::DoNotOptimize(point);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.size()));
  state.counters["accepted"] = static_cast<double>(accepted) / state.iterations();
}
BENCHMARK(parse_position_line_demo_format)->Arg(0)->Arg(1);

void scan_integers_demo_pattern(benchmark::State& state) {
  const std::vector<std::string>& set = lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& line : set) {
      int64_t v[scan_max_assigned];
      benchmark::DoNotOptimize(scan_integers(line.c_str(), rmc_pattern, v));
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.size()));
}
BENCHMARK(scan_integers_demo_pattern)->Arg(0)->Arg(1);

// The unsafe peer: the pattern handed to the C library as it is, with its ten destinations.
void sscanf_demo_pattern(benchmark::State& state) {
  const std::vector<std::string>& set = lines(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    for (const std::string& line : set) {
      int v[scan_max_assigned];
      benchmark::DoNotOptimize(std::sscanf(line.c_str(), rmc_pattern, &v[0], &v[1], &v[2], &v[3],
                                           &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]));
      benchmark::DoNotOptimize(v);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * set.size()));
}
BENCHMARK(sscanf_demo_pattern)->Arg(0)->Arg(1);

}  // namespace
}  // namespace zevez

BENCHMARK_MAIN();
