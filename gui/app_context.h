// What the user interface needs of the running program: the main window and
// the command-line switches. The application object fills it at start-up;
// the pages and windows read it here and never reach into the start-up code.
#pragma once

namespace qelgui {

class MainFrame;

// The program's version as it stands in its texts.
constexpr const char* kProgramVersion = "1.5.2";

struct AppContext {
  // The main window, set once at start-up; null before and after it lives.
  static MainFrame* mainFrame;
  // Switches of the command line.
  static bool consoleEnabled;
  static bool debugEnabled;  // accepted and kept; nothing reads it

  static bool IsConsoleEnabled() { return consoleEnabled; }
};

// The main window of the running application, or null.
inline MainFrame* TheMainFrame() { return AppContext::mainFrame; }

}  // namespace qelgui
