// "Store Settings on device" against the emulated box: the three E2P areas
// byte for byte, the progress dialog and the disabled windows, the store
// controls, refusals and failures with their messages, lists that do not
// fit, and the box applying what was stored after a reset.
#include <gtest/gtest.h>
#include <wx/listbook.h>
#include <wx/progdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "device/zolt_device.h"
#include "gui/can_settings_panel.h"
#include "gui/port_config_panel.h"
#include "gui/reg_controls.h"
#include "gui/sniffing_panel.h"
#include "gui/store_settings.h"
#include "gui/vlan_panel.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kPattern = 0xA5;  // what the E2P held before the store
const Bytes kHead = {0x03, 0xBB, 0xCC};
const Bytes kEnd = {0x13, 0xEE, 0xCC};

// Records as the E2P holds them (each its stored length), one after another.
Bytes Image(const std::vector<Bytes>& records) {
  Bytes out;
  for (const Bytes& r : records) out.insert(out.end(), r.begin(), r.end());
  return out;
}

// The 40 default records of a PHY list, 5 bytes each.
std::vector<Bytes> PhyDefaults(uint8_t phy) {
  const std::vector<RegisterRecord>& list = default_phy_list(phy);
  std::vector<Bytes> out;
  for (size_t i = 1; i + 1 < list.size(); ++i) out.emplace_back(list[i].bytes, list[i].bytes + 5);
  return out;
}

// What the Port Config page stores for a box at its power-on values.
const std::vector<Bytes> kPortConfigAtPowerOn = {
    {0x45, 0x06, 0x06, 0xDF, 0xFF}, {0x45, 0x06, 0x06, 0xEF, 0xFF}, {0x45, 0x06, 0xCF, 0xBF, 0xFF},
    {0x45, 0x06, 0xCF, 0xDF, 0xFF}, {0x45, 0x06, 0x3C, 0x7F, 0x00}, {0x55, 0x06, 0x3C, 0x20, 0x00},
    {0x45, 0x06, 0x32, 0xEF, 0x00}, {0x55, 0x06, 0x3C, 0x40, 0x00}};

// What the VLAN page stores for a box at its power-on values: every port in
// every port's group, no VLAN, each port's PVID 1 without flags, 802.1Q off.
std::vector<Bytes> VlanPageAtPowerOn() {
  std::vector<Bytes> out;
  for (uint8_t reg : {0x21, 0x31, 0x41, 0x51}) {
    out.push_back({0x45, 0x06, reg, 0xE0, 0xFF});
    out.push_back({0x55, 0x06, reg, 0x1E, 0x00});
  }
  for (uint8_t base : {0x50, 0x40, 0x30, 0x20}) {
    out.push_back({0x35, 0x06, static_cast<uint8_t>(base + 4), 0x01, 0x00});
    for (uint8_t offset : {3, 0, 2}) out.push_back({0x55, 0x06, static_cast<uint8_t>(base + offset), 0x00, 0x00});
  }
  out.push_back({0x55, 0x06, 0x05, 0x00, 0x00});
  return out;
}

struct Area {
  uint16_t first;
  uint16_t last;
};
constexpr Area kAreas[3] = {{0x200, 0x61F}, {0x620, 0x70F}, {0x710, 0x7FF}};

// What each step of a store saw.
struct SeenStep {
  wxString title, message;
  int range;
  wxPoint position, createdAt;
  bool busy, mainWindowEnabled, storeToolEnabled;
};

// A register-bound page that stores given records, appended after the real
// pages.
class FillerPage : public controls::ZOLTControlFrame {
 public:
  using ZOLTControlFrame::ZOLTControlFrame;
  bool StoreAllRegisters(std::vector<RegisterRecord>& sw, std::vector<RegisterRecord>& phy1,
                         std::vector<RegisterRecord>& phy2) override {
    sw.insert(sw.end(), records[0].begin(), records[0].end());
    phy1.insert(phy1.end(), records[1].begin(), records[1].end());
    phy2.insert(phy2.end(), records[2].begin(), records[2].end());
    return true;
  }
  std::array<std::vector<RegisterRecord>, 3> records;
};

class StoreTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    SetStoreStepHookForTesting([this](const StoreStep& step) {
      if (step.step == 1) steps.clear();  // a new store
      EXPECT_EQ(step.step, static_cast<int>(steps.size()) + 1);
      steps.push_back({step.dialog->GetTitle(), step.dialog->GetMessage(), step.dialog->GetRange(),
                       step.dialog->GetPosition(), step.createdAt, wxIsBusy(), frame->IsEnabled(),
                       ToolEnabled(ID_STORE)});
      if (onStep) onStep(step.step);
    });
  }
  void TearDown() override {
    SetStoreStepHookForTesting(nullptr);
    GuiFixture::TearDown();
  }

  void Connect() {
    box = &driver_->AddBox({});
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
    FillE2p();
  }
  // The configuration areas and the CAN area hold the pattern.
  void FillE2p() {
    std::vector<uint8_t>& e2p = box->E2p();
    std::fill(e2p.begin() + 0x200, e2p.begin() + 0x83F, kPattern);
    before = e2p;
  }
  // The E2P as it was before the store, with these images at the areas' starts
  // and the CAN page's values in the CAN and life-cycle area.
  Bytes Expected(const std::array<Bytes, 3>& images) const {
    Bytes e2p = before;
    for (int i = 0; i < 3; ++i) std::copy(images[i].begin(), images[i].end(), e2p.begin() + kAreas[i].first);
    const Bytes can = CanArea();
    std::copy(can.begin(), can.end(), e2p.begin() + 0x800);
    return e2p;
  }
  // 0x800 to 0x83E: bit timing, filter block, life-cycle block, check value.
  Bytes CanArea() const {
    const CanSettingsPanel& page = *frame->canPage;
    const LifeCycleBlock lc = page.LifeCycle();
    Bytes area(page.bitTiming.bytes, page.bitTiming.bytes + 11);
    area.insert(area.end(), page.filterBlock.bytes, page.filterBlock.bytes + 34);
    area.insert(area.end(), lc.bytes, lc.bytes + 16);
    const uint16_t check = lc_check_value(page.bitTiming, page.filterBlock, lc);
    area.push_back(static_cast<uint8_t>(check & 0xFF));
    area.push_back(static_cast<uint8_t>(check >> 8));
    return area;
  }
  void MarkModified() {
    frame->settingsModified = true;
    frame->UpdateStoreButton();
  }
  bool StoreControlsEnabled() const {
    const bool tool = ToolEnabled(ID_STORE);
    EXPECT_EQ(MenuItemEnabled(ID_STORE), tool);
    EXPECT_EQ(frame->storeLabel->IsEnabled(), tool);
    return tool;
  }
  void Store() { RunCommand(ID_STORE); }
  // Leaving with unstored settings asks, and No keeps the window.
  void ExpectQuitQuestion() {
    const size_t shown = messages.size();
    RunCommand(ID_EXIT);
    ASSERT_EQ(messages.size(), shown + 1);
    EXPECT_EQ(messages.back().caption, "Exclamation");
    EXPECT_TRUE(frame);
  }

  emu::Box* box = nullptr;
  Bytes before;
  std::vector<SeenStep> steps;  // of the last store
  std::function<void(int)> onStep;
};

TEST_F(StoreTest, StoresEveryPageIntoTheThreeAreasByteForByte) {
  Connect();
  EXPECT_FALSE(StoreControlsEnabled());
  SniffingPanel* sniffing = frame->sniffingPage;
  Choose(sniffing->sniffPortChoice, 3);    // "100BaseTX"
  Choose(sniffing->zolt2MirrorChoice, 3);  // "TX and RX"
  EXPECT_TRUE(StoreControlsEnabled());
  box->ClearReceived();

  Store();
  std::vector<Bytes> switchRecords = {kHead, {0x55, 0x06, 0xDF, 0x40, 0x00}};
  switchRecords.insert(switchRecords.end(), kPortConfigAtPowerOn.begin(), kPortConfigAtPowerOn.end());
  const std::vector<Bytes> vlanPage = VlanPageAtPowerOn();
  switchRecords.insert(switchRecords.end(), vlanPage.begin(), vlanPage.end());
  switchRecords.push_back({0x55, 0x06, 0x31, 0x80, 0x00});
  switchRecords.push_back({0x55, 0x06, 0x41, 0x60, 0x00});
  switchRecords.push_back(kEnd);
  std::vector<Bytes> phy1 = {kHead}, phy2 = {kHead};
  for (const Bytes& r : PhyDefaults(0x18)) phy1.push_back(r);
  for (const Bytes& r : PhyDefaults(0x19)) phy2.push_back(r);
  phy1.push_back({0x55, 0x18, 0x00, 0x00, 0x02});
  phy2.push_back({0x55, 0x19, 0x00, 0x00, 0x02});
  phy1.push_back(kEnd);
  phy2.push_back(kEnd);
  // Everything else, the last byte of each area included, is as it was.
  EXPECT_EQ(box->E2p(), Expected({Image(switchRecords), Image(phy1), Image(phy2)}));
  // Storing from another page than the CAN page only writes the E2P.
  // Storing writes only the E2P (the VLAN page's tabs read the box first).
  for (const Message& m : Received(*box)) {
    const Message kind(m.begin(), m.begin() + 2);
    EXPECT_TRUE(kind == (Message{0xF0, 0x08}) || kind == (Message{0xF0, 0x02}) || kind == (Message{0xF2, 0x04}));
  }

  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(StoreControlsEnabled());
  // The next change enables them again, without another store in between.
  Choose(sniffing->usbMirrorChoice, 2);
  EXPECT_TRUE(StoreControlsEnabled());
}

TEST_F(StoreTest, WithoutPageRecordsTheAreasHoldHeadDefaultsAndEnd) {
  Connect();
  // Pages without register-bound controls.
  frame->portConfigPage->DestroyChildren();
  frame->sniffingPage->DestroyChildren();
  // Nor the VLAN page (whose tabs always store records).
  ASSERT_EQ(frame->pageBook->GetPage(kVlanPage), static_cast<wxWindow*>(frame->vlanPage));
  frame->pageBook->RemovePage(kVlanPage);  // still the book's child, which destroys it
  Store();
  std::vector<Bytes> phy1 = {kHead}, phy2 = {kHead};
  for (const Bytes& r : PhyDefaults(0x18)) phy1.push_back(r);
  for (const Bytes& r : PhyDefaults(0x19)) phy2.push_back(r);
  phy1.push_back(kEnd);
  phy2.push_back(kEnd);
  ASSERT_EQ(Image(phy1).size(), 206u);  // 0x620 to 0x6ED
  const Bytes switchImage = {0x03, 0xBB, 0xCC, 0x55, 0x06, 0xDF, 0x40, 0x00, 0x13, 0xEE, 0xCC};
  EXPECT_EQ(box->E2p(), Expected({switchImage, Image(phy1), Image(phy2)}));
  EXPECT_EQ(box->E2p()[0x6EE], kPattern);
  EXPECT_TRUE(messages.empty());
}

TEST_F(StoreTest, AProgressDialogStandsWhileTheWindowsAreDisabled) {
  Connect();
  MarkModified();
  Store();
  const int pages = static_cast<int>(frame->pageBook->GetPageCount());
  ASSERT_EQ(pages, 6);
  // After the dialog, after starting the lists, once per page, after the
  // lists (and the CAN page's settings), after the CAN and life-cycle area.
  ASSERT_EQ(steps.size(), 10u);
  for (size_t i = 0; i < steps.size(); ++i) {
    SCOPED_TRACE(i + 1);
    const SeenStep& s = steps[i];
    EXPECT_EQ(s.title, "Wait...");
    EXPECT_EQ(s.message, "Please wait while storing switch settings ...");
    EXPECT_EQ(s.range, pages + 3);
    EXPECT_GT(s.createdAt.x, 0);
    EXPECT_GT(s.createdAt.y, 0);
    EXPECT_EQ(s.position, wxPoint(static_cast<int>(s.createdAt.x * 0.6), static_cast<int>(s.createdAt.y * 0.6)));
    EXPECT_TRUE(s.busy);
    EXPECT_FALSE(s.mainWindowEnabled);
    // The store controls go off once the dialog stands.
    EXPECT_EQ(s.storeToolEnabled, i == 0);
  }
  EXPECT_FALSE(wxIsBusy());
  EXPECT_TRUE(frame->IsEnabled());
  for (wxWindow* window : wxTopLevelWindows) EXPECT_FALSE(window->IsKindOf(wxCLASSINFO(wxGenericProgressDialog)));
  EXPECT_TRUE(messages.empty());
}

TEST_F(StoreTest, WithoutABoxNothingIsStoredAndTheUserIsTold) {
  OpenMainWindow();
  MarkModified();
  Store();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kStoreNoDeviceMessage);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_TRUE(steps.empty());  // no dialog, no step
  EXPECT_TRUE(StoreControlsEnabled());
  ExpectQuitQuestion();
}

TEST_F(StoreTest, FailedWritesAreReportedAndTheSettingsStayUnstored) {
  Connect();
  constexpr AreaWrite kBefore = AreaWrite::Unchanged;
  struct Case {
    const char* name;
    emu::Fault fault;
    std::array<AreaWrite, 4> areas;  // as the message gives them
  };
  // The first write makes the switch list's head invalid.
  const Case cases[] = {
      {"every write unanswered", {emu::Fault::Drop, 0xF0, 0x08, -1}, {kBefore, kBefore, kBefore, kBefore}},
      {"one write unanswered", {emu::Fault::Drop, 0xF0, 0x08, 1}, {kBefore, kBefore, kBefore, kBefore}},
      {"a write taking fewer bytes", {emu::Fault::E2pCount, 0xF0, 0x08, 1, 0, 0, 2},
       {AreaWrite::Cut, kBefore, kBefore, kBefore}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    box->ClearFaults();
    box->AddFault(c.fault);
    ShortSecond second;  // the unanswered writes time out
    messages.clear();
    MarkModified();
    Store();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, StoreFailedMessage(c.areas));
    EXPECT_TRUE(messages[0].message.StartsWith(kStoreFailedMessage));
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_TRUE(StoreControlsEnabled());
    EXPECT_TRUE(frame->IsEnabled());
    ExpectQuitQuestion();
  }
  // Once the box answers again, the store goes through.
  box->ClearFaults();
  messages.clear();
  Store();
  EXPECT_TRUE(messages.empty());
  EXPECT_FALSE(StoreControlsEnabled());
}

// The E2P write of the given address, neither done nor answered.
emu::Fault DropE2pWriteAt(uint16_t address) {
  emu::Fault f{emu::Fault::Drop, 0xF0, 0x08};
  f.data = {static_cast<uint8_t>(address & 0xFF), static_cast<uint8_t>(address >> 8)};
  return f;
}

// A store cut at one write: every area is either as the store before left
// it, or as a whole store writes it, or holds nothing the box takes at its
// start (a list without its head, the CAN area without its new check value);
// and the message says which, area by area.
TEST_F(StoreTest, AStoreCutShortLeavesEachAreaWholeOrUnusedAndSaysWhich) {
  Connect();
  TurnToPage(kVlanPage);  // its tabs read while the box answers
  MarkModified();
  Store();
  ASSERT_TRUE(messages.empty());
  const Bytes whole = box->E2p();  // what a whole store writes over the pattern
  const AreaWrite kBefore = AreaWrite::Unchanged, kJust = AreaWrite::Written, kCut = AreaWrite::Cut;
  struct Case {
    const char* name;
    emu::Fault fault;
    std::array<AreaWrite, 4> areas;
  };
  const Case cases[] = {
      {"the first write", DropE2pWriteAt(0x200), {kBefore, kBefore, kBefore, kBefore}},
      {"a switch record", DropE2pWriteAt(0x203 + 5), {kCut, kBefore, kBefore, kBefore}},
      {"the PHY 0x18 area's first write", DropE2pWriteAt(0x620), {kJust, kBefore, kBefore, kBefore}},
      {"the PHY 0x18 area's end record", DropE2pWriteAt(0x620 + 3 + 40 * 5 + 5), {kJust, kCut, kBefore, kBefore}},
      {"the PHY 0x19 area's head", DropE2pWriteAt(0x710), {kJust, kJust, kBefore, kBefore}},
      {"the CAN area's first write", DropE2pWriteAt(0x800), {kJust, kJust, kJust, kBefore}},
      {"the CAN area's check value", DropE2pWriteAt(0x83D), {kJust, kJust, kJust, kCut}},
  };
  const Area areas[4] = {kAreas[0], kAreas[1], kAreas[2], {0x800, 0x83E}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FillE2p();
    box->ClearFaults();
    box->AddFault(c.fault);
    messages.clear();
    MarkModified();
    Store();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, StoreFailedMessage(c.areas));
    EXPECT_TRUE(StoreControlsEnabled());
    const Bytes& e2p = box->E2p();
    for (int i = 0; i < 4; ++i) {
      SCOPED_TRACE(i);
      const auto first = e2p.begin() + areas[i].first, last = e2p.begin() + areas[i].last + 1;
      const Bytes area(first, last);
      if (c.areas[i] == kBefore) {
        EXPECT_EQ(area, Bytes(before.begin() + areas[i].first, before.begin() + areas[i].last + 1));
      } else if (c.areas[i] == kJust) {
        EXPECT_EQ(area, Bytes(whole.begin() + areas[i].first, whole.begin() + areas[i].last + 1));
      } else if (i < 3) {
        EXPECT_EQ(Bytes(first, first + 3), (Bytes{0xFF, 0xFF, 0xFF}));
      } else {
        EXPECT_EQ(Bytes(last - 2, last), (Bytes{kPattern, kPattern})) << "the check value stays the older one";
      }
    }
  }
  // The message, as the user reads it.
  EXPECT_EQ(StoreFailedMessage({kJust, kCut, kBefore, kBefore}),
            "Storing the settings on the device failed.\n\n"
            "Until a store succeeds, the device starts with:\n"
            "- the switch: the settings just stored\n"
            "- the ZOLT2 port (PHY 0x18): no stored settings, as the store was cut short there; the device starts "
            "it with its own start-up values\n"
            "- the ZOLT1 port (PHY 0x19): the settings stored before\n"
            "- the CAN and life-cycle settings: the settings stored before");
  EXPECT_TRUE(StoreFailedMessage({kJust, kJust, kJust, kCut})
                  .EndsWith("- the CAN and life-cycle settings: no stored settings, as the store was cut short "
                            "there; the device starts them with its defaults"));
}

// A box that has stopped answering costs the store one E2P write's time-out.
TEST_F(StoreTest, ASilentBoxGetsOneWriteAndTheE2pStaysAsItWas) {
  Connect();
  // A store while the box answers reads what the VLAN page's tabs had not
  // read; the next one has nothing to read.
  MarkModified();
  Store();
  ASSERT_TRUE(messages.empty());
  FillE2p();
  box->ClearReceived();
  box->AddFault({emu::Fault::Silence});
  ShortSecond second;
  MarkModified();
  Store();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, StoreFailedMessage({AreaWrite::Unchanged, AreaWrite::Unchanged,
                                                     AreaWrite::Unchanged, AreaWrite::Unchanged}));
  // One request (and the link's check ping after its time-out): the switch
  // list's first write.
  const std::vector<Message> sent = WithoutPings(Received(*box));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], (Message{0xF0, 0x08, 0x00, 0x02, 0x03, 0xFF, 0xFF, 0xFF}));
  EXPECT_LE(Received(*box).size(), 2u);
  EXPECT_EQ(box->E2p(), before);
  EXPECT_TRUE(StoreControlsEnabled());
}

TEST_F(StoreTest, ALinkLostDuringTheStoreWritesNothing) {
  Connect();
  MarkModified();
  onStep = [this](int step) {
    if (step != 2) return;
    driver_->Unplug(box->Config().serialNumber);
    // The loss reaches the window while the store waits between its steps.
    EXPECT_TRUE(PumpUntil([] { return zolt::ZOLTDevice::GetInstance().GetState() != zolt::kStateConnected; }));
  };
  Store();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, kStoreLinkLostMessage);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(box->E2p(), before);
  EXPECT_TRUE(StoreControlsEnabled());
}

TEST_F(StoreTest, AListThatDoesNotFitIsNotWrittenAtAll) {
  Connect();
  auto* filler = new FillerPage(frame->pageBook);
  frame->pageBook->AddPage(filler, "Filler");
  // What the real pages store at power-on: the switch list 3 + 5 + 8 * 5 + 3
  // bytes and the VLAN page's 25 records, each PHY list 3 + 40 * 5 + 5 + 3.
  const size_t used[3] = {51 + 25 * 5, 211, 211};
  const uint8_t devices[3] = {0x06, 0x18, 0x19};
  for (int list = 0; list < 3; ++list) {
    for (int over : {0, 1}) {
      SCOPED_TRACE(::testing::Message() << "list " << list << (over ? " one byte over" : " filled exactly"));
      // Fill with 5-byte records and one longer one (5 to 9 bytes) up to the
      // area's room (its last byte is never written), or one byte past it.
      const size_t room = kAreas[list].last - kAreas[list].first;
      const size_t fill = room - used[list] + over;
      const size_t fives = fill / 5 - 1;
      filler->records = {};
      for (size_t i = 0; i < fives; ++i) filler->records[list].push_back(MakeRegisterRecord(kOpWrite, devices[list], 0x1F, 0));
      RegisterRecord longer = MakeRegisterRecord(kOpWrite, devices[list], 0x1F, 0);
      longer.bytes[0] = static_cast<uint8_t>(0x30 | (fill - 5 * fives));
      filler->records[list].push_back(longer);

      FillE2p();
      messages.clear();
      MarkModified();
      Store();
      const std::vector<uint8_t>& e2p = box->E2p();
      if (over) {
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].message, StoreTooLargeMessage(list));
        EXPECT_EQ(messages[0].caption, "Error");
        EXPECT_EQ(e2p, before);  // no area written
        EXPECT_TRUE(StoreControlsEnabled());
      } else {
        EXPECT_TRUE(messages.empty());
        const uint16_t last = kAreas[list].last;
        EXPECT_EQ(Bytes(e2p.begin() + last - 3, e2p.begin() + last), kEnd);  // the end record ends the room
        EXPECT_EQ(e2p[last], kPattern);
        EXPECT_FALSE(StoreControlsEnabled());
      }
    }
  }
  EXPECT_EQ(StoreTooLargeMessage(0), "Too many settings for the switch area of the device's memory: nothing was stored.");
}

TEST_F(StoreTest, TheBoxAppliesTheStoredSettingsWhenItStarts) {
  Connect();
  PortConfigPanel* ports = frame->portConfigPage;
  SniffingPanel* sniffing = frame->sniffingPage;
  Choose(ports->zolt2SpeedChoice, 0);        // "10Mbps" on port 3
  Click(ports->autoNegotiationCheck, false);
  Choose(ports->baseTxDuplexChoice, 0);      // "half"
  Choose(sniffing->sniffPortChoice, 4);      // "USB"
  Choose(sniffing->zolt1MirrorChoice, 2);    // "RX only" on port 4
  Store();
  ASSERT_TRUE(messages.empty());

  // The box drifts away from what was stored, and the pages show it.
  emu::SwitchModel& sw = box->Switch();
  sw.SetRegister(0x06, 0xCF, 0x0000);
  sw.SetRegister(0x18, 0x00, 0x0208);
  sw.SetRegister(0x06, 0x3C, 0x007F);
  for (int p = 1; p <= 4; ++p) sw.SetRegister(0x06, SniffReg(p), 0x1E);
  TurnToPage(kSniffingPage);
  TurnToPage(kPortConfigPage);
  ASSERT_EQ(ports->zolt2SpeedChoice->GetStringSelection(), "100Mbps");
  ASSERT_EQ(sniffing->sniffPortChoice->GetStringSelection(), "Disabled");

  const int resets = box->ResetCount();
  box->PressReset();
  ASSERT_EQ(box->ResetCount(), resets + 1);
  TurnToPage(kSniffingPage);
  TurnToPage(kPortConfigPage);
  EXPECT_EQ(ports->zolt2SpeedChoice->GetStringSelection(), "10Mbps");
  EXPECT_FALSE(ports->autoNegotiationCheck->IsChecked());
  EXPECT_EQ(ports->baseTxDuplexChoice->GetStringSelection(), "half");
  EXPECT_EQ(sniffing->sniffPortChoice->GetStringSelection(), "USB");
  EXPECT_EQ(sniffing->zolt1MirrorChoice->GetStringSelection(), "RX only");

  // The lists read back whole, each from its head to its end record.
  struct Want {
    Area area;
    size_t records;
  };
  for (const Want& w : {Want{kAreas[0], 1 + 1 + 8 + 25 + 2 + 1}, Want{kAreas[1], 1 + 40 + 1 + 1}, Want{kAreas[2], 1 + 40 + 1 + 1}}) {
    RegisterRecord buffer[100];
    size_t count = 0;
    ASSERT_EQ(e2p_cfg_read(buffer, 100, w.area.first, w.area.last, &count), 0);
    EXPECT_EQ(count, w.records);
    EXPECT_TRUE(buffer[count - 1].isEnd());
  }
}

}  // namespace
}  // namespace qelgui::testing
