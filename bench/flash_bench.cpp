// A firmware flash of a 4 KiB image against the emulated boot loader with
// line timing (every byte takes its wire time at 19200 Bd). The figure is the
// time from the start of the record lines to the end of the steps, over what
// the wire and the dialogue's fixed pauses need in the same run: each line's
// bytes and its one-byte answer at 10 bits a byte, 100 ms after each accepted
// line, and after the end record 250 ms and 100 ms per read until quiet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "device/zolt_device.h"
#include "emulator/emulator.h"
#include "firmware/flash_thread.h"
#include "firmware/intel_hex.h"

namespace {

using Clock = std::chrono::steady_clock;
using qelgui::zolt::ZOLTDevice;

constexpr double kBitsPerByte = 10;
constexpr double kBootBaud = 19200;

// Marks when the record lines begin ("Writing Firmware") and when the steps end.
class Stopwatch : public qelgui::WorkerEventSink {
 public:
  void PostProgress(int, int, const std::string& status) override {
    if (status == qelgui::kStatusWriting) writing = Clock::now();
  }
  void PostDone(int) override { done = Clock::now(); }
  void PostResult(int, int r, const std::string&) override { result = r; }
  Clock::time_point writing{}, done{};
  int result = 1;
};

// 4 KiB without an all-zero line, the firmware version tag at 0x100.
std::string ProgramText(std::vector<std::string>& lines) {
  std::vector<uint8_t> image(4096);
  uint32_t x = 0x12345678;
  for (uint8_t& b : image) {
    x = x * 1664525u + 1013904223u;
    b = static_cast<uint8_t>(x >> 24 | 1);
  }
  const uint8_t tag[8] = {'Z', 'Q', 'F', 'W', 0, 0, 9, 70};
  std::copy(tag, tag + 8, image.begin() + 0x100);
  lines.clear();
  qelgui::appendIntelHexLines(image, lines);
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

double g_ratio = 0;

void BM_Flash4KiB(benchmark::State& state) {
  std::vector<std::string> lines;
  const std::string program = ProgramText(lines);
  for (auto _ : state) {
    auto& driver = qelgui::emu::EmulatedDriver::Install();
    qelgui::emu::BoxConfig config;
    config.lineTiming = true;
    driver.AddBox(config);
    ZOLTDevice& device = ZOLTDevice::GetInstance();
    if (device.Connect(config.serialNumber) != qelgui::zolt::kLinkOk) {
      state.SkipWithError("no connect");
      return;
    }
    qelgui::FlashThread::ResetPollCountForTesting();
    qelgui::WorkerThreadHandler handler;
    Stopwatch watch;
    {
      auto* flash = new qelgui::FlashThread(&handler, &watch, config.serialNumber, program);
      flash->Entry();
      delete flash;
    }
    device.Disconnect();
    if (watch.result != qelgui::kWorkerDone) {
      state.SkipWithError("flash failed");
      return;
    }
    const double measured = std::chrono::duration<double>(watch.done - watch.writing).count();
    double wire = 0;
    for (const std::string& line : lines) wire += (line.size() + 1) * kBitsPerByte / kBootBaud;
    const double pauses = lines.size() * 0.100 + 0.250 + 0.100;
    state.SetIterationTime(measured);
    state.counters["lines"] = static_cast<double>(lines.size());
    state.counters["wire_s"] = wire;
    state.counters["pauses_s"] = pauses;
    g_ratio = measured / (wire + pauses);
  }
}
BENCHMARK(BM_Flash4KiB)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  if (g_ratio > 0) std::printf("flash/(wire+pauses) ratio: %.3f\n", g_ratio);
  return 0;
}
