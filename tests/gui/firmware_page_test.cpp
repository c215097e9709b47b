// The "Firmware Flash" page in the main window against the emulated box:
// the file's values and their colours, refused files, a flash with its
// progress dialog and messages, aborts, two boxes, a worker thread that
// cannot be made, and the main window's close during an update.
#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "device/update_guard.h"
#include "device/zolt_device.h"
#include "firmware/flash_thread.h"
#include "firmware/ui/flash_panel.h"
#include "firmware/ui/worker_runner.h"
#include "gui/device_events_wx.h"
#include "gui/file_dialog.h"
#include "gui/message_box.h"
#include "tests/firmware/fixtures.h"
#include "tests/gui/gui_fixture.h"
#include "tests/support/pipe_without_writer.h"

namespace qelgui::testing {
namespace {

// What the page shows of the file that "Flash" writes.
struct ShownFile {
  wxString path;
  std::vector<wxString> values;
  std::vector<std::string> colours;
  bool operator==(const ShownFile& o) const { return path == o.path && values == o.values && colours == o.colours; }
};

void PrintTo(const ShownFile& shown, std::ostream* out) {
  *out << "path '" << shown.path << "', values";
  for (size_t i = 0; i < shown.values.size(); ++i) *out << " '" << shown.values[i] << "' (" << shown.colours[i] << ")";
}

class FirmwarePageTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    FlashThread::ResetPollCountForTesting();
    ForgetFileFoldersForTesting();
    SetFileDialogHookForTesting([this](const FileDialogRequest& request) {
      fileRequests.push_back(request);
      return chosen;
    });
  }
  void TearDown() override {
    SetFileDialogHookForTesting(nullptr);
    FlashPanel::SetProgressHookForTesting(nullptr);
    FailWorkerThreadCreationForTesting(false);
    GuiFixture::TearDown();
  }

  FlashPanel* Page() const { return dynamic_cast<FlashPanel*>(frame->firmwarePage); }

  // A box whose boot loader never answers, in a main window with the file
  // loaded: an update waits for the boot loader until it is stopped.
  emu::Box& OpenWithSilentBootLoader(const std::string& path) {
    emu::Box& box = driver_->AddBox({});
    emu::BootFaults silent;
    silent.silent = true;
    box.SetBootFaults(silent);
    OpenMainWindow();
    Load(path);
    return box;
  }

  void Press(int id) {
    wxCommandEvent event(wxEVT_BUTTON, id);
    event.SetEventObject(Page());
    Page()->GetEventHandler()->ProcessEvent(event);
    Pump();
  }

  void Load(const std::string& path) {
    chosen = wxString::FromUTF8(path.c_str());
    Press(ID_LOAD_FILE);
  }

  // Presses "Flash" and waits for the update's end and its message.
  void FlashAndWait() {
    Press(ID_FLASH);
    ASSERT_TRUE(PumpUntil([this] { return !Page()->WorkerRunning() && !zolt::FirmwareUpdateGuard::Running(); },
                          std::chrono::seconds(60)));
    Pump();
  }

  std::vector<wxString> Texts(wxStaticText* const (&labels)[4]) const {
    std::vector<wxString> out;
    for (wxStaticText* label : labels) out.push_back(label->GetLabel());
    return out;
  }
  std::vector<std::string> Colours(wxStaticText* const (&labels)[4]) const {
    std::vector<std::string> out;
    for (wxStaticText* label : labels) {
      const wxColour c = label->GetForegroundColour();
      out.push_back(c == kFlashBlue ? "blue" : c == kFlashRed ? "red" : "other");
    }
    return out;
  }

  std::vector<wxString> MessageTexts() const {
    std::vector<wxString> out;
    for (const ShownMessage& m : messages) out.push_back(m.message);
    return out;
  }

  // The pressing of the progress dialog's "Abort".
  static void PressAbort(FlashPanel& page) {
    wxCommandEvent event(wxEVT_BUTTON, wxID_CANCEL);
    page.progressDialog->GetEventHandler()->ProcessEvent(event);
  }

  // Saves what the screen shows when the test run asks for screenshots
  // (ZQ_SCREENSHOT_DIR names the folder).
  static void Screenshot(const char* name) {
    const char* folder = std::getenv("ZQ_SCREENSHOT_DIR");
    if (folder == nullptr) return;
    // The X server draws a little after the toolkit asked it to.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(400);
    PumpUntil([until] { return std::chrono::steady_clock::now() > until; });
    const std::string command = std::string("import -window root '") + folder + "/" + name + ".png'";
    if (std::system(command.c_str()) != 0) ADD_FAILURE() << "no screenshot: " << command;
  }

  ShownFile Shown() const {
    return {Page()->pathText->GetValue(), Texts(Page()->fileValues), Colours(Page()->fileValues)};
  }

  TempFolder folder;
  wxString chosen;
  std::vector<FileDialogRequest> fileRequests;
};



// Box values against the "flashable" file: system "ZOLT Quillon", boot
// loader 01a02b, firmware 00.00.09.70, date 2014/05/21.
TEST_F(FirmwarePageTest, FileValuesAreColouredAgainstTheBox) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  struct Row {
    const char* name;
    std::string system;
    std::array<uint8_t, 4> bootloader;  // as the tool holds them (byte 0 first)
    std::array<uint8_t, 4> firmware;
    std::array<uint8_t, 4> date;
    std::vector<std::string> colours;
  };
  const std::array<uint8_t, 4> boot = {'b', 2, 'a', 1};
  const std::array<uint8_t, 4> date = {21, 5, 14, 20};
  const std::vector<Row> rows = {
      {"same values, name in other letter case", "zolt QUILLON", boot, {0, 0, 9, 70}, date,
       {"blue", "blue", "blue", "blue"}},
      {"older box", "ZOLT Quillon", boot, {0, 0, 9, 60}, {1, 1, 14, 20}, {"blue", "blue", "blue", "blue"}},
      {"the first number weighs least", "ZOLT Quillon", boot, {7, 0, 9, 60}, date, {"blue", "blue", "blue", "blue"}},
      {"newer box", "ZOLT Quillon", boot, {0, 0, 9, 71}, {22, 5, 14, 20}, {"blue", "blue", "red", "red"}},
      {"other system, other boot loader, later century", "ZOLT Quillon X", {'b', 3, 'a', 1}, {0, 0, 9, 70},
       {21, 5, 14, 21}, {"red", "red", "blue", "red"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    driver_ = &emu::EmulatedDriver::Install();
    emu::BoxConfig config;
    config.systemName = row.system;
    // The emulated box's configuration holds these two the other way round.
    std::copy(row.bootloader.rbegin(), row.bootloader.rend(), config.bootloaderVersion);
    std::copy(row.firmware.begin(), row.firmware.end(), config.firmwareVersion);
    std::copy(row.date.rbegin(), row.date.rend(), config.buildDate);
    driver_->AddBox(config);
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
    EXPECT_EQ(Texts(Page()->currentValues)[0], wxString(row.system));
    EXPECT_EQ(Colours(Page()->currentValues), (std::vector<std::string>{"blue", "blue", "blue", "blue"}));
    Load(fixture.path);
    EXPECT_EQ(Texts(Page()->fileValues),
              (std::vector<wxString>{"ZOLT Quillon", "01a02b", "00.00.09.70", "2014/05/21"}));
    EXPECT_EQ(Colours(Page()->fileValues), row.colours);
    DestroyMainWindow();
  }
  EXPECT_TRUE(messages.empty());
}

// The page always shows the file that "Flash" writes: a cancelled or refused
// choice of another file leaves the loaded one with its path, its values and
// their colours (the red ones warn), and Flash then writes that file. Before
// any file is loaded, a refused one leaves the page empty.
TEST_F(FirmwarePageTest, CancelledOrRefusedChoicesLeaveTheLoadedFileShown) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  emu::BoxConfig newer;  // the file's boot loader, a newer firmware and date
  const uint8_t boot[4] = {1, 'a', 2, 'b'};
  const uint8_t firmware[4] = {0, 0, 9, 71};
  const uint8_t date[4] = {20, 14, 5, 22};
  std::copy(boot, boot + 4, newer.bootloaderVersion);
  std::copy(firmware, firmware + 4, newer.firmwareVersion);
  std::copy(date, date + 4, newer.buildDate);
  emu::Box& box = driver_->AddBox(newer);
  OpenMainWindow();
  TurnToPage(kFirmwarePage);
  Press(ID_FLASH);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "Please select a Firmware File");
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_TRUE(messages[0].style & wxICON_INFORMATION);

  // Files that are not read, each with the reason: missing, a named pipe
  // (read, it would freeze the window), a folder, a file too large for a
  // firmware file. Files that are read but refused: a program that does not
  // decode, one that writes nothing, a file without all its keys.
  PipeWithoutWriter pipe(folder.path() + "/pipe.iff");
  const std::string missing = folder.path() + "/none.iff";
  const std::string large = folder.write("large.iff", std::string(kIniMaxFileBytes + 1, ';'));
  std::vector<std::string> refused = {missing, pipe.path(), folder.path(), large};
  for (const char* name : {"bad_checksum", "no_data", "missing_key"}) {
    refused.push_back(writeFirmwareFixture(name, folder.path()).path);
  }
  const std::vector<wxString> refusals = {
      "Cannot open file '" + missing + "'.\nIt cannot be opened: No such file or directory.",
      "Cannot open file '" + pipe.path() + "'.\nIt is not a regular file.",
      "Cannot open file '" + folder.path() + "'.\nIt is not a regular file.",
      "Cannot open file '" + large + "'.\nIt is larger than 4 MiB.",
      "'" + folder.path() + "/bad_checksum.iff' is not a valid Corvanta Firmware File",
      "'" + folder.path() + "/no_data.iff' is not a valid Corvanta Firmware File",
      "'" + folder.path() + "/missing_key.iff' is not a valid Corvanta Firmware File"};

  const ShownFile empty{"", {"", "", "", ""}, Colours(Page()->fileValues)};
  messages.clear();
  for (const std::string& path : refused) {
    Load(path);
    EXPECT_FALSE(Page()->firmwareFile().valid()) << path;
    EXPECT_EQ(Shown(), empty) << "no path without a loaded file: " << path;
  }
  EXPECT_EQ(MessageTexts(), refusals);
  for (const ShownMessage& m : messages) EXPECT_EQ(m.caption, "Error");
  EXPECT_FALSE(pipe.readerWasStuck());

  Load(fixture.path);
  ASSERT_EQ(fileRequests.size(), refused.size() + 1);
  EXPECT_EQ(fileRequests.back().title, "Open iff file");
  EXPECT_NE(fileRequests.back().wildcard.Find("*.iff"), wxNOT_FOUND);
  EXPECT_NE(fileRequests.back().wildcard.Find("*.IFF"), wxNOT_FOUND);
  EXPECT_EQ(fileRequests.back().style, wxFD_OPEN | wxFD_FILE_MUST_EXIST);
  ASSERT_TRUE(Page()->firmwareFile().valid());
  const ShownFile loaded{wxString(fixture.path),
                         {"ZOLT Quillon", "01a02b", "00.00.09.70", "2014/05/21"},
                         {"blue", "blue", "red", "red"}};
  ASSERT_EQ(Shown(), loaded);

  Load("");  // cancelled
  EXPECT_EQ(Shown(), loaded);
  SaveScreenshot(Page(), "firmware_page_after_cancel");
  messages.clear();
  for (const std::string& path : refused) {
    Load(path);
    EXPECT_EQ(Shown(), loaded) << "refused: " << path;
  }
  EXPECT_EQ(MessageTexts(), refusals);
  SaveScreenshot(Page(), "firmware_page_after_refused");
  // The versions shown are those flashed.
  messages.clear();
  FlashAndWait();
  EXPECT_EQ(MessageTexts(), (std::vector<wxString>{"Device successfully flashed"}));
  EXPECT_EQ(box.FlashedImage(), fixture.image);
}

// A full flash: the dialog stands until the result, the main window refuses
// to close meanwhile, and the page then shows the box's new versions.
TEST_F(FirmwarePageTest, FullFlash) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  emu::Box& box = driver_->AddBox({});
  OpenMainWindow();
  TurnToPage(kFirmwarePage);
  Load(fixture.path);
  Pump();
  Screenshot("firmware_page_before");

  bool shot = false;
  bool closeTried = false;
  bool closeRefused = false;
  std::vector<wxString> dialogMessages;
  FlashPanel::SetProgressHookForTesting([&](FlashPanel& page) {
    const wxString message = page.progressDialog->GetMessage();
    if (dialogMessages.empty() || dialogMessages.back() != message) dialogMessages.push_back(message);
    if (message == kStatusWriting && !shot) {
      shot = true;
      Screenshot("firmware_page_during");
      closeTried = zolt::FirmwareUpdateGuard::Running();
      if (closeTried) closeRefused = !frame->Close();
    }
  });
  bool dialogAtConnected = false;
  Page()->Bind(EVT_DEVICE_CONNECTED, [&](wxThreadEvent& event) {
    dialogAtConnected = Page()->progressDialog != nullptr;
    event.Skip();
  });
  FlashAndWait();
  ASSERT_TRUE(frame);
  Screenshot("firmware_page_after");

  EXPECT_TRUE(closeTried);
  EXPECT_TRUE(closeRefused);
  EXPECT_TRUE(dialogAtConnected) << "the page stays busy until the result";
  EXPECT_EQ(Page()->progressDialog, nullptr);
  EXPECT_TRUE(frame->IsEnabled()) << "the windows are live again";
  EXPECT_EQ(dialogMessages, (std::vector<wxString>{kStatusConnecting, kStatusWriting, kStatusResetting}));
  EXPECT_EQ(MessageTexts(), (std::vector<wxString>{kUpdateRunningMessage, "Device successfully flashed"}));
  EXPECT_EQ(messages.back().caption, "Succeed");
  EXPECT_EQ(box.FlashedImage(), fixture.image);
  EXPECT_FALSE(box.BootFlag());
  EXPECT_EQ(StatusText(1), "Firmware Version: 00.00.09.70");
  EXPECT_EQ(Texts(Page()->currentValues)[2], "00.00.09.70");
  // The new firmware is the file's; boot loader and date stay the box's own.
  EXPECT_EQ(Colours(Page()->fileValues), (std::vector<std::string>{"blue", "red", "blue", "red"}));
}

TEST_F(FirmwarePageTest, AbortBeforeTheBootLoaderAnswersStopsTheUpdate) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  emu::Box& box = OpenWithSilentBootLoader(fixture.path);
  FlashPanel::SetProgressHookForTesting([](FlashPanel& page) {
    if (!page.progressDialog->WasCancelled()) PressAbort(page);
  });
  FlashAndWait();
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages.back().message, "Stoped by User");
  EXPECT_EQ(messages.back().caption, "Error");
  EXPECT_EQ(StatusText(2), "Not connected");
  EXPECT_TRUE(PageEnabled(kFirmwarePage)) << "the box can be flashed again";
  EXPECT_TRUE(box.BootFlag());
  EXPECT_TRUE(box.FlashedImage().empty());
}

TEST_F(FirmwarePageTest, AbortWhileWritingIsRefused) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  emu::Box& box = driver_->AddBox({});
  OpenMainWindow();
  Load(fixture.path);
  int aborts = 0;
  FlashPanel::SetProgressHookForTesting([&](FlashPanel& page) {
    if (page.progressDialog->GetMessage() == kStatusWriting && aborts < 3) {
      ++aborts;
      PressAbort(page);
    }
  });
  FlashAndWait();
  EXPECT_EQ(aborts, 3) << "the dialog went on after each refused abort";
  EXPECT_EQ(MessageTexts(), (std::vector<wxString>{"Device successfully flashed"}));
  EXPECT_EQ(box.FlashedImage(), fixture.image);
}

// The link is on box A while B is selected: B is flashed, A is left alone,
// and the page shows no values of A as the box to be flashed.
TEST_F(FirmwarePageTest, TwoBoxesTheSelectedOneIsFlashed) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  emu::BoxConfig a, b;
  b.serialNumber = "ZQ000002";
  b.systemName = "ZOLT Quillon B";
  emu::Box& boxA = driver_->AddBox(a);
  emu::Box& boxB = driver_->AddBox(b);
  OpenMainWindow();
  ChooseDevice(1);
  ASSERT_EQ(SerialOnLink(), b.serialNumber);
  Load(fixture.path);
  ASSERT_EQ(zolt::ZOLTDevice::GetInstance().Connect(a.serialNumber), zolt::kLinkOk);
  frame->OnConnected();
  Pump();
  EXPECT_EQ(Texts(Page()->currentValues), (std::vector<wxString>{"", "", "", ""}));
  const int resetsA = boxA.ResetCount();

  FlashAndWait();
  EXPECT_EQ(MessageTexts(), (std::vector<wxString>{"Device successfully flashed"}));
  EXPECT_EQ(boxB.FlashedImage(), fixture.image);
  EXPECT_TRUE(boxA.FlashedImage().empty());
  EXPECT_FALSE(boxA.BootFlag());
  EXPECT_EQ(boxA.ResetCount(), resetsA);
  EXPECT_EQ(SerialOnLink(), b.serialNumber);
  EXPECT_EQ(Texts(Page()->currentValues)[0], "ZOLT Quillon B");
  EXPECT_EQ(Texts(Page()->currentValues)[2], "00.00.09.70");
}

// A file whose firmware this program would not accept is loaded and can be
// flashed, but the user is warned at once.
TEST_F(FirmwarePageTest, AFileWithAFirmwareOutsideTheAcceptedRangeIsLoadedWithAWarning) {
  driver_->AddBox({});
  OpenMainWindow();
  Load(writeFirmwareFixture("flashable", folder.path()).path);
  EXPECT_TRUE(messages.empty()) << "00.00.09.70 is accepted";
  const FirmwareFixture fixture = writeFirmwareFixture("version_out_of_range", folder.path());
  Load(fixture.path);
  EXPECT_TRUE(Page()->firmwareFile().valid());
  EXPECT_EQ(Texts(Page()->fileValues)[2], "00.00.09.49");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message,
            "The firmware in this file has version 00.00.09.49, which this program does not accept (it accepts "
            "00.00.09.50 to 00.00.09.99).\nAfter flashing it, this program can no longer set up the box, only "
            "flash it again.");
  EXPECT_EQ(messages[0].caption, "Wrong FW Version");
  EXPECT_TRUE(messages[0].style & wxICON_WARNING);
}

// The box comes back from the update with a firmware this program does not
// accept: the update ends with an error that says so, the window shows the
// box as not connected when the list refresh reports it, and the boot
// loader flag is cleared all the same.
TEST_F(FirmwarePageTest, AFirmwareOutsideTheAcceptedRangeAfterTheUpdateEndsWithAnError) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  emu::Box& box = driver_->AddBox({});
  emu::BootFaults faults;
  faults.versionAfterStart = true;
  const uint8_t old[4] = {0, 0, 9, 49};
  std::copy(old, old + 4, faults.startVersion);
  box.SetBootFaults(faults);
  OpenMainWindow();
  Load(fixture.path);
  wxString statusAtRefreshMessage;
  wxString valueAtRefreshMessage;
  SetMessageBoxHookForTesting([&](const wxString& message, const wxString& caption, long style) {
    messages.push_back({message, caption, style});
    if (caption == "Wrong FW Version") {
      Pump();  // what the window shows while the message stands
      statusAtRefreshMessage = StatusText(1);
      valueAtRefreshMessage = Texts(Page()->currentValues)[2];
    }
    return wxOK;
  });
  FlashAndWait();
  ASSERT_TRUE(PumpUntil([this] { return messages.size() >= 2; }));
  EXPECT_EQ(MessageTexts(),
            (std::vector<wxString>{WrongFirmwareMessage(),
                                   "The firmware was written, but the box now reports firmware version 00.00.09.49, "
                                   "which this program does not accept (it accepts 00.00.09.50 to 00.00.09.99)."}));
  EXPECT_EQ(messages.back().caption, "Error");
  EXPECT_EQ(statusAtRefreshMessage, "") << "not the old firmware version";
  EXPECT_EQ(valueAtRefreshMessage, "");
  EXPECT_EQ(StatusText(2), "Not connected");
  EXPECT_EQ(box.FlashedImage(), fixture.image);
  EXPECT_FALSE(box.BootFlag());
}

// A close that cannot be refused (the session ends), or the window's
// destruction, while the update still waits for the boot loader stops the
// update, and waits only for that.
TEST_F(FirmwarePageTest, ACloseThatCannotBeRefusedStopsAWaitForTheBootLoader) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  const std::pair<const char*, std::function<void(MainFrame&)>> ways[] = {
      {"close that cannot be refused", [](MainFrame& window) { window.Close(true); }},
      {"window destroyed", [](MainFrame& window) { window.Destroy(); }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.first);
    driver_ = &emu::EmulatedDriver::Install();
    FlashThread::ResetPollCountForTesting();
    emu::Box& box = OpenWithSilentBootLoader(fixture.path);
    DebugCapture debug;
    bool ended = false;
    FlashPanel::SetProgressHookForTesting([&](FlashPanel&) {
      if (ended) return;
      ended = true;
      way.second(*frame);
    });
    messages.clear();
    Press(ID_FLASH);
    ASSERT_TRUE(PumpUntil([this] { return !frame; }, std::chrono::seconds(90)));
    FlashPanel::SetProgressHookForTesting(nullptr);
    EXPECT_FALSE(zolt::FirmwareUpdateGuard::Running());
    EXPECT_TRUE(MessageTexts().empty()) << "a result box for a window that is going: " << MessageTexts().front();
    const std::vector<std::string> lines = debug.Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "FlashThread::Finish: steps ended with -3\n"), lines.end())
        << "stopped, not waited out to the boot loader's time-out";
    EXPECT_TRUE(box.FlashedImage().empty());
    DestroyMainWindow();
  }
}

TEST_F(FirmwarePageTest, AWorkerThreadThatCannotBeMadeIsReportedAndCleared) {
  const FirmwareFixture fixture = writeFirmwareFixture("flashable", folder.path());
  emu::Box& box = driver_->AddBox({});
  OpenMainWindow();
  Load(fixture.path);
  FailWorkerThreadCreationForTesting(true);
  Press(ID_FLASH);
  EXPECT_EQ(MessageTexts(), (std::vector<wxString>{"The firmware update could not be started"}));
  EXPECT_FALSE(Page()->WorkerRunning());
  EXPECT_FALSE(zolt::FirmwareUpdateGuard::Running());
  FailWorkerThreadCreationForTesting(false);
  messages.clear();
  FlashAndWait();
  EXPECT_EQ(MessageTexts(), (std::vector<wxString>{"Device successfully flashed"}));
  EXPECT_EQ(box.FlashedImage(), fixture.image);
}

}  // namespace
}  // namespace qelgui::testing
