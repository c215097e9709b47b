// The management console object: opens the console window (the process's
// standard streams then run through it) and starts the console thread,
// which runs the command loop until the process ends.
#pragma once

#include <wx/frame.h>
#include <wx/weakref.h>

#include <string>

namespace qelgui::cli {

class TQLXConsole {
 public:
  explicit TQLXConsole(const std::string& title);
  TQLXConsole(const TQLXConsole&) = delete;
  TQLXConsole& operator=(const TQLXConsole&) = delete;

  // Replaces standard input, output and error by pipes and makes the
  // window that feeds and shows them (not yet shown). False, with the
  // streams as they were and no window, when either fails.
  bool OpenConsoleWindow();
  // Starts the detached console thread.
  void Run();

  // The console window, through which the main window places, shows and
  // hides it; null until OpenConsoleWindow has made it, and once the
  // toolkit has destroyed it at the program's end.
  wxWeakRef<wxFrame> consoleWindow;

 private:
  const std::string title_;
};

}  // namespace qelgui::cli
