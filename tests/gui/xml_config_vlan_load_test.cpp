// Loading a VLAN section over a box whose tabs the user has seen: the VLAN
// table taken whole or not at all, the 802.1Q tick that reaches the box, and
// the store controls that loaded rows light. What a store then writes is
// checked against group records spelled out byte by byte here.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/stattext.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/main_frame.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

// One VLAN alone in its group, in slot 0 (its VID a multiple of 4).
struct Vlan {
  uint16_t vid;
  uint8_t fid;
  uint8_t ports;  // bit 0 USB (port 1) .. bit 3 ZOLT1 (port 4)
};

// Its group's 7 bytes: 13 bits a slot, FID in bits 0..6, ports in 8..11,
// valid in 12; slot 0 holds the VLAN, the other three are empty.
Bytes GroupOf(const Vlan& v) { return {v.fid, static_cast<uint8_t>(0x10 | v.ports), 0, 0, 0, 0, 0}; }

// The table-write record of its group, as the E2P holds it.
Bytes RecordOf(const Vlan& v) {
  const uint16_t group = v.vid / 4;
  Bytes record = {0x6D, 0x01, static_cast<uint8_t>(group & 0xFF), static_cast<uint8_t>(group >> 8)};
  const Bytes bytes = GroupOf(v);
  record.insert(record.end(), bytes.begin(), bytes.end());
  record.insert(record.end(), {0x00, 0x00});
  return record;
}

// count VLANs from VID base on, each in a group of its own.
std::vector<Vlan> VlansFrom(uint16_t base, int count) {
  std::vector<Vlan> vlans;
  for (int i = 0; i < count; ++i) {
    vlans.push_back({static_cast<uint16_t>(base + 4 * i), static_cast<uint8_t>(1 + i), static_cast<uint8_t>(1 + i % 15)});
  }
  return vlans;
}

// A Vlan_Tabelle2 holding the VLANs as rows V0, V1, ...
std::string TableWith(const std::vector<Vlan>& vlans) {
  std::string rows;
  const char* ports[] = {"USB", "ET_100BTX", "ZOLT2", "ZOLT1"};
  for (size_t i = 0; i < vlans.size(); ++i) {
    const std::string name = "V" + std::to_string(i);
    rows += "<" + name + "><Valid>true</Valid><VID>" + std::to_string(vlans[i].vid) + "</VID><FID>" +
            std::to_string(vlans[i].fid) + "</FID>";
    for (int p = 0; p < 4; ++p) {
      rows += std::string("<") + ports[p] + ">" + ((vlans[i].ports >> p) & 1 ? "true" : "false") + "</" + ports[p] + ">";
    }
    rows += "</" + name + ">";
  }
  return "<Vlan_Tabelle2>" + rows + "</Vlan_Tabelle2>";
}

class XmlConfigVlanLoadTest : public XmlConfigVlanTest {
 protected:
  // The VLAN grid's VIDs, blanks left off.
  std::vector<std::string> Vids() const {
    std::vector<std::string> vids;
    for (int r = 0; r < vlanTab->vlanGrid->GetNumberRows(); ++r) {
      vids.push_back(wxString(vlanTab->vlanGrid->GetCellValue(r, kVlanColVid)).Trim(false).ToStdString());
    }
    return vids;
  }
  // The VLAN table-write records of the E2P's switch area, in order.
  std::vector<Bytes> StoredVlanRecords() const {
    std::vector<Bytes> records;
    for (const Bytes& record : SwitchAreaRecords(box->E2p())) {
      if (record.size() > 1 && record[0] == 0x6D && record[1] == 0x01) records.push_back(record);
    }
    std::sort(records.begin(), records.end());
    return records;
  }
  // The tab read again from the box, as after a connect.
  void ReadTabAgain() {
    TurnToPage(kPortConfigPage);
    page->Invalidate();
    ShowVlanPageWith(vlanTab);
  }
  // The three store controls agree; true when they are enabled.
  bool StoreControlsEnabled() {
    const bool label = frame->storeLabel->IsEnabled();
    EXPECT_EQ(ToolEnabled(ID_STORE), label);
    EXPECT_EQ(MenuItemEnabled(ID_STORE), label);
    return label;
  }
  void StoreControlsOff() {
    frame->settingsModified = false;
    frame->UpdateStoreButton();
    ASSERT_FALSE(StoreControlsEnabled());
  }
};

// A box with 40 VLANs, shown in 40 rows. A file with VLAN rows sets the
// whole table (a row it does not name is empty); a file without any leaves
// all 40. A store then writes exactly the rows shown, and a save saves them.
TEST_F(XmlConfigVlanLoadTest, AFileWithVlanRowsSetsTheWholeTableAndOneWithoutLeavesEveryRow) {
  const std::vector<Vlan> held = VlansFrom(400, 40);
  ConnectWithVlanHandling();
  for (const Vlan& v : held) box->Switch().SetVlanGroup(v.vid / 4, GroupOf(v));
  const std::vector<Vlan> five = VlansFrom(2000, 5);
  const std::vector<Vlan> forty = VlansFrom(3000, 40);
  std::string matrix = "<Port_Based_Vlan>";
  for (const char* in : {"USB", "BaseTx", "ZOLT2", "ZOLT1"}) {
    matrix += std::string("<") + in + "_Input>";
    for (const char* out : {"USB", "BaseTx", "ZOLT2", "ZOLT1"}) matrix += std::string("<") + out + "_Output>true</" + out + "_Output>";
    matrix += std::string("</") + in + "_Input>";
  }
  matrix += "</Port_Based_Vlan>";

  struct Case {
    const char* name;
    std::string file;
    std::vector<Vlan> shown;  // the VLANs in the grid's first rows, then empty rows
    int rows;
  };
  const Case cases[] = {
      {"only the matrix", "<VLAN>" + matrix + "</VLAN>", held, 40},
      {"only static MAC rows",
       "<VLAN><Static_Mac><T1><MAC_Address>02:00:00:00:00:01</MAC_Address></T1></Static_Mac></VLAN>", held, 40},
      {"just the 802.1Q tick", "<VLAN><Vlan_802.1Q>true</Vlan_802.1Q></VLAN>", held, 40},
      {"an empty VLAN section", "<VLAN/>", held, 40},
      {"rows V0 to V4", "<VLAN>" + TableWith(five) + "</VLAN>", five, 32},
      {"rows V0 to V39", "<VLAN>" + TableWith(forty) + "</VLAN>", forty, 40},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ReadTabAgain();
    ASSERT_EQ(vlanTab->vlanGrid->GetNumberRows(), 40);
    ASSERT_EQ(Vids()[39], "556");
    Write("case.xml", c.file);
    messages.clear();
    Load("case.xml", kVlanOnly);
    EXPECT_TRUE(messages.empty());

    std::vector<std::string> want(static_cast<size_t>(c.rows));
    for (size_t i = 0; i < c.shown.size(); ++i) want[i] = std::to_string(c.shown[i].vid);
    EXPECT_EQ(Vids(), want);
    if (c.shown.size() == 5) SaveScreenshot(frame, "vlan_table_five_rows_over_forty");
    const int rows = std::min(c.rows, vlanTab->vlanGrid->GetNumberRows());
    for (int row = static_cast<int>(c.shown.size()); row < rows; ++row) {
      for (int col = 0; col < kVlanCols; ++col) EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(row, col), "") << row;
    }

    RunCommand(ID_STORE);
    EXPECT_TRUE(messages.empty());
    std::vector<Bytes> records;
    for (const Vlan& v : c.shown) records.push_back(RecordOf(v));
    std::sort(records.begin(), records.end());
    EXPECT_EQ(StoredVlanRecords(), records);

    Save("saved.xml", kVlanOnly);
    const std::string saved = ReadAll(dir + "/saved.xml");
    const std::string last = "<V" + std::to_string(c.rows - 1) + ">";
    const std::string beyond = "<V" + std::to_string(c.rows) + ">";
    EXPECT_NE(saved.find(last), std::string::npos);
    EXPECT_EQ(saved.find(beyond), std::string::npos);
  }
}

// A loaded 802.1Q tick that differs from the box goes to the box as a click
// on it does: register 5's bit 7 follows it, the grids are enabled or greyed
// with it, the loaded rows stay, and a store keeps it.
TEST_F(XmlConfigVlanLoadTest, ALoadedVlanTickReachesTheBoxAndTheGridsFollowIt) {
  const Vlan vlan8 = {8, 3, 0x1};
  struct Case {
    bool boxOn;
    bool fileOn;
    Bytes switchRecord;  // the OR record of register 5
  };
  const Case cases[] = {{false, true, {0x55, 0x06, 0x05, 0x80, 0x00}}, {true, false, {0x55, 0x06, 0x05, 0x00, 0x00}}};
  ConnectWithVlanHandling();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fileOn ? "on into a box with 802.1Q off" : "off into a box with 802.1Q on");
    VlanHandlingOn(c.boxOn);
    box->Switch().SetRegister(0x06, 0x05, static_cast<uint16_t>(box->Switch().Register(0x06, 0x05) | 0x0100));
    ReadTabAgain();
    ASSERT_EQ(vlanTab->vlanEnableCheckBox->IsChecked(), c.boxOn);
    ASSERT_EQ(vlanTab->vlanGrid->IsEnabled(), c.boxOn);
    StoreControlsOff();

    Write("tick.xml", std::string("<VLAN><Vlan_802.1Q>") + (c.fileOn ? "true" : "false") + "</Vlan_802.1Q>" +
                          TableWith({vlan8}) + "</VLAN>");
    Load("tick.xml", kVlanOnly);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(vlanTab->vlanEnableCheckBox->IsChecked(), c.fileOn);
    // Bit 7 follows the tick; the register's other bits stay.
    EXPECT_EQ(box->Switch().Register(0x06, 0x05), c.fileOn ? 0x0180 : 0x0100);
    EXPECT_EQ(vlanTab->vlanGrid->IsEnabled(), c.fileOn);
    EXPECT_EQ(vlanTab->portGrid->IsEnabled(), c.fileOn);
    SaveScreenshot(frame, c.fileOn ? "vlan_tick_loaded_on" : "vlan_tick_loaded_off");
    EXPECT_EQ(Vids()[0], "8");
    EXPECT_TRUE(StoreControlsEnabled());
    // Turning away and back reads nothing over the loaded row.
    TurnToPage(kPortConfigPage);
    ShowVlanPageWith(vlanTab);
    EXPECT_EQ(Vids()[0], "8");
    EXPECT_EQ(vlanTab->vlanEnableCheckBox->IsChecked(), c.fileOn);

    RunCommand(ID_STORE);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(StoredVlanRecords(), std::vector<Bytes>{RecordOf(vlan8)});
    const std::vector<Bytes> records = SwitchAreaRecords(box->E2p());
    EXPECT_NE(std::find(records.begin(), records.end(), c.switchRecord), records.end());
    EXPECT_EQ(box->Switch().Register(0x06, 0x05), c.fileOn ? 0x0180 : 0x0100);
  }
}

// Rows loaded into the VLAN Table or Static MAC grids reach the box only
// through a store: the load lights the store controls, also when the file
// holds no matrix and the matrix could not be read.
TEST_F(XmlConfigVlanLoadTest, LoadedRowsLightTheStoreControls) {
  ConnectWithVlanHandling();
  ShowVlanPageWith(vlanTab);
  struct Case {
    const char* name;
    std::string inside;
  };
  const Case cases[] = {
      {"static MAC rows", "<Static_Mac><T2><MAC_Address>02:00:00:00:00:02</MAC_Address></T2></Static_Mac>"},
      {"VLAN rows", TableWith({{12, 4, 0x3}})},
      {"port settings", "<Vlan_Tabelle1><USB><PVID>7</PVID></USB></Vlan_Tabelle1>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVlan("rows.xml", c.inside);
    portBased->Invalidate();
    StoreControlsOff();
    box->AddFault(DropRegister(0x02, 0x41));  // the matrix read goes unanswered
    Load("rows.xml", kVlanOnly);
    box->ClearFaults();
    ASSERT_TRUE(portBased->needsRefresh);  // the matrix was neither read nor written
    EXPECT_TRUE(StoreControlsEnabled());
  }

  // The rows shown are what the store then writes.
  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(StoredVlanRecords(), std::vector<Bytes>{RecordOf({12, 4, 0x3})});
}

// A file with VLAN rows and nothing else, loaded after the tab's read of the
// box failed: the store stores the file's rows, not the box's table read
// over them, and reads again only the port settings when they were not read
// whole.
TEST_F(XmlConfigVlanLoadTest, VlanRowsLoadedAfterAFailedReadAreStoredAndNotReadOver) {
  ConnectWithVlanHandling();
  box->Switch().SetVlanGroup(100, GroupOf({400, 9, 0x2}));
  const Vlan vlan8 = {8, 3, 0x1};
  WriteVlan("rows.xml", TableWith({vlan8}));
  struct Case {
    const char* name;
    emu::Fault fault;
    bool portsReadAgain;
  };
  const Case cases[] = {
      {"the table's read stops at group 1", DropGroupRead(1), false},
      {"ZOLT1's PVID does not read", DropRegister(0x02, 4 * 16 + 0x13), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurnToPage(kPortConfigPage);
    page->Invalidate();
    box->AddFault(c.fault);
    Load("rows.xml", kVlanOnly);
    box->ClearFaults();
    ASSERT_EQ(Vids()[0], "8");
    ASSERT_EQ(vlanTab->portGrid->GetCellValue(0, kPortColPvid) == "error", c.portsReadAgain);
    box->ClearReceived();
    messages.clear();
    RunCommand(ID_STORE);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Vids()[0], "8");
    EXPECT_EQ(vlanTab->portGrid->GetCellValue(0, kPortColPvid), "1");
    EXPECT_EQ(StoredVlanRecords(), std::vector<Bytes>{RecordOf(vlan8)});
    const std::vector<Message> sent = TakeReceived();
    EXPECT_EQ(std::find(sent.begin(), sent.end(), VlanGroupRead(0)), sent.end());
    const bool portRead = std::find(sent.begin(), sent.end(), MdioRead(0x06, 4 * 16 + 0x13)) != sent.end();
    EXPECT_EQ(portRead, c.portsReadAgain);
  }
}
// A loaded PVID the port grid cannot take is shown as the file has it and
// its port row is marked; a store is refused naming the port, and writes
// nothing, until a PVID is typed in its place.
TEST_F(XmlConfigVlanLoadTest, ALoadedPvidThePortGridCannotTakeIsShownAndMarked) {
  ConnectWithVlanHandling();
  ShowVlanPageWith(vlanTab);
  wxGrid* ports = vlanTab->portGrid;
  const wxColour red(255, 0, 0), white(255, 255, 255);
  for (int r = 0; r < ports->GetNumberRows(); ++r) ASSERT_EQ(ports->GetCellBackgroundColour(r, kPortColPvid), white);
  WriteVlan("pvid.xml", "<Vlan_Tabelle1><ZOLT2><PVID>5000</PVID></ZOLT2><USB><PVID>abc</PVID></USB></Vlan_Tabelle1>");
  const Bytes e2pBefore = box->E2p();
  Load("pvid.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(ports->GetCellValue(1, kPortColPvid), "5000");
  EXPECT_EQ(ports->GetCellValue(3, kPortColPvid), "abc");
  for (int r = 0; r < ports->GetNumberRows(); ++r) {
    EXPECT_EQ(ports->GetCellBackgroundColour(r, kPortColPvid), r == 1 || r == 3 ? red : white) << r;
  }

  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "VLAN Table, port ZOLT2: the PVID \"5000\" is not a number from 0 to 4095. Nothing was stored.");
  EXPECT_EQ(box->E2p(), e2pBefore);

  // Typed in place, a PVID goes to the box and its row turns white.
  Type(ports, 1, kPortColPvid, "12");
  EXPECT_EQ(ports->GetCellBackgroundColour(1, kPortColPvid), white);
  EXPECT_EQ(ports->GetCellBackgroundColour(3, kPortColPvid), red);
  messages.clear();
  RunCommand(ID_STORE);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message, "VLAN Table, port USB: the PVID \"abc\" is not a number from 0 to 4095. Nothing was stored.");
  EXPECT_EQ(box->E2p(), e2pBefore);

  // Read again from the box, every port row shows its PVID in white.
  ReadTabAgain();
  for (int r = 0; r < ports->GetNumberRows(); ++r) EXPECT_EQ(ports->GetCellBackgroundColour(r, kPortColPvid), white) << r;
  EXPECT_EQ(ports->GetCellValue(1, kPortColPvid), "12");
}
}  // namespace
}  // namespace qelgui::testing
