// The console window given one line of 100,000 characters (pasted data
// without blanks, the hardest for its view to lay out): pasted into its
// input line and entered (shown after the prompt and sent to the command
// loop) and printed by the console in writes of 4 kB. Each is timed from the line's arrival
// until the view has taken it, laid it out to its end and painted it: the
// time the window does not answer. Prints the longer of the two.
#include <wx/app.h>
#include <wx/init.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "console/command_loop.h"
#include "console/console_window.h"
#include "console/std_pipes.h"
#include "bench/gui_toolkit.h"

namespace {

using Clock = std::chrono::steady_clock;

// Runs the window's events until done holds, then lays the view out to its
// last character and paints it.
void Settle(wxTextCtrl* view, const std::function<bool()>& done) {
  while (!done()) {
    wxTheApp->Yield(true);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  view->PositionToCoords(view->GetLastPosition());
  view->Refresh();
  view->Update();
  wxTheApp->Yield(true);
}

double Milliseconds(Clock::time_point since) {
  return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
}

}  // namespace

int main(int, char** argv) {
  // The options the benchmark runner passes are not the toolkit's.
  int toolkitArgc = 1;
  if (!StartToolkitForBenchmark(toolkitArgc, argv)) return 1;
  // Pasted data: hex digits without a blank, which the view can break
  // only between characters.
  std::string line;
  while (line.size() < 100000) line += "7E0123456789ABCDEF";
  line.resize(100000);

  auto pipes = std::make_unique<qelgui::cli::StdPipes>();
  if (!pipes->Open()) {
    std::fprintf(stderr, "no pipes\n");
    return 1;
  }
  auto* window = new qelgui::cli::ConsoleWindow("console", std::move(pipes));
  window->Show();
  qelgui::cli::StartConsoleThread();
  wxTextCtrl* view = window->OutputView();
  Settle(view, [&] { return view->GetValue().EndsWith("# "); });

  auto start = Clock::now();
  // The paste: the input line takes the line and shows its end.
  wxTextCtrl* input = window->InputLine();
  input->ChangeValue(wxString::FromUTF8(line.c_str()));
  input->SetInsertionPointEnd();
  Settle(input, [] { return true; });
  wxCommandEvent enter(wxEVT_TEXT_ENTER, input->GetId());
  enter.SetEventObject(input);
  input->GetEventHandler()->ProcessEvent(enter);
  // The command loop reads it in pieces and prompts after each.
  const size_t pieces = (line.size() + 1 + qelgui::cli::kMaxCommandLine - 1) / qelgui::cli::kMaxCommandLine;
  Settle(view, [&] { return view->GetValue().Freq('#') >= static_cast<int>(pieces) + 1; });
  const double typed = Milliseconds(start);

  view->Clear();
  start = Clock::now();
  std::thread([&] {
    for (size_t at = 0; at < line.size(); at += 4096) {
      std::fwrite(line.data() + at, 1, std::min<size_t>(4096, line.size() - at), stdout);
      std::fflush(stdout);
    }
    std::fputs("\nend\n", stdout);
    std::fflush(stdout);
  }).join();
  Settle(view, [&] { return view->GetValue().EndsWith("\nend\n"); });
  const double printed = Milliseconds(start);

  delete window;  // standard output is ours again
  wxEntryCleanup();
  std::printf("console_window_100k_line_ms: %.0f\n", std::max(typed, printed));
  return 0;
}
