// The main window's make-up: menus, tool bar, status bar, page book, and the
// controls' states before any box is connected; leaving the program with
// unstored settings or unsent Life Cycle values.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/listbook.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <cstdlib>
#include <fstream>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/application.h"
#include "device/zolt_device.h"
#include "gui/can_settings_panel.h"
#include "gui/control_frame.h"
#include "gui/device_events_wx.h"
#include "gui/main_frame.h"
#include "device/update_guard.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/support/temp_dir.h"

namespace qelgui::testing {
namespace {

class MainWindowTest : public GuiFixture {};

// Leaving the program with values on the Life Cycle Settings page that have
// not been sent to the box: typed on the page, or loaded from a file.
class LeaveWithLifeCycleValuesTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    zolt::FirmwareUpdateGuard::End();
    GuiFixture::TearDown();
  }
  void Connect() {
    box = &driver_->AddBox({});
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
    ASSERT_EQ(box->Can().sleepTimeMs, 5000u);  // the box's power-on value
    box->ClearReceived();
  }
  // Types a time to sleep on the page, which sends nothing.
  void TypeTimeToSleep(const wxString& text) {
    TurnToPage(kCanPage);
    frame->canPage->timeToSleepText->SetValue(text);
    Pump();
    box->ClearReceived();
  }
  // Loads a Life Cycle section with a time to sleep of 4321.
  void LoadLifeCycle() {
    const std::string path = dir + "/lifecycle.xml";
    std::ofstream(path) << "<LifeCycle><TrafficTime>4321</TrafficTime><WakeupMode>CAN only</WakeupMode></LifeCycle>";
    ScriptedFileDialog files(path);
    AnswerSelection({false, false, false, true});
    RunCommand(ID_LOAD_CONFIG);
    box->ClearReceived();
  }
  // The requests "Apply Settings" sends: bit timing, filters, time to
  // sleep, pulse, wake-up source, CAN mode, then the configuration.
  static std::vector<std::pair<uint8_t, uint8_t>> ApplyRequests() {
    return {{0xF0, 0x41}, {0xF0, 0x47}, {0xF0, 0x53}, {0xF0, 0x61}, {0xF0, 0x62}, {0xF0, 0x4B}, {0xF0, 0x51}};
  }
  bool Closed() const { return frame == nullptr || frame->IsBeingDeleted(); }
  void ExpectSendQuestion(size_t index) const {
    ASSERT_GT(messages.size(), index);
    EXPECT_EQ(messages[index].message, "Assing changes to device?");
    EXPECT_EQ(messages[index].caption, "Changes made");
    EXPECT_EQ(messages[index].style & (wxYES_NO | wxCANCEL), wxYES_NO);
  }
  void ExpectStoreQuestion(size_t index) const {
    ASSERT_GT(messages.size(), index);
    EXPECT_EQ(messages[index].caption, "Exclamation");
    EXPECT_EQ(messages[index].message,
              "The modified settings have not been saved...\n Sure you want to quit without store to device?");
  }

  emu::Box* box = nullptr;
  TempDir tempDir{"zq-leave"};
  const std::string dir = tempDir.path();
};

// Yes sends the typed values, which lights the store sign, so the store
// question follows; its No keeps the window, and the next Exit asks only it.
TEST_F(LeaveWithLifeCycleValuesTest, ExitWithTypedValuesAsksToSendThemBeforeTheStoreQuestion) {
  Connect();
  TypeTimeToSleep("1234");
  ASSERT_FALSE(frame->storeLabel->IsEnabled());

  answers = {wxYES, wxNO};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 2u);
  ExpectSendQuestion(0);
  ExpectStoreQuestion(1);
  EXPECT_EQ(Requests(*box), ApplyRequests());
  EXPECT_EQ(box->Can().sleepTimeMs, 1234u);
  EXPECT_TRUE(frame->storeLabel->IsEnabled());
  ASSERT_FALSE(Closed());
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);

  answers = {wxYES};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 3u);
  ExpectStoreQuestion(2);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateClosed);
}

// No sends nothing; with the store sign dark the program ends.
TEST_F(LeaveWithLifeCycleValuesTest, ExitWithTypedValuesAnsweredNoSendsNothing) {
  Connect();
  TypeTimeToSleep("1234");
  answers = {wxNO};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 1u);
  ExpectSendQuestion(0);
  EXPECT_TRUE(Requests(*box).empty());
  EXPECT_EQ(box->Can().sleepTimeMs, 5000u);
  EXPECT_TRUE(Closed());
}

// Values loaded while another page is shown stay on the Life Cycle page:
// Exit asks about them too; No goes on to the store question when the sign
// is lit, and its No keeps the window with the values still on the page.
TEST_F(LeaveWithLifeCycleValuesTest, ExitWithLoadedValuesAsksAboutThem) {
  Connect();
  TurnToPage(kPortConfigPage);
  LoadLifeCycle();
  ASSERT_TRUE(messages.empty());
  frame->settingsModified = true;  // another page's change, not stored
  frame->UpdateStoreButton();

  answers = {wxNO, wxNO};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 2u);
  ExpectSendQuestion(0);
  ExpectStoreQuestion(1);
  EXPECT_TRUE(Requests(*box).empty());
  ASSERT_FALSE(Closed());
  EXPECT_EQ(frame->canPage->timeToSleepText->GetValue(), "4321");

  // Asked again while they are unsent; Yes sends them as the page shows them.
  answers = {wxYES, wxYES};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 4u);
  ExpectSendQuestion(2);
  ExpectStoreQuestion(3);
  EXPECT_EQ(box->Can().sleepTimeMs, 4321u);
  EXPECT_EQ(box->Can().wakeSource, 1);
  EXPECT_TRUE(Closed());
}

// The close box asks as Exit does, each question once.
TEST_F(LeaveWithLifeCycleValuesTest, TheCloseBoxAsksAboutLoadedValues) {
  Connect();
  TurnToPage(kPortConfigPage);
  LoadLifeCycle();

  answers = {wxYES, wxNO};
  EXPECT_FALSE(frame->Close(false));
  ASSERT_EQ(messages.size(), 2u);
  ExpectSendQuestion(0);
  ExpectStoreQuestion(1);
  EXPECT_EQ(box->Can().sleepTimeMs, 4321u);
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);

  answers = {wxYES};
  EXPECT_TRUE(frame->Close(false));
  Pump();
  ASSERT_EQ(messages.size(), 3u);
  ExpectStoreQuestion(2);
  EXPECT_TRUE(Closed());
}

// Typed values are asked about once: leaving the page asked, and its No let
// them go (turning back reads the box).
TEST_F(LeaveWithLifeCycleValuesTest, TypedValuesOfAPageLeftAreNotAskedAboutAgain) {
  Connect();
  TypeTimeToSleep("1234");
  answers = {wxNO};
  TurnToPage(kCounterPage);
  ASSERT_EQ(messages.size(), 1u);
  ExpectSendQuestion(0);
  box->ClearReceived();
  EXPECT_TRUE(frame->Close(false));  // nothing left to ask
  Pump();
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_TRUE(Closed());
  EXPECT_EQ(box->Can().sleepTimeMs, 5000u);
}

TEST_F(LeaveWithLifeCycleValuesTest, ACloseThatCannotBeRefusedAsksNothing) {
  Connect();
  TypeTimeToSleep("777");
  frame->settingsModified = true;
  frame->UpdateStoreButton();
  EXPECT_TRUE(frame->Close(true));
  Pump();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(Requests(*box).empty());
  EXPECT_TRUE(Closed());
}

// Without a box there is nothing to send them to (the next connect reads the
// box over them): leaving asks only the store question.
TEST_F(LeaveWithLifeCycleValuesTest, WithTheBoxGoneOnlyTheStoreQuestionIsAsked) {
  Connect();
  TurnToPage(kPortConfigPage);
  LoadLifeCycle();
  frame->settingsModified = true;
  frame->UpdateStoreButton();
  driver_->Unplug("ZQ000001");
  ASSERT_TRUE(PumpUntil([&] { return StatusText(2) == "Not connected"; }));
  ASSERT_TRUE(frame->canPage->modified);

  answers = {wxYES};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 1u);
  ExpectStoreQuestion(0);
  EXPECT_TRUE(Closed());
}

// A firmware update refuses the close before anything is asked or sent.
TEST_F(LeaveWithLifeCycleValuesTest, ARunningUpdateRefusesFirst) {
  Connect();
  TypeTimeToSleep("1234");
  ASSERT_TRUE(zolt::FirmwareUpdateGuard::TryBegin());
  answers = {wxYES};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kUpdateRunningMessage);
  EXPECT_FALSE(frame->Close(false));
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].message, kUpdateRunningMessage);
  EXPECT_TRUE(Requests(*box).empty());
  EXPECT_FALSE(Closed());
  zolt::FirmwareUpdateGuard::End();
}

// The box does not take what Yes sends on the way out: one message names the
// settings it did not take, the send stops at the first request it did not
// answer (a silent box holds the window for one time-out, not seven), the
// program stays open with the values still unsent and the store sign as it
// was, and the next Exit asks again; once the box answers, Yes sends them whole.
struct NotTakenCase {
  const char* name;
  bool loaded;  // values loaded from a file while Port Config is shown, else typed on the page
  emu::Fault fault;
  bool closeBox;  // left with the close box, else with File, Exit
  std::vector<Message> sentBeforeStop;
  std::string message;
  std::vector<Message> wholeSend;  // once the box answers again (barrier pings aside)
};

void PrintTo(const NotTakenCase& c, std::ostream* os) { *os << c.name; }

emu::Fault FaultOf(emu::Fault::Kind kind, int type = -1, int command = -1) {
  emu::Fault fault;
  fault.kind = kind;
  fault.type = type;
  fault.command = command;
  return fault;
}

// The box's power-on settings as the page sends them, bit timing and filters.
const Message kBitTimingSend = {0xF0, 0x41, 0x00, 0x01, 0x01, 0x00, 0x02, 0x00, 0x00, 0x02, 0x01, 0x90, 0x02};
const Message kFilterSend = {0xF0, 0x47, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x03,
                             0,    0,    0,    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The rest of a send: time to sleep typed (1234) or loaded (4321), the
// box's pulse, the wake-up source (ETH_ON & CAN, or the loaded CAN only), the
// CAN mode and the take-into-use.
const Message kTypedSleepSend = {0xF0, 0x53, 0xD2, 0x04, 0x00, 0x00, 0x00};
const Message kLoadedSleepSend = {0xF0, 0x53, 0xE1, 0x10, 0x00, 0x00, 0x00};
const Message kPulseSend = {0xF0, 0x61, 0x64, 0x00, 0x00, 0x00, 0x32, 0x00, 0x00, 0x00};
const std::vector<Message> kTypedWholeSend = {kBitTimingSend, kFilterSend, kTypedSleepSend, kPulseSend,
                                              {0xF0, 0x62, 0x03}, {0xF0, 0x4B, 0x00}, {0xF0, 0x51}};
const std::vector<Message> kLoadedWholeSend = {kBitTimingSend, kFilterSend, kLoadedSleepSend, kPulseSend,
                                               {0xF0, 0x62, 0x01}, {0xF0, 0x4B, 0x00}, {0xF0, 0x51}};

// The message when the box does not answer a request of the send: the
// settings from that request on, one a line.
const std::string kNotTakenHead =
    "The box did not take these Life Cycle Settings (it did not answer the first; the others were not sent):\n";
const std::string kFromTimeToSleep =
    "  Time to sleep [ms], Any message / Specific ID(s)\n"
    "  ETH_ON Settings: Pulse Width [ms], Pulse Threshold [ms]\n"
    "  Life Cycle Trigger Mode\n"
    "  Can Mode\n"
    "  putting the CAN settings into use\n";
const std::string kNotTakenTail =
    "\nThey stay on the Life Cycle Settings page, not sent, and the program stays open. Exit again to send "
    "them again, or answer No to leave without sending them.";
const std::string kTimeToSleepNotTaken = kNotTakenHead + kFromTimeToSleep + kNotTakenTail;
const std::string kNothingTaken = kNotTakenHead + "  CAN Speed Configuration (bit timing)\n  Mask&Filter\n" +
                                  kFromTimeToSleep + kNotTakenTail;

class LeaveWhileTheBoxDoesNotTakeThemTest : public LeaveWithLifeCycleValuesTest,
                                            public ::testing::WithParamInterface<NotTakenCase> {
 protected:
  // Leaves as the case does.
  void Leave() {
    if (GetParam().closeBox) {
      EXPECT_FALSE(frame->Close(false));
    } else {
      RunCommand(ID_EXIT);
    }
  }
};

TEST_P(LeaveWhileTheBoxDoesNotTakeThemTest, TheProgramStaysOpenWithTheValuesUnsent) {
  const NotTakenCase& c = GetParam();
  Connect();
  if (c.loaded) {
    TurnToPage(kPortConfigPage);
    LoadLifeCycle();
  } else {
    TypeTimeToSleep("1234");
  }
  const uint32_t sleepShown = c.loaded ? 4321u : 1234u;
  ASSERT_FALSE(frame->storeLabel->IsEnabled());
  box->AddFault(c.fault);

  answers = {wxYES};
  Leave();
  ASSERT_EQ(messages.size(), 2u);
  ExpectSendQuestion(0);
  EXPECT_EQ(messages[1].caption, "Error");
  EXPECT_EQ(messages[1].message, c.message);
  EXPECT_EQ(messages[1].style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
  // Nothing after the first request not answered.
  EXPECT_EQ(Received(*box), c.sentBeforeStop);
  ASSERT_FALSE(Closed());
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);
  EXPECT_TRUE(frame->canPage->modified);
  EXPECT_EQ(frame->canPage->HoldsLoadedSettings(), c.loaded);
  EXPECT_EQ(frame->canPage->timeToSleepText->GetValue(), wxString::Format("%u", sleepShown));
  EXPECT_FALSE(frame->storeLabel->IsEnabled());
  EXPECT_FALSE(ToolEnabled(ID_STORE));
  EXPECT_FALSE(MenuItemEnabled(ID_STORE));

  // Asked again; with the box answering, Yes sends them whole, which lights
  // the store sign, so the store question follows.
  box->ClearFaults();
  box->ClearReceived();
  answers = {wxYES, wxNO};
  Leave();
  ASSERT_EQ(messages.size(), 4u);
  ExpectSendQuestion(2);
  ExpectStoreQuestion(3);
  EXPECT_EQ(WithoutPings(Received(*box)), c.wholeSend);
  EXPECT_EQ(box->Can().sleepTimeMs, sleepShown);
  EXPECT_FALSE(frame->canPage->modified);
  EXPECT_FALSE(frame->canPage->HoldsLoadedSettings());
  EXPECT_TRUE(frame->storeLabel->IsEnabled());
  ASSERT_FALSE(Closed());
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LeaveWhileTheBoxDoesNotTakeThemTest,
    ::testing::Values(
        NotTakenCase{"TypedTimeToSleepNotAnsweredAtExit", false, FaultOf(emu::Fault::Drop, 0xF0, 0x53), false,
                     {kBitTimingSend, kFilterSend, kTypedSleepSend}, kTimeToSleepNotTaken, kTypedWholeSend},
        NotTakenCase{"TypedTimeToSleepNotAnsweredAtTheCloseBox", false, FaultOf(emu::Fault::Drop, 0xF0, 0x53), true,
                     {kBitTimingSend, kFilterSend, kTypedSleepSend}, kTimeToSleepNotTaken, kTypedWholeSend},
        NotTakenCase{"LoadedTimeToSleepNotAnsweredAtExit", true, FaultOf(emu::Fault::Drop, 0xF0, 0x53), false,
                     {kBitTimingSend, kFilterSend, kLoadedSleepSend}, kTimeToSleepNotTaken, kLoadedWholeSend},
        NotTakenCase{"SilentBoxAtExit", false, FaultOf(emu::Fault::Silence), false, {kBitTimingSend}, kNothingTaken,
                     kTypedWholeSend}),
    [](const ::testing::TestParamInfo<NotTakenCase>& info) { return std::string(info.param.name); });

TEST_F(MainWindowTest, WithoutBoxTheWindowIsInItsNotConnectedForm) {
  OpenMainWindow();
  EXPECT_EQ(frame->GetTitle(), "ZOLT Quillon 1.5.2");
  EXPECT_EQ(frame->GetSize(), wxSize(1150, 730));
  EXPECT_FALSE(frame->HasFlag(wxRESIZE_BORDER));
  EXPECT_FALSE(frame->HasFlag(wxMAXIMIZE_BOX));
  EXPECT_TRUE(frame->HasFlag(wxMINIMIZE_BOX));
  EXPECT_TRUE(frame->HasFlag(wxCLOSE_BOX));

  EXPECT_EQ(frame->pageBook->GetSelection(), kPortConfigPage);
  for (int page = 0; page < 6; ++page) EXPECT_FALSE(PageEnabled(page)) << page;
  EXPECT_EQ(StatusText(0), "");
  EXPECT_EQ(StatusText(1), "");
  EXPECT_EQ(StatusText(2), "Not connected");
  EXPECT_TRUE(DeviceEntries().empty());
  EXPECT_EQ(SelectedEntry(), wxNOT_FOUND);

  for (int id : {ID_LOAD_CONFIG, ID_SAVE_CONFIG, ID_STORE}) {
    EXPECT_FALSE(ToolEnabled(id)) << id;
    EXPECT_FALSE(MenuItemEnabled(id)) << id;
  }
  EXPECT_FALSE(frame->storeLabel->IsEnabled());
  // Always usable: the device list, the help and reset commands, leaving.
  for (int id : {ID_UPDATE_DEVICE_LIST, ID_ABOUT, ID_DOWNLOADS, ID_WEBSITE, ID_HELP, ID_RESET, ID_EXIT}) {
    EXPECT_TRUE(ToolEnabled(id)) << id;
  }
  EXPECT_TRUE(frame->deviceChoice->IsEnabled());
  EXPECT_TRUE(messages.empty());
}

TEST_F(MainWindowTest, MenusHoldTheirItemsInOrderWithImages) {
  OpenMainWindow();
  struct Item {
    int id;  // wxID_SEPARATOR for a separator
    const char* text;
    const char* help;
  };
  const std::vector<std::pair<wxString, std::vector<Item>>> menus = {
      {"&File",
       {{ID_LOAD_CONFIG, "L&oad configuration file\tAlt-L", "Load configuration file"},
        {ID_SAVE_CONFIG, "S&ave configuration to a file\tAlt-S", "Save configuration to file"},
        {wxID_SEPARATOR, "", ""},
        {ID_EXIT, "E&xit\tAlt-X", "Quit this program"}}},
      {"&Network", {{ID_STORE, "Store Settings", "Store Settings on device"}}},
      {"&Help",
       {{ID_WEBSITE, "Website", "Show Velloq website"},
        {ID_FAQ, "FAQs", "Show FAQs"},
        {ID_DOWNLOADS, "Downloads", "Show Downloads"},
        {ID_MANUAL, "Manual Pages", "Show Manual Pages"},
        {ID_HELP, "Help", "Show Help.."},
        {wxID_SEPARATOR, "", ""},
        {ID_ABOUT, "&About...\tF1", "Show about dialog"}}},
  };
  wxMenuBar* bar = frame->GetMenuBar();
  ASSERT_EQ(bar->GetMenuCount(), menus.size());
  for (size_t m = 0; m < menus.size(); ++m) {
    EXPECT_EQ(bar->GetMenuLabel(m), menus[m].first);
    const wxMenuItemList& items = bar->GetMenu(m)->GetMenuItems();
    ASSERT_EQ(items.size(), menus[m].second.size()) << menus[m].first;
    size_t i = 0;
    for (wxMenuItem* item : items) {
      const Item& want = menus[m].second[i++];
      if (want.id == wxID_SEPARATOR) {
        EXPECT_TRUE(item->IsSeparator());
        continue;
      }
      EXPECT_EQ(item->GetId(), want.id);
      EXPECT_EQ(item->GetItemLabel(), want.text);
      EXPECT_EQ(item->GetHelp(), want.help);
      EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
      EXPECT_TRUE(item->GetBitmap().IsOk()) << want.text;
    }
  }
  EXPECT_EQ(frame->loadItem->GetId(), ID_LOAD_CONFIG);
  EXPECT_EQ(frame->saveItem->GetId(), ID_SAVE_CONFIG);
}

// The tool bar's elements from left to right: tools by id, separators as
// wxID_SEPARATOR, the two controls by their ids.
std::vector<int> ToolIds(wxToolBar* bar) {
  std::vector<int> ids;
  for (size_t pos = 0; pos < bar->GetToolsCount(); ++pos) {
    const wxToolBarToolBase* tool = bar->GetToolByPos(static_cast<int>(pos));
    ids.push_back(tool->IsSeparator() ? wxID_SEPARATOR : tool->GetId());
  }
  return ids;
}

TEST_F(MainWindowTest, ToolBarWithoutConsoleSwitch) {
  OpenMainWindow();
  const int sep = wxID_SEPARATOR;
  EXPECT_EQ(ToolIds(frame->toolBar),
            (std::vector<int>{sep, ID_DEVICE_CHOICE, ID_UPDATE_DEVICE_LIST, sep, ID_LOAD_CONFIG, ID_SAVE_CONFIG, sep,
                              ID_STORE, ID_STORE_LABEL, sep, ID_ABOUT, ID_DOWNLOADS, ID_WEBSITE, ID_HELP, sep, ID_RESET,
                              sep, ID_EXIT}));
  EXPECT_EQ(frame->toolBar->FindById(ID_CONSOLE), nullptr);

  struct Tool {
    int id;
    const char* label;
    const char* shortHelp;
  };
  for (const Tool& want : std::vector<Tool>{{ID_UPDATE_DEVICE_LIST, "update device list", "update device list"},
                                            {ID_LOAD_CONFIG, "load configuration file", "Load configuration file"},
                                            {ID_SAVE_CONFIG, "save configuration to a file", "Save configuration to a file"},
                                            {ID_STORE, "Store", "Store settings on device"},
                                            {ID_ABOUT, "About..", "About.."},
                                            {ID_DOWNLOADS, "Downloads", "Show Downloads"},
                                            {ID_WEBSITE, "Website", "Show ZOLT Quillon website"},
                                            {ID_HELP, "Help", "Show Help"},
                                            {ID_RESET, "Reset", "Reset ZOLT Quillon"},
                                            {ID_EXIT, "E&xit\tAlt-X", "Quit this program"}}) {
    const wxToolBarToolBase* tool = frame->toolBar->FindById(want.id);
    ASSERT_NE(tool, nullptr) << want.label;
    EXPECT_EQ(tool->GetLabel(), want.label);
    EXPECT_EQ(tool->GetShortHelp(), want.shortHelp);
    EXPECT_EQ(tool->GetKind(), wxITEM_NORMAL) << want.label;
    EXPECT_TRUE(tool->GetNormalBitmap().IsOk()) << want.label;
  }

  EXPECT_EQ(frame->deviceChoice->GetName(), "choice");
  EXPECT_EQ(frame->deviceChoice->GetSize().GetWidth(), 300);
  EXPECT_EQ(frame->storeLabel->GetLabel(), " STORE ");
  EXPECT_EQ(frame->storeLabel->GetName(), "staticText");
  EXPECT_EQ(frame->storeLabel->GetFont().GetPointSize(), 10);
  EXPECT_EQ(frame->storeLabel->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);
  EXPECT_EQ(frame->storeLabel->GetForegroundColour(), wxColour("orange"));
  EXPECT_EQ(frame->toolBar->GetBackgroundColour(), wxColour(174, 199, 240));
  EXPECT_EQ(frame->toolBar->GetName(), "toolbar");
  EXPECT_EQ(frame->statusBar->GetName(), "mainStatusBar");
  EXPECT_EQ(frame->statusBar->GetFieldsCount(), 3);
}

TEST_F(MainWindowTest, ConsoleSwitchAddsTheConsoleCheckTool) {
  Application::consoleEnabled = true;
  OpenMainWindow();
  const int sep = wxID_SEPARATOR;
  EXPECT_EQ(ToolIds(frame->toolBar),
            (std::vector<int>{sep, ID_DEVICE_CHOICE, ID_UPDATE_DEVICE_LIST, sep, ID_LOAD_CONFIG, ID_SAVE_CONFIG, sep,
                              ID_STORE, ID_STORE_LABEL, sep, ID_ABOUT, ID_DOWNLOADS, ID_WEBSITE, ID_HELP, sep, ID_RESET,
                              ID_CONSOLE, sep, ID_EXIT}));
  const wxToolBarToolBase* console = frame->toolBar->FindById(ID_CONSOLE);
  ASSERT_NE(console, nullptr);
  EXPECT_EQ(console->GetKind(), wxITEM_CHECK);
  EXPECT_EQ(console->GetLabel(), "Console");
  EXPECT_EQ(console->GetShortHelp(), "Management Console");
}

TEST_F(MainWindowTest, PageBookHoldsTheSixPagesWithTheirImages) {
  OpenMainWindow();
  const char* titles[] = {"Port Config", "VLAN", "Sniffing", "Counter", "Life Cycle Settings", "Firmware Flash"};
  ASSERT_EQ(frame->pageBook->GetPageCount(), 6u);
  for (int page = 0; page < 6; ++page) {
    EXPECT_EQ(frame->pageBook->GetPageText(page), titles[page]);
    EXPECT_EQ(frame->pageBook->GetPageImage(page), page);
    // Pages 0 to 4 are register-bound; the firmware page is not.
    EXPECT_EQ(controls::AsControlFrame(frame->pageBook->GetPage(page)) != nullptr, page < 5) << page;
  }
  EXPECT_EQ(frame->pageBook->GetPage(kPortConfigPage), reinterpret_cast<wxWindow*>(frame->portConfigPage));
  EXPECT_EQ(frame->pageBook->GetPage(kCanPage), reinterpret_cast<wxWindow*>(frame->canPage));
  EXPECT_EQ(frame->pageBook->GetPage(kFirmwarePage), frame->firmwarePage);
  EXPECT_TRUE(frame->pageBook->HasFlag(wxLB_LEFT));
  EXPECT_EQ(frame->pageBook->GetBackgroundColour(), *wxWHITE);
  wxImageList* images = frame->pageBook->GetImageList();
  ASSERT_NE(images, nullptr);
  EXPECT_EQ(images->GetImageCount(), 6);
  int width = 0, height = 0;
  images->GetSize(0, width, height);
  EXPECT_EQ(wxSize(width, height), wxSize(32, 32));
}

// The status bar's three fields show the box's state; hovering a tool or
// highlighting a menu item (as the toolkit reports them) leaves them as they
// are, while hovering, afterwards and after the menu closes.
TEST_F(MainWindowTest, ToolAndMenuHelpLeaveTheStatusFieldsAlone) {
  driver_->AddBox({});
  OpenMainWindow();
  const std::vector<wxString> connected = {"Hardware Version: Z", "Firmware Version: 00.00.09.80", "Connected"};
  auto fields = [this] { return std::vector<wxString>{StatusText(0), StatusText(1), StatusText(2)}; };
  ASSERT_EQ(fields(), connected);

  for (int id : {ID_LOAD_CONFIG, ID_UPDATE_DEVICE_LIST, ID_RESET, ID_HELP, ID_EXIT}) {
    frame->toolBar->OnMouseEnter(id);  // the pointer enters the tool
    Pump();
    EXPECT_EQ(fields(), connected) << "hovering tool " << id;
  }
  SaveScreenshot(frame, "main_window_status_after_hover");
  frame->toolBar->OnMouseEnter(wxID_ANY);  // and leaves the tool bar
  Pump();
  EXPECT_EQ(fields(), connected) << "after hovering";

  for (int id : {ID_SAVE_CONFIG, ID_ABOUT}) {
    wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, id);
    highlight.SetEventObject(frame);
    frame->GetEventHandler()->ProcessEvent(highlight);
    Pump();
    EXPECT_EQ(fields(), connected) << "highlighting menu item " << id;
  }
  wxMenuEvent closed(wxEVT_MENU_CLOSE, wxID_ANY, frame->fileMenu);
  closed.SetEventObject(frame);
  frame->GetEventHandler()->ProcessEvent(closed);
  Pump();
  EXPECT_EQ(fields(), connected) << "after the menu closed";
}

TEST_F(MainWindowTest, StoreControlsFollowTheModifiedFlag) {
  OpenMainWindow();
  frame->settingsModified = true;
  frame->UpdateStoreButton();
  EXPECT_TRUE(ToolEnabled(ID_STORE));
  EXPECT_TRUE(MenuItemEnabled(ID_STORE));
  EXPECT_TRUE(frame->storeLabel->IsEnabled());
  frame->settingsModified = false;
  frame->UpdateStoreButton();
  EXPECT_FALSE(ToolEnabled(ID_STORE));
  EXPECT_FALSE(MenuItemEnabled(ID_STORE));
  EXPECT_FALSE(frame->storeLabel->IsEnabled());
}

TEST_F(MainWindowTest, BroadcastQueuesOneCopyToEveryPageInOrder) {
  OpenMainWindow();
  std::vector<int> seen;
  for (int page = 0; page < 6; ++page) {
    frame->pageBook->GetPage(page)->Bind(EVT_DEVICE_CONNECTED, [&seen, page](wxThreadEvent&) { seen.push_back(page); });
  }
  frame->BroadcastToPages(wxThreadEvent(EVT_DEVICE_CONNECTED, wxID_ANY));
  EXPECT_TRUE(seen.empty());  // queued, not sent
  Pump();
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST_F(MainWindowTest, ExitWithoutUnsavedSettingsClosesWithoutAsking) {
  driver_->AddBox({});
  OpenMainWindow();
  ASSERT_EQ(StatusText(2), "Connected");
  RunCommand(ID_EXIT);
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(frame == nullptr || wxPendingDelete.Member(frame) || frame->IsBeingDeleted());
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateClosed);
}

TEST_F(MainWindowTest, UnsavedSettingsQuestionIsAskedOnceAndNoKeepsTheWindow) {
  driver_->AddBox({});
  OpenMainWindow();
  frame->settingsModified = true;
  frame->UpdateStoreButton();

  answers = {wxNO};
  RunCommand(ID_EXIT);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Exclamation");
  EXPECT_EQ(messages[0].message,
            "The modified settings have not been saved...\n Sure you want to quit without store to device?");
  EXPECT_EQ(messages[0].style & (wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION),
            wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION);
  EXPECT_FALSE(frame->IsBeingDeleted());
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);

  // The close box asks as well; No keeps the window and the link.
  answers = {wxNO};
  EXPECT_FALSE(frame->Close(false));
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);

  // Exit answered Yes closes at once, without a second question.
  answers = {wxYES};
  RunCommand(ID_EXIT);
  EXPECT_EQ(messages.size(), 3u);
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().GetState(), zolt::kStateClosed);
}

}  // namespace
}  // namespace qelgui::testing
