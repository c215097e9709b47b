// Reading the whole VLAN table (1024 groups, one request each) through the
// libftdi1 backend, with the emulated box (line timing at 230400 Bd) behind a
// modelled converter chip: 64-byte USB packets with two status bytes, the
// latency timer of 2 ms that the adapter sets, and 1 ms for every bulk
// transfer. The least time this allows is the wire time of every request and
// answer (10 bits per byte), one transfer per request, and one latency period
// and one transfer per answer; the first line printed is the reading's time
// over that, the second its time over the plain wire time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "device/switchlib/tables.h"
#include "device/zolt_device.h"
#include "bench/vlan_wire.h"
#include "emulator/emulator.h"
#include "emulator/usb/emulated_usb.h"
#include "platform/ftdi_libftdi.h"

namespace {

using qelgui::zolt::ZOLTDevice;

constexpr auto kUsbTime = std::chrono::microseconds(1000);
constexpr double kLatencySeconds = 0.002;
constexpr int kGroups = 1024;

double g_ratioLeast = 0.0;  // read time over the least time the chip allows
double g_ratioWire = 0.0;   // read time over the wire time


void BM_VlanTableReadOnModelledConverter(benchmark::State& state) {
  auto& emulated = qelgui::emu::InstallEmulatedUsb(kUsbTime);
  auto driver = std::make_unique<qelgui::platform::LibftdiDriver>(qelgui::emu::EmulatedUsbCalls());
  qelgui::platform::SetDriver(driver.get());
  qelgui::emu::BoxConfig config;
  config.lineTiming = true;
  qelgui::emu::Box& box = emulated.AddBox(config);
  if (ZOLTDevice::GetInstance().Connect(config.serialNumber) != qelgui::zolt::kLinkOk) {
    state.SkipWithError("no connect");
    qelgui::platform::SetDriver(nullptr);
    return;
  }

  const double wireSeconds = vlanwire::FillVlanTable(box);
  const double usbSeconds = std::chrono::duration<double>(kUsbTime).count();
  const double leastSeconds = wireSeconds + kGroups * (usbSeconds + kLatencySeconds + usbSeconds);

  VlanEntry entries[4];
  double readSeconds = 0.0;
  int64_t runs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    for (uint16_t g = 0; g < kGroups; ++g) {
      if (vlan_tab_entry_read(g, entries) != 1) {
        state.SkipWithError("group read failed");
        break;
      }
    }
    readSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;
  }
  ZOLTDevice::GetInstance().Disconnect();
  qelgui::platform::SetDriver(nullptr);
  driver.reset();
  if (runs == 0) return;
  const double perRun = readSeconds / static_cast<double>(runs);
  g_ratioLeast = perRun / leastSeconds;
  g_ratioWire = perRun / wireSeconds;
  state.counters["wire_ms"] = wireSeconds * 1000.0;
  state.counters["least_ms"] = leastSeconds * 1000.0;
  state.counters["read_ms"] = perRun * 1000.0;
}
BENCHMARK(BM_VlanTableReadOnModelledConverter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::printf("vlan read/(wire+usb) ratio on a modelled converter: %.3f\n", g_ratioLeast);
  std::printf("vlan read/wire ratio on a modelled converter: %.3f\n", g_ratioWire);
  return 0;
}
