// The VLAN page as a whole against the emulated box: the records "Store
// Settings on device" takes from it, in page order, and a box that applies
// them after a reset; and, when ZQ_SCREENSHOT_DIR names a folder, pictures of
// the tabs for a person to look at.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/grid.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "gui/port_based_vlan_tab.h"
#include "gui/static_mac_tab.h"
#include "gui/store_settings.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/static_mac_fixture.h"
#include "tests/gui/vlan_fixture.h"

namespace qelgui::testing {
namespace {

class VlanPageTest : public VlanFixture {
 protected:
  void Shoot(const std::string& name) {
    const char* dir = std::getenv("ZQ_SCREENSHOT_DIR");
    if (!dir) return;
    frame->Raise();
    frame->Refresh();
    for (int i = 0; i < 5; ++i) {
      frame->Update();
      Pump();
      wxMilliSleep(100);
    }
    // The X server's picture of the screen (the toolkit's screen context
    // can hand back an older one).
    const std::string command = "import -window root '" + std::string(dir) + "/" + name + ".png'";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
};

// The records the VLAN page gives for: VLANs 4 (USB) and 6 (ZOLT1) valid,
// ZOLT2 forwarding to 100BTX besides the own groups, port 4's PVID 0x123 with
// tag insertion, 802.1Q on.
std::vector<std::vector<uint8_t>> ExpectedVlanPageRecords() {
  std::vector<std::vector<uint8_t>> out;
  const uint8_t nibbles[4] = {0x1, 0x2, 0x6, 0x8};
  for (int p = 1; p <= 4; ++p) {
    const uint8_t reg = static_cast<uint8_t>(p * 16 + 0x11);
    out.push_back({0x45, 0x06, reg, 0xE0, 0xFF});
    out.push_back({0x55, 0x06, reg, static_cast<uint8_t>(nibbles[p - 1] << 1), 0x00});
  }
  std::vector<uint8_t> group = {0x6D, 0x01, 0x01, 0x00};
  const std::vector<uint8_t> bytes = GroupBytes({{0x1, 1, 1, 4}, {}, {0x8, 1, 2, 6}});
  group.insert(group.end(), bytes.begin(), bytes.end());
  group.insert(group.end(), {0x00, 0x00});
  out.push_back(group);
  for (int p : {4, 3, 2, 1}) {
    const uint8_t base = static_cast<uint8_t>(p * 16);
    out.push_back({0x35, 0x06, static_cast<uint8_t>(base + 0x14), static_cast<uint8_t>(p == 4 ? 0x23 : 0x01), 0x00});
    out.push_back({0x55, 0x06, static_cast<uint8_t>(base + 0x13), static_cast<uint8_t>(p == 4 ? 0x01 : 0x00), 0x00});
    out.push_back({0x55, 0x06, static_cast<uint8_t>(base + 0x10), static_cast<uint8_t>(p == 4 ? 0x04 : 0x00), 0x00});
    out.push_back({0x55, 0x06, static_cast<uint8_t>(base + 0x12), 0x00, 0x00});
  }
  out.push_back({0x55, 0x06, 0x05, 0x80, 0x00});
  return out;
}

class VlanStoreTest : public VlanPageTest {
 protected:
  // The settings of ExpectedVlanPageRecords, made on the tabs; the Port
  // Based VLAN tab is left unread, so the store reads it first.
  void MakeSettings() {
    Connect();
    VlanHandlingOn();
    for (int p = 0; p < 4; ++p) box->Switch().SetRegister(0x06, static_cast<uint8_t>(0x21 + p * 16), 2 << p);
    box->Switch().SetRegister(0x06, 0x41, 0x0C);  // ZOLT2 also to 100BTX
    ShowVlanPageWith(page->vlanTab);
    VlanTab* tab = page->vlanTab;
    wxGrid* grid = tab->vlanGrid;
    Type(grid, 0, kVlanColVid, "4");
    Type(grid, 0, kVlanColFid, "1");
    LeftClick(grid, 0, kVlanColValid);
    LeftClick(grid, 0, kVlanColUsb);
    Type(grid, 1, kVlanColVid, "6");
    Type(grid, 1, kVlanColFid, "2");
    LeftClick(grid, 1, kVlanColValid);
    LeftClick(grid, 1, kVlanColZolt1);
    Type(tab->portGrid, 0, kPortColPvid, "0x123");
    LeftClick(tab->portGrid, 0, kPortColInsertTag);
    ASSERT_TRUE(page->portBasedVlanTab->needsRefresh);
  }
};

TEST_F(VlanStoreTest, TheStoreTakesTheVlanPagesRecordsInPageOrder) {
  MakeSettings();
  RunCommand(ID_STORE);
  ASSERT_TRUE(messages.empty());
  const std::vector<std::vector<uint8_t>> records = SwitchAreaRecords(box->E2p());
  const std::vector<std::vector<uint8_t>> want = ExpectedVlanPageRecords();
  // The page's records stand together, after the Port Config page's (which
  // end with the 100BaseTX records of register 0x3C) and before the Sniffing
  // page's.
  auto first = std::search(records.begin(), records.end(), want.begin(), want.end());
  ASSERT_NE(first, records.end());
  ASSERT_NE(first, records.begin());
  EXPECT_EQ((*(first - 1))[2], 0x3C);
  const auto after = first + static_cast<long>(want.size());
  ASSERT_NE(after, records.end());
  EXPECT_TRUE(records.back()[0] == 0x13);  // the end record
  for (auto it = after; it + 1 != records.end(); ++it) {
    // Sniffing records: registers p * 16 + 0x11 (and 0xDF), all OR or AND records.
    EXPECT_TRUE((*it)[0] == 0x55 || (*it)[0] == 0x45);
  }
}

TEST_F(VlanStoreTest, AfterAResetTheBoxHoldsWhatWasStored) {
  MakeSettings();
  RunCommand(ID_STORE);
  ASSERT_TRUE(messages.empty());

  // The box drifts away, then restarts and applies its stored settings.
  emu::SwitchModel& sw = box->Switch();
  sw.SetVlanGroup(1, std::vector<uint8_t>(7, 0));
  sw.SetRegister(0x06, 0x54, 0x01);
  sw.SetRegister(0x06, 0x41, 0x1E);
  box->PressReset();
  page->Invalidate();  // as after a connect: the visible tab reads at once
  Pump();

  VlanTab* tab = page->vlanTab;
  EXPECT_TRUE(tab->vlanEnableCheckBox->IsChecked());
  EXPECT_EQ(tab->vlanGrid->GetCellValue(0, kVlanColVid), "   4");
  EXPECT_EQ(tab->vlanGrid->GetCellValue(0, kVlanColUsb), "1");
  EXPECT_EQ(tab->vlanGrid->GetCellValue(1, kVlanColVid), "   6");
  EXPECT_EQ(tab->vlanGrid->GetCellValue(1, kVlanColZolt1), "1");
  EXPECT_EQ(tab->vlanGrid->GetCellValue(2, kVlanColVid), "");
  EXPECT_EQ(tab->portGrid->GetCellValue(0, kPortColPvid), "291");
  EXPECT_EQ(tab->portGrid->GetCellValue(0, kPortColInsertTag), "1");
  SelectTab(page->portBasedVlanTab);
  EXPECT_EQ(page->portBasedVlanTab->ComposeMask(), 0x8621);
}

// The reset command reads the pages again: the visible VLAN tab at once, the
// others when they are shown.
TEST_F(VlanStoreTest, TheResetCommandReadsTheVlanTabsAgain) {
  MakeSettings();
  RunCommand(ID_STORE);
  ASSERT_TRUE(messages.empty());
  // Changed since the store, on the box and in the tabs: gone after a reset.
  VlanTab* tab = page->vlanTab;
  Type(tab->vlanGrid, 2, kVlanColVid, "9");
  Type(tab->vlanGrid, 2, kVlanColFid, "3");
  Type(tab->portGrid, 0, kPortColPvid, "77");
  SelectTab(page->staticMacTab);
  ASSERT_FALSE(page->staticMacTab->needsRefresh);
  SelectTab(tab);
  box->ClearReceived();

  RunCommand(ID_RESET);
  EXPECT_EQ(box->ResetCount(), 1);
  EXPECT_EQ(tab->vlanGrid->GetCellValue(0, kVlanColVid), "   4");
  EXPECT_EQ(tab->vlanGrid->GetCellValue(1, kVlanColVid), "   6");
  EXPECT_EQ(tab->vlanGrid->GetCellValue(2, kVlanColVid), "");
  EXPECT_EQ(tab->portGrid->GetCellValue(0, kPortColPvid), "291");
  EXPECT_FALSE(tab->needsRefresh);
  const std::vector<Message> received = TakeReceived();
  EXPECT_NE(std::find(received.begin(), received.end(), VlanGroupRead(1023)), received.end());
  // The hidden tabs are marked, and read when shown.
  EXPECT_TRUE(page->staticMacTab->needsRefresh);
  EXPECT_TRUE(page->portBasedVlanTab->needsRefresh);
  StaticMacFields fields;
  fields.mac[5] = 0x42;
  fields.valid = 1;
  uint8_t wire[kStaticMacEntrySize];
  smac_encode(fields, wire);
  box->Switch().SetStaticMacEntry(1, {wire, wire + kStaticMacEntrySize});
  SelectTab(page->staticMacTab);
  EXPECT_EQ(page->staticMacTab->grid->GetCellValue(1, StaticMacAdressTab::kMacColumn), "42:00:00:00:00:00");
  EXPECT_FALSE(page->staticMacTab->needsRefresh);
}

// A store whose VLAN page could not read a tab whole must leave the lists in
// the box as they are: storing what was read would drop the rest.
class IncompleteStoreTest : public VlanStoreTest {
 protected:
  // The settings of MakeSettings and static MAC entry 3, stored; the E2P as
  // that store left it.
  void StoreSettings() {
    MakeSettings();
    StaticMacFields fields;
    fields.mac[0] = 0x42;
    fields.valid = 1;
    fields.ports = 0x5;
    uint8_t wire[kStaticMacEntrySize];
    smac_encode(fields, wire);
    box->Switch().SetStaticMacEntry(3, {wire, wire + kStaticMacEntrySize});
    RunCommand(ID_STORE);
    ASSERT_TRUE(messages.empty());
    stored = box->E2p();
    const std::vector<std::vector<uint8_t>> records = SwitchAreaRecords(stored);
    std::vector<uint8_t> macRecord = {0x6D, 0x00, 0x03, 0x00};
    macRecord.insert(macRecord.end(), wire, wire + kStaticMacEntrySize);
    macRecord.push_back(0x00);
    const std::vector<std::vector<uint8_t>> want = ExpectedVlanPageRecords();
    for (const auto& record : {macRecord, want[8], want[9]}) {  // the entry, the VLAN group, port 4's PVID
      ASSERT_NE(std::find(records.begin(), records.end(), record), records.end());
    }
  }
  // A store after a change: it is refused with a message naming what could
  // not be read, and the E2P keeps what the last store wrote.
  void ExpectStoreFails(const wxString& message) {
    frame->settingsModified = true;
    frame->UpdateStoreButton();
    messages.clear();
    RunCommand(ID_STORE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, message);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(box->E2p(), stored);
    EXPECT_TRUE(frame->settingsModified);
    EXPECT_TRUE(ToolEnabled(ID_STORE));
  }

  std::vector<uint8_t> stored;
};

TEST_F(IncompleteStoreTest, AReadThatFailsDuringTheStoreKeepsTheStoredLists) {
  StoreSettings();
  struct Case {
    const char* name;
    emu::Fault fault;
    const char* message;
  };
  const Case cases[] = {
      {"static MAC entry 3", DropTableRequest(0x04, kTableDataOffset, {0x00, 0x03, 0x00}),
       "Static MAC Address Table, row 4: the entry could not be read from the device. Nothing was stored."},
      {"port 2's membership", DropRegister(0x02, 0x31),
       "Port Based VLAN, row 100BTX: the port's membership could not be read from the device. Nothing was stored."},
      {"port 4's PVID", DropRegister(0x02, 0x54),
       "VLAN Table, port ZOLT1: the PVID could not be read from the device. Nothing was stored."},
      {"port 4's tag flags", DropRegister(0x02, 0x50),
       "VLAN Table, port ZOLT1: the Insert Tag could not be read from the device. Nothing was stored."},
      {"the VLAN group of VLANs 4 and 6", DropGroupRead(1),
       "VLAN Table: the VLANs from VID 4 on could not be read from the device. Nothing was stored."},
  };
  TurnToPage(kPortConfigPage);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    page->Invalidate();  // as after a connect: every tab reads in the store
    box->ClearFaults();
    box->AddFault(c.fault);
    ExpectStoreFails(c.message);
  }
  // The same store without a fault goes through.
  box->ClearFaults();
  page->Invalidate();
  messages.clear();
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(SwitchAreaRecords(box->E2p()), SwitchAreaRecords(stored));
}

TEST_F(IncompleteStoreTest, AVlanTableWhoseShowingReadFailedIsReadAgainByTheStore) {
  StoreSettings();
  for (int times : {1, -1}) {
    SCOPED_TRACE(times == 1 ? "the read fails once" : "the read keeps failing");
    TurnToPage(kPortConfigPage);
    box->ClearFaults();
    box->AddFault(DropGroupRead(1, times));
    page->Invalidate();
    TurnToPage(kVlanPage);  // the VLAN Table tab reads, up to group 1
    ASSERT_EQ(page->notebook->GetCurrentPage(), page->vlanTab);
    EXPECT_FALSE(page->vlanTab->needsRefresh);
    EXPECT_EQ(page->vlanTab->vlanGrid->GetCellValue(0, kVlanColVid), "");
    if (times == 1) {
      // The store reads the table again from the group that did not read
      // on, and stores it whole.
      box->ClearReceived();
      messages.clear();
      RunCommand(ID_STORE);
      EXPECT_TRUE(messages.empty());
      const std::vector<Message> received = TakeReceived();
      EXPECT_NE(std::find(received.begin(), received.end(), VlanGroupRead(1)), received.end());
      EXPECT_NE(std::find(received.begin(), received.end(), VlanGroupRead(1023)), received.end());
      EXPECT_EQ(std::find(received.begin(), received.end(), VlanGroupRead(0)), received.end());
      EXPECT_EQ(SwitchAreaRecords(box->E2p()), SwitchAreaRecords(stored));
      EXPECT_EQ(page->vlanTab->vlanGrid->GetCellValue(0, kVlanColVid), "   4");
    } else {
      ExpectStoreFails("VLAN Table: the VLANs from VID 4 on could not be read from the device. Nothing was stored.");
    }
  }
}

// A value the user gave in a cell whose read failed is stored as shown, even
// when the box did not take its write; the store reads again only what no
// read and no user filled.
TEST_F(VlanPageTest, ValuesTheUserGaveAfterAFailedReadAreStoredAsShown) {
  using Bytes = std::vector<uint8_t>;
  Connect();
  VlanHandlingOn();
  auto stored = [this](const Bytes& record) {
    const std::vector<Bytes> records = SwitchAreaRecords(box->E2p());
    return std::find(records.begin(), records.end(), record) != records.end();
  };

  ShowVlanPageWith(page->portBasedVlanTab);
  // ZOLT1's Insert Tag does not read when the tab is shown; the user ticks
  // it, and the box does not take the write.
  box->AddFault(DropRegister(0x02, 0x50));
  SelectTab(page->vlanTab);
  box->AddFault(DropRegister(0x01, 0x50));
  LeftClick(page->vlanTab->portGrid, 0, kPortColInsertTag);
  ASSERT_EQ(box->Switch().Register(0x06, 0x50), 0x00);

  // Static MAC entry 5 (02:00:00:00:00:07, valid, ZOLT1) does not read when
  // the tab is shown; the user ticks USB in its row, which is read first and
  // written with the box's address and ports.
  box->Switch().SetStaticMacEntry(5, {0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0x30, 0x00});
  box->AddFault(DropTableRequest(0x04, kTableDataOffset, {0x00, 0x05, 0x00}));
  SelectTab(page->staticMacTab);
  box->ClearFaults();
  LeftClick(page->staticMacTab->grid, 5, StaticMacAdressTab::kFwdP1Column);
  ASSERT_EQ(box->Switch().StaticMacEntry(5), (Bytes{0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0x32, 0x00}));

  box->ClearReceived();
  messages.clear();
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  std::vector<Message> reads;
  for (const Message& m : TakeReceived()) {
    const bool mdioRead = m.size() > 3 && m[0] == 0xF0 && m[1] == 0x02 && m[2] == 0x06;
    if (mdioRead || (m.size() > 2 && m[0] == 0xF2 && m[1] == 0x04)) reads.push_back(m);
  }
  EXPECT_TRUE(reads.empty());
  EXPECT_TRUE(stored({0x55, 0x06, 0x50, 0x04, 0x00}));
  // The box's entry with the user's USB tick: ports 1 and 4.
  EXPECT_TRUE(stored({0x6D, 0x00, 0x05, 0x00, 0x07, 0x00, 0x00, 0x00, 0x00, 0x02, 0x32, 0x00, 0x00}));
  EXPECT_EQ(page->staticMacTab->grid->GetCellValue(5, StaticMacAdressTab::kMacColumn), "02:00:00:00:00:07");
}

TEST_F(VlanPageTest, ATabsWaitDialogLeavesNoMouseCaptureBehind) {
  Connect();
  VlanHandlingOn();
  TurnToPage(kVlanPage);
  for (wxWindow* tab : {static_cast<wxWindow*>(page->staticMacTab), static_cast<wxWindow*>(page->vlanTab)}) {
    // A click on a notebook tab holds the mouse until the button goes up;
    // the tab's wait dialog swallows that release.
    page->notebook->CaptureMouse();
    SelectTab(tab);
    EXPECT_EQ(wxWindow::GetCapture(), nullptr);
    while (wxWindow* captured = wxWindow::GetCapture()) captured->ReleaseMouse();
  }
}

TEST_F(VlanPageTest, Screenshots) {
  if (!std::getenv("ZQ_SCREENSHOT_DIR")) GTEST_SKIP() << "set ZQ_SCREENSHOT_DIR to take them";
  Connect();
  VlanHandlingOn();
  box->Switch().SetVlanGroup(0, GroupBytes({{}, {0x9, 1, 10, 1}, {0x6, 1, 20, 2}}));
  box->Switch().SetVlanGroup(1023, GroupBytes({{}, {}, {}, {0xF, 1, 127, 4095}}));
  ShowVlanPageWith(page->portBasedVlanTab);
  Shoot("vlan_port_based");
  SelectTab(page->vlanTab);
  EXPECT_EQ(page->notebook->GetSelection(), 1);
  EXPECT_TRUE(page->vlanTab->IsShown());
  EXPECT_FALSE(page->portBasedVlanTab->IsShown());
  EXPECT_EQ(page->vlanTab->vlanGrid->GetCellValue(2, 1), "4095");
  Shoot("vlan_table");

  // Rows a loaded file brought that cannot be stored, and the store's message.
  wxGrid* vlanGrid = page->vlanTab->vlanGrid;
  const char* rows[][2] = {{"7", "1"}, {"5000", "2"}, {"20", "200"}, {"7", "3"}};
  for (int row = 0; row < 4; ++row) {
    vlanGrid->SetCellValue(row + 3, kVlanColVid, rows[row][0]);
    vlanGrid->SetCellValue(row + 3, kVlanColFid, rows[row][1]);
  }
  page->vlanTab->MarkUnwritableRows();
  Shoot("vlan_table_marked");
  SelectTab(page->staticMacTab);
  page->staticMacTab->grid->SetCellValue(2, StaticMacAdressTab::kMacColumn, "00:zz");
  page->staticMacTab->MarkUnwritableRows();
  Shoot("static_mac_marked");
  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  page->staticMacTab->grid->SetCellValue(2, StaticMacAdressTab::kMacColumn, "");
  messages.clear();
  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  // The message in a window laid out as a message box (the real one is modal).
  auto* dialog = new wxDialog(frame, wxID_ANY, messages[0].caption);
  auto* row = new wxBoxSizer(wxHORIZONTAL);
  row->Add(new wxStaticBitmap(dialog, wxID_ANY, wxArtProvider::GetBitmap(wxART_ERROR, wxART_MESSAGE_BOX)), 0,
           wxALL, 10);
  row->Add(new wxStaticText(dialog, wxID_ANY, messages[0].message), 0, wxALL | wxALIGN_CENTER_VERTICAL, 10);
  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(row);
  column->Add(new wxButton(dialog, wxID_OK, "OK"), 0, wxALL | wxALIGN_RIGHT, 10);
  dialog->SetSizerAndFit(column);
  dialog->Show();
  SaveScreenshot(dialog, "store_refused");
  dialog->Destroy();
}

}  // namespace
}  // namespace qelgui::testing
