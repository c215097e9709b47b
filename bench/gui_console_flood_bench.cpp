// The console window under a flood of 64 MB of output (lines of about 25
// characters, written in pieces of 4 kB by a thread that waits for the
// window, as the console's command thread does), with the toolkit's own
// main loop running: how fast the window takes it, and how long a call
// queued for the main loop from another thread (every 50 ms during the
// flood, as the device notices are) waits until it runs.
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>

#include "console/console_window.h"
#include "console/std_pipes.h"
#include "platform/std_output.h"
#include "bench/gui_toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

double Milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int, char** argv) {
  int toolkitArgc = 1;
  if (!StartToolkitForBenchmark(toolkitArgc, argv)) return 1;
  auto pipes = std::make_unique<qelgui::cli::StdPipes>();
  if (!pipes->Open()) {
    std::fprintf(stderr, "no pipes\n");
    return 1;
  }
  auto* window = new qelgui::cli::ConsoleWindow("console", std::move(pipes));
  window->Show();
  wxTextCtrl* view = window->OutputView();

  constexpr long long kTotal = 64LL << 20;
  std::atomic<bool> over{false};
  double longestWaitMs = 0;  // GUI thread
  int calls = 0;             // GUI thread
  const Clock::time_point start = Clock::now();
  Clock::time_point end;
  wxGUIEventLoop loop;
  std::thread writer([&] {
    qelgui::platform::MarkThreadMayWaitForStdStreams();
    std::string chunk;
    for (int i = 0; chunk.size() < 4000; ++i) chunk += "flood of output, line " + std::to_string(i) + "\n";
    for (long long written = 0; written < kTotal; written += static_cast<long long>(chunk.size())) {
      std::fwrite(chunk.data(), 1, chunk.size(), stdout);
      std::fflush(stdout);
    }
    std::fputs("flood over\n", stdout);
    std::fflush(stdout);
  });
  std::thread caller([&] {
    while (!over) {
      const Clock::time_point queued = Clock::now();
      wxTheApp->CallAfter([&, queued] {
        longestWaitMs = std::max(longestWaitMs, Milliseconds(Clock::now() - queued));
        ++calls;
      });
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  });
  // Checks for the flood's end between the loop's own turns.
  wxTimer check;
  check.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
    const long last = view->GetLastPosition();
    if (view->GetRange(std::max(0L, last - 11), last) == "flood over\n") {
      end = Clock::now();
      over = true;
      loop.Exit();
    }
  });
  check.Start(50);
  loop.Run();
  check.Stop();
  writer.join();
  caller.join();
  delete window;  // standard output is ours again
  wxEntryCleanup();
  const double seconds = Milliseconds(end - start) / 1000;
  std::printf("console_flood_mb_per_s: %.1f\n", static_cast<double>(kTotal >> 20) / seconds);
  std::printf("console_flood_queued_call_longest_wait_ms: %.0f (of %d calls)\n", longestWaitMs, calls);
  return 0;
}
