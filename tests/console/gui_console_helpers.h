// Helpers of the console window's tests: running the toolkit's main loop as
// the program does, and reading the lines the output view shows.
#pragma once

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>

#include <functional>
#include <vector>

namespace qelgui::testing {

// Runs body inside a running main loop of the toolkit, as the program's
// handlers run.
inline void InsideMainLoop(const std::function<void()>& body) {
  wxGUIEventLoop running;
  wxTheApp->CallAfter([&] {
    body();
    running.Exit();
  });
  running.Run();
}

// Lets the main loop wait, as the program's loop does, with nothing else to
// wake it (no key press, no timer, no pumping of queued calls): what the
// console writes must wake it by itself. True once cond holds; false when
// the loop slept a full minute with nothing arriving.
inline bool WaitInMainLoop(const std::function<bool()>& cond) {
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  while (!cond()) {
    if (loop->DispatchTimeout(60000) < 0) return cond();
  }
  return true;
}

// Each line the view shows, with the position of its last character.
struct ShownLine {
  wxString text;
  long last;
};
inline std::vector<ShownLine> ShownLines(wxTextCtrl* view) {
  std::vector<ShownLine> lines;
  const wxString all = view->GetValue();
  long start = 0;
  while (start < static_cast<long>(all.length())) {
    long end = all.find('\n', start);
    if (end == static_cast<long>(wxString::npos)) end = all.length();
    if (end > start) lines.push_back({all.Mid(start, end - start), end - 1});
    start = end + 1;
  }
  return lines;
}

}  // namespace qelgui::testing
