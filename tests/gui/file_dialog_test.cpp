// The file dialogs of the main window against the emulated box: the folder
// each kind of file opens in (the home folder at first, then the folder last
// used for that kind), the name a configuration is saved under, and the
// question before an existing file is replaced.
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/modalhook.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <deque>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "firmware/ui/flash_panel.h"
#include "gui/file_dialog.h"
#include "tests/firmware/fixtures.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/xml_config_actions.h"

namespace qelgui::testing {
namespace {

constexpr Ticks kSniffingOnly = {false, true, false, false};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

bool Exists(const std::string& path) { return wxFileExists(wxString::FromUTF8(path.c_str())); }

class FileDialogTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ForgetFileFoldersForTesting();
    AskBeforeReplacingForTesting(true);
    // The user's home folder, as the program finds it.
    const char* home = std::getenv("HOME");
    if (home != nullptr) savedHome = home;
    hadHome = home != nullptr;
    setenv("HOME", homeFolder.path().c_str(), 1);
    startFolder = wxGetCwd();
    SetFileDialogHookForTesting([this](const FileDialogRequest& request) {
      requests.push_back(request);
      if (choices.empty()) return wxString();  // cancelled
      const wxString chosen = choices.front();
      choices.pop_front();
      return chosen;
    });
  }
  void TearDown() override {
    SetFileDialogHookForTesting(nullptr);
    AskBeforeReplacingForTesting(false);
    ForgetFileFoldersForTesting();
    if (hadHome) {
      setenv("HOME", savedHome.c_str(), 1);
    } else {
      unsetenv("HOME");
    }
    GuiFixture::TearDown();
  }

  void Connect() {
    driver_->AddBox({});
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
  }
  // The user picks these paths in the file dialogs that come, in turn, and
  // cancels any further one.
  void Choose(std::vector<std::string> paths) {
    choices.clear();
    for (const std::string& path : paths) choices.push_back(wxString::FromUTF8(path.c_str()));
  }
  void SaveConfiguration() {
    AnswerSelection(kSniffingOnly);
    RunCommand(ID_SAVE_CONFIG);
  }
  void LoadConfiguration() {
    AnswerSelection(kSniffingOnly);
    RunCommand(ID_LOAD_CONFIG);
  }
  void LoadFirmwareFile() {
    wxCommandEvent event(wxEVT_BUTTON, ID_LOAD_FILE);
    event.SetEventObject(frame->firmwarePage);
    frame->firmwarePage->GetEventHandler()->ProcessEvent(event);
    Pump();
  }
  wxString LastFolder() const { return requests.empty() ? wxString("(no dialog)") : requests.back().folder; }

  TempFolder homeFolder;
  TempFolder files;
  std::string savedHome;
  bool hadHome = false;
  wxString startFolder;
  std::deque<wxString> choices;
  std::vector<FileDialogRequest> requests;
};

// Configuration files (loaded or saved) and firmware files each open where
// the last file of their kind was chosen, at first in the home folder, never
// in the program's folder; a cancelled dialog changes nothing, and the
// current folder stays the program's.
TEST_F(FileDialogTest, EachKindOpensInItsLastFolderAndAtFirstAtHome) {
  Connect();
  const std::string configs = files.path() + "/configs";
  const std::string firmware = files.path() + "/firmware";
  ASSERT_TRUE(wxMkdir(configs));
  ASSERT_TRUE(wxMkdir(firmware));
  const wxString home = wxString::FromUTF8(homeFolder.path().c_str());
  const std::string firmwareFile = writeFirmwareFixture("flashable", firmware).path;

  struct Step {
    const char* name;
    std::function<void()> act;
    std::vector<std::string> chosen;
    wxString folder;  // the folder the dialog opened in
  };
  const std::vector<Step> steps = {
      {"first load, cancelled", [this] { LoadConfiguration(); }, {}, home},
      {"first save", [this] { SaveConfiguration(); }, {configs + "/saved.xml"}, home},
      {"load after the save", [this] { LoadConfiguration(); }, {}, configs},
      {"first firmware file", [this] { LoadFirmwareFile(); }, {firmwareFile}, home},
      {"firmware file again, cancelled", [this] { LoadFirmwareFile(); }, {}, firmware},
      {"firmware file after a cancel", [this] { LoadFirmwareFile(); }, {}, firmware},
      {"save after the firmware file", [this] { SaveConfiguration(); }, {}, configs},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const size_t before = requests.size();
    Choose(step.chosen);
    step.act();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(LastFolder(), step.folder);
  }
  EXPECT_TRUE(Exists(configs + "/saved.xml"));
  EXPECT_EQ(dynamic_cast<FlashPanel*>(frame->firmwarePage)->pathText->GetValue(), wxString(firmwareFile));
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(wxGetCwd(), startFolder) << "the help book is found in the current folder";

  // A remembered folder that has gone: the home folder again.
  ASSERT_EQ(std::system(("rm -rf '" + configs + "'").c_str()), 0);
  Choose({});
  LoadConfiguration();
  EXPECT_EQ(LastFolder(), home);
}

// A name typed without an extension is saved with ".xml", so that the load
// dialog (filter "*.xml") lists it; a name with an extension is kept as typed.
TEST_F(FileDialogTest, ASavedNameWithoutExtensionGetsXml) {
  Connect();
  const struct {
    const char* typed;
    const char* written;
  } cases[] = {
      {"cfg1", "cfg1.xml"},     {"cfg2.xml", "cfg2.xml"}, {"cfg3.XML", "cfg3.XML"}, {"cfg4.txt", "cfg4.txt"},
      {"cfg5.", "cfg5.xml"},    {".cfg6", ".cfg6.xml"},   {"my.cfg7", "my.cfg7"},   {"v1.2/cfg8", "v1.2/cfg8.xml"},
  };
  ASSERT_TRUE(wxMkdir(files.path() + "/v1.2"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::string typed = files.path() + "/" + c.typed;
    const std::string written = files.path() + "/" + c.written;
    Choose({typed});
    SaveConfiguration();
    EXPECT_TRUE(Exists(written));
    EXPECT_EQ(ReadAll(written).rfind("<?xml", 0), 0u);
    if (typed != written) {
      EXPECT_FALSE(Exists(typed)) << "written under the name as typed";
    }
  }
  EXPECT_TRUE(messages.empty());
  // The load dialog's filter lists the file saved as "cfg1".
  Choose({});
  LoadConfiguration();
  EXPECT_TRUE(wxMatchWild(requests.back().wildcard, "cfg1.xml"));
}

// Before an existing file is replaced the user is asked about the name that
// is written; "No" brings the dialog back with that name, and a cancel there
// leaves the file as it was. A file under the name as typed is no reason to
// ask.
TEST_F(FileDialogTest, TheReplaceQuestionNamesTheFileWritten) {
  Connect();
  const std::string typed = files.path() + "/cfg1";
  const std::string written = typed + ".xml";
  files.write("cfg1", "keep");

  Choose({typed});
  SaveConfiguration();
  EXPECT_TRUE(messages.empty()) << "asked about " << typed;
  EXPECT_EQ(ReadAll(typed), "keep");
  ASSERT_TRUE(Exists(written));
  const std::string saved = ReadAll(written);

  files.write("cfg1.xml", "old");
  const wxString question = wxString::FromUTF8(
      ("A file named \"cfg1.xml\" already exists. Do you want to replace it?\n\nThe file already exists in \"" +
       files.path() + "\". Replacing it will overwrite its contents.")
          .c_str());
  // "No", then cancel in the dialog that comes back.
  requests.clear();
  answers = {wxNO};
  Choose({typed});
  SaveConfiguration();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, question);
  EXPECT_EQ(messages[0].caption, "Confirm");
  EXPECT_EQ(messages[0].style & (wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].folder, wxString(files.path()));
  EXPECT_EQ(requests[1].fileName, "cfg1.xml");
  EXPECT_EQ(requests[1].style, requests[0].style);
  EXPECT_EQ(ReadAll(written), "old");

  // "Yes": the file is replaced, after one question.
  messages.clear();
  answers = {wxYES};
  Choose({typed});
  SaveConfiguration();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, question);
  EXPECT_EQ(ReadAll(written), saved);
  EXPECT_EQ(ReadAll(typed), "keep");

  // Loading an existing file asks nothing.
  messages.clear();
  Choose({written});
  LoadConfiguration();
  EXPECT_TRUE(messages.empty());
}

// Sees each modal dialog as it starts; a file dialog is cancelled once its
// modal run has begun, after what it shows has been noted.
class CancelFileDialogs : public wxModalDialogHook, public wxTimer {
 public:
  struct Seen {
    wxString directory;
    bool overwritePrompt = false;
  };

  CancelFileDialogs() { Register(); }
  ~CancelFileDialogs() override {
    Unregister();
    Stop();
  }

  std::vector<Seen> seen;

 private:
  int Enter(wxDialog* dialog) override {
    auto* fileDialog = dynamic_cast<wxFileDialog*>(dialog);
    if (fileDialog != nullptr && fileDialog != dialog_) {
      dialog_ = fileDialog;
      Start(50);  // looks again until the dialog runs
    }
    return wxID_NONE;
  }
  void Exit(wxDialog*) override {}

  void Notify() override {
    if (!dialog_) {
      Stop();
      return;
    }
    if (!dialog_->IsModal() || !dialog_->IsShown()) return;
    Stop();
    seen.push_back({dialog_->GetDirectory(), dialog_->HasFdFlag(wxFD_OVERWRITE_PROMPT)});
    dialog_->EndModal(wxID_CANCEL);
  }

  wxWeakRef<wxFileDialog> dialog_;
};

// The toolkit's own dialog: it opens in the folder the request names, and
// asks no overwrite question of its own (that one would be about the name as
// typed).
TEST_F(FileDialogTest, TheToolkitsDialogOpensInTheFolderAndDoesNotAskItself) {
  SetFileDialogHookForTesting(nullptr);
  Connect();
  CancelFileDialogs dialogs;
  LoadFirmwareFile();
  AnswerSelection(kSniffingOnly);
  RunCommand(ID_SAVE_CONFIG);
  ASSERT_EQ(dialogs.seen.size(), 2u);
  const wxString home = wxString::FromUTF8(homeFolder.path().c_str());
  EXPECT_EQ(dialogs.seen[0].directory, home);
  EXPECT_EQ(dialogs.seen[1].directory, home);
  EXPECT_FALSE(dialogs.seen[1].overwritePrompt);
  EXPECT_EQ(wxGetCwd(), startFolder);
  EXPECT_TRUE(messages.empty());
}

}  // namespace
}  // namespace qelgui::testing
