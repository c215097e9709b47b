// The VLAN Table tab against the emulated box: what showing it reads, what
// edits, clicks and the pop-up menu write (request by request), duplicate
// VIDs, the 32-row limit, 802.1Q off, failed reads and writes, a refresh asked
// for while one runs, and the records it hands to a store.
#include <gtest/gtest.h>
#include <wx/checkbox.h>

#include <string>
#include <vector>

#include "device/switchlib/tables.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

const wxColour kRed(255, 0, 0);
const wxColour kWhite(255, 255, 255);

// The reads of a refresh before the table: register 5, then per port row
// (ZOLT1 = port 4 first) the PVID and the four flag registers.
std::vector<Message> SwitchAndPortReads() {
  std::vector<Message> out = {MdioRead(0x06, 0x05)};
  for (int port : {4, 3, 2, 1}) {
    const uint8_t base = static_cast<uint8_t>(port * 16);
    for (uint8_t offset : {0x14, 0x13, 0x10, 0x10, 0x12, 0x12}) out.push_back(MdioRead(0x06, base + offset));
  }
  return out;
}
std::vector<Message> GroupReads(int first, int last) {
  std::vector<Message> out;
  for (int g = first; g <= last; ++g) out.push_back(VlanGroupRead(static_cast<uint16_t>(g)));
  return out;
}
std::vector<Message> Concat(std::vector<Message> a, const std::vector<Message>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

class VlanTableTest : public VlanFixture {
 protected:
  // Connected, 802.1Q on, the tab shown and read.
  void ConnectAndShow() {
    Connect();
    tab = page->vlanTab;
    grid = tab->vlanGrid;
    VlanHandlingOn();
    ShowVlanPageWith(tab);
    ASSERT_FALSE(tab->needsRefresh);
    box->ClearReceived();
    messages.clear();
  }
  wxString Cell(int row, int col) const { return grid->GetCellValue(row, col); }
  wxColour RowColour(int row) const { return grid->GetCellBackgroundColour(row, kVlanColVid); }
  // Types VID and FID and ticks the given check columns of a row.
  void EnterVlan(int row, const wxString& vid, const wxString& fid, std::initializer_list<int> ticks) {
    Type(grid, row, kVlanColVid, vid);
    Type(grid, row, kVlanColFid, fid);
    for (int col : ticks) LeftClick(grid, row, col);
  }
  std::vector<uint8_t> Group(size_t g) const { return box->Switch().VlanGroup(g); }
  size_t GroupWrites() {
    size_t n = 0;
    for (const Message& m : Received(*box)) n += m.size() > 1 && m[0] == 0xF2 && m[1] == 0x05;
    return n;
  }

  VlanTab* tab = nullptr;
  wxGrid* grid = nullptr;
};

TEST_F(VlanTableTest, ShowingTheTabReadsTheSwitchThePortsAndEveryGroupOnce) {
  Connect();
  tab = page->vlanTab;
  VlanHandlingOn();
  box->Switch().SetVlanGroup(0, GroupBytes({{}, {0x9, 1, 10, 1}, {0x6, 0, 20, 2}}));
  box->Switch().SetVlanGroup(1023, GroupBytes({{}, {}, {}, {0x0, 1, 0, 4095}}));
  box->Switch().SetRegister(0x06, 0x54, 0x34);  // port 4: PVID 0x234
  box->Switch().SetRegister(0x06, 0x53, 0xF2);
  box->Switch().SetRegister(0x06, 0x50, 0x04);  // insert tag
  box->Switch().SetRegister(0x06, 0x12, 0x00);
  box->Switch().SetRegister(0x06, 0x22, 0x66);  // port 1: both filters
  SelectTab(tab);
  box->ClearReceived();

  TurnToPage(kVlanPage);
  EXPECT_EQ(TakeReceived(), Concat(Concat({MdioRead(0x06, 0x05)}, SwitchAndPortReads()), GroupReads(0, 1023)));
  EXPECT_TRUE(tab->vlanEnableCheckBox->IsChecked());
  EXPECT_TRUE(tab->vlanGrid->IsThisEnabled());
  EXPECT_TRUE(tab->portGrid->IsThisEnabled());

  // VIDs 1, 2 and 4095 in rows 0 to 2, the rest empty.
  grid = tab->vlanGrid;
  ASSERT_EQ(grid->GetNumberRows(), 32);
  const VlanRowCells want[3] = {EntryToCells({0x9, 1, 10, 1}), EntryToCells({0x6, 0, 20, 2}),
                                EntryToCells({0x0, 1, 0, 4095})};
  for (int row = 0; row < 32; ++row) {
    for (int col = 0; col < kVlanCols; ++col) {
      EXPECT_EQ(Cell(row, col), row < 3 ? want[row][static_cast<size_t>(col)] : wxString()) << row << "," << col;
    }
  }
  EXPECT_EQ(Cell(2, kVlanColVid), "4095");
  // Port rows: ZOLT1 (port 4) .. USB (port 1).
  wxGrid* ports = tab->portGrid;
  EXPECT_EQ(ports->GetCellValue(0, kPortColPvid), "564");
  EXPECT_EQ(ports->GetCellValue(0, kPortColInsertTag), "1");
  EXPECT_EQ(ports->GetCellValue(0, kPortColRemoveTag), "");
  EXPECT_EQ(ports->GetCellValue(3, kPortColPvid), "1");
  EXPECT_EQ(ports->GetCellValue(3, kPortColPvidFilter), "1");
  EXPECT_EQ(ports->GetCellValue(3, kPortColVtableFilter), "1");
  EXPECT_EQ(ports->GetCellValue(1, kPortColVtableFilter), "");

  // Showing it again, by tab and by page, reads nothing.
  SelectTab(page->portBasedVlanTab);
  box->ClearReceived();
  SelectTab(tab);
  TurnToPage(kCounterPage);
  TurnToPage(kVlanPage);
  EXPECT_TRUE(TakeReceived().empty());
}

TEST_F(VlanTableTest, With8021QOffShowingReadsOnlyTheSwitchAndDisablesTheGrids) {
  Connect();
  tab = page->vlanTab;
  VlanHandlingOn(false);
  SelectTab(tab);
  box->ClearReceived();
  TurnToPage(kVlanPage);
  EXPECT_EQ(TakeReceived(), std::vector<Message>{MdioRead(0x06, 0x05)});
  EXPECT_FALSE(tab->vlanEnableCheckBox->IsChecked());
  EXPECT_FALSE(tab->vlanGrid->IsThisEnabled());
  EXPECT_FALSE(tab->portGrid->IsThisEnabled());
  EXPECT_TRUE(tab->needsRefresh);

  // Switching it on writes bit 7 and reads the tab.
  Click(tab->vlanEnableCheckBox, true);
  const std::vector<Message> got = TakeReceived();
  ASSERT_GE(got.size(), 2u);
  EXPECT_EQ(got[0], MdioRead(0x06, 0x05));
  EXPECT_EQ(got[1], MdioWrite(0x06, 0x05, 0x80));
  EXPECT_EQ(got.size(), 2 + SwitchAndPortReads().size() + 1024);
  EXPECT_TRUE(tab->vlanGrid->IsThisEnabled());
  EXPECT_FALSE(tab->needsRefresh);
  EXPECT_TRUE(ToolEnabled(ID_STORE));

  Click(tab->vlanEnableCheckBox, false);
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{MdioRead(0x06, 0x05), MdioWrite(0x06, 0x05, 0x00)}));
  EXPECT_FALSE(tab->vlanGrid->IsThisEnabled());
}

TEST_F(VlanTableTest, AnEnteredVlanIsWrittenAndAChangedVidClearsTheOldOneFirst) {
  ConnectAndShow();
  EnterVlan(0, "5", "77", {kVlanColValid, kVlanColZolt1, kVlanColUsb});
  EXPECT_EQ(Group(1), (std::vector<uint8_t>{0x00, 0xA0, 0x29, 0x03, 0x00, 0x00, 0x00}));
  EXPECT_EQ(RowColour(0), kWhite);
  EXPECT_TRUE(ToolEnabled(ID_STORE));

  box->ClearReceived();
  Type(grid, 0, kVlanColVid, "7");
  VlanEntry seven[4] = {{}, {}, {}, {0x9, 1, 77, 7}};
  uint8_t sevenBytes[7];
  vlan_group_encode(seven, sevenBytes);
  EXPECT_EQ(TakeReceived(),
            (std::vector<Message>{VlanGroupRead(1), VlanGroupWrite(1, std::vector<uint8_t>(7, 0)), VlanGroupRead(1),
                                  VlanGroupWrite(1, std::vector<uint8_t>(sevenBytes, sevenBytes + 7))}));

  // A VID in hexadecimal; out of range or not a number leaves the row red
  // and writes nothing more than the clear of the old VID.
  Type(grid, 0, kVlanColVid, "0x10");
  EXPECT_EQ(Group(4)[0] | Group(4)[1] << 8, 0x1000 | 0x900 | 77);
  box->ClearReceived();
  for (const char* bad : {"4096", "abc"}) {
    Type(grid, 0, kVlanColVid, bad);
    EXPECT_EQ(RowColour(0), kRed) << bad;
  }
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{VlanGroupRead(4), VlanGroupWrite(4, std::vector<uint8_t>(7, 0))}));

  // Emptying the VID empties the row and turns it white.
  Type(grid, 0, kVlanColVid, "");
  for (int col = 0; col < kVlanCols; ++col) EXPECT_EQ(Cell(0, col), "");
  EXPECT_EQ(RowColour(0), kWhite);
}

TEST_F(VlanTableTest, ADuplicateVidIsRefusedOnEveryPathAndNothingIsWritten) {
  ConnectAndShow();
  EnterVlan(0, "7", "1", {kVlanColValid, kVlanColUsb});
  const std::vector<uint8_t> group1 = Group(1);
  box->ClearReceived();

  // VID typed into a row whose FID is there already.
  Type(grid, 1, kVlanColFid, "2");
  Type(grid, 1, kVlanColVid, "7");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "Duplicate VID (7) entered!");
  EXPECT_EQ(messages[0].caption, "ERROR");
  EXPECT_EQ(messages[0].style & (wxOK | wxICON_ERROR), wxOK | wxICON_ERROR);
  EXPECT_EQ(Cell(1, kVlanColVid), "");
  EXPECT_EQ(RowColour(1), kRed);

  // VID first (the row has no FID yet, so it cannot be written), FID next.
  Type(grid, 2, kVlanColVid, "0x7");
  EXPECT_EQ(messages.size(), 1u);
  EXPECT_EQ(RowColour(2), kRed);
  Type(grid, 2, kVlanColFid, "3");
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_EQ(messages[1].message, "Duplicate VID (7) entered!");
  EXPECT_EQ(Cell(2, kVlanColVid), "");
  EXPECT_EQ(RowColour(2), kRed);

  // And by a click on a check cell of a row that holds the VID already.
  grid->SetCellValue(3, kVlanColVid, "7");  // as a loaded file may
  grid->SetCellValue(3, kVlanColFid, "4");
  LeftClick(grid, 3, kVlanColZolt2);
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(RowColour(3), kRed);

  EXPECT_EQ(GroupWrites(), 0u);
  EXPECT_EQ(Group(1), group1);  // row 0's VLAN 7 stands
}

TEST_F(VlanTableTest, CheckCellsAreToggledByTheTabAndNeverByTheGridsEditor) {
  ConnectAndShow();
  EnterVlan(0, "9", "3", {});
  box->ClearReceived();

  LeftClick(grid, 0, kVlanColValid);
  EXPECT_EQ(Cell(0, kVlanColValid), "1");
  EXPECT_EQ(TakeReceived().size(), 2u);  // group read and write
  EXPECT_EQ(Group(2), GroupBytes({{}, {0x0, 1, 3, 9}}));

  // A double click opens the grid's editor on the cell under the cursor:
  // check cells have none, so nothing changes that the box does not know.
  for (wxGrid* g : {grid, tab->portGrid}) {
    const int col = g == grid ? int{kVlanColValid} : int{kPortColInsertTag};
    g->SetGridCursor(0, col);
    EXPECT_TRUE(g->IsReadOnly(0, col));
    EXPECT_FALSE(g->CanEnableCellControl());
  }
  EXPECT_EQ(Cell(0, kVlanColValid), "1");
  EXPECT_TRUE(TakeReceived().empty());

  // Port flags: a click writes the flag of the row's port.
  LeftClick(tab->portGrid, 1, kPortColPvidFilter);  // ZOLT2: port 3
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{MdioRead(0x06, 0x42), MdioWrite(0x06, 0x42, 0x26)}));
  LeftClick(tab->portGrid, 3, kPortColRemoveTag);  // USB: port 1
  LeftClick(tab->portGrid, 0, kPortColInsertTag);  // ZOLT1: port 4
  LeftClick(tab->portGrid, 2, kPortColVtableFilter);  // 100BTX: port 2
  EXPECT_EQ(box->Switch().Register(0x06, 0x20), 0x02);
  EXPECT_EQ(box->Switch().Register(0x06, 0x50), 0x04);
  EXPECT_EQ(box->Switch().Register(0x06, 0x32), 0x46);
  LeftClick(tab->portGrid, 0, kPortColInsertTag);
  EXPECT_EQ(box->Switch().Register(0x06, 0x50), 0x00);
  EXPECT_EQ(tab->portGrid->GetCellValue(0, kPortColInsertTag), "");
}

TEST_F(VlanTableTest, PvidEditsAreWrittenRefusedOrReadBack) {
  ConnectAndShow();
  wxGrid* ports = tab->portGrid;
  Type(ports, 0, kPortColPvid, "0x123");  // ZOLT1: port 4
  EXPECT_EQ(box->Switch().Register(0x06, 0x54), 0x23);
  EXPECT_EQ(box->Switch().Register(0x06, 0x53) & 0x0F, 0x01);
  EXPECT_EQ(ports->GetCellValue(0, kPortColPvid), "291");  // the value written, in decimal

  box->ClearReceived();
  for (const char* bad : {"4096", "-1", "abc", ""}) {
    Type(ports, 0, kPortColPvid, bad);
    EXPECT_EQ(ports->GetCellValue(0, kPortColPvid), "291") << bad;
  }
  EXPECT_TRUE(TakeReceived().empty());

  // A write that fails half way: the cell shows what the box now holds.
  box->AddFault(DropRegister(0x01, 0x44));  // port 3's PVID low byte
  Type(ports, 1, kPortColPvid, "300");
  EXPECT_EQ(ports->GetCellValue(1, kPortColPvid), "257");  // high nibble 1 written, low byte still 1
  // And "error" when even the read back fails.
  box->AddFault(DropRegister(0x01, 0x44));
  box->AddFault(DropRegister(0x02, 0x44));
  Type(ports, 1, kPortColPvid, "5");
  EXPECT_EQ(ports->GetCellValue(1, kPortColPvid), "error");
}

TEST_F(VlanTableTest, TheMenuInsertsDeletesTheClickedRowAndClearsTheTable) {
  ConnectAndShow();
  EnterVlan(0, "4", "1", {kVlanColValid});
  EnterVlan(2, "6", "2", {kVlanColValid});
  int passedOn = 0;
  frame->Bind(wxEVT_MENU, [&](wxCommandEvent&) { ++passedOn; }, ID_VLAN_INSERT_ROW, ID_VLAN_MENU_CANCEL);

  // The menu, and 32 rows are the most.
  AnswerMenu(ID_VLAN_INSERT_ROW);
  RightClick(grid, 0, kVlanColFid);
  ASSERT_EQ(menus.size(), 1u);
  EXPECT_EQ(menus[0], (std::vector<wxString>{"&Insert Row", "&Delete Row", "&Clear Table", "-", "C&ancel"}));
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "Maximum of 32 VLAN table entries exeeded");
  EXPECT_EQ(messages[0].caption, "ERROR");
  EXPECT_EQ(grid->GetNumberRows(), 32);

  // The right-clicked row is deleted, not the cursor's.
  grid->SetGridCursor(0, kVlanColVid);
  box->ClearReceived();
  AnswerMenu(ID_VLAN_DELETE_ROW);
  RightClick(grid, 2, kVlanColUsb);
  EXPECT_EQ(grid->GetNumberRows(), 31);
  EXPECT_EQ(Cell(0, kVlanColVid), "   4");
  EXPECT_EQ(Cell(2, kVlanColVid), "");
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{VlanGroupRead(1), VlanGroupWrite(1, GroupBytes({{0x0, 1, 1, 4}}))}));

  AnswerMenu(ID_VLAN_INSERT_ROW);
  RightClick(grid, 5, kVlanColVid);
  EXPECT_EQ(grid->GetNumberRows(), 32);
  EXPECT_EQ(Cell(1, kVlanColVid), "   4");  // a new empty row at the top
  EXPECT_EQ(Cell(0, kVlanColVid), "");
  EXPECT_EQ(messages.size(), 1u);

  AnswerMenu(ID_VLAN_MENU_CANCEL);
  RightClick(grid, 1, kVlanColVid);
  AnswerMenu(wxID_NONE);
  RightClick(grid, 1, kVlanColVid);
  EXPECT_EQ(grid->GetNumberRows(), 32);

  frame->settingsModified = false;
  frame->UpdateStoreButton();
  // Rows 1 (VLAN 4) and 3 (VLAN 9 in group 2, beside VLAN 10 of no row) are
  // cleared top to bottom, each by a read and a write of its group; a row
  // whose VLAN cannot be read (row 4) is passed over.
  EnterVlan(3, "9", "5", {kVlanColValid});
  box->Switch().SetVlanGroup(2, GroupBytes({{}, {0x2, 1, 5, 9}, {0x1, 1, 6, 10}}));
  Type(grid, 4, kVlanColVid, "0x2000");
  ASSERT_EQ(RowColour(4), kRed);
  box->ClearReceived();
  AnswerMenu(ID_VLAN_CLEAR_TABLE);
  RightClick(grid, 3, kVlanColVid);
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{VlanGroupRead(1), VlanGroupWrite(1, std::vector<uint8_t>(7, 0)),
                                                  VlanGroupRead(2),
                                                  VlanGroupWrite(2, GroupBytes({{}, {}, {0x1, 1, 6, 10}}))}));
  EXPECT_EQ(grid->GetNumberRows(), 32);
  for (int row = 0; row < 32; ++row) {
    EXPECT_EQ(Cell(row, kVlanColVid), "") << row;
    EXPECT_EQ(RowColour(row), kWhite) << row;
  }
  EXPECT_EQ(Group(1), std::vector<uint8_t>(7, 0));
  EXPECT_TRUE(ToolEnabled(ID_STORE));

  // Deleting every row leaves one empty row, where the menu still opens.
  for (int i = 0; i < 32; ++i) {
    AnswerMenu(ID_VLAN_DELETE_ROW);
    RightClick(grid, 0, kVlanColVid);
  }
  EXPECT_EQ(grid->GetNumberRows(), 1);
  AnswerMenu(ID_VLAN_INSERT_ROW);
  RightClick(grid, 0, kVlanColVid);
  EXPECT_EQ(grid->GetNumberRows(), 2);

  // No menu choice went on to the main window (whose commands share the ids).
  EXPECT_EQ(passedOn, 0);
}

TEST_F(VlanTableTest, AFailedGroupReadEndsTheRefreshWithTheRowsReadSoFar) {
  Connect();
  tab = page->vlanTab;
  grid = tab->vlanGrid;
  VlanHandlingOn();
  box->Switch().SetVlanGroup(0, GroupBytes({{}, {0x1, 1, 1, 1}}));
  box->Switch().SetVlanGroup(3, GroupBytes({{0x1, 1, 1, 12}}));
  box->AddFault(DropGroupRead(2));
  SelectTab(tab);
  box->ClearReceived();
  TurnToPage(kVlanPage);
  EXPECT_EQ(TakeReceived(), Concat(Concat({MdioRead(0x06, 0x05)}, SwitchAndPortReads()), GroupReads(0, 2)));
  EXPECT_EQ(Cell(0, kVlanColVid), "   1");
  EXPECT_EQ(Cell(1, kVlanColVid), "");
  EXPECT_FALSE(tab->needsRefresh);  // counts as read
}

TEST_F(VlanTableTest, AStoreWhoseReadFailsAddsNoRecords) {
  Connect();
  tab = page->vlanTab;
  VlanHandlingOn();
  box->AddFault(DropGroupRead(5));
  DebugCapture debug;
  std::vector<RegisterRecord> sw, phy1, phy2;
  EXPECT_FALSE(tab->StoreAllRegisters(sw, phy1, phy2));
  EXPECT_TRUE(sw.empty());
  bool traced = false;
  for (const std::string& line : debug.Lines()) traced |= line.find("qelgui::VlanTab::StoreAllRegisters") == 0;
  EXPECT_TRUE(traced);
}

TEST_F(VlanTableTest, StoredAreTheValidRowsGroupsThePortsAndThe8021QSwitch) {
  ConnectAndShow();
  EnterVlan(0, "4", "1", {kVlanColValid, kVlanColUsb});
  EnterVlan(1, "6", "2", {kVlanColValid, kVlanColZolt1});
  EnterVlan(2, "9", "3", {});  // not valid: not stored
  wxGrid* ports = tab->portGrid;
  Type(ports, 0, kPortColPvid, "0x123");
  LeftClick(ports, 0, kPortColInsertTag);
  LeftClick(ports, 0, kPortColPvidFilter);
  LeftClick(ports, 3, kPortColVtableFilter);
  box->ClearReceived();

  DebugCapture debug;
  std::vector<RegisterRecord> sw, phy1, phy2;
  EXPECT_TRUE(tab->StoreAllRegisters(sw, phy1, phy2));
  EXPECT_TRUE(TakeReceived().empty());  // read already: nothing is read again
  EXPECT_TRUE(phy1.empty());
  EXPECT_TRUE(phy2.empty());
  ASSERT_EQ(sw.size(), 1u + 16u + 1u);
  std::vector<uint8_t> groupRecord = {0x6D, 0x01, 0x01, 0x00};
  const std::vector<uint8_t> bytes = GroupBytes({{0x1, 1, 1, 4}, {}, {0x8, 1, 2, 6}});
  groupRecord.insert(groupRecord.end(), bytes.begin(), bytes.end());
  groupRecord.push_back(0);
  groupRecord.push_back(0);
  EXPECT_EQ(Bytes13(sw[0]), groupRecord);
  const std::vector<std::vector<uint8_t>> portRecords = {
      // ZOLT1 (port 4): PVID 0x123, insert tag, PVID filter
      {0x35, 0x06, 0x54, 0x23, 0x00}, {0x55, 0x06, 0x53, 0x01, 0x00}, {0x55, 0x06, 0x50, 0x04, 0x00},
      {0x55, 0x06, 0x52, 0x20, 0x00},
      // ZOLT2 (port 3), 100BTX (port 2): PVID 1
      {0x35, 0x06, 0x44, 0x01, 0x00}, {0x55, 0x06, 0x43, 0x00, 0x00}, {0x55, 0x06, 0x40, 0x00, 0x00},
      {0x55, 0x06, 0x42, 0x00, 0x00}, {0x35, 0x06, 0x34, 0x01, 0x00}, {0x55, 0x06, 0x33, 0x00, 0x00},
      {0x55, 0x06, 0x30, 0x00, 0x00}, {0x55, 0x06, 0x32, 0x00, 0x00},
      // USB (port 1): VTable filter
      {0x35, 0x06, 0x24, 0x01, 0x00}, {0x55, 0x06, 0x23, 0x00, 0x00}, {0x55, 0x06, 0x20, 0x00, 0x00},
      {0x55, 0x06, 0x22, 0x40, 0x00}};
  for (size_t i = 0; i < portRecords.size(); ++i) EXPECT_EQ(Bytes5(sw[1 + i]), portRecords[i]) << i;
  EXPECT_EQ(Bytes5(sw.back()), (std::vector<uint8_t>{0x55, 0x06, 0x05, 0x80, 0x00}));
  const std::vector<std::string> lines = debug.Lines();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "qelgui::VlanTab::StoreAllRegisters: entry[1][0] = vlan(4)\n");
  EXPECT_EQ(lines[2], "qelgui::VlanTab::StoreAllRegisters: entry[1][2] = vlan(6)\n");

  // PVIDs a loaded file may bring: out of range, negative, "error".
  const char* bad[] = {"9999", "-1", "error"};
  for (int row = 0; row < 3; ++row) ports->SetCellValue(row, kPortColPvid, bad[row]);
  tab->vlanEnableCheckBox->SetValue(false);
  DebugCapture again;
  sw.clear();
  EXPECT_FALSE(tab->StoreAllRegisters(sw, phy1, phy2));  // three PVIDs not known
  ASSERT_EQ(sw.size(), 1u + 4u + 1u);  // the group, port 1 alone, 802.1Q
  EXPECT_EQ(Bytes5(sw[1]), (std::vector<uint8_t>{0x35, 0x06, 0x24, 0x01, 0x00}));
  EXPECT_EQ(Bytes5(sw.back()), (std::vector<uint8_t>{0x55, 0x06, 0x05, 0x00, 0x00}));
  std::vector<std::string> invalid;
  for (const std::string& line : again.Lines()) {
    if (line.find("invalid VID") != std::string::npos) invalid.push_back(line);
  }
  EXPECT_EQ(invalid, (std::vector<std::string>{"qelgui::VlanTab::StoreAllRegisters: invalid VID for port ZOLT1!\n",
                                               "qelgui::VlanTab::StoreAllRegisters: invalid VID for port ZOLT2!\n",
                                               "qelgui::VlanTab::StoreAllRegisters: invalid VID for port 100BTX!\n"}));
}

TEST_F(VlanTableTest, AnAcceptedCellShowsTheValueWrittenInDecimal) {
  ConnectAndShow();
  struct Case {
    const char* vid;
    const char* fid;
    uint16_t written;  // the VLAN written
    const char* shownVid;
    const char* shownFid;
  };
  const Case cases[] = {
      {"010", "0x1F", 8, "   8", " 31"},  // octal and hexadecimal, as the tab always read them
      {" 12 ", "007", 12, "  12", "  7"},
      {"0x100", "127", 256, " 256", "127"},
  };
  for (int row = 0; row < 3; ++row) {
    const Case& c = cases[row];
    SCOPED_TRACE(c.vid);
    EnterVlan(row, c.vid, c.fid, {kVlanColValid});
    EXPECT_EQ(Cell(row, kVlanColVid), c.shownVid);
    EXPECT_EQ(Cell(row, kVlanColFid), c.shownFid);
    VlanEntry read[4];
    ASSERT_EQ(vlan_tab_entry_read(static_cast<uint16_t>(c.written >> 2), read), 1);
    EXPECT_EQ(read[c.written & 3].valid, 1);
    EXPECT_EQ(Cell(row, kVlanColFid), wxString::Format("%3d", read[c.written & 3].fid));
  }
  // A row that cannot be written keeps what was typed, to be put right.
  Type(grid, 5, kVlanColVid, "010");
  EXPECT_EQ(Cell(5, kVlanColVid), "010");
  EXPECT_EQ(RowColour(5), kRed);
  Type(grid, 5, kVlanColFid, "2");  // now it can: VLAN 8 is row 0's
  EXPECT_EQ(messages.size(), 1u);
  Type(grid, 5, kVlanColVid, "011");
  Type(grid, 5, kVlanColFid, "02");
  EXPECT_EQ(Cell(5, kVlanColVid), "   9");
  EXPECT_EQ(Cell(5, kVlanColFid), "  2");
  EXPECT_EQ(RowColour(5), kWhite);
  // PVID: "010" is port 4's PVID 8.
  Type(tab->portGrid, 0, kPortColPvid, "010");
  EXPECT_EQ(box->Switch().Register(0x06, 0x54), 0x08);
  EXPECT_EQ(tab->portGrid->GetCellValue(0, kPortColPvid), "8");
}

TEST_F(VlanTableTest, DeletingOrClearingAVidThatAnotherRowHoldsLeavesTheBoxAlone) {
  ConnectAndShow();
  EnterVlan(0, "7", "1", {kVlanColValid, kVlanColUsb});
  const std::vector<uint8_t> group1 = Group(1);
  ASSERT_NE(group1, std::vector<uint8_t>(7, 0));
  auto secondRow = [&] {  // as a loaded file may bring it
    grid->SetCellValue(2, kVlanColVid, "7");
    grid->SetCellValue(2, kVlanColFid, "2");
  };
  secondRow();
  box->ClearReceived();

  Type(grid, 2, kVlanColVid, "");  // VID emptied
  EXPECT_EQ(Cell(2, kVlanColFid), "");
  secondRow();
  Type(grid, 2, kVlanColVid, "8");  // VID changed; VLAN 8 is written
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{VlanGroupRead(2), VlanGroupWrite(2, GroupBytes({{0x0, 0, 2, 8}}))}));
  secondRow();
  Type(grid, 2, kVlanColFid, "abc");  // FID no longer reads
  EXPECT_EQ(RowColour(2), kRed);
  secondRow();
  AnswerMenu(ID_VLAN_DELETE_ROW);  // row deleted
  RightClick(grid, 2, kVlanColVid);
  EXPECT_EQ(Cell(2, kVlanColVid), "");
  EXPECT_TRUE(TakeReceived().empty());
  EXPECT_EQ(Group(1), group1);

  // The last row holding it clears it.
  AnswerMenu(ID_VLAN_DELETE_ROW);
  RightClick(grid, 0, kVlanColVid);
  EXPECT_EQ(TakeReceived(), (std::vector<Message>{VlanGroupRead(1), VlanGroupWrite(1, std::vector<uint8_t>(7, 0))}));
}

// A clear whose group write goes unanswered leaves that VLAN on the box: its
// row stays, at the top, and one message says how many stayed.
TEST_F(VlanTableTest, AClearThatFailsPartWayKeepsTheRowsOfTheVlansNotCleared) {
  ConnectAndShow();
  EnterVlan(0, "4", "1", {kVlanColValid});
  EnterVlan(2, "9", "5", {kVlanColValid, kVlanColUsb, kVlanColZolt2});
  EnterVlan(5, "13", "2", {kVlanColValid});
  const std::vector<uint8_t> group2 = Group(2);
  ASSERT_NE(group2, std::vector<uint8_t>(7, 0));
  emu::Fault drop;  // the write of group 2 (VLAN 9)
  drop.kind = emu::Fault::Drop;
  drop.type = 0xF2;
  drop.command = 0x05;
  drop.data = {0x01, 0x02, 0x00};
  drop.dataOffset = 4;
  box->AddFault(drop);
  messages.clear();
  AnswerMenu(ID_VLAN_CLEAR_TABLE);
  RightClick(grid, 0, kVlanColVid);

  EXPECT_EQ(Group(1), std::vector<uint8_t>(7, 0));
  EXPECT_EQ(Group(2), group2);
  EXPECT_EQ(Group(3), std::vector<uint8_t>(7, 0));
  EXPECT_EQ(grid->GetNumberRows(), 32);
  const VlanRowCells kept = EntryToCells({0x5, 1, 5, 9});
  for (int col = 0; col < kVlanCols; ++col) EXPECT_EQ(Cell(0, col), kept[static_cast<size_t>(col)]) << col;
  for (int row = 1; row < 32; ++row) EXPECT_EQ(Cell(row, kVlanColVid), "") << row;
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "VLANs that could not be cleared on the device: 1. Their rows stay in the table.");
  EXPECT_EQ(messages[0].caption, "Error");
}

// A row red for a VID another row holds as well turns white once that other
// row no longer holds it, by an edit or a delete; each names the other.
TEST_F(VlanTableTest, ARowRedForADuplicateIsWhiteAgainOnceItsPartnerIsPutRight) {
  ConnectAndShow();
  auto duplicates = [&] {  // as a loaded file may bring them
    for (int row : {0, 2}) {
      grid->SetCellValue(row, kVlanColVid, "7");
      grid->SetCellValue(row, kVlanColFid, "1");
    }
    tab->MarkUnwritableRows();
    ASSERT_EQ(RowColour(0), kRed);
    ASSERT_EQ(RowColour(2), kRed);
  };
  duplicates();
  EXPECT_EQ(tab->RowProblem(0), "row 3 holds the VID 7 as well");
  EXPECT_EQ(tab->RowProblem(2), "row 1 holds the VID 7 as well");
  Type(grid, 2, kVlanColVid, "8");
  EXPECT_EQ(RowColour(0), kWhite);
  EXPECT_EQ(RowColour(2), kWhite);

  duplicates();
  AnswerMenu(ID_VLAN_DELETE_ROW);
  RightClick(grid, 2, kVlanColVid);
  EXPECT_EQ(RowColour(0), kWhite);

  // A duplicate typed is refused and its row stays red.
  Type(grid, 3, kVlanColFid, "2");
  Type(grid, 3, kVlanColVid, "7");
  EXPECT_EQ(Cell(3, kVlanColVid), "");
  EXPECT_EQ(RowColour(3), kRed);
  EXPECT_EQ(RowColour(0), kWhite);
}

TEST_F(VlanTableTest, ARefreshAskedForWhileOneRunsRunsAfterItNotInsideIt) {
  Connect();
  tab = page->vlanTab;
  VlanHandlingOn();
  SelectTab(tab);
  // A reconnect handled while the table is read (the refresh handles pending
  // events every 50 groups) invalidates the page again.
  int invalidations = 0;
  tab->CallAfter([&] {
    ++invalidations;
    page->Invalidate();
  });
  box->ClearReceived();
  TurnToPage(kVlanPage);
  ASSERT_EQ(invalidations, 1);
  const std::vector<Message> refresh = Concat(SwitchAndPortReads(), GroupReads(0, 1023));
  EXPECT_EQ(TakeReceived(), Concat(Concat({MdioRead(0x06, 0x05)}, refresh), refresh));
  EXPECT_FALSE(tab->needsRefresh);
}

}  // namespace
}  // namespace qelgui::testing
