// The help window: a new window on the help book for every help command,
// opened at the book's contents page with every title of its contents read
// whole, and context help that never reaches the controller of a window that
// has been closed.
#include <gtest/gtest.h>
#include <wx/cshelp.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/html/htmlwin.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "gui/help_frame.h"
#include "gui/main_frame.h"
#include "gui/web_links.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/toolkit_messages.h"

namespace qelgui::testing {
namespace {

class HelpWindowTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    savedDir = wxGetCwd();
    // The book is looked for in the working directory, which start-up makes
    // the executables' folder.
    wxSetWorkingDirectory(wxFileName(ZQ_HELP_BOOK).GetPath());
    savedLogLevel = wxLog::GetLogLevel();
  }
  void TearDown() override {
    for (wxWindow* window : wxTopLevelWindows)
      if (dynamic_cast<HelpFrame*>(window)) window->Destroy();
    Pump();
    delete wxHelpProvider::Set(nullptr);
    wxLog::SetLogLevel(savedLogLevel);
    wxSetWorkingDirectory(savedDir);
    GuiFixture::TearDown();
  }

  HelpFrame* OpenHelp() {
    OnZOLTHelp launcher;
    launcher.OnInit();
    Pump();
    return launcher.frame;
  }

  static wxString OpenedPage(HelpFrame* help) { return help->bookWindow->GetHtmlWindow()->GetOpenedPage(); }

  wxString savedDir;
  wxLogLevel savedLogLevel = wxLOG_Info;
};

TEST_F(HelpWindowTest, OpensAtContentsWithTitlePlaceSizeAndHostName) {
  HelpFrame* help = OpenHelp();
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->IsShown());
  EXPECT_EQ(help->GetTitle(), "ZOLT Quillon Help");
  EXPECT_EQ(help->GetId(), 300);
  EXPECT_EQ(help->GetSize(), wxSize(920, 680));
  EXPECT_EQ(help->GetPosition(), wxPoint(50, 50));
  EXPECT_EQ(help->GetMenuBar(), nullptr);
  ASSERT_NE(help->GetStatusBar(), nullptr);
  EXPECT_EQ(help->GetStatusBar()->GetFieldsCount(), 1);
  EXPECT_EQ(help->GetStatusBar()->GetStatusText(0), kMakerHostName);
  EXPECT_TRUE(OpenedPage(help).EndsWith("index.html")) << OpenedPage(help);
  EXPECT_EQ(help->bookWindow->GetHtmlWindow()->GetOpenedPageTitle(), "ZOLT Quillon Help");
}

TEST_F(HelpWindowTest, HelpCommandOpensANewWindowEachTime) {
  OpenMainWindow();
  RunCommand(ID_HELP);
  RunCommand(ID_HELP);
  Pump();
  int helpWindows = 0;
  for (wxWindow* window : wxTopLevelWindows) helpWindows += dynamic_cast<HelpFrame*>(window) != nullptr;
  EXPECT_EQ(helpWindows, 2);
}

// Keeps the text of every message logged while it is the log target.
class LogCatcher : public wxLog {
 public:
  LogCatcher() : previous_(wxLog::SetActiveTarget(this)) {}
  ~LogCatcher() override { wxLog::SetActiveTarget(previous_); }
  std::vector<wxString> logged;

 protected:
  void DoLogTextAtLevel(wxLogLevel, const wxString& text) override { logged.push_back(text); }

 private:
  wxLog* previous_;
};

TEST_F(HelpWindowTest, HelpIsQuietWithoutSilencingTheProgram) {
  OpenMainWindow();
  LogCatcher log;
  // A book that cannot be read: the help's own start says nothing.
  wxString empty = wxFileName::CreateTempFileName("zq-help");
  wxRemoveFile(empty);
  ASSERT_TRUE(wxMkdir(empty));
  wxSetWorkingDirectory(empty);
  RunCommand(ID_HELP);
  Pump();
  wxSetWorkingDirectory(savedDir);
  wxRmdir(empty);
  EXPECT_TRUE(log.logged.empty()) << log.logged.front();
  HelpFrame* help = nullptr;
  for (wxWindow* window : wxTopLevelWindows)
    if (auto* h = dynamic_cast<HelpFrame*>(window)) help = h;
  ASSERT_NE(help, nullptr);

  // The log level is the program's, and the rest of the program is heard.
  EXPECT_EQ(wxLog::GetLogLevel(), savedLogLevel);
  wxLogError("a web link that cannot open");
  wxLog::FlushActive();
  ASSERT_EQ(log.logged.size(), 1u);
  EXPECT_TRUE(log.logged[0].Contains("a web link that cannot open")) << log.logged[0];

  // What the help view logs while it handles a user's event is not shown,
  // nor what its parents do with the event on its way up.
  wxHtmlWindow* view = help->bookWindow->GetHtmlWindow();
  view->Bind(wxEVT_BUTTON, [](wxCommandEvent& event) {
    wxLogError("a page of the book that cannot be read");
    event.Skip();
  });
  help->Bind(wxEVT_BUTTON, [](wxCommandEvent&) { wxLogError("the frame's complaint"); });
  wxCommandEvent click(wxEVT_BUTTON, view->GetId());
  click.SetEventObject(view);
  view->HandleWindowEvent(click);
  wxLog::FlushActive();
  EXPECT_EQ(log.logged.size(), 1u) << log.logged.back();
  // Logging is back on afterwards.
  wxLogError("after the help");
  wxLog::FlushActive();
  EXPECT_EQ(log.logged.size(), 2u);

  help->Close(true);
  Pump();
}

// Every item of the tree with every branch open: its title and the right end
// of its text in the tree's window.
std::vector<std::pair<wxString, int>> TitleEnds(wxTreeCtrl* tree) {
  std::vector<std::pair<wxString, int>> ends;
  std::function<void(const wxTreeItemId&)> walk = [&](const wxTreeItemId& parent) {
    wxTreeItemIdValue cookie;
    for (wxTreeItemId item = tree->GetFirstChild(parent, cookie); item.IsOk();
         item = tree->GetNextChild(parent, cookie)) {
      wxRect text;
      ends.emplace_back(tree->GetItemText(item), tree->GetBoundingRect(item, text, true) ? text.GetRight() : -1);
      walk(item);
    }
  };
  walk(tree->GetRootItem());
  return ends;
}

TEST_F(HelpWindowTest, ContentsTitlesReadWholeAtTheFirstSize) {
  HelpFrame* help = OpenHelp();
  ASSERT_NE(help, nullptr);
  wxTreeCtrl* tree = help->bookWindow->GetTreeCtrl();
  ASSERT_NE(tree, nullptr);
  tree->ExpandAll();  // as a user opens every branch
  auto allFit = [&] {
    for (const auto& [title, end] : TitleEnds(tree))
      if (end < 0 || end >= tree->GetClientSize().x) return false;
    return true;
  };
  // The window is laid out on the screen in its own time.
  PumpUntil(allFit);
  EXPECT_EQ(help->GetSize(), wxSize(920, 680));
  const auto ends = TitleEnds(tree);
  for (const auto& [title, end] : ends) {
    EXPECT_GE(end, 0) << title;
    EXPECT_LT(end, tree->GetClientSize().x) << "\"" << title << "\" is cut";
  }
  // The longest titles of the book, at two depths, are among them.
  auto has = [&](const char* title) {
    return std::any_of(ends.begin(), ends.end(), [&](const auto& e) { return e.first == title; });
  };
  EXPECT_TRUE(has("Storing settings on the device"));
  EXPECT_TRUE(has("Dynamic MAC Address Table"));
  // The page keeps the rest of the window.
  wxHtmlWindow* page = help->bookWindow->GetHtmlWindow();
  EXPECT_EQ(page->GetScreenRect().GetRight(), help->bookWindow->GetScreenRect().GetRight());
  EXPECT_GT(page->GetClientSize().x, help->GetClientSize().x / 2);
}

// Every list of the navigation (contents, index, search) is laid out in the
// room it has from the start: the toolkit has nothing to complain about as
// the window opens or as its pages are turned.
TEST_F(HelpWindowTest, OpeningAndTurningItsPagesPrintsNoToolkitWarning) {
  TakeToolkitMessages();
  HelpFrame* help = OpenHelp();
  ASSERT_NE(help, nullptr);
  auto* notebook = dynamic_cast<wxNotebook*>(help->bookWindow->GetTreeCtrl()->GetParent()->GetParent());
  ASSERT_NE(notebook, nullptr);
  ASSERT_EQ(notebook->GetPageCount(), 3u);
  for (size_t page : {1, 2, 0}) {
    notebook->SetSelection(page);
    Pump();
  }
  // The tool that hides the navigation and shows it again, and a smaller
  // window.
  for (int i = 0; i < 2; ++i) {
    wxCommandEvent toggle(wxEVT_TOOL, wxID_HTML_PANEL);
    help->bookWindow->GetEventHandler()->ProcessEvent(toggle);
    Pump();
  }
  EXPECT_TRUE(notebook->IsShownOnScreen());
  help->SetSize(480, 360);
  Pump();
  for (const std::string& message : TakeToolkitMessages()) ADD_FAILURE() << message;
}

TEST_F(HelpWindowTest, ResizingTheFrameResizesTheView) {
  HelpFrame* help = OpenHelp();
  help->SetSize(700, 500);
  Pump();
  EXPECT_EQ(help->bookWindow->GetSize(), help->GetClientSize());
}

TEST_F(HelpWindowTest, ContextHelpAfterItsWindowClosedReachesNoFreedController) {
  HelpFrame* first = OpenHelp();
  HelpFrame* second = OpenHelp();
  auto* provider = dynamic_cast<wxHelpControllerHelpProvider*>(wxHelpProvider::Get());
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider->GetHelpController(), second->contextHelp.get());

  first->Close(true);  // not the provider's: nothing changes
  Pump();
  EXPECT_EQ(provider->GetHelpController(), second->contextHelp.get());

  second->Close(true);
  Pump();
  EXPECT_EQ(provider->GetHelpController(), nullptr);
  OpenMainWindow();
  provider->AddHelp(frame, "the main window");
  // Would call into the destroyed controller (the sanitizers catch that).
  provider->ShowHelp(frame);
  provider->ShowHelpAtPoint(frame, wxPoint(10, 10), wxHelpEvent::Origin_Keyboard);
}

// Installed before the help command; its deletion is what the command owes.
class CountingProvider : public wxSimpleHelpProvider {
 public:
  explicit CountingProvider(int* deleted) : deleted_(deleted) {}
  ~CountingProvider() override { ++*deleted_; }

 private:
  int* deleted_;
};

TEST_F(HelpWindowTest, ReplacedProviderIsDeletedAndExitRemovesTheNewOne) {
  int deleted = 0;
  delete wxHelpProvider::Set(new CountingProvider(&deleted));
  OnZOLTHelp launcher;
  launcher.OnInit();
  EXPECT_EQ(deleted, 1);
  EXPECT_NE(wxHelpProvider::Get(), nullptr);
  EXPECT_EQ(launcher.OnExit(), 0);
  EXPECT_EQ(wxHelpProvider::Get(), nullptr);
}

TEST_F(HelpWindowTest, MissingBookOpensAnEmptyWindowQuietly) {
  wxString empty = wxFileName::CreateTempFileName("zq-help");
  wxRemoveFile(empty);
  ASSERT_TRUE(wxMkdir(empty));
  wxSetWorkingDirectory(empty);
  OnZOLTHelp launcher;
  EXPECT_FALSE(launcher.OnInit());
  Pump();
  ASSERT_NE(launcher.frame, nullptr);
  EXPECT_TRUE(launcher.frame->IsShown());
  EXPECT_TRUE(OpenedPage(launcher.frame).empty());
  EXPECT_TRUE(messages.empty());
  wxSetWorkingDirectory(savedDir);
  wxRmdir(empty);
}

}  // namespace
}  // namespace qelgui::testing
