// A box that stops answering (powered off behind its plugged converter):
// every action of the window asks it a few requests at most, instead of
// every read and write of the action each waiting for its time-out. The
// requests are counted as the box received them, pings included; nothing
// here depends on how long a time-out takes.
//
// Each case prints one line with the requests the action made and how long
// it held the window, in the product's seconds (1 s a register or E2P
// request, 3 s a table request): with ZQ_SILENT_BOX_REAL_SECOND=1 the link
// runs with its real second and the figure is measured as it stands,
// otherwise it is measured with the test second and scaled up.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/aui/auibook.h>
#include <wx/button.h>
#include <wx/grid.h>
#include <wx/listbook.h>
#include <wx/textctrl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/counter_panel.h"
#include "gui/main_frame.h"
#include "gui/port_config_panel.h"
#include "gui/vlan_panel.h"
#include "gui/vlan_table_tab.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/support/temp_dir.h"

namespace qelgui::testing {
namespace {

// The VLAN page's tabs in notebook order.
enum VlanTabIndex { kDynamicMacTab = 0, kVlanTableTab = 1, kStaticMacTab = 2, kPortBasedTab = 3 };

constexpr Ticks kVlanOnly = {false, false, true, false};

bool RealSecond() {
  const char* real = std::getenv("ZQ_SILENT_BOX_REAL_SECOND");
  return real && std::string(real) == "1";
}

class SilentBoxFixture : public GuiFixture {
 public:
  // The cases' actions are run on the fixture.
  using GuiFixture::answers;
  using GuiFixture::frame;
  using GuiFixture::RunCommand;
  using GuiFixture::TurnToPage;

 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ASSERT_FALSE(dir.empty());
    box = &driver_->AddBox({});
    // 802.1Q on: the VLAN Table tab then reads its port grid and groups.
    box->Switch().SetRegister(0x06, 0x05, 0x80);
    OpenMainWindow();  // connects and reads the register-bound pages
    ASSERT_EQ(StatusText(2), "Connected");
    // Every page and every VLAN tab read once.
    for (int tab : {kDynamicMacTab, kVlanTableTab, kStaticMacTab, kPortBasedTab}) {
      frame->vlanPage->notebook->SetSelection(static_cast<size_t>(tab));
      TurnToPage(kVlanPage);
      TurnToPage(kPortConfigPage);
    }
    for (int page : {kSniffingPage, kCounterPage, kCanPage, kFirmwarePage, kPortConfigPage}) TurnToPage(page);
  }
  void TearDown() override {
    if (box) box->ClearFaults();
    GuiFixture::TearDown();
  }

 public:
  // A file of the pages' settings, saved while the box answers.
  std::string SaveFile(const std::string& name, const Ticks& ticks) {
    const std::string path = dir + "/" + name;
    ScriptedFileDialog files(path);
    AnswerSelection(ticks);
    RunCommand(ID_SAVE_CONFIG);
    return path;
  }
  void Load(const std::string& path, const Ticks& ticks) {
    ScriptedFileDialog files(path);
    AnswerSelection(ticks);
    RunCommand(ID_LOAD_CONFIG);
  }
  // The VLAN page's tab `tab` is the one shown when the page is turned to,
  // and every tab is due to be read (as after a connect), while the page is
  // hidden: nothing is read yet.
  void MakeVlanTabsDue(int tab) {
    ASSERT_NE(frame->pageBook->GetSelection(), kVlanPage);
    frame->vlanPage->notebook->SetSelection(static_cast<size_t>(tab));
    frame->vlanPage->Invalidate();
    Pump();
  }
  void PressCounterRefresh() {
    wxCommandEvent event(wxEVT_BUTTON, CounterPanel::kFirstButtonId + CounterPanel::kZolt1Group);
    event.SetEventObject(frame->counterPage->refreshButtons[CounterPanel::kZolt1Group]);
    frame->counterPage->GetEventHandler()->ProcessEvent(event);
    Pump();
  }
  // The Life Cycle Settings page shown with a value typed and not sent.
  void TypeOnLifeCyclePage() {
    TurnToPage(kCanPage);
    frame->canPage->timeToSleepText->SetValue("1234");
    Pump();
    ASSERT_TRUE(frame->canPage->modified);
  }

  emu::Box* box = nullptr;
  TempDir tempDir{"zq-silent"};
  const std::string dir = tempDir.path();
};

// ---- every action with a box that answers nothing

struct SilentCase {
  const char* name;
  // Done while the box still answers.
  std::function<void(SilentBoxFixture&)> prepare;
  std::function<void(SilentBoxFixture&)> action;
  // The most requests the box may receive during the action, and why.
  size_t bound;
  const char* reason;
};

void PrintTo(const SilentCase& c, std::ostream* os) { *os << c.name; }

// Two requests left unanswered tell that the box is silent: a batch of
// requests stops there. After a time-out the link checks the next request's
// way with a ping, which the box receives in its place: two requests make
// two messages, a ping among them or not.
constexpr size_t kStopsAtSilence = 2;

class SilentBoxTest : public SilentBoxFixture, public ::testing::WithParamInterface<SilentCase> {};

TEST_P(SilentBoxTest, TheActionAsksAFewRequestsOnly) {
  const SilentCase& c = GetParam();
  if (c.prepare) c.prepare(*this);
  Pump();
  box->AddFault({emu::Fault::Silence, -1, -1, -1});
  box->ClearReceived();
  messages.clear();
  const auto start = std::chrono::steady_clock::now();
  {
    std::unique_ptr<ShortSecond> second;
    if (!RealSecond()) second = std::make_unique<ShortSecond>();
    c.action(*this);
  }
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const size_t asked = box->Received().size();
  const double scale = RealSecond() ? 1.0 : 1000.0 / static_cast<double>(kShortSecond.count());
  std::printf("silent box, %s: %zu requests, held %.1f s\n", c.name, asked, elapsed * scale);
  std::string log;
  for (const Message& m : Received(*box)) {
    for (uint8_t byte : m) log += wxString::Format("%02X ", byte).ToStdString();
    log += "| ";
  }
  EXPECT_LE(asked, c.bound) << c.reason << "; the box received: " << log;
  // What it did ask is what it could not do without: at least one request,
  // so that a box back again is seen.
  EXPECT_GE(asked, 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Actions, SilentBoxTest,
    ::testing::Values(
        SilentCase{"PortConfigPage", [](SilentBoxFixture& f) { f.TurnToPage(kSniffingPage); },
                   [](SilentBoxFixture& f) { f.TurnToPage(kPortConfigPage); }, kStopsAtSilence,
                   "the page's reads stop at the second unanswered one; the box's CAN trace is not stopped then"},
        SilentCase{"SniffingPage", nullptr, [](SilentBoxFixture& f) { f.TurnToPage(kSniffingPage); }, kStopsAtSilence,
                   "the page's reads stop at the second unanswered one"},
        SilentCase{"VlanPagePortBasedTabDue", [](SilentBoxFixture& f) { f.MakeVlanTabsDue(kPortBasedTab); },
                   [](SilentBoxFixture& f) { f.TurnToPage(kVlanPage); }, kStopsAtSilence,
                   "the CAN trace's stop, then the matrix read stops at its first failure"},
        SilentCase{"VlanPageVlanTableTabDue", [](SilentBoxFixture& f) { f.MakeVlanTabsDue(kVlanTableTab); },
                   [](SilentBoxFixture& f) { f.TurnToPage(kVlanPage); }, kStopsAtSilence,
                   "the CAN trace's stop, then the 802.1Q read: silent, no port cell or group is asked"},
        SilentCase{"VlanPageStaticMacTabDue", [](SilentBoxFixture& f) { f.MakeVlanTabsDue(kStaticMacTab); },
                   [](SilentBoxFixture& f) { f.TurnToPage(kVlanPage); }, 3,
                   "the CAN trace's stop, then the table's rows until two are unanswered"},
        SilentCase{"VlanPageDynamicMacTabDue", [](SilentBoxFixture& f) { f.MakeVlanTabsDue(kDynamicMacTab); },
                   [](SilentBoxFixture& f) { f.TurnToPage(kVlanPage); }, kStopsAtSilence,
                   "the CAN trace's stop, then the table read stops at its first failure"},
        SilentCase{"CounterPage", nullptr, [](SilentBoxFixture& f) { f.TurnToPage(kCounterPage); }, 1,
                   "the CAN trace's stop only"},
        SilentCase{"CounterRefresh", [](SilentBoxFixture& f) { f.TurnToPage(kCounterPage); },
                   [](SilentBoxFixture& f) { f.PressCounterRefresh(); }, kStopsAtSilence,
                   "the 34 counters' reads stop at the second unanswered one"},
        SilentCase{"LifeCycleSettingsPage", nullptr, [](SilentBoxFixture& f) { f.TurnToPage(kCanPage); },
                   kStopsAtSilence, "the page's six reads stop at the second unanswered one"},
        SilentCase{"FirmwareFlashPage", nullptr, [](SilentBoxFixture& f) { f.TurnToPage(kFirmwarePage); }, 1,
                   "the CAN trace's stop only"},
        SilentCase{"LoadAllSections", [](SilentBoxFixture& f) { f.SaveFile("all.xml", kAllPages); },
                   [](SilentBoxFixture& f) { f.Load(f.dir + "/all.xml", kAllPages); }, 3,
                   "one batch: Port Config's reads find the box silent, nothing more is read or written"},
        SilentCase{"LoadVlanOnlyTabsDue",
                   [](SilentBoxFixture& f) {
                     f.SaveFile("vlan.xml", kVlanOnly);
                     f.MakeVlanTabsDue(kPortBasedTab);
                   },
                   [](SilentBoxFixture& f) { f.Load(f.dir + "/vlan.xml", kVlanOnly); }, 3,
                   "one batch: the first tab's reads find the box silent, the others ask nothing"},
        SilentCase{"LoadVlanOnlyVlanTableTabDue",
                   [](SilentBoxFixture& f) {
                     f.SaveFile("vlan.xml", kVlanOnly);
                     f.frame->vlanPage->vlanTab->Invalidate();  // the other tabs stay read
                   },
                   [](SilentBoxFixture& f) { f.Load(f.dir + "/vlan.xml", kVlanOnly); }, kStopsAtSilence,
                   "the 802.1Q read and the first port cell: no other cell, group, tick or matrix row is asked"},
        SilentCase{"SaveAllSections", nullptr, [](SilentBoxFixture& f) { f.SaveFile("saved.xml", kAllPages); }, 3,
                   "one batch: the pages' reads stop at the second unanswered one"},
        SilentCase{"Store", [](SilentBoxFixture& f) { f.frame->settingsModified = true; },
                   [](SilentBoxFixture& f) { f.RunCommand(ID_STORE); }, 3,
                   "the first E2P write the box does not take ends the store"},
        SilentCase{"ExitSendingLifeCycleChanges", [](SilentBoxFixture& f) { f.TypeOnLifeCyclePage(); },
                   [](SilentBoxFixture& f) {
                     f.answers = {wxYES};  // "Assing changes to device?"
                     f.RunCommand(ID_EXIT);
                   },
                   1, "the send stops at its first request not answered, and the program stays open"}),
    [](const ::testing::TestParamInfo<SilentCase>& info) { return std::string(info.param.name); });

// A box that falls silent once connected: the pages' reads after the
// connect are one batch, and stop at the second request left unanswered
// instead of going on page after page.
TEST_F(SilentBoxFixture, ABoxFallingSilentAfterTheConnectCostsTheConnectedReadsAFewRequests) {
  box->AddFault({emu::Fault::Silence, 0xF0, 0x02, 1});  // from the first MDIO read on
  box->ClearReceived();
  RunCommand(ID_UPDATE_DEVICE_LIST);  // connects again; the version reads are answered
  ASSERT_EQ(StatusText(2), "Connected");
  const std::vector<Message> log = Received(*box);
  size_t silentFrom = log.size();
  for (size_t i = 0; i < log.size() && silentFrom == log.size(); ++i) {
    if (log[i].size() >= 2 && log[i][0] == 0xF0 && log[i][1] == 0x02) silentFrom = i;
  }
  ASSERT_LT(silentFrom, log.size());
  EXPECT_LE(log.size() - silentFrom, kStopsAtSilence);
}

// The load with all sections names what it could not send.
TEST_F(SilentBoxFixture, ALoadNamesThePagesItCouldNotSend) {
  const std::string path = SaveFile("all.xml", kAllPages);
  box->AddFault({emu::Fault::Silence, -1, -1, -1});
  ShortSecond second;
  messages.clear();
  Load(path, {true, true, false, false});
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_NE(messages[0].message.Find("The device stopped answering: the loaded settings of Port Config Panel and "
                                     "Sniffing Panel were not all sent to it."),
            wxNOT_FOUND)
      << messages[0].message;
}

// ---- a single answer missed costs only its own request

struct DropCase {
  const char* name;
  std::function<void(SilentBoxFixture&)> prepare;
  std::function<void(SilentBoxFixture&)> action;
};

void PrintTo(const DropCase& c, std::ostream* os) { *os << c.name; }

class OneMissedAnswerTest : public SilentBoxFixture, public ::testing::WithParamInterface<DropCase> {};

// The action is run twice: with the box answering everything, and with its
// first request left unanswered. The second run asks all the first did:
// the rest of the page is read.
TEST_P(OneMissedAnswerTest, TheRestOfThePageIsRead) {
  const DropCase& c = GetParam();
  if (c.prepare) c.prepare(*this);
  box->ClearReceived();
  c.action(*this);
  const std::vector<Message> whole = WithoutPings(Received(*box));
  ASSERT_GE(whole.size(), 4u);

  if (c.prepare) c.prepare(*this);
  box->ClearReceived();
  emu::Fault drop{emu::Fault::Drop, whole[0][0], whole[0][1], 1};
  box->AddFault(drop);
  c.action(*this);
  EXPECT_EQ(WithoutPings(Received(*box)), whole);
}

INSTANTIATE_TEST_SUITE_P(
    Pages, OneMissedAnswerTest,
    ::testing::Values(DropCase{"PortConfigPage", [](SilentBoxFixture& f) { f.TurnToPage(kSniffingPage); },
                               [](SilentBoxFixture& f) { f.TurnToPage(kPortConfigPage); }},
                      DropCase{"LifeCycleSettingsPage", [](SilentBoxFixture& f) { f.TurnToPage(kCounterPage); },
                               [](SilentBoxFixture& f) { f.TurnToPage(kCanPage); }},
                      DropCase{"CounterRefresh", [](SilentBoxFixture& f) { f.TurnToPage(kCounterPage); },
                               [](SilentBoxFixture& f) { f.PressCounterRefresh(); }},
                      DropCase{"VlanTableTabInALoad",
                               [](SilentBoxFixture& f) {
                                 if (f.frame->pageBook->GetSelection() == kVlanPage) f.TurnToPage(kPortConfigPage);
                                 f.MakeVlanTabsDue(kVlanTableTab);
                                 f.frame->vlanPage->vlanTab->needsRefresh = true;
                               },
                               [](SilentBoxFixture& f) { f.frame->vlanPage->vlanTab->RefreshAllRegisters(); }}),
    [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

// A box whose first answer after a silence comes again: the next action
// reads it whole, however silent it was before.
TEST_F(SilentBoxFixture, ABoxAnsweringAgainIsReadAgain) {
  TurnToPage(kSniffingPage);
  box->ClearReceived();
  TurnToPage(kPortConfigPage);
  const std::vector<Message> whole = WithoutPings(Received(*box));
  TurnToPage(kSniffingPage);
  box->AddFault({emu::Fault::Silence, -1, -1, -1});
  {
    ShortSecond second;
    TurnToPage(kPortConfigPage);
    TurnToPage(kSniffingPage);
  }
  box->ClearFaults();
  box->ClearReceived();
  TurnToPage(kPortConfigPage);
  EXPECT_EQ(WithoutPings(Received(*box)), whole);
}

}  // namespace
}  // namespace qelgui::testing
