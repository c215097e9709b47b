// A VLAN section loaded over tabs whose reads of the box failed, and what a
// store then writes: values the file gave are stored as the tabs show them,
// and only what neither a read, the file nor the user filled is read again.
// Store records are checked against bytes spelled out here.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <wx/stattext.h>

#include "gui/main_frame.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/static_mac_fixture.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

const char* const kMatrixNames[4] = {"USB", "BaseTx", "ZOLT2", "ZOLT1"};

// The Port_Based_Vlan input elements of these rows (0 USB .. 3 ZOLT1), each
// output c "true" when bit c of the row's nibble is set.
std::string MatrixRows(const std::vector<std::pair<int, uint8_t>>& rows) {
  std::string inputs;
  for (const auto& [row, nibble] : rows) {
    inputs += std::string("<") + kMatrixNames[row] + "_Input>";
    for (int c = 0; c < 4; ++c) {
      inputs += std::string("<") + kMatrixNames[c] + "_Output>" + ((nibble >> c) & 1 ? "true" : "false") + "</" +
                kMatrixNames[c] + "_Output>";
    }
    inputs += std::string("</") + kMatrixNames[row] + "_Input>";
  }
  return "<Port_Based_Vlan>" + inputs + "</Port_Based_Vlan>";
}

// A Vlan_Tabelle2 with VLAN 8 (FID 3, port USB, valid) alone, and the
// table-write record of its group as the E2P holds it.
const std::string kVlan8Row =
    "<Vlan_Tabelle2><V0><Valid>true</Valid><VID>8</VID><FID>3</FID><USB>true</USB></V0></Vlan_Tabelle2>";
const Bytes kVlan8Record = {0x6D, 0x01, 0x02, 0x00, 0x03, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// A static MAC row T<label> of a file: the six elements of the files' first
// writer (the static-override tick first, then ZOLT1, ZOLT2, 100BTX, USB, the
// address), and the entry's own Valid, FID and Use FID when `whole`.
std::string StaticMacRow(const std::string& label, const char* mac, bool whole) {
  std::string row = "<T" + label + "><Valid>false</Valid><Fwd_ZOLT1>false</Fwd_ZOLT1><Fwd_ZOLT2>false</Fwd_ZOLT2>" +
                    "<Fwd_100BTX>true</Fwd_100BTX><Fwd_USB>false</Fwd_USB><MAC_Address>" + mac + "</MAC_Address>";
  if (whole) row += "<Entry_Valid>true</Entry_Valid><FID></FID><Use_FID>false</Use_FID>";
  return row + "</T" + label + ">";
}

class XmlConfigVlanStoreTest : public XmlConfigVlanTest {
 protected:
  // The records of the switch area as the E2P holds them.
  std::vector<Bytes> Stored() const { return SwitchAreaRecords(box->E2p()); }
  bool HoldsRecord(const Bytes& record) const {
    const std::vector<Bytes> records = Stored();
    return std::find(records.begin(), records.end(), record) != records.end();
  }
  // The membership register of port p (1..4).
  uint16_t Membership(int p) const { return box->Switch().Register(0x06, static_cast<uint8_t>(p * 16 + 0x11)); }
  bool StoreControlsEnabled() const { return frame->storeLabel->IsEnabled(); }
  // What the box received since the log was last cleared, of one kind.
  std::vector<Message> ReceivedWhere(const std::function<bool(const Message&)>& keep) {
    std::vector<Message> out;
    for (const Message& m : TakeReceived()) {
      if (keep(m)) out.push_back(m);
    }
    return out;
  }
  static bool IsTableRead(const Message& m) { return m.size() > 6 && m[0] == 0xF2 && m[1] == 0x04; }
  static bool IsMdioRead(const Message& m) { return m.size() > 3 && m[0] == 0xF0 && m[1] == 0x02 && m[2] == 0x06; }
  void Store() {
    messages.clear();
    box->ClearReceived();
    RunCommand(ID_STORE);
  }
};

// A file that sets the whole matrix, loaded while the matrix cannot be read:
// the file's matrix goes to the box and a store stores it.
TEST_F(XmlConfigVlanStoreTest, AFilesMatrixAfterAFailedMatrixReadGoesToTheBoxAndIsStored) {
  ConnectWithVlanHandling();
  // USB and ZOLT1 forward to each other; 100BTX and ZOLT2 only to themselves.
  WriteVlan("matrix.xml", MatrixRows({{0, 0x9}, {1, 0x2}, {2, 0x4}, {3, 0x9}}));
  box->AddFault(DropRegister(0x02, 0x41));  // the load's read of the matrix stops at ZOLT2
  Load("matrix.xml", kVlanOnly);
  box->ClearFaults();
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(Membership(1), 0x12);
  EXPECT_EQ(Membership(2), 0x04);
  EXPECT_EQ(Membership(3), 0x08);
  EXPECT_EQ(Membership(4), 0x12);

  RunCommand(ID_STORE);
  EXPECT_TRUE(messages.empty());
  for (const Bytes& record : {Bytes{0x45, 0x06, 0x21, 0xE0, 0xFF}, Bytes{0x55, 0x06, 0x21, 0x12, 0x00},
                              Bytes{0x55, 0x06, 0x31, 0x04, 0x00}, Bytes{0x55, 0x06, 0x41, 0x08, 0x00},
                              Bytes{0x55, 0x06, 0x51, 0x12, 0x00}}) {
    EXPECT_TRUE(HoldsRecord(record)) << ::testing::PrintToString(record);
  }
}

// A PVID the file gives, loaded after a port's PVID could not be read, is
// stored as shown; the store reads again only the PVID nothing filled.
TEST_F(XmlConfigVlanStoreTest, APvidLoadedAfterAFailedPvidReadIsStoredAsShown) {
  struct Case {
    const char* name;
    uint8_t unread;         // the PVID register whose read failed when the tab was shown
    bool readAgain;         // the store reads that port's PVID again
  };
  const Case cases[] = {
      {"ZOLT2's own PVID did not read", 0x44, false},
      {"USB's PVID did not read", 0x24, true},
  };
  ConnectWithVlanHandling();
  WriteVlan("pvid.xml", "<Vlan_Tabelle1><ZOLT2><PVID>7</PVID></ZOLT2></Vlan_Tabelle1>" + kVlan8Row);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurnToPage(kPortConfigPage);
    page->Invalidate();
    box->AddFault(DropRegister(0x02, c.unread));
    ShowVlanPageWith(vlanTab);
    box->ClearFaults();
    ASSERT_EQ(vlanTab->portGrid->GetCellValue(c.unread == 0x44 ? 1 : 3, kPortColPvid), "error");
    Load("pvid.xml", kVlanOnly);
    ASSERT_TRUE(messages.empty());
    ASSERT_EQ(vlanTab->portGrid->GetCellValue(1, kPortColPvid), "7");

    Store();
    EXPECT_TRUE(messages.empty());
    const std::vector<Message> reads = ReceivedWhere([](const Message& m) { return IsMdioRead(m) || IsTableRead(m); });
    const std::vector<Message> want =
        c.readAgain ? std::vector<Message>{MdioRead(0x06, 0x24), MdioRead(0x06, 0x23)} : std::vector<Message>{};
    EXPECT_EQ(reads, want);
    EXPECT_EQ(vlanTab->portGrid->GetCellValue(1, kPortColPvid), "7");
    EXPECT_EQ(vlanTab->portGrid->GetCellValue(3, kPortColPvid), "1");
    EXPECT_TRUE(HoldsRecord({0x35, 0x06, 0x44, 0x07, 0x00}));
    EXPECT_TRUE(HoldsRecord({0x35, 0x06, 0x24, 0x01, 0x00}));
    EXPECT_TRUE(HoldsRecord(kVlan8Record));
    EXPECT_FALSE(StoreControlsEnabled());
  }
}

// A static MAC row the file gives, loaded while an entry could not be read,
// is stored as shown. The store reads an entry again only for a row with a
// cell nothing filled, and that read fills only those cells.
TEST_F(XmlConfigVlanStoreTest, AStaticMacRowLoadedAfterAFailedEntryReadIsStoredAsShown) {
  // Entry 1 in the box: 0A:00:00:00:00:01, valid, use FID, FID 9, ZOLT1.
  const Bytes boxEntry1 = {0x01, 0x00, 0x00, 0x00, 0x00, 0x0A, 0xB0, 0x09};
  struct Case {
    const char* name;
    uint8_t unread;  // the entry whose read failed during the load
    bool whole;      // the file gives T2's entry fields too
    Bytes record;    // T2's record in the E2P
  };
  const Case cases[] = {
      // 02:00:00:00:00:05, valid, 100BTX, no FID: as the file has it.
      {"T2's own entry, a whole row", 1, true,
       {0x6D, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x02, 0x24, 0x00, 0x00}},
      {"another entry, a whole row", 5, true,
       {0x6D, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x02, 0x24, 0x00, 0x00}},
      // The file's address and ports, the box's valid, use FID and FID 9.
      {"T2's own entry, a row of the first writer's form", 1, false,
       {0x6D, 0x00, 0x01, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x02, 0xA4, 0x09, 0x00}},
  };
  ConnectWithVlanHandling();
  box->Switch().SetStaticMacEntry(1, boxEntry1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteVlan("mac.xml", "<Static_Mac>" + StaticMacRow("2", "02:00:00:00:00:05", c.whole) + "</Static_Mac>");
    TurnToPage(kPortConfigPage);
    page->Invalidate();
    frame->settingsModified = false;
    frame->UpdateStoreButton();
    box->AddFault(DropTableRequest(0x04, kTableDataOffset, {0x00, c.unread, 0x00}));
    Load("mac.xml", kVlanOnly);
    box->ClearFaults();
    ASSERT_TRUE(messages.empty());
    EXPECT_EQ(staticMac->grid->GetCellValue(1, StaticMacAdressTab::kMacColumn), "02:00:00:00:00:05");
    EXPECT_TRUE(StoreControlsEnabled());

    Store();
    EXPECT_TRUE(messages.empty());
    const std::vector<Message> reads = ReceivedWhere(IsTableRead);
    const std::vector<Message> want =
        c.unread == 5 || !c.whole ? std::vector<Message>{SmacRead(c.unread)} : std::vector<Message>{};
    EXPECT_EQ(reads, want);
    EXPECT_EQ(staticMac->grid->GetCellValue(1, StaticMacAdressTab::kMacColumn), "02:00:00:00:00:05");
    EXPECT_TRUE(HoldsRecord(c.record));
    EXPECT_FALSE(StoreControlsEnabled());
  }
}

// A file that holds only the USB row of the matrix, loaded while the matrix
// cannot be read: the rows neither read nor loaded are not written, and a
// store reads them before it stores them; when that read fails too, the
// store is refused naming the row, and nothing is stored.
TEST_F(XmlConfigVlanStoreTest, MatrixRowsNeitherReadNorLoadedAreNotWrittenAndTheStoreReadsThem) {
  ConnectWithVlanHandling();
  WriteVlan("usb.xml", MatrixRows({{0, 0x9}}));  // USB forwards to itself and ZOLT1
  for (int times : {2, -1}) {
    SCOPED_TRACE(times == 2 ? "the reads fail when shown and during the load" : "the reads keep failing");
    for (int p = 1; p <= 4; ++p) box->Switch().SetRegister(0x06, static_cast<uint8_t>(p * 16 + 0x11), 0x1E);
    TurnToPage(kPortConfigPage);
    page->Invalidate();
    box->AddFault(DropRegister(0x02, 0x41, times));
    ShowVlanPageWith(portBased);
    ASSERT_TRUE(portBased->needsRefresh);
    Load("usb.xml", kVlanOnly);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(Membership(1), 0x12);
    for (int p = 2; p <= 4; ++p) EXPECT_EQ(Membership(p), 0x1E) << p;

    const Bytes e2pBefore = box->E2p();
    Store();
    if (times == 2) {
      EXPECT_TRUE(messages.empty());
      for (const Bytes& record : {Bytes{0x55, 0x06, 0x21, 0x12, 0x00}, Bytes{0x55, 0x06, 0x31, 0x1E, 0x00},
                                  Bytes{0x55, 0x06, 0x41, 0x1E, 0x00}, Bytes{0x55, 0x06, 0x51, 0x1E, 0x00}}) {
        EXPECT_TRUE(HoldsRecord(record)) << ::testing::PrintToString(record);
      }
    } else {
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0].message,
                "Port Based VLAN, row ZOLT2: the port's membership could not be read from the device. Nothing was "
                "stored.");
      EXPECT_EQ(box->E2p(), e2pBefore);
      EXPECT_TRUE(StoreControlsEnabled());
    }
    box->ClearFaults();
  }
}

// A loaded 802.1Q tick or matrix row that the box does not take: one
// message for the load names what was not taken, the tick, the grids and
// the matrix show what the box runs, and a store stores that.
TEST_F(XmlConfigVlanStoreTest, WhatTheBoxDidNotTakeOfALoadIsNamedOnceAndNotStored) {
  struct Case {
    const char* name;
    bool tickFails;
    bool rowFails;  // the write of 100BTX's membership
    const char* notTaken;
  };
  const Case cases[] = {
      {"the tick", true, false, "the 802.1Q tick (VLAN Table tab)"},
      {"a matrix row", false, true, "the Port Based VLAN matrix's row 100BTX"},
      {"both", true, true, "the 802.1Q tick (VLAN Table tab) and the Port Based VLAN matrix's row 100BTX"},
  };
  ConnectWithVlanHandling();
  // Each port in its own group only, 802.1Q on.
  WriteVlan("load.xml",
            MatrixRows({{0, 0x1}, {1, 0x2}, {2, 0x4}, {3, 0x8}}) + "<Vlan_802.1Q>true</Vlan_802.1Q>" + kVlan8Row);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VlanHandlingOn(false);
    for (int p = 1; p <= 4; ++p) box->Switch().SetRegister(0x06, static_cast<uint8_t>(p * 16 + 0x11), 0x1E);
    TurnToPage(kPortConfigPage);
    page->Invalidate();
    ShowVlanPageWith(vlanTab);
    if (c.tickFails) box->AddFault(DropRegister(0x01, 0x05));
    if (c.rowFails) box->AddFault(DropRegister(0x01, 0x31));
    messages.clear();
    Load("load.xml", kVlanOnly);
    box->ClearFaults();

    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, "The configuration was loaded only in part from\n" + dir +
                                       "/load.xml\n\nThe device did not take " + c.notTaken +
                                       "; the pages show what it runs.");
    EXPECT_EQ(messages[0].caption, "Error");
    EXPECT_EQ(box->Switch().Register(0x06, 0x05), c.tickFails ? 0x00 : 0x80);
    EXPECT_EQ(vlanTab->vlanEnableCheckBox->IsChecked(), !c.tickFails);
    EXPECT_EQ(vlanTab->vlanGrid->IsEnabled(), !c.tickFails);
    EXPECT_EQ(vlanTab->portGrid->IsEnabled(), !c.tickFails);
    EXPECT_EQ(Membership(1), 0x02);
    EXPECT_EQ(Membership(2), c.rowFails ? 0x1E : 0x04);
    EXPECT_EQ(Membership(3), 0x08);
    EXPECT_EQ(Membership(4), 0x10);
    // The 100BTX row shows what the box runs.
    for (int col = 0; col < 4; ++col) {
      EXPECT_EQ(portBased->checkBoxes[static_cast<size_t>(MatrixBit(1, col))]->IsChecked(), c.rowFails || col == 1)
          << col;
    }
    EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(0, kVlanColVid), "8");

    Store();
    EXPECT_TRUE(messages.empty());
    EXPECT_TRUE(HoldsRecord({0x55, 0x06, 0x05, static_cast<uint8_t>(c.tickFails ? 0x00 : 0x80), 0x00}));
    EXPECT_TRUE(HoldsRecord({0x55, 0x06, 0x31, static_cast<uint8_t>(c.rowFails ? 0x1E : 0x04), 0x00}));
    EXPECT_TRUE(HoldsRecord({0x55, 0x06, 0x21, 0x02, 0x00}));
    EXPECT_TRUE(HoldsRecord(kVlan8Record));
  }
}

// A loaded tick whose register cannot be read back after the box did not
// take it shows what it showed before the load; the store reads the
// register again and, while that fails, is refused naming the 802.1Q switch.
TEST_F(XmlConfigVlanStoreTest, ATickNotTakenAndNotReadBackIsReadAgainByTheStore) {
  ConnectWithVlanHandling();  // 802.1Q on in the box
  ShowVlanPageWith(vlanTab);
  ASSERT_TRUE(vlanTab->vlanEnableCheckBox->IsChecked());
  WriteVlan("off.xml", "<Vlan_802.1Q>false</Vlan_802.1Q>");
  // The load's read before its write, its read back, and the store's read.
  box->AddFault(DropRegister(0x02, 0x05, 3));
  Load("off.xml", kVlanOnly);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_NE(messages[0].message.find("The device did not take the 802.1Q tick (VLAN Table tab)"), wxString::npos);
  EXPECT_TRUE(vlanTab->vlanEnableCheckBox->IsChecked());
  EXPECT_TRUE(vlanTab->vlanGrid->IsEnabled());

  const Bytes e2pBefore = box->E2p();
  Store();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].message,
            "VLAN Table: the 802.1Q switch could not be read from the device. Nothing was stored.");
  EXPECT_EQ(box->E2p(), e2pBefore);

  // Once it reads, the store stores what the box runs.
  Store();
  EXPECT_TRUE(messages.empty());
  EXPECT_TRUE(HoldsRecord({0x55, 0x06, 0x05, 0x80, 0x00}));
}

}  // namespace
}  // namespace qelgui::testing
