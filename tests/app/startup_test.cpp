// Start-up: the command line, the splash screen with the version, the
// program directory and the main window.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/cmdline.h>
#include <wx/filename.h>
#include <wx/image.h>
#include <wx/splash.h>
#include <wx/stdpaths.h>
#include <wx/toolbar.h>

#include <chrono>
#include <string>
#include <vector>

#include "app/application.h"
#include "gui/bitmap_cache.h"
#include "gui/main_frame.h"
#include "tests/gui/gui_fixture.h"

namespace qelgui::testing {
namespace {

// A row holds the arguments, whether the parser accepts them, and the console and debug flags an
// accepted line must leave.
struct CommandLine {
  std::vector<std::string> args;  // after the program name
  bool accepted;
  bool console;
  bool debug;
};

// Parses as the toolkit's own start-up does, with our switch table.
int Parse(Application& app, const std::vector<std::string>& args, wxCmdLineParser& parser) {
  // The program name comes first and a null ends the array, as a real main receives them; the
  // count passed leaves the null out.
  std::vector<const char*> argv{"zolt-quillon"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  argv.push_back(nullptr);
  parser.SetCmdLine(static_cast<int>(argv.size() - 1), const_cast<char**>(argv.data()));
  // The application adds its switch table before parsing. OnCmdLineParsed runs only on a 0 result,
  // so a rejected line never sets the flags. Parse(false) shows no usage text.
  app.OnInitCmdLine(parser);
  const int result = parser.Parse(false);
  if (result == 0) app.OnCmdLineParsed(parser);
  return result;
}

class StartupTest : public GuiFixture {
 protected:
  // Before the fixture's own teardown, any splash still shown is destroyed, and the splash pause
  // goes back to 2200 ms for tests that changed it.
  void TearDown() override {
    // The splash screen, if still there, goes with the test.
    for (wxWindow* window : wxTopLevelWindows) {
      if (dynamic_cast<wxSplashScreen*>(window)) window->Destroy();
    }
    GuiFixture::TearDown();
    Application::SetSplashPauseForTesting(std::chrono::milliseconds(2200));
  }

  // Runs the application's start-up with these arguments.
  bool RunOnInit(const std::vector<std::string>& args) {
    // Both vectors are static, so the strings and pointers given to the application outlive this
    // call; each call refills them.
    static std::vector<std::string> storage;
    storage = {"zolt-quillon"};
    storage.insert(storage.end(), args.begin(), args.end());
    static std::vector<char*> argv;
    argv.clear();
    for (std::string& arg : storage) argv.push_back(arg.data());
    argv.push_back(nullptr);
    // argc counts the program name and the arguments, but not the closing null.
    App().argc = static_cast<int>(storage.size());
    App().argv.Init(App().argc, argv.data());
    const bool result = App().OnInit();
    // Keeps the main window the start-up made; it is null when the start-up made none.
    frame = App().mainFrame;
    return result;
  }

  // Returns the first splash among the top-level windows, or null.
  wxSplashScreen* Splash() const {
    for (wxWindow* window : wxTopLevelWindows) {
      if (auto* splash = dynamic_cast<wxSplashScreen*>(window)) return splash;
    }
    return nullptr;
  }
};

TEST_F(StartupTest, CommandLineTakesTheTwoSwitchesAndNothingElse) {
  // Only -c/--console and -d/--debug are accepted, in either order. Other switches, slash forms,
  // --help, extra words and a value joined to a switch are all rejected.
  const CommandLine cases[] = {
      {{}, true, false, false},
      {{"-c"}, true, true, false},
      {{"--console"}, true, true, false},
      {{"-d"}, true, false, true},
      {{"--debug"}, true, false, true},
      {{"-c", "-d"}, true, true, true},
      {{"--debug", "--console"}, true, true, true},
      {{"-x"}, false, false, false},
      {{"/c"}, false, false, false},
      {{"--help"}, false, false, false},
      {{"-c", "extra"}, false, false, false},
      {{"--console=1"}, false, false, false},
  };
  for (const CommandLine& c : cases) {
    std::string joined;
    for (const std::string& arg : c.args) joined += arg + " ";
    SCOPED_TRACE(joined);
    // The flags start out opposite to the expected values, so an accepted parse is seen to write
    // them.
    Application::consoleEnabled = !c.console;  // must be overwritten when accepted
    Application::debugEnabled = !c.debug;
    wxCmdLineParser parser;
    const int result = Parse(App(), c.args, parser);
    EXPECT_EQ(result == 0, c.accepted);
    if (c.accepted) {
      EXPECT_EQ(Application::IsConsoleEnabled(), c.console);
      EXPECT_EQ(Application::debugEnabled, c.debug);
    }
  }
  // An empty line is parsed once more only to get the usage text, which must list both switches
  // with their descriptions.
  wxCmdLineParser parser;
  Parse(App(), {}, parser);
  const wxString usage = parser.GetUsageString();
  EXPECT_NE(usage.find("-c, --console"), wxString::npos) << usage;
  EXPECT_NE(usage.find("enables the management console"), wxString::npos);
  EXPECT_NE(usage.find("-d, --debug"), wxString::npos);
  EXPECT_NE(usage.find("enables the debug window"), wxString::npos);
}

TEST_F(StartupTest, StartUpShowsTheSplashWithTheVersionThenTheMainWindow) {
  // With one box present, the status bar's third field must read "Connected" after start-up.
  driver_->AddBox({});
  // The start-up must take at least the 400 ms pause; this is checked by timing OnInit.
  Application::SetSplashPauseForTesting(std::chrono::milliseconds(400));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_TRUE(RunOnInit({"-c"}));
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(400));

  ASSERT_NE(frame, nullptr);
  EXPECT_EQ(App().mainFrame, frame.get());
  EXPECT_EQ(TheMainFrame(), frame.get());
  EXPECT_EQ(frame->GetTitle(), "ZOLT Quillon 1.5.2");
  EXPECT_TRUE(frame->IsShown());
  EXPECT_NE(frame->toolBar->FindById(ID_CONSOLE), nullptr);
  EXPECT_EQ(frame->statusBar->GetStatusText(2), "Connected");

  wxSplashScreen* splash = Splash();
  ASSERT_NE(splash, nullptr);
  // The splash's own timeout is 2000 ms, apart from the pause set above.
  EXPECT_EQ(splash->GetTimeout(), 2000);
  EXPECT_TRUE(splash->HasFlag(wxSTAY_ON_TOP));
  EXPECT_TRUE(splash->HasFlag(wxSIMPLE_BORDER));
  const wxImage shown = splash->GetSplashWindow()->GetBitmap().ConvertToImage();
  const wxImage clean = BitmapCache().GetBitmap("SPLASH").ConvertToImage();
  ASSERT_EQ(shown.GetSize(), wxSize(500, 300));
  // The version text sits right of and below (70, 220); everything else is
  // the image as it is, and the cached image stays clean.
  int changedInside = 0, changedOutside = 0;
  for (int y = 0; y < 300; ++y) {
    for (int x = 0; x < 500; ++x) {
      const bool changed = shown.GetRed(x, y) != clean.GetRed(x, y) || shown.GetGreen(x, y) != clean.GetGreen(x, y) ||
                           shown.GetBlue(x, y) != clean.GetBlue(x, y);
      // The text area is x 70 to 299 and y 220 to 244. More than 100 pixels inside must change,
      // and none outside.
      const bool inside = x >= 70 && x < 300 && y >= 220 && y < 245;
      (inside ? changedInside : changedOutside) += changed;
    }
  }
  EXPECT_GT(changedInside, 100);
  EXPECT_EQ(changedOutside, 0);
  // Only the red channel along row 228 is checked.
  for (int x = 70; x < 300; ++x) EXPECT_EQ(clean.GetRed(x, 228), 255) << x;  // a clean field for the text

  // The splash closes itself once the event loop runs.
  EXPECT_TRUE(PumpUntil([this] { return Splash() == nullptr; }, std::chrono::milliseconds(10000)));
}

TEST_F(StartupTest, RejectedCommandLineCreatesNoWindow) {
  Application::SetSplashPauseForTesting(std::chrono::milliseconds(50));
  // An unknown switch makes OnInit return false, with no main frame and no MainFrame among the
  // top-level windows.
  EXPECT_FALSE(RunOnInit({"-x"}));
  EXPECT_EQ(App().mainFrame, nullptr);
  for (wxWindow* window : wxTopLevelWindows) EXPECT_EQ(dynamic_cast<MainFrame*>(window), nullptr);
}

TEST_F(StartupTest, ProgramDirectoryBecomesTheCurrentDirectory) {
  // Starting from the root folder, programDirectory must move the working folder to the folder of
  // the running executable.
  ASSERT_EQ(chdir("/"), 0);
  programDirectory();
  const wxString exeDir = wxFileName(wxStandardPaths::Get().GetExecutablePath()).GetPath();
  EXPECT_EQ(wxGetCwd(), exeDir);
}

}  // namespace
}  // namespace qelgui::testing
