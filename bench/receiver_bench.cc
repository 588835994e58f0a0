// One receiver fix through the program: the line stored in the ring, taken, parsed, made a track
// point, logged (written and flushed) and shown (draw_view without a refill), on the virtual
// machine so that only the program's own work is timed.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "frame/program.h"
#include "platform/virtual_machine.h"
#include "screen/screen.h"

namespace zevez {
namespace {

const std::string sentence =
    "$GPRMC,085859.000,A,5420.4611,N,01330.4455,E,3.37,125.79,300613,,,A*6F\r\n";

void write_file(const std::string& name, const std::string& bytes) {
  std::FILE* f = std::fopen(name.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

std::string le(int32_t v, int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
  return s;
}

void receiver_fix(benchmark::State& state) {
  const bool logging = state.range(0) != 0;
  char dir_name[] = "/tmp/zevez_bench_XXXXXX";
  std::string dir = mkdtemp(dir_name);
  // One blank tile over the bay, 13.3 E to 13.6 E and 54.4 N to 54.0 N.
  write_file(dir + "/bay.map", std::string("DEDURA1\0", 8) + le(1, 2) + le(1, 2) + le(4788000, 4) +
                                   le(19584000, 4) + le(108000, 4) + le(144000, 4) + le(0, 4));
  write_file(dir + "/zevez.cfg",
             "map1_file=" + dir + "/bay.map\n" +
                 "form1_str=$GPRMC,%*d.%*d,A,%2d%2d.%2d%1d%*d,N,%3d%2d.%2d%1d%*d,E,%d.%*d,%d\n"
                 "form1_val=10,dmd,1,2,3,4,5,6,7,8,9,10\n" +
                 (logging ? "log_file=" + dir + "/received.log\n" : std::string()));
  virtual_machine vm(vm_script{});
  vm.set_standard_output(false);
  auto p = std::make_unique<program>(vm);
  load_config(*p, (dir + "/zevez.cfg").c_str());
  select_map(*p, 1);
  init_screen(*p);
  open_receiver(*p, 1, 4800);
  for (auto _ : state) {
    p->serial.receive(reinterpret_cast<const uint8_t*>(sentence.data()), sentence.size());
    benchmark::DoNotOptimize(process_receiver_lines(*p));
  }
  state.SetItemsProcessed(state.iterations());
  close_receiver(*p);
  p.reset();
  std::remove((dir + "/received.log").c_str());
  std::remove((dir + "/bay.map").c_str());
  std::remove((dir + "/zevez.cfg").c_str());
  rmdir(dir.c_str());
}
BENCHMARK(receiver_fix)->ArgName("log")->Arg(0)->Arg(1);

}  // namespace
}  // namespace zevez
