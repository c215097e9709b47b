// The application object: start-up with the splash screen, the command line
// and the creation of the main window.
#pragma once

#include <wx/app.h>
#include <wx/cmdline.h>

#include <chrono>

#include "gui/app_context.h"

namespace qelgui {

class MainFrame;

constexpr const char* kSplashText = "GUI Version: 1.5.2";
constexpr const char* kMainWindowTitle = "ZOLT Quillon 1.5.2";

// The switches and the main window live in the user interface's AppContext,
// which the application fills.
class Application : public wxApp, public AppContext {
 public:
  Application();
  ~Application() override;

  bool OnInit() override;
  void OnInitCmdLine(wxCmdLineParser& parser) override;
  bool OnCmdLineParsed(wxCmdLineParser& parser) override;

  // Test hook: the pause during which the splash screen stands alone
  // (2200 ms in the product).
  static void SetSplashPauseForTesting(std::chrono::milliseconds pause);

 private:
  void ShowSplashScreen();
};

// Makes the executable's directory the current directory, so that files
// opened by a bare name are found beside the program. Failures are ignored.
void programDirectory();

// The program's entry: toolkit assertions off, log level "information",
// then the toolkit's own entry, which runs the application to its end.
int RunApplication(int argc, char** argv);

}  // namespace qelgui

wxDECLARE_APP(qelgui::Application);
