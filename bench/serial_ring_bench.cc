// The serial line ring alone: how many receiver lines a second it stores and hands out, in chunks
// as the reception thread delivers them.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "position/serial_driver.h"

namespace zevez {
namespace {

const std::string sentence =
    "$GPRMC,085859.000,A,5420.4611,N,01330.4455,E,3.37,125.79,300613,,,A*6F\r\n";

// A chunk of lines as one read() of the reception thread gives them, then every line taken.
void ring_store_and_take(benchmark::State& state) {
  const int lines = static_cast<int>(state.range(0));
  std::string chunk;
  for (int i = 0; i < lines; ++i) chunk += sentence;
  auto d = std::make_unique<serial_driver>();
  char out[ring_line_size];
  int64_t taken = 0;
  for (auto _ : state) {
    d->receive(reinterpret_cast<const uint8_t*>(chunk.data()), chunk.size());
    while (next_serial_line(*d, out)) ++taken;
    benchmark::DoNotOptimize(out);
  }
  state.SetItemsProcessed(taken);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * chunk.size());
}
BENCHMARK(ring_store_and_take)->Arg(1)->Arg(7)->Arg(19);

}  // namespace
}  // namespace zevez
