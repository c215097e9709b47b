// The VLAN section of configuration files against the real
// tabs and page, with the emulated box: loading the golden file, saving it
// back byte for byte, the row rules (T labels, V indices, the VLAN grid
// taking the file's rows and no earlier file's, which a store and a save then
// keep), static MAC rows restored whole and files without their entry fields
// loading as before, the matrix that goes to the box, the rows that do not,
// MAC addresses put in form.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "device/switchlib/port_vlan.h"
#include "device/switchlib/tables.h"
#include "gui/can_settings_panel.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/reg_controls.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

TEST_F(XmlConfigVlanTest, TheGoldenVlanSectionLoadsAndSavesBackByteForByte) {
  ConnectWithVlanHandling();
  Write("golden.xml", Golden());
  box->ClearReceived();
  Load("golden.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  // Loaded rows stay in the grids: no table entry went to the box.
  EXPECT_TRUE(TableWrites().empty());
  // A few values by hand (the scheme of make_golden.py).
  EXPECT_EQ(staticMac->grid->GetCellValue(4, StaticMacAdressTab::kMacColumn), "02:00:00:00:00:04");
  EXPECT_EQ(staticMac->grid->GetCellValue(0, StaticMacAdressTab::kStOverrideColumn), "1");
  EXPECT_EQ(staticMac->grid->GetCellValue(1, StaticMacAdressTab::kStOverrideColumn), "");
  // The entry's own Valid, FID and Use FID: T1 valid with FID 3, T5 valid
  // without a FID, T2 neither.
  const std::pair<int, std::vector<wxString>> entryCells[] = {{0, {"1", "3", "1"}}, {4, {"1", "", ""}}, {1, {"", "", ""}}};
  for (const auto& [row, cells] : entryCells) {
    EXPECT_EQ(staticMac->grid->GetCellValue(row, StaticMacAdressTab::kValidColumn), cells[0]) << row;
    EXPECT_EQ(staticMac->grid->GetCellValue(row, StaticMacAdressTab::kFidColumn), cells[1]) << row;
    EXPECT_EQ(staticMac->grid->GetCellValue(row, StaticMacAdressTab::kUseFidColumn), cells[2]) << row;
  }
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(3, kVlanColVid), "");
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(31, kVlanColVid), "131");
  EXPECT_EQ(vlanTab->portGrid->GetCellValue(2, kPortColPvid), "3");
  EXPECT_TRUE(vlanTab->vlanEnableCheckBox->IsChecked());
  // The matrix went to the box.
  uint16_t mask = 0;
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, portBased->ComposeMask());
  EXPECT_EQ(mask, 0xA5A5);  // box (r, c) ticked when r + c is even

  const auto staticCells = Cells(staticMac->grid);
  const auto portCells = Cells(vlanTab->portGrid);
  const auto vlanCells = Cells(vlanTab->vlanGrid);
  Save("saved.xml", kVlanOnly);
  const std::string saved = ReadAll(dir + "/saved.xml");
  EXPECT_EQ(saved, "<?xml version=\"1.0\" ?>\n" + SectionOf(Golden(), "VLAN"));

  // The user changes every cell and box of the three tabs (straight into
  // the grids: nothing of it goes to the box).
  auto changeEverything = [&] {
    for (wxGrid* grid : {staticMac->grid, vlanTab->portGrid, vlanTab->vlanGrid}) {
      for (int r = 0; r < grid->GetNumberRows(); ++r) {
        for (int c = 0; c < grid->GetNumberCols(); ++c) {
          grid->SetCellValue(r, c, grid->GetCellValue(r, c) == "1" ? "" : "7");
        }
      }
    }
    for (wxCheckBox* check : portBased->checkBoxes) check->SetValue(!check->IsChecked());
    vlanTab->vlanEnableCheckBox->SetValue(false);
  };
  changeEverything();
  Load("saved.xml", kVlanOnly);
  // Every cell comes back, the static MAC rows whole.
  EXPECT_EQ(Cells(staticMac->grid), staticCells);
  EXPECT_EQ(Cells(vlanTab->portGrid), portCells);
  EXPECT_EQ(Cells(vlanTab->vlanGrid), vlanCells);
  EXPECT_TRUE(vlanTab->vlanEnableCheckBox->IsChecked());
  EXPECT_EQ(portBased->ComposeMask(), 0xA5A5);

  // A file written before the rows had their entry fields (six elements per
  // static MAC row) loads as it always did: columns 3..8 come back, "Valid",
  // "FID" and "Use FID" keep what the tab showed.
  changeEverything();
  const auto changed = Cells(staticMac->grid);
  Write("six.xml", Golden("vlan_six_mac_fields.xml"));
  Load("six.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  const auto reloaded = Cells(staticMac->grid);
  for (int r = 0; r < StaticMacAdressTab::kRowCount; ++r) {
    for (int c = 0; c < StaticMacAdressTab::kColumnCount; ++c) {
      const bool entryField = c < StaticMacAdressTab::kStOverrideColumn;
      EXPECT_EQ(reloaded[r][c], entryField ? changed[r][c] : staticCells[r][c]) << r << "," << c;
    }
  }
  EXPECT_EQ(Cells(vlanTab->portGrid), portCells);
  EXPECT_EQ(Cells(vlanTab->vlanGrid), vlanCells);
}

TEST_F(XmlConfigVlanTest, RowsAreFoundByNameAndTheVlanGridGrowsToTheFilesRows) {
  ConnectWithVlanHandling();
  // Read the tabs once, so that the load does not read them again.
  Save("first.xml", kVlanOnly);
  wxGrid* grid = staticMac->grid;
  grid->SetCellValue(4, StaticMacAdressTab::kValidColumn, "1");
  grid->SetCellValue(4, StaticMacAdressTab::kFidColumn, "9");
  grid->SetCellValue(4, StaticMacAdressTab::kUseFidColumn, "1");
  ASSERT_TRUE(vlanTab->vlanGrid->DeleteRows(10, vlanTab->vlanGrid->GetNumberRows() - 10));
  // A file of the first writer's form: no entry fields in the static MAC rows.
  Write("golden.xml", Golden("vlan_six_mac_fields.xml"));
  Load("golden.xml", kVlanOnly);
  // T5 is row index 4; its "Valid" element is the static-override column.
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kStOverrideColumn), "");  // (4 + 0) % 3 != 0: "false"
  EXPECT_EQ(grid->GetCellValue(3, StaticMacAdressTab::kStOverrideColumn), "1");  // T4: "true"
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kValidColumn), "1");
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kFidColumn), "9");
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kUseFidColumn), "1");
  // A grid of 10 rows grows to take V0 to V31, as a read of the box grows it.
  ASSERT_EQ(vlanTab->vlanGrid->GetNumberRows(), 32);
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(9, kVlanColVid), "109");
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(31, kVlanColVid), "131");
  // And it saves 32 rows, V0 to V31.
  Save("all.xml", kVlanOnly);
  const std::string all = ReadAll(dir + "/all.xml");
  EXPECT_NE(all.find("<V31>"), std::string::npos);
  EXPECT_EQ(all.find("<V32>"), std::string::npos);
  EXPECT_NE(all.find("<VID></VID>"), std::string::npos);  // V3's empty VID
  EXPECT_EQ(TableOf(all), TableOf(Golden()));
}

// A file saved while the box held more VLANs than the grid's 32 rows, loaded
// while it holds fewer: the grid grows to take every row, a store stores
// every VLAN, and saving again writes the same rows.
TEST_F(XmlConfigVlanTest, AFileWithMoreVlansThanTheGridHasRowsKeepsThemAll) {
  constexpr int kVlans = 40;
  // VID 100 + 4i: each VLAN alone in group 25 + i.
  auto entryOf = [](int i) {
    return VlanEntry{static_cast<uint8_t>(1 + i % 15), 1, static_cast<uint8_t>(i), static_cast<uint16_t>(100 + 4 * i)};
  };
  ConnectWithVlanHandling();
  for (int i = 0; i < kVlans; ++i) box->Switch().SetVlanGroup(25 + i, GroupBytes({entryOf(i)}));
  ShowVlanPageWith(vlanTab);
  ASSERT_EQ(vlanTab->vlanGrid->GetNumberRows(), kVlans);
  Save("forty.xml", kVlanOnly);
  const std::string forty = ReadAll(dir + "/forty.xml");
  ASSERT_NE(forty.find("<V39>"), std::string::npos);

  // The box now holds three VLANs; a new main window shows them in 32 rows.
  for (int i = 0; i < kVlans; ++i) box->Switch().SetVlanGroup(25 + i, GroupBytes({}));
  box->Switch().SetVlanGroup(1, GroupBytes({{0x3, 1, 2, 4}, {0x1, 1, 2, 5}, {0x2, 1, 2, 6}}));
  DestroyMainWindow();
  OpenMainWindow();
  ASSERT_EQ(StatusText(2), "Connected");
  page = frame->vlanPage;
  vlanTab = page->vlanTab;
  ShowVlanPageWith(vlanTab);
  wxGrid* grid = vlanTab->vlanGrid;
  ASSERT_EQ(grid->GetNumberRows(), 32);
  ASSERT_EQ(grid->GetCellValue(2, kVlanColVid), "   6");

  Load("forty.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  ASSERT_EQ(grid->GetNumberRows(), kVlans);
  for (int i = 0; i < kVlans; ++i) {
    const VlanRowCells want = EntryToCells(entryOf(i));
    for (int col = 0; col < kVlanCols; ++col) {
      EXPECT_EQ(grid->GetCellValue(i, col), wxString(want[col]).Trim(false)) << i << "," << col;
    }
  }

  // The store writes every one of them, and not the box's three.
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  const std::vector<std::vector<uint8_t>> records = SwitchAreaRecords(box->E2p());
  auto groupRecord = [](uint8_t group, const std::vector<VlanEntry>& entries) {
    std::vector<uint8_t> record = {0x6D, 0x01, group, 0x00};
    const std::vector<uint8_t> bytes = GroupBytes(entries);
    record.insert(record.end(), bytes.begin(), bytes.end());
    record.insert(record.end(), {0x00, 0x00});
    return record;
  };
  int vlanRecords = 0;
  for (const std::vector<uint8_t>& record : records) vlanRecords += record.size() > 1 && record[1] == 0x01;
  EXPECT_EQ(vlanRecords, kVlans);
  for (int i = 0; i < kVlans; ++i) {
    EXPECT_NE(std::find(records.begin(), records.end(), groupRecord(static_cast<uint8_t>(25 + i), {entryOf(i)})),
              records.end())
        << "VLAN " << 100 + 4 * i;
  }

  // Saving again writes the same rows.
  Save("again.xml", kVlanOnly);
  EXPECT_EQ(TableOf(ReadAll(dir + "/again.xml")), TableOf(forty));
}

// More rows than the table holds VLANs: the grid takes the first 4096, and
// the message says which rows were left out.
TEST_F(XmlConfigVlanTest, AFileWithMoreRowsThanTheTableHoldsKeepsTheFirst4096AndSaysSo) {
  ConnectWithVlanHandling();
  Save("first.xml", kVlanOnly);  // the tabs have been read
  std::string rows;
  for (int i = 0; i <= 4100; ++i) {
    const std::string name = "V" + std::to_string(i);
    rows += "<" + name + "><VID>" + std::to_string(i) + "</VID><FID>1</FID></" + name + ">";
  }
  WriteVlan("huge.xml", "<Vlan_Tabelle2>" + rows + "</Vlan_Tabelle2>");
  Load("huge.xml", kVlanOnly);
  wxGrid* grid = vlanTab->vlanGrid;
  ASSERT_EQ(grid->GetNumberRows(), kMaxVlanGridRows);
  EXPECT_EQ(grid->GetCellValue(4095, kVlanColVid), "4095");
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message.ToStdString(),
            "The configuration was loaded only in part from\n" + dir +
                "/huge.xml\n\nIts VLAN table has rows up to V4100; the VLAN Table tab holds "
                "4096 rows at most. The rows from V4096 on were not loaded.");
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(messages[0].style, wxOK | wxICON_ERROR);
}

TEST_F(XmlConfigVlanTest, TheMatrixGoesToTheBoxAndMarksTheSettingsModified) {
  ConnectWithVlanHandling();
  // Row 0 as the load's re-read takes it from the box.
  ASSERT_EQ(pvlan_write_all(0x8425), true);
  const uint16_t before = 0x8425;
  // No USB_Input: row 0 stays; the diagonal of ZOLT1_Input (row 3) says
  // "false"; the other rows say "false" off the diagonal.
  std::string inputs;
  const char* ports[] = {"USB", "BaseTx", "ZOLT2", "ZOLT1"};
  for (int r = 1; r < 4; ++r) {
    inputs += std::string("<") + ports[r] + "_Input>";
    for (int c = 0; c < 4; ++c) {
      const bool on = r == c && r != 3;
      inputs += std::string("<") + ports[c] + "_Output>" + (on ? "true" : "false") + "</" + ports[c] + "_Output>";
    }
    inputs += std::string("</") + ports[r] + "_Input>";
  }
  WriteVlan("matrix.xml", "<Port_Based_Vlan>" + inputs + "</Port_Based_Vlan>");
  ASSERT_FALSE(frame->storeLabel->IsEnabled());
  Load("matrix.xml", kVlanOnly);
  const uint16_t want = (before & 0x000F) | (1u << MatrixBit(1, 1)) | (1u << MatrixBit(2, 2));
  ASSERT_NE(before & 0x000F, 0x000F);
  EXPECT_EQ(portBased->ComposeMask(), want);
  EXPECT_FALSE(portBased->checkBoxes[MatrixBit(3, 3)]->IsChecked());
  uint16_t mask = 0;
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, want);
  EXPECT_TRUE(frame->storeLabel->IsEnabled());

  // A file without the VLAN section cannot be loaded: the matrix is not
  // written again and the settings are not marked modified.
  frame->settingsModified = false;
  frame->UpdateStoreButton();
  Write("none.xml", "<Sniffing/>");
  box->ClearReceived();
  messages.clear();
  Load("none.xml", kVlanOnly);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_FALSE(frame->storeLabel->IsEnabled());
  EXPECT_EQ(portBased->ComposeMask(), want);
  EXPECT_TRUE(Received(*box).empty());
}

// A load whose re-read of the matrix fails, from a file without the VLAN
// section or with one that holds no matrix, must not write the boxes as
// built (every port cut off).
TEST_F(XmlConfigVlanTest, AMatrixNeitherReadNorLoadedIsNotWritten) {
  ConnectWithVlanHandling();
  ASSERT_EQ(pvlan_write_all(0xFFFF), true);
  struct Case {
    const char* name;
    const char* file;
  };
  const Case cases[] = {
      {"no VLAN section", "<Sniffing/>"},
      {"a VLAN section without the matrix", "<VLAN><Vlan_802.1Q>false</Vlan_802.1Q></VLAN>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("none.xml", c.file);
    portBased->Invalidate();
    box->AddFault(DropRegister(0x02, 0x41));
    Load("none.xml", kVlanOnly);
    box->ClearFaults();
    ASSERT_TRUE(portBased->needsRefresh);
    uint16_t mask = 0;
    ASSERT_EQ(pvlan_read_all(&mask), 1);
    EXPECT_EQ(mask, 0xFFFF);
  }
}

TEST_F(XmlConfigVlanTest, LoadedMacAddressesTakeTheTabsForm) {
  ConnectWithVlanHandling();
  Save("first.xml", kVlanOnly);  // the tabs have been read
  staticMac->grid->SetCellValue(3, StaticMacAdressTab::kMacColumn, "11:22:33:44:55:66");
  struct Case {
    const char* text;
    const char* shown;
    bool marked;
    bool valid;  // the row's Valid cell (not in the file) ticked
  };
  const Case cases[] = {
      {"aa-bb-cc-dd-ee-ff", "AA:BB:CC:DD:EE:FF", false, false},
      {"1:2:3", "01:02:03:00:00:00", false, false},
      {"garbage", "garbage", true, false},  // no address: kept as the file has it, the row marked
      {"", "", false, false},
      {"", "", true, true},  // valid without an address: marked
      {"  02:00:00:00:00:0a  ", "02:00:00:00:00:0A", false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    staticMac->grid->SetCellValue(0, StaticMacAdressTab::kValidColumn, c.valid ? "1" : "");
    WriteVlan("mac.xml", std::string("<Static_Mac><T1><MAC_Address>") + c.text +
                             "</MAC_Address></T1><T2><Valid>true</Valid></T2></Static_Mac>");
    Load("mac.xml", kVlanOnly);
    EXPECT_EQ(staticMac->grid->GetCellValue(0, StaticMacAdressTab::kMacColumn), c.shown);
    EXPECT_EQ(staticMac->grid->GetCellBackgroundColour(0, StaticMacAdressTab::kMacColumn),
              c.marked ? wxColour(255, 0, 0) : wxColour(255, 255, 255));
    EXPECT_EQ(staticMac->grid->GetCellValue(1, StaticMacAdressTab::kStOverrideColumn), "1");
    // A row the file lacks stays.
    EXPECT_EQ(staticMac->grid->GetCellValue(3, StaticMacAdressTab::kMacColumn), "11:22:33:44:55:66");
  }

  // A loaded FID is taken as a typed one: shown as the box gives it back,
  // emptied by an empty text; text that is no FID from 0 to 127 is shown as
  // the file has it, never the cell's old FID, and its row is marked.
  struct FidCase {
    const char* text;
    const char* shown;
    bool marked;
  };
  const FidCase fids[] = {{"0x0A", "10", false}, {" 017 ", "15", false}, {"127", "127", false},
                          {"", "", false},       {"128", "128", true},   {"abc", "abc", true},
                          {"-1", "-1", true}};
  staticMac->grid->SetCellValue(0, StaticMacAdressTab::kMacColumn, "");
  staticMac->grid->SetCellValue(0, StaticMacAdressTab::kValidColumn, "");
  for (const FidCase& c : fids) {
    SCOPED_TRACE(c.text);
    staticMac->grid->SetCellValue(0, StaticMacAdressTab::kFidColumn, "9");
    WriteVlan("fid.xml", std::string("<Static_Mac><T1><FID>") + c.text + "</FID><Use_FID>true</Use_FID></T1></Static_Mac>");
    Load("fid.xml", kVlanOnly);
    EXPECT_EQ(staticMac->grid->GetCellValue(0, StaticMacAdressTab::kFidColumn), c.shown);
    EXPECT_EQ(staticMac->grid->GetCellValue(0, StaticMacAdressTab::kUseFidColumn), "1");
    EXPECT_EQ(staticMac->grid->GetCellBackgroundColour(0, StaticMacAdressTab::kFidColumn),
              c.marked ? wxColour(255, 0, 0) : wxColour(255, 255, 255));
  }
}

// Rows a store cannot write, as files bring them: each is marked when loaded,
// and a store is refused with a message naming the first one, writing
// nothing, until the user has put every one right.
TEST_F(XmlConfigVlanTest, RowsThatCannotBeStoredAreMarkedAndRefuseTheStoreOneByOne) {
  // Static MAC entry 2 is valid: stored with an address that does not read it
  // would become a valid entry for 00:00:00:00:00:00.
  StaticMacFields fields;
  fields.mac[0] = 0x02;
  fields.mac[5] = 0x02;
  fields.valid = 1;
  fields.ports = 0x1;
  uint8_t wire[kStaticMacEntrySize];
  smac_encode(fields, wire);
  ConnectWithVlanHandling();
  box->Switch().SetStaticMacEntry(2, {wire, wire + kStaticMacEntrySize});
  auto vlanRow = [](int index, const char* vid, const char* fid) {
    const std::string name = "V" + std::to_string(index);
    return "<" + name + "><Valid>true</Valid><VID>" + vid + "</VID><FID>" + fid + "</FID><USB>true</USB></" +
           name + ">";
  };
  WriteVlan("bad.xml", "<Static_Mac><T3><MAC_Address>00:zz</MAC_Address></T3></Static_Mac>"
                       "<Vlan_Tabelle1><ZOLT1><PVID>5000</PVID></ZOLT1></Vlan_Tabelle1><Vlan_Tabelle2>" +
                           vlanRow(0, "7", "1") + vlanRow(1, "5000", "1") + vlanRow(2, "-3", "1") +
                           vlanRow(3, "20", "200") + vlanRow(4, "7", "2") + vlanRow(5, "", "3") +
                           "</Vlan_Tabelle2>");
  Load("bad.xml", kVlanOnly);

  const wxColour red(255, 0, 0), white(255, 255, 255);
  wxGrid* macGrid = staticMac->grid;
  wxGrid* vlanGrid = vlanTab->vlanGrid;
  EXPECT_EQ(macGrid->GetCellValue(2, StaticMacAdressTab::kMacColumn), "00:zz");
  EXPECT_EQ(macGrid->GetCellValue(2, StaticMacAdressTab::kValidColumn), "1");
  for (int row = 0; row < 32; ++row) {
    EXPECT_EQ(macGrid->GetCellBackgroundColour(row, StaticMacAdressTab::kMacColumn), row == 2 ? red : white) << row;
    // Rows 0 to 4 hold a VID that is a duplicate, out of range or with a FID
    // out of range; row 5 holds no VLAN.
    EXPECT_EQ(vlanGrid->GetCellBackgroundColour(row, kVlanColVid), row < 5 ? red : white) << row;
  }
  EXPECT_EQ(vlanGrid->GetCellValue(1, kVlanColVid), "5000");

  const std::vector<uint8_t> before = box->E2p();
  struct Step {
    std::function<void()> putRight;  // what the user does before the store
    const char* message;             // the store's message; none: stored
  };
  const Step steps[] = {
      {[] {}, "Static MAC Address Table, row 3: the MAC address \"00:zz\" cannot be read. Nothing was stored."},
      {[&] { Type(macGrid, 2, StaticMacAdressTab::kMacColumn, "02:00:00:00:00:22"); },
       "VLAN Table, row 1: row 5 holds the VID 7 as well. Nothing was stored."},
      {[&] { Type(vlanGrid, 4, kVlanColVid, ""); },
       "VLAN Table, row 2: the VID \"5000\" is not a number from 0 to 4095. Nothing was stored."},
      {[&] { Type(vlanGrid, 1, kVlanColVid, ""); },
       "VLAN Table, row 3: the VID \"-3\" is not a number from 0 to 4095. Nothing was stored."},
      {[&] { Type(vlanGrid, 2, kVlanColVid, ""); },
       "VLAN Table, row 4: the FID \"200\" is not a number from 0 to 127. Nothing was stored."},
      {[&] { Type(vlanGrid, 3, kVlanColFid, "20"); },
       "VLAN Table, port ZOLT1: the PVID \"5000\" is not a number from 0 to 4095. Nothing was stored."},
      {[&] { Type(vlanTab->portGrid, 0, kPortColPvid, "12"); }, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message ? step.message : "stored");
    step.putRight();
    messages.clear();
    RunCommand(ID_STORE);
    if (!step.message) break;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, step.message);
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(box->E2p(), before);  // the E2P keeps its old lists
    EXPECT_TRUE(frame->storeLabel->IsEnabled());
  }
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(macGrid->GetCellBackgroundColour(2, StaticMacAdressTab::kMacColumn), white);
  EXPECT_EQ(vlanGrid->GetCellBackgroundColour(3, kVlanColVid), white);

  // Stored: entry 2 with the address typed, VLANs 7 and 20, port 4's PVID 12.
  const std::vector<std::vector<uint8_t>> records = SwitchAreaRecords(box->E2p());
  auto holds = [&](const std::vector<uint8_t>& record) {
    return std::find(records.begin(), records.end(), record) != records.end();
  };
  fields.mac[0] = 0x22;
  smac_encode(fields, wire);
  std::vector<uint8_t> macRecord = {0x6D, 0x00, 0x02, 0x00};
  macRecord.insert(macRecord.end(), wire, wire + kStaticMacEntrySize);
  macRecord.push_back(0x00);
  EXPECT_TRUE(holds(macRecord));
  for (const auto& [group, entry] : {std::pair<uint8_t, VlanEntry>{1, {0x1, 1, 1, 7}}, {5, {0x1, 1, 20, 20}}}) {
    std::vector<VlanEntry> slots(4);
    slots[entry.vid & 3] = entry;
    std::vector<uint8_t> record = {0x6D, 0x01, group, 0x00};
    const std::vector<uint8_t> bytes = GroupBytes(slots);
    record.insert(record.end(), bytes.begin(), bytes.end());
    record.insert(record.end(), {0x00, 0x00});
    EXPECT_TRUE(holds(record)) << int(group);
  }
  EXPECT_TRUE(holds({0x35, 0x06, 0x54, 0x0C, 0x00}));
}

// A load after the VLAN Table tab's read failed: the file's rows replace the
// whole tab, and a store stores them instead of reading the box over them.
TEST_F(XmlConfigVlanTest, AFileLoadedAfterAFailedReadIsWhatTheStoreStores) {
  ConnectWithVlanHandling();
  ShowVlanPageWith(vlanTab);
  wxGrid* grid = vlanTab->vlanGrid;
  const std::pair<int, const char*> vlan7[] = {
      {kVlanColValid, "1"}, {kVlanColVid, "7"}, {kVlanColFid, "1"}, {kVlanColUsb, "1"}};
  for (const auto& [col, text] : vlan7) grid->SetCellValue(0, col, text);
  Save("vlan7.xml", kVlanOnly);
  for (const auto& [col, text] : vlan7) grid->SetCellValue(0, col, "");

  TurnToPage(kPortConfigPage);
  page->Invalidate();
  box->AddFault(DropGroupRead(1));  // the load's re-read stops at group 1
  box->ClearReceived();
  Load("vlan7.xml", kVlanOnly);
  const std::vector<Message> loadReads = TakeReceived();
  ASSERT_NE(std::find(loadReads.begin(), loadReads.end(), VlanGroupRead(1)), loadReads.end());
  ASSERT_EQ(std::find(loadReads.begin(), loadReads.end(), VlanGroupRead(2)), loadReads.end());
  ASSERT_EQ(grid->GetCellValue(0, kVlanColVid), "7");
  messages.clear();
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(grid->GetCellValue(0, kVlanColVid), "7");
  const std::vector<std::vector<uint8_t>> records = SwitchAreaRecords(box->E2p());
  std::vector<uint8_t> record = {0x6D, 0x01, 0x01, 0x00};
  const std::vector<uint8_t> bytes = GroupBytes({{}, {}, {}, {0x1, 1, 1, 7}});
  record.insert(record.end(), bytes.begin(), bytes.end());
  record.insert(record.end(), {0x00, 0x00});
  EXPECT_NE(std::find(records.begin(), records.end(), record), records.end());
}

// The VID column of a VLAN grid, blanks left off.
std::vector<std::string> Vids(const wxGrid* grid) {
  std::vector<std::string> vids;
  for (int r = 0; r < grid->GetNumberRows(); ++r) {
    vids.push_back(wxString(grid->GetCellValue(r, kVlanColVid)).Trim(false).ToStdString());
  }
  return vids;
}

// VLAN rows V<first>..V<last> holding VID base + index, valid, FID 1, USB.
std::string VlanRows(int first, int last, int base) {
  std::string rows;
  for (int i = first; i <= last; ++i) {
    const std::string name = "V" + std::to_string(i);
    rows += "<" + name + "><Valid>true</Valid><VID>" + std::to_string(base + i) + "</VID><FID>1</FID><USB>true</USB></" +
            name + ">";
  }
  return rows;
}

// A load replaces the VLAN rows of an earlier load: the grid then holds as
// many rows as the file has (at least 32) and nothing of the earlier file
// behind them, so that a store and a save give exactly the file's rows.
TEST_F(XmlConfigVlanTest, ALoadedVlanTableLeavesNoRowsOfAnEarlierFileBehind) {
  ConnectWithVlanHandling();
  // VIDs 4, 5 and 6 in group 1: ports 1+2, 1 and 2, FID 2, valid.
  box->Switch().SetVlanGroup(1, GroupBytes({{0x3, 1, 2, 4}, {0x1, 1, 2, 5}, {0x2, 1, 2, 6}}));
  ShowVlanPageWith(vlanTab);
  wxGrid* grid = vlanTab->vlanGrid;
  ASSERT_EQ(grid->GetNumberRows(), 32);
  ASSERT_EQ(grid->GetCellValue(2, kVlanColVid), "   6");
  Save("box32.xml", kVlanOnly);
  const std::string box32 = ReadAll(dir + "/box32.xml");
  WriteVlan("forty.xml", "<Vlan_Tabelle2>" + VlanRows(0, 39, 100) + "</Vlan_Tabelle2>");
  std::vector<std::string> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(std::to_string(100 + i));

  Load("forty.xml", kVlanOnly);
  ASSERT_EQ(Vids(grid), forty);
  Load("box32.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  SaveScreenshot(frame, "vlan_table_loaded_after_forty");
  std::vector<std::string> want(32);
  want[0] = "4", want[1] = "5", want[2] = "6";
  EXPECT_EQ(Vids(grid), want);

  // The store writes group 1 with VIDs 4, 5 and 6, and no other VLAN.
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  std::vector<std::vector<uint8_t>> vlanRecords;
  for (const std::vector<uint8_t>& record : SwitchAreaRecords(box->E2p())) {
    if (record.size() > 1 && record[0] == 0x6D && record[1] == 0x01) vlanRecords.push_back(record);
  }
  const std::vector<uint8_t> group1 = {0x6D, 0x01, 0x01, 0x00, 0x02, 0x53, 0x20, 0x0A, 0x48, 0x00, 0x00, 0x00, 0x00};
  EXPECT_EQ(vlanRecords, std::vector<std::vector<uint8_t>>{group1});
  // And a save writes the 32 rows of the file.
  Save("again.xml", kVlanOnly);
  const std::string again = ReadAll(dir + "/again.xml");
  EXPECT_EQ(TableOf(again), TableOf(box32));
  EXPECT_EQ(again.find("<V32>"), std::string::npos);

  // Each file after the forty rows: a file with VLAN rows leaves nothing of
  // the forty behind its own (a row it does not name is empty); a file
  // without any leaves all forty.
  struct Case {
    const char* name;
    std::string file;
    std::function<void(std::vector<std::string>&)> change;  // of the forty VIDs
  };
  const Case cases[] = {
      {"five rows", "<VLAN><Vlan_Tabelle2>" + VlanRows(0, 4, 200) + "</Vlan_Tabelle2></VLAN>",
       [](std::vector<std::string>& v) {
         v.assign(32, "");
         for (int i = 0; i < 5; ++i) v[i] = std::to_string(200 + i);
       }},
      {"rows V0 and V35", "<VLAN><Vlan_Tabelle2>" + VlanRows(0, 0, 300) + VlanRows(35, 35, 300) + "</Vlan_Tabelle2></VLAN>",
       [](std::vector<std::string>& v) {
         v.assign(36, "");
         v[0] = "300";
         v[35] = "335";
       }},
      {"no VLAN table", "<VLAN><Vlan_802.1Q>true</Vlan_802.1Q></VLAN>", [](std::vector<std::string>&) {}},
      {"no VLAN section", "<Sniffing/>", [](std::vector<std::string>&) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Load("forty.xml", kVlanOnly);
    ASSERT_EQ(Vids(grid), forty);
    Write("next.xml", c.file);
    Load("next.xml", kVlanOnly);
    std::vector<std::string> expected = forty;
    c.change(expected);
    EXPECT_EQ(Vids(grid), expected);
    // Rows the file emptied are empty in every cell.
    for (int row = 0; row < grid->GetNumberRows(); ++row) {
      if (!expected[static_cast<size_t>(row)].empty()) continue;
      for (int col = 0; col < kVlanCols; ++col) EXPECT_EQ(grid->GetCellValue(row, col), "") << row << "," << col;
    }
  }
}

// The static MAC entries of the box, as the tab shows them, saved; the table
// cleared; the file loaded and stored: the E2P gets the valid entries' 8
// bytes exactly as the box held them, and a reset brings them back.
TEST_F(XmlConfigVlanTest, AStaticMacTableSavedClearedAndLoadedStoresTheEntriesItHeld) {
  using Bytes = std::vector<uint8_t>;
  // Entry 5: 80:01:02:03:04:05, use FID, FID 10, valid, ports 1 and 4.
  const Bytes entry5 = {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A};
  // Entry 7: 02:11:22:33:44:55, valid, static override, port 2, no FID.
  const Bytes entry7 = {0x55, 0x44, 0x33, 0x22, 0x11, 0x02, 0x64, 0x00};
  // Entry 9, not valid: 00:00:00:00:00:01, use FID, FID 127, port 4.
  const Bytes entry9 = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x90, 0x7F};
  const Bytes zero(8, 0);
  ConnectWithVlanHandling();
  box->Switch().SetStaticMacEntry(5, entry5);
  box->Switch().SetStaticMacEntry(7, entry7);
  box->Switch().SetStaticMacEntry(9, entry9);
  ShowVlanPageWith(staticMac);
  wxGrid* grid = staticMac->grid;
  ASSERT_EQ(grid->GetCellValue(5, StaticMacAdressTab::kFidColumn), "10");
  Save("macs.xml", kVlanOnly);
  const auto shown = Cells(grid);

  AnswerMenu(StaticMacAdressTab::kMenuClearTable);
  RightClick(grid, 0, StaticMacAdressTab::kMacColumn);
  ASSERT_EQ(box->Switch().StaticMacEntry(5), zero);
  ASSERT_EQ(grid->GetCellValue(5, StaticMacAdressTab::kValidColumn), "");

  Load("macs.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  SaveScreenshot(frame, "static_mac_loaded");
  EXPECT_EQ(Cells(grid), shown);
  using Row = std::vector<wxString>;
  EXPECT_EQ(Cells(grid)[5], (Row{"1", "10", "1", "", "1", "", "", "1", "80:01:02:03:04:05"}));
  EXPECT_EQ(Cells(grid)[9], (Row{"", "127", "1", "", "1", "", "", "", "00:00:00:00:00:01"}));

  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  std::vector<Bytes> macRecords;
  for (const Bytes& record : SwitchAreaRecords(box->E2p())) {
    if (record.size() > 1 && record[0] == 0x6D && record[1] == 0x00) macRecords.push_back(record);
  }
  auto recordOf = [](uint8_t index, const Bytes& entry) {
    Bytes record = {0x6D, 0x00, index, 0x00};
    record.insert(record.end(), entry.begin(), entry.end());
    record.push_back(0x00);
    return record;
  };
  EXPECT_EQ(macRecords, (std::vector<Bytes>{recordOf(5, entry5), recordOf(7, entry7)}));

  box->PressReset();
  Pump();
  EXPECT_EQ(box->Switch().StaticMacEntry(5), entry5);
  EXPECT_EQ(box->Switch().StaticMacEntry(7), entry7);
  EXPECT_EQ(box->Switch().StaticMacEntry(9), zero);
}

// A load after the static MAC tab's read failed: a file that sets every cell
// of the table replaces it, and a store stores its rows instead of reading
// the box over them.
TEST_F(XmlConfigVlanTest, AStaticMacTableLoadedAfterAFailedReadIsWhatTheStoreStores) {
  const std::vector<uint8_t> entry5 = {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A};
  ConnectWithVlanHandling();
  box->Switch().SetStaticMacEntry(5, entry5);
  ShowVlanPageWith(staticMac);
  Save("mac5.xml", kVlanOnly);
  box->Switch().SetStaticMacEntry(5, std::vector<uint8_t>(8, 0));  // the box loses it

  TurnToPage(kPortConfigPage);
  page->Invalidate();
  // The load's re-read of entry 3 goes unanswered.
  emu::Fault fault;
  fault.kind = emu::Fault::Drop;
  fault.type = 0xF2;
  fault.command = 0x04;
  fault.data = {0x00, 0x03, 0x00};
  fault.dataOffset = 4;
  box->AddFault(fault);
  Load("mac5.xml", kVlanOnly);
  wxGrid* grid = staticMac->grid;
  ASSERT_EQ(grid->GetCellValue(3, StaticMacAdressTab::kMacColumn), "00:00:00:00:00:00");  // the file's, not "INVALID"
  ASSERT_EQ(grid->GetCellValue(5, StaticMacAdressTab::kValidColumn), "1");
  messages.clear();
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(grid->GetCellValue(5, StaticMacAdressTab::kMacColumn), "80:01:02:03:04:05");
  const std::vector<std::vector<uint8_t>> records = SwitchAreaRecords(box->E2p());
  const std::vector<uint8_t> record = {0x6D, 0x00, 0x05, 0x00, 0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A, 0x00};
  EXPECT_NE(std::find(records.begin(), records.end(), record), records.end());
}

}  // namespace
}  // namespace qelgui::testing
