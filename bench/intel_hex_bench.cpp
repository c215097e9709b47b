// The Intel-HEX codec's speed: encoding a program image into record lines
// and decoding the lines back, in megabytes of image per second.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "firmware/intel_hex.h"

namespace {

// A 256 KiB image without zero slices, so that every slice makes a record.
const std::vector<uint8_t>& Image() {
  static const std::vector<uint8_t> image = [] {
    std::vector<uint8_t> bytes(256 * 1024);
    std::mt19937 random(1);
    for (auto& b : bytes) b = static_cast<uint8_t>(random() | 1);
    return bytes;
  }();
  return image;
}

void BM_IntelHexEncode(benchmark::State& state) {
  const auto& image = Image();
  for (auto _ : state) {
    std::vector<std::string> lines;
    if (!qelgui::appendIntelHexLines(image, lines)) state.SkipWithError("refused");
    benchmark::DoNotOptimize(lines.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_IntelHexEncode)->UseRealTime();

void BM_IntelHexDecode(benchmark::State& state) {
  const auto& image = Image();
  std::vector<std::string> lines;
  qelgui::appendIntelHexLines(image, lines);
  std::string text;
  for (const auto& l : lines) text += l;
  for (auto _ : state) {
    std::vector<uint8_t> decoded;
    if (!qelgui::parseIntelHex(text, decoded) || decoded.size() != image.size()) state.SkipWithError("bad decode");
    benchmark::DoNotOptimize(decoded.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.size()));
}
BENCHMARK(BM_IntelHexDecode)->UseRealTime();

// Keeps the time per iteration of each run, for the figures at the end.
class FigureReporter : public benchmark::ConsoleReporter {
 public:
  // No colour codes: the figure lines that follow must stand alone.
  FigureReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      if (run.iterations > 0) seconds[run.benchmark_name()] = run.GetAdjustedRealTime() * 1e-9;
    }
  }
  std::map<std::string, double> seconds;  // per iteration (the time unit is ns)
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  FigureReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double megabytes = static_cast<double>(Image().size()) / 1e6;
  for (const auto& [name, label] : {std::pair<const char*, const char*>{"BM_IntelHexEncode/real_time", "encode"},
                                    {"BM_IntelHexDecode/real_time", "decode"}}) {
    const auto it = reporter.seconds.find(name);
    if (it != reporter.seconds.end() && it->second > 0) {
      std::printf("intel-hex %s MB/s: %.1f\n", label, megabytes / it->second);
    }
  }
  return 0;
}
