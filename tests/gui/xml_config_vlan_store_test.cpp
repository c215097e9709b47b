// A VLAN section loaded over tabs whose reads of the box failed, and what a
// store then writes: values the file gave are stored as the tabs show them,
// and only what neither a read, the file nor the user filled is read again.
// Store records are checked against bytes spelled out here.
#include <gtest/gtest.h>
#include <wx/checkbox.h>
#include <wx/grid.h>

#include <algorithm>
#include <string>
#include <vector>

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

}  // namespace
}  // namespace qelgui::testing
