// The device list and the window's connected and not-connected forms, with
// emulated boxes: none, one, wrong firmware, silent, two, unplugged.
#include <gtest/gtest.h>
#include <wx/choice.h>
#include <wx/listbook.h>

#include <thread>

#include "device/zolt_device.h"
#include "gui/can_settings_panel.h"
#include "gui/device_events_wx.h"
#include "gui/device_watcher.h"
#include "gui/main_frame.h"
#include "gui/message_box.h"
#include "gui/reg_controls.h"
#include "tests/gui/gui_fixture.h"

namespace qelgui::testing {
namespace {

using zolt::ZOLTDevice;
using Requested = std::vector<std::pair<uint8_t, uint8_t>>;

const std::pair<uint8_t, uint8_t> kTraceStop{0xF0, 0x4A};
const std::pair<uint8_t, uint8_t> kFirmwareVersionRead{0x60, 0x80};
// The Life Cycle Settings page reads the box with its own commands.
const Requested kCanPageReads = {{0xF0, 0x42}, {0xF0, 0x48}, {0xF0, 0x52}, {0xF0, 0x60}, {0x60, 0x62}, {0xF0, 0x4C}};

emu::BoxConfig Box(const std::string& serial, uint8_t firmwareLow = 0x50) {
  emu::BoxConfig config;
  config.serialNumber = serial;
  config.firmwareVersion[3] = firmwareLow;
  return config;
}

constexpr uint8_t kRefusedFirmware = 0x31;  // 00.00.09.49: below the range

// Reads of register-bound pages, as page indexes in the order they came.
std::vector<int> pageReads;
template <int Page>
bool ProbeRead(uint32_t* value) {
  pageReads.push_back(Page);
  *value = 0;
  return true;
}

class DeviceListTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    pageReads.clear();
  }

  // One read probe on each register-bound page.
  void AddPageProbes() {
    const GetFnc probes[] = {ProbeRead<0>, ProbeRead<1>, ProbeRead<2>, ProbeRead<3>, ProbeRead<4>};
    for (int page = 0; page < 5; ++page) {
      auto* bound = controls::AsControlFrame(frame->pageBook->GetPage(page));
      auto* probe = new controls::ZOLTRegStaticText(bound, "", wxDefaultSize);
      probe->getFnc = probes[page];
    }
  }

  void ExpectConnectedForm(const std::string& serial) {
    EXPECT_EQ(StatusText(0), "Hardware Version: " + wxString(serial.empty() ? std::string("1") : serial.substr(0, 1)));
    EXPECT_EQ(StatusText(1), "Firmware Version: 00.00.09.80");
    EXPECT_EQ(StatusText(2), "Connected");
    for (int page = 0; page < 6; ++page) EXPECT_TRUE(PageEnabled(page)) << page;
    for (int id : {ID_LOAD_CONFIG, ID_SAVE_CONFIG}) {
      EXPECT_TRUE(ToolEnabled(id));
      EXPECT_TRUE(MenuItemEnabled(id));
    }
    EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateConnected);
    EXPECT_EQ(SerialOnLink(), serial);
  }

  void ExpectNotConnectedForm(bool firmwarePageEnabled) {
    EXPECT_EQ(StatusText(0), "");
    EXPECT_EQ(StatusText(1), "");
    EXPECT_EQ(StatusText(2), "Not connected");
    for (int page = 0; page < 5; ++page) EXPECT_FALSE(PageEnabled(page)) << page;
    EXPECT_EQ(PageEnabled(kFirmwarePage), firmwarePageEnabled);
    for (int id : {ID_LOAD_CONFIG, ID_SAVE_CONFIG}) {
      EXPECT_FALSE(ToolEnabled(id));
      EXPECT_FALSE(MenuItemEnabled(id));
    }
  }

  size_t MessagesWithCaption(const wxString& caption) const {
    size_t count = 0;
    for (const ShownMessage& shown : messages) count += shown.caption == caption;
    return count;
  }
};

TEST_F(DeviceListTest, OneBoxIsListedSelectedConnectedAndReadIntoThePages) {
  emu::Box& box = driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  EXPECT_EQ(DeviceEntries(), std::vector<wxString>{"ZOLT Quillon - ZQ000001"});
  EXPECT_EQ(SelectedEntry(), 0);
  EXPECT_EQ(frame->SelectedDevice(), "ZQ000001");
  ExpectConnectedForm("ZQ000001");
  EXPECT_FALSE(ToolEnabled(ID_STORE));  // connecting leaves the store controls alone
  EXPECT_TRUE(messages.empty());

  // Each connect reads the box into the register-bound pages, in page order,
  // and tells every page.
  AddPageProbes();
  int connectedEvents = 0;
  frame->firmwarePage->Bind(EVT_DEVICE_CONNECTED, [&](wxThreadEvent&) { ++connectedEvents; });
  box.ClearReceived();
  RunCommand(ID_UPDATE_DEVICE_LIST);
  EXPECT_EQ(pageReads, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(connectedEvents, 1);
  EXPECT_TRUE(controls::AsControlFrame(frame->pageBook->GetPage(kVlanPage))->needsRefresh);
  const auto requests = Requests(box);
  ASSERT_GE(requests.size(), kCanPageReads.size());
  EXPECT_EQ(requests.front(), kFirmwareVersionRead);
  EXPECT_EQ(Requested(requests.end() - 6, requests.end()), kCanPageReads);  // the last page read
  ExpectConnectedForm("ZQ000001");
}

TEST_F(DeviceListTest, HardwareVersionIsTheFirstCharacterOfTheSerialNumber) {
  for (const std::string serial : {"A7", "9XY", ""}) {
    SCOPED_TRACE(serial);
    driver_ = &emu::EmulatedDriver::Install();
    driver_->AddBox(Box(serial));
    OpenMainWindow();
    EXPECT_EQ(StatusText(0), serial.empty() ? "Hardware Version: 1" : "Hardware Version: " + serial.substr(0, 1));
    EXPECT_EQ(StatusText(2), "Connected");
    DestroyMainWindow();
  }
}

TEST_F(DeviceListTest, NoBoxLeavesTheListEmptyAndTheFirmwarePageDisabled) {
  emu::BoxConfig foreign = Box("FT000001");
  foreign.id = 0x04036001;  // another converter: neither listed nor touched
  emu::Box& other = driver_->AddBox(foreign);
  OpenMainWindow();
  EXPECT_TRUE(DeviceEntries().empty());
  ExpectNotConnectedForm(false);
  EXPECT_TRUE(other.RawFromHost().empty());
  RunCommand(ID_UPDATE_DEVICE_LIST);
  EXPECT_TRUE(DeviceEntries().empty());
  EXPECT_TRUE(messages.empty());
}

TEST_F(DeviceListTest, WrongFirmwareIsReportedOncePerRefreshAndChoosingReportsIt) {
  driver_->AddBox(Box("ZQ000001", kRefusedFirmware));
  OpenMainWindow();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Wrong FW Version");
  EXPECT_EQ(messages[0].message, "Please update your Firmware to Version 0.0.9.99");
  EXPECT_EQ(DeviceEntries(), std::vector<wxString>{"ZOLT Quillon - ZQ000001"});
  EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateWrongFirmware);
  ExpectNotConnectedForm(true);

  RunCommand(ID_UPDATE_DEVICE_LIST);
  EXPECT_EQ(MessagesWithCaption("Wrong FW Version"), 2u);

  ChooseDevice(0);
  EXPECT_EQ(MessagesWithCaption("Wrong FW Version"), 3u);
  EXPECT_EQ(messages.back().message, "Please update your Firmware to Version 0.0.9.99");
  ExpectNotConnectedForm(true);
}

TEST_F(DeviceListTest, SilentBoxIsListedButNotConnectedAndChoosingItReportsTheFailure) {
  emu::Box& box = driver_->AddBox(Box("ZQ000001"));
  box.AddFault({emu::Fault::Silence, -1, -1, -1});
  OpenMainWindow();
  EXPECT_EQ(DeviceEntries(), std::vector<wxString>{"ZOLT Quillon - ZQ000001"});
  EXPECT_TRUE(messages.empty());  // the refresh reports no failed connect
  ExpectNotConnectedForm(true);

  ChooseDevice(0);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].message, "Cannot connect to Device");
  EXPECT_TRUE(messages[0].style & wxICON_ERROR);
  ExpectNotConnectedForm(true);
  EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateClosed);
}

// A failed connect closes the link the window showed: the window must not
// go on showing "Connected" with usable pages.
TEST_F(DeviceListTest, FailedConnectTurnsTheWindowToItsNotConnectedForm) {
  driver_->AddBox(Box("ZQ000001"));
  emu::Box& silent = driver_->AddBox(Box("ZQ000002"));
  OpenMainWindow();  // lists both while both answer
  ExpectConnectedForm("ZQ000001");
  silent.AddFault({emu::Fault::Silence, -1, -1, -1});

  ChooseDevice(1);
  EXPECT_EQ(MessagesWithCaption("Error"), 1u);
  ExpectNotConnectedForm(true);
  EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateClosed);

  // Choosing the good box again connects it.
  ChooseDevice(0);
  ExpectConnectedForm("ZQ000001");
}

TEST_F(DeviceListTest, WrongFirmwareChoiceAfterAConnectedBoxShowsNotConnected) {
  driver_->AddBox(Box("ZQ000001"));
  driver_->AddBox(Box("ZQ000002", kRefusedFirmware));
  OpenMainWindow();
  EXPECT_EQ(MessagesWithCaption("Wrong FW Version"), 1u);
  ExpectConnectedForm("ZQ000001");
  ChooseDevice(1);
  EXPECT_EQ(MessagesWithCaption("Wrong FW Version"), 2u);
  ExpectNotConnectedForm(true);
  EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateWrongFirmware);
}

// Listing connects every box in turn; afterwards the selected entry and the
// box on the link must be the same one.
TEST_F(DeviceListTest, TwoBoxesKeepTheSelectionAndTheLinkTogether) {
  emu::Box& first = driver_->AddBox(Box("ZQ000001"));
  emu::Box& second = driver_->AddBox(Box("ZQ000002"));
  OpenMainWindow();
  EXPECT_EQ(DeviceEntries(), (std::vector<wxString>{"ZOLT Quillon - ZQ000001", "ZOLT Quillon - ZQ000002"}));
  EXPECT_EQ(SelectedEntry(), 0);
  ExpectConnectedForm("ZQ000001");
  // Both were asked for their versions while being listed.
  EXPECT_FALSE(Requests(first).empty());
  EXPECT_FALSE(Requests(second).empty());

  ChooseDevice(1);
  ExpectConnectedForm("ZQ000002");

  // A refresh keeps the entry of the same box selected, and that box on the link.
  RunCommand(ID_UPDATE_DEVICE_LIST);
  EXPECT_EQ(SelectedEntry(), 1);
  ExpectConnectedForm("ZQ000002");
  EXPECT_TRUE(messages.empty());
}

TEST_F(DeviceListTest, SelectedBoxFoundAtANewIndexStaysSelected) {
  driver_->AddBox(Box("ZQ000001"));
  driver_->AddBox(Box("ZQ000002"));
  OpenMainWindow();
  ChooseDevice(1);
  driver_->Unplug("ZQ000001");  // the box before it goes: the chosen one moves to index 0
  Pump();
  RunCommand(ID_UPDATE_DEVICE_LIST);
  EXPECT_EQ(DeviceEntries(), std::vector<wxString>{"ZOLT Quillon - ZQ000002"});
  EXPECT_EQ(SelectedEntry(), 0);
  ExpectConnectedForm("ZQ000002");
}

TEST_F(DeviceListTest, UnpluggingTheBoxOnTheLinkConnectsTheRemainingBox) {
  driver_->AddBox(Box("ZQ000001"));
  driver_->AddBox(Box("ZQ000002"));
  OpenMainWindow();
  ChooseDevice(1);
  ExpectConnectedForm("ZQ000002");

  driver_->Unplug("ZQ000002");
  ASSERT_TRUE(PumpUntil([&] { return DeviceEntries().size() == 1 && StatusText(2) == "Connected"; }));
  EXPECT_EQ(DeviceEntries(), std::vector<wxString>{"ZOLT Quillon - ZQ000001"});
  // The old index lies past the end; the entry of the box on the link is selected.
  EXPECT_EQ(SelectedEntry(), 0);
  ExpectConnectedForm("ZQ000001");
}

TEST_F(DeviceListTest, UnpluggingTheOnlyBoxAndPluggingItBack) {
  driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  ExpectConnectedForm("ZQ000001");

  driver_->Unplug("ZQ000001");
  ASSERT_TRUE(PumpUntil([&] { return StatusText(2) == "Not connected"; }));
  EXPECT_TRUE(DeviceEntries().empty());
  ExpectNotConnectedForm(false);
  EXPECT_EQ(ZOLTDevice::GetInstance().GetState(), zolt::kStateClosed);

  driver_->Replug("ZQ000001");  // a device change while no link is open refreshes the list
  ASSERT_TRUE(PumpUntil([&] { return StatusText(2) == "Connected"; }));
  EXPECT_EQ(DeviceEntries(), std::vector<wxString>{"ZOLT Quillon - ZQ000001"});
  ExpectConnectedForm("ZQ000001");
  EXPECT_TRUE(messages.empty());
}

// A refresh that finds no box (before the lost link has been reported) must
// not leave the window showing "Connected".
TEST_F(DeviceListTest, RefreshFindingNoBoxShowsNotConnected) {
  driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  driver_->Unplug("ZQ000001");
  frame->UpdateDeviceList();  // no events handled in between
  EXPECT_TRUE(DeviceEntries().empty());
  ExpectNotConnectedForm(false);
  ASSERT_TRUE(PumpUntil([] { return ZOLTDevice::GetInstance().GetState() == zolt::kStateClosed; }));
  ExpectNotConnectedForm(false);
}

TEST_F(DeviceListTest, DeviceChangesRefreshTheListOnlyWhileNoLinkIsOpen) {
  driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  driver_->AddBox(Box("ZQ000002"));
  DeviceWatcher::NotifyNodesChanged();
  Pump();
  EXPECT_EQ(DeviceEntries().size(), 1u);  // connected: the list stays

  ZOLTDevice::GetInstance().Disconnect();
  DeviceWatcher::NotifyNodesChanged();
  ASSERT_TRUE(PumpUntil([&] { return DeviceEntries().size() == 2; }));
  ExpectConnectedForm("ZQ000001");
}

TEST_F(DeviceListTest, EventsFromAnotherThreadRefreshAndConnect) {
  driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  driver_->AddBox(Box("ZQ000002"));
  std::thread([this] { frame->PostDeviceListChanged(); }).join();
  ASSERT_TRUE(PumpUntil([&] { return DeviceEntries().size() == 2; }));
  ExpectConnectedForm("ZQ000001");

  // After a firmware update the flashing thread reports the box connected.
  frame->statusBar->SetStatusText("", 2);
  std::thread([this] { frame->PostDeviceConnected(); }).join();
  ASSERT_TRUE(PumpUntil([&] { return StatusText(2) == "Connected"; }));
}

TEST_F(DeviceListTest, RefreshNeverRunsInsideItself) {
  driver_->AddBox(Box("ZQ000001", kRefusedFirmware));
  OpenMainWindow();
  ASSERT_EQ(messages.size(), 1u);
  // A message box runs an event loop, in which another refresh may be asked
  // for; it must return at once.
  SetMessageBoxHookForTesting([this](const wxString& message, const wxString& caption, long style) {
    messages.push_back({message, caption, style});
    EXPECT_TRUE(MainFrame::deviceListBusy);
    frame->UpdateDeviceList();
    return wxOK;
  });
  RunCommand(ID_UPDATE_DEVICE_LIST);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_FALSE(MainFrame::deviceListBusy);
}

TEST_F(DeviceListTest, StatusMessagesShowTheLifeCycleMode) {
  emu::Box& box = driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  const uint8_t alwaysOn[4] = {1, 0, 0, 1};
  box.SendStatus(alwaysOn);
  ASSERT_TRUE(PumpUntil([&] { return frame->canPage->LifeCycleModeLabel() == "Always On"; }));
  const uint8_t customized[4] = {1, 1, 1, 0};
  box.SendStatus(customized);
  ASSERT_TRUE(PumpUntil([&] { return frame->canPage->LifeCycleModeLabel() == "Customized"; }));
}

TEST_F(DeviceListTest, TurningPagesWhileConnectedStopsTheTraceAndRereads) {
  emu::Box& box = driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  AddPageProbes();

  // To the CAN page: it is read again, and no trace stop.
  box.ClearReceived();
  TurnToPage(kCanPage);
  EXPECT_EQ(Requests(box), kCanPageReads);
  EXPECT_TRUE(pageReads.empty());

  // From the CAN page to the Counter page: exactly one trace stop.
  box.ClearReceived();
  TurnToPage(kCounterPage);
  EXPECT_EQ(Requests(box), Requested{kTraceStop});
  EXPECT_TRUE(pageReads.empty());

  // Port Config and Sniffing are read again on entering, and stop the trace too.
  box.ClearReceived();
  TurnToPage(kSniffingPage);
  TurnToPage(kPortConfigPage);
  TurnToPage(kVlanPage);
  TurnToPage(kFirmwarePage);
  EXPECT_EQ(pageReads, (std::vector<int>{2, 0}));
  // Besides the two pages' register reads (MDIO and SMI), one trace stop per page.
  Requested others;
  for (const auto& request : Requests(box)) {
    if (request.first == 0xF0 && (request.second == 0x02 || request.second == 0x06)) continue;
    others.push_back(request);
  }
  EXPECT_EQ(others, Requested(4, kTraceStop));
}

TEST_F(DeviceListTest, TurningPagesWithoutAConnectedBoxSendsNothing) {
  emu::Box& box = driver_->AddBox(Box("ZQ000001", kRefusedFirmware));  // link open, not connected
  OpenMainWindow();
  box.ClearReceived();
  for (int page : {1, 2, 3, 4, 5, 0}) TurnToPage(page);
  EXPECT_TRUE(box.Received().empty());
  EXPECT_EQ(frame->pageBook->GetSelection(), kPortConfigPage);
}

TEST_F(DeviceListTest, LeavingTheCanPageWithUnsentChangesAsks) {
  driver_->AddBox(Box("ZQ000001"));
  OpenMainWindow();
  TurnToPage(kCanPage);
  frame->canPage->modified = true;

  answers = {wxNO};
  TurnToPage(kCounterPage);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Changes made");
  EXPECT_EQ(messages[0].message, "Assing changes to device?");
  EXPECT_TRUE(messages[0].style & wxYES_NO);
  EXPECT_EQ(frame->pageBook->GetSelection(), kCounterPage);  // never vetoed
  EXPECT_TRUE(frame->canPage->modified);

  TurnToPage(kCanPage);
  EXPECT_EQ(messages.size(), 1u);  // entering asks nothing
  EXPECT_FALSE(frame->canPage->modified);  // the page was read again
  frame->canPage->modified = true;
  answers = {wxYES};
  TurnToPage(kVlanPage);
  EXPECT_EQ(messages.size(), 2u);
  EXPECT_FALSE(frame->canPage->modified);  // "Apply Settings" ran

  TurnToPage(kCanPage);
  TurnToPage(kVlanPage);
  EXPECT_EQ(messages.size(), 2u);
}

}  // namespace
}  // namespace qelgui::testing
