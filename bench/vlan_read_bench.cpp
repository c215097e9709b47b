// Reading the whole VLAN table (1024 groups, one request each) against the
// emulated box with line timing at 230400 Bd, beside the wire time of the
// frames that the reading exchanges (10 bits per byte). The last lines printed
// are the ratio of the two, plain and with the converter's cost of 1 ms per
// driver call that a real converter spends on a USB transfer; the link should
// add little to the wire time either way (a frame is one driver call).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>

#include "device/switchlib/tables.h"
#include "device/zolt_device.h"
#include "bench/vlan_wire.h"
#include "emulator/emulator.h"

namespace {

using qelgui::zolt::ZOLTDevice;


double g_ratio = 0.0;          // the last run's read time over wire time
double g_ratioCallCost = 0.0;  // the same with the call cost on


// state.range(0): the cost of one driver call in microseconds.
void BM_VlanTableRead(benchmark::State& state) {
  auto& driver = qelgui::emu::EmulatedDriver::Install();
  driver.SetCallCost(std::chrono::microseconds(state.range(0)));
  qelgui::emu::BoxConfig config;
  config.lineTiming = true;
  qelgui::emu::Box& box = driver.AddBox(config);
  if (ZOLTDevice::GetInstance().Connect(config.serialNumber) != qelgui::zolt::kLinkOk) {
    state.SkipWithError("no connect");
    return;
  }

  const double wireSeconds = vlanwire::FillVlanTable(box);

  VlanEntry entries[4];
  double readSeconds = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint16_t g = 0; g < 1024; ++g) {
      if (vlan_tab_entry_read(g, entries) != 1) {
        state.SkipWithError("group read failed");
        break;
      }
    }
    readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
  }
  ZOLTDevice::GetInstance().Disconnect();
  if (runs == 0) return;
  const double perRun = readSeconds / static_cast<double>(runs);
  const double ratio = perRun / wireSeconds;
  (state.range(0) == 0 ? g_ratio : g_ratioCallCost) = ratio;
  state.counters["wire_ms"] = wireSeconds * 1000.0;
  state.counters["read_ms"] = perRun * 1000.0;
  state.counters["ratio"] = ratio;
}
BENCHMARK(BM_VlanTableRead)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("vlan read/wire ratio: %.3f\n", g_ratio);
  std::printf("vlan read/wire ratio with call cost: %.3f\n", g_ratioCallCost);
  return 0;
}
