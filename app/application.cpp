#include "app/application.h"

#include <wx/dcmemory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>

#include <thread>

#include "gui/bitmap_cache.h"
#include "gui/main_frame.h"

wxIMPLEMENT_APP_NO_MAIN(qelgui::Application);

namespace qelgui {

namespace {

constexpr std::chrono::milliseconds kSplashPause{2200};
constexpr int kSplashTimeoutMs = 2000;
// GTK may need a few rounds of events before the splash window is mapped and
// painted; this much of the pause is spent handling them.
constexpr std::chrono::milliseconds kSplashPaintTime{300};

std::chrono::milliseconds splashPause = kSplashPause;

}  // namespace

Application::Application() {
  consoleEnabled = false;
  debugEnabled = false;
}

Application::~Application() { mainFrame = nullptr; }

void Application::SetSplashPauseForTesting(std::chrono::milliseconds pause) { splashPause = pause; }

void programDirectory() {
  const wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
  const wxString dir = exe.GetPath();
  if (!dir.empty()) {
    wxLogNull quiet;  // a directory that cannot be entered is ignored
    wxSetWorkingDirectory(dir);
  }
}

void Application::ShowSplashScreen() {
  wxBitmap splash = BitmapCache().GetBitmap("SPLASH");
  if (splash.IsOk()) {
    {
      wxMemoryDC dc;
      dc.SelectObject(splash);  // unshares it: the cached image stays clean
      dc.DrawText(kSplashText, 70, 220);
      dc.SelectObject(wxNullBitmap);
    }
    // The splash screen deletes itself when it closes; nothing keeps it.
    new wxSplashScreen(splash, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_TIMEOUT, kSplashTimeoutMs, nullptr,
                       wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxSTAY_ON_TOP);
  }
  const auto start = std::chrono::steady_clock::now();
  Yield();
  // Let the window appear, then hold the GUI thread for the rest of the pause
  // (the splash screen's time-out is handled only once the event loop runs).
  const auto paintEnd = start + std::min(kSplashPaintTime, splashPause);
  while (std::chrono::steady_clock::now() < paintEnd) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    Yield(true);
  }
  const auto end = start + splashPause;
  const auto now = std::chrono::steady_clock::now();
  if (now < end) std::this_thread::sleep_for(end - now);
}

bool Application::OnInit() {
  programDirectory();
  BitmapCache();
  ShowSplashScreen();
  // The toolkit's own start-up parses the command line.
  if (!wxApp::OnInit()) return false;
  mainFrame = new MainFrame(kMainWindowTitle);
  mainFrame->CreateControls();
  mainFrame->Show();
  return true;
}

void Application::OnInitCmdLine(wxCmdLineParser& parser) {
  static const wxCmdLineEntryDesc switches[] = {
      {wxCMD_LINE_SWITCH, "c", "console", "enables the management console", wxCMD_LINE_VAL_NONE, 0},
      {wxCMD_LINE_SWITCH, "d", "debug", "enables the debug window", wxCMD_LINE_VAL_NONE, 0},
      wxCMD_LINE_DESC_END,
  };
  parser.SetDesc(switches);
  parser.SetSwitchChars("-");
}

bool Application::OnCmdLineParsed(wxCmdLineParser& parser) {
  consoleEnabled = parser.Found("c");
  debugEnabled = parser.Found("d");
  return true;
}

int RunApplication(int argc, char** argv) {
  wxSetAssertHandler(nullptr);
  wxLog::SetLogLevel(wxLOG_Info);
  return wxEntry(argc, argv);
}

}  // namespace qelgui
