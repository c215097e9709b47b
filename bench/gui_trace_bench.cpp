// The CAN trace window's line handling (split, row match, grid and log
// update, with the window shown and painted) for 20,000 trace lines over 200
// identifiers, beside the wire time of the same trace messages at 230400 Bd
// (10 bits per byte). The last line printed is the ratio of the two: the GUI
// thread must keep up with the box sending at full rate with time to spare.
#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "device/switchlib/hdlc.h"
#include "device/zolt_device.h"
#include "emulator/can_trace_script.h"
#include "gui/can_trace_window.h"
#include "bench/gui_toolkit.h"

namespace {

constexpr double kBaud = 230400.0;
constexpr double kBitsPerByte = 10.0;  // start, 8 data, stop
constexpr int kLines = 20000;
constexpr int kIdentifiers = 200;
constexpr int kLinesPerYield = 50;  // the event loop's share: paint what changed

struct Traffic {
  std::vector<wxString> lines;
  double wireSeconds = 0.0;
};

// Standard and extended identifiers, data lengths 0 to 8, as the box sends
// them; the lines as the receive thread makes them.
Traffic MakeTraffic() {
  Traffic t;
  size_t wireBytes = 0;
  for (int i = 0; i < kLines; ++i) {
    const int n = (i * 37) % kIdentifiers;  // every identifier, not in a fixed order
    const bool extended = n % 4 == 3;
    const uint32_t id = extended ? 0x18DA0000u + static_cast<uint32_t>(n) : 0x100u + static_cast<uint32_t>(n);
    std::vector<uint8_t> data(static_cast<size_t>(i % 9));
    for (size_t b = 0; b < data.size(); ++b) data[b] = static_cast<uint8_t>(i + b * 0x11);
    const std::vector<uint8_t> message = qelgui::emu::CanFrameTrace(i, id, extended, data);
    std::vector<uint8_t> wire(hdlc_max_encoded(message.size()));
    wireBytes += hdlc_encode(message.data(), static_cast<uint8_t>(message.size()), wire.data());
    t.lines.push_back(wxString(qelgui::zolt::ZOLTDevice::FormatCanTrace(message.data(), message.size())));
  }
  t.wireSeconds = static_cast<double>(wireBytes) * kBitsPerByte / kBaud;
  return t;
}

double g_ratio = 0.0;  // the last run's handling time over wire time

void BM_TraceLineHandling(benchmark::State& state) {
  const Traffic traffic = MakeTraffic();
  double handling = 0.0;
  int runs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto* window = new qelgui::CANTraceDialog("CAN Trace Panel");
    window->Show();
    wxTheApp->Yield(true);
    state.ResumeTiming();

    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kLines; ++i) {
      window->HandleTraceLine(traffic.lines[static_cast<size_t>(i)]);
      if (i % kLinesPerYield == kLinesPerYield - 1) wxTheApp->Yield(true);
    }
    wxTheApp->Yield(true);
    handling += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++runs;

    state.PauseTiming();
    if (window->traceGrid == nullptr) state.SkipWithError("no grid");
    window->Destroy();
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
    state.ResumeTiming();
  }
  g_ratio = handling / runs / traffic.wireSeconds;
  state.counters["wire_s"] = traffic.wireSeconds;
  state.counters["ratio"] = g_ratio;
}
BENCHMARK(BM_TraceLineHandling)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!StartToolkitForBenchmark(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  wxEntryCleanup();
  std::printf("trace handling/wire ratio: %.3f\n", g_ratio);
  return 0;
}
