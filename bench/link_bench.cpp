// The link's costs: framing, a whole register read against the emulated box,
// and as its floor a bare two-thread condition-variable ping-pong (the least a
// request that crosses to another thread and back can cost).
#include <benchmark/benchmark.h>

#include <condition_variable>
#include <cstdio>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "device/switchlib/commands.h"
#include "device/switchlib/hdlc.h"
#include "device/zolt_device.h"
#include "emulator/emulator.h"

namespace {

using qelgui::zolt::ZOLTDevice;

void BM_FrameEncodeDecode(benchmark::State& state) {
  uint8_t message[62];
  for (int i = 0; i < 62; ++i) message[i] = static_cast<uint8_t>(i * 7);  // some 7D/7E among them
  uint8_t wire[hdlc_max_encoded(62)];
  HdlcReceiver receiver;
  size_t frames = 0;
  for (auto _ : state) {
    const size_t n = hdlc_encode(message, sizeof message, wire);
    for (size_t i = 0; i < n; ++i) {
      receiver.Feed(wire[i], [](void* c, const uint8_t*, uint8_t) { ++*static_cast<size_t*>(c); }, &frames);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 62);
  if (frames != static_cast<size_t>(state.iterations())) state.SkipWithError("frames lost");
}
BENCHMARK(BM_FrameEncodeDecode);

void BM_MdioReadRoundTrip(benchmark::State& state) {
  auto& driver = qelgui::emu::EmulatedDriver::Install();
  driver.AddBox({});
  if (ZOLTDevice::GetInstance().Connect("") != qelgui::zolt::kLinkOk) {
    state.SkipWithError("no connect");
    return;
  }
  uint16_t value = 0;
  for (auto _ : state) {
    if (mdio_read(0x18, 0x01, &value) != kReqOk) {
      state.SkipWithError("no answer");
      break;
    }
  }
  ZOLTDevice::GetInstance().Disconnect();
}
BENCHMARK(BM_MdioReadRoundTrip)->UseRealTime();

void BM_ConditionVariablePingPong(benchmark::State& state) {
  std::mutex lock;  // guards turn and stop
  std::condition_variable cv;
  int turn = 0;
  bool stop = false;
  std::thread partner([&] {
    std::unique_lock<std::mutex> l(lock);
    for (;;) {
      cv.wait(l, [&] { return turn == 1 || stop; });
      if (stop) return;
      turn = 0;
      cv.notify_all();
    }
  });
  for (auto _ : state) {
    std::unique_lock<std::mutex> l(lock);
    turn = 1;
    cv.notify_all();
    cv.wait(l, [&] { return turn == 0; });
  }
  {
    std::lock_guard<std::mutex> l(lock);
    stop = true;
  }
  cv.notify_all();
  partner.join();
}
BENCHMARK(BM_ConditionVariablePingPong)->UseRealTime();

// Keeps the time per iteration of each run, to print the ratio at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  // No colour codes: the figure lines that follow must stand alone.
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.iterations > 0) perIteration[run.benchmark_name()] = run.GetAdjustedRealTime();
    }
  }
  std::map<std::string, double> perIteration;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const auto request = reporter.perIteration.find("BM_MdioReadRoundTrip/real_time");
  const auto pingpong = reporter.perIteration.find("BM_ConditionVariablePingPong/real_time");
  if (request != reporter.perIteration.end() && pingpong != reporter.perIteration.end() && pingpong->second > 0) {
    std::printf("request/pingpong ratio: %.2f\n", request->second / pingpong->second);
  }
  return 0;
}
