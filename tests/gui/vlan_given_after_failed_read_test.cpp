// What the user or a loaded file gave on the VLAN tabs after a read of the
// box failed stays as given: a later read of the rest (before a write, or at
// a store) never reads over it, writes the box's old value back, adds a VLAN
// the user typed a second time, or asks the box again for a value it took.
// Wire bytes and store records are spelled out here.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/port_based_vlan_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

using Bytes = std::vector<uint8_t>;

class GivenAfterFailedReadTest : public XmlConfigVlanTest {
 protected:
  // Each port only in its own group (register p * 16 + 0x11 holds the
  // membership in bits 4..1), and 802.1Q on.
  void ConnectOwnGroupsOnly() {
    ConnectWithVlanHandling();
    for (int p = 1; p <= 4; ++p) {
      box->Switch().SetRegister(0x06, static_cast<uint8_t>(p * 16 + 0x11), static_cast<uint16_t>(1u << p));
    }
  }
  // The MDIO writes of the membership registers the box received, as sent.
  std::vector<Message> MembershipWrites() {
    std::vector<Message> out;
    for (const Message& m : TakeReceived()) {
      if (m.size() >= 4 && m[0] == 0xF0 && m[1] == 0x01 && m[2] == 0x06 && (m[3] & 0x0F) == 0x01 &&
          m[3] >= 0x21 && m[3] <= 0x51) {
        out.push_back(m);
      }
    }
    return out;
  }
  // The switch area's records after the store, how often each is there.
  size_t StoredTimes(const Bytes& record) const {
    const std::vector<Bytes> records = SwitchAreaRecords(box->E2p());
    return static_cast<size_t>(std::count(records.begin(), records.end(), record));
  }
  // The rows of the VLAN grid whose VID cell reads as this VID.
  int RowsHolding(uint16_t vid) const {
    int rows = 0;
    for (int row = 0; row < vlanTab->vlanGrid->GetNumberRows(); ++row) {
      uint16_t held = 0;
      rows += ParseVid(vlanTab->vlanGrid->GetCellValue(row, kVlanColVid), &held) && held == vid;
    }
    return rows;
  }
  void Store() {
    messages.clear();
    box->ClearReceived();
    RunCommand(ID_STORE);
  }
};

// ZOLT2's membership (register 0x41) as the box holds it after ZOLT2 is
// given 100BTX besides itself: bits 3 and 2, that is 0x0C. The box's old
// value was 0x08.
const Message kZolt2JoinsBaseTx = {0xF0, 0x01, 0x06, 0x41, 0x0C, 0x00};

// A matrix box clicked, or set by a file that gives only that box of its
// row, after the matrix read failed at ZOLT2: the port's read that fills the
// rest of the row leaves the given box as given, and the row is written
// with it.
TEST_F(GivenAfterFailedReadTest, AMatrixBoxGivenAfterAFailedReadIsWrittenAsGiven) {
  struct Case {
    const char* name;
    bool fromFile;
  };
  ConnectOwnGroupsOnly();
  for (const Case& c : {Case{"clicked", false}, Case{"loaded from a file", true}}) {
    SCOPED_TRACE(c.name);
    box->Switch().SetRegister(0x06, 0x41, 0x08);
    portBased->checkBoxes[MatrixBit(2, 1)]->SetValue(false);
    box->AddFault(DropRegister(0x02, 0x41));  // ZOLT2's membership: one read unanswered
    if (c.fromFile) {
      WriteVlan("zolt2.xml",
                "<Port_Based_Vlan><ZOLT2_Input><BaseTx_Output>true</BaseTx_Output></ZOLT2_Input></Port_Based_Vlan>");
      portBased->Invalidate();  // forgets the boxes as a connect does
      box->ClearReceived();
      Load("zolt2.xml", kVlanOnly);  // the load's read of the matrix fails
      EXPECT_TRUE(messages.empty());
    } else {
      ShowVlanPageWith(portBased);
      ASSERT_TRUE(portBased->needsRefresh);  // the read failed
      box->ClearReceived();
      Click(portBased->checkBoxes[MatrixBit(2, 1)], true);
    }
    EXPECT_EQ(MembershipWrites(), std::vector<Message>{kZolt2JoinsBaseTx});
    EXPECT_EQ(box->Switch().Register(0x06, 0x41), 0x0C);
    EXPECT_TRUE(portBased->checkBoxes[MatrixBit(2, 1)]->IsChecked());
    EXPECT_FALSE(portBased->checkBoxes[MatrixBit(2, 0)]->IsChecked());  // read from the box
    box->ClearFaults();
  }
}

// VLAN 100 (group 25, slot 0), typed by the user after the table's read
// stopped at group 10: FID 5, valid, USB. Its group's table-write record.
const Bytes kVlan100Record = {0x6D, 0x01, 0x19, 0x00, 0x05, 0x11, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The store reads the groups the refresh did not; the VLAN the user typed,
// which the box then holds too, keeps its one row: the store is not refused
// and stores it once.
TEST_F(GivenAfterFailedReadTest, AVidTypedAfterAPartReadIsNotAddedAgainByTheStore) {
  ConnectWithVlanHandling();
  box->AddFault(DropGroupRead(10));
  ShowVlanPageWith(vlanTab);
  ASSERT_EQ(RowsHolding(100), 0);
  wxGrid* grid = vlanTab->vlanGrid;
  Type(grid, 0, kVlanColVid, "100");
  Type(grid, 0, kVlanColFid, "5");
  LeftClick(grid, 0, kVlanColValid);
  LeftClick(grid, 0, kVlanColUsb);
  ASSERT_EQ(box->Switch().VlanGroup(25), GroupBytes({{0x1, 1, 5, 100}}));  // the box took it

  Store();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? std::string() : messages[0].message);
  EXPECT_EQ(RowsHolding(100), 1);
  EXPECT_EQ(StoredTimes(kVlan100Record), 1u);
}

// ZOLT2's PVID (registers 0x43 high, 0x44 low) as stored for 7.
const Bytes kZolt2PvidLow = {0x35, 0x06, 0x44, 0x07, 0x00};
const Bytes kZolt2PvidHigh = {0x55, 0x06, 0x43, 0x00, 0x00};

// A PVID typed after the port's PVID could not be read, which the box took,
// is stored as typed: the store does not ask the box for it again (a read
// that would fail and refuse the store).
TEST_F(GivenAfterFailedReadTest, APvidTypedAfterAFailedReadIsStoredWithoutReadingItAgain) {
  ConnectWithVlanHandling();
  box->AddFault(DropRegister(0x02, 0x44, -1));  // ZOLT2's low PVID byte never reads
  ShowVlanPageWith(vlanTab);
  ASSERT_EQ(vlanTab->portGrid->GetCellValue(1, kPortColPvid), "error");
  Type(vlanTab->portGrid, 1, kPortColPvid, "7");
  ASSERT_EQ(box->Switch().Register(0x06, 0x44), 0x07);  // the box took it

  Store();
  EXPECT_TRUE(messages.empty()) << (messages.empty() ? std::string() : messages[0].message);
  EXPECT_EQ(vlanTab->portGrid->GetCellValue(1, kPortColPvid), "7");
  EXPECT_EQ(StoredTimes(kZolt2PvidLow), 1u);
  EXPECT_EQ(StoredTimes(kZolt2PvidHigh), 1u);
}

}  // namespace
}  // namespace qelgui::testing
