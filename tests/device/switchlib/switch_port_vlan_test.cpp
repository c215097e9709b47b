// Port-based VLAN membership, PVIDs and the VLAN flags of each port.
#include <gtest/gtest.h>

#include <cerrno>

#include "device/switchlib/port_vlan.h"
#include "tests/device/switchlib/switch_fixture.h"

namespace qelgui::testing {
namespace {

// Reads and writes the device 0x06 registers of the emulated switch directly.
class PortVlanTest : public SwitchFixture {
 protected:
  uint16_t Reg(uint8_t reg) { return Sw().Register(0x06, reg); }
  void SetReg(uint8_t reg, uint16_t value) { Sw().SetRegister(0x06, reg, value); }
};

// Bits 4..1 of each port's register form that port's nibble, with port 1 lowest. 0x02, 0x04, 0x08
// and 0x10 give nibbles 1, 2, 4 and 8, so the mask is 0x8421; in 0xE1 bits 4..1 are clear, so port
// 2's nibble becomes 0.
TEST_F(PortVlanTest, ReadAllPutsPortOneLowest) {
  SetReg(0x21, 0x02);
  SetReg(0x31, 0x04);
  SetReg(0x41, 0x08);
  SetReg(0x51, 0x10);
  uint16_t mask = 0;
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, 0x8421);
  SetReg(0x31, 0xE1);  // mirroring and bit 0 do not count
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, 0x8401);
}

// The nibble goes in shifted up one bit over the register's other bits (9 << 1 = 0x12, OR 0xE1
// gives 0xF3). Each call reads and then writes every port, so the second call's writes are entries
// 4 to 7.
TEST_F(PortVlanTest, WriteAllKeepsTheOtherBits) {
  for (uint8_t r : {0x21, 0x31, 0x41, 0x51}) SetReg(r, 0xE1);
  EXPECT_TRUE(pvlan_write_all(0x9999));
  for (uint8_t r : {0x21, 0x31, 0x41, 0x51}) EXPECT_EQ(Reg(r), 0xF3);
  EXPECT_TRUE(pvlan_write_all(0x8421));
  uint16_t mask = 0;
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, 0x8421);
  const auto writes = MdioWrites();
  ASSERT_EQ(writes.size(), 8u);
  EXPECT_EQ(writes[4].reg, 0x21);  // port 1 first
  EXPECT_EQ(writes[7].reg, 0x51);
}

// A failed read skips only that port: port 1 stays 0x00, ports 2 to 4 get 0xF << 1 = 0x1E, and the
// call still reports failure.
TEST_F(PortVlanTest, WriteAllGoesOnAfterAFailure) {
  for (uint8_t r : {0x21, 0x31, 0x41, 0x51}) SetReg(r, 0x00);
  Drop(0xF0, 0x02);  // port 1's read
  EXPECT_FALSE(pvlan_write_all(0xFFFF));
  EXPECT_EQ(Reg(0x21), 0x00);
  EXPECT_EQ(Reg(0x31), 0x1E);
  EXPECT_EQ(Reg(0x41), 0x1E);
  EXPECT_EQ(Reg(0x51), 0x1E);
}

// The mask is zeroed before the first read, and the first failure ends the call after one request.
TEST_F(PortVlanTest, ReadAllStopsAtTheFirstFailure) {
  Drop(0xF0, 0x02);
  uint16_t mask = 0xFFFF;
  EXPECT_EQ(pvlan_read_all(&mask), -1);
  EXPECT_EQ(mask, 0);
  EXPECT_EQ(Sent(0xF0, 0x02).size(), 1u);
}

// Each port, in port order, gets a pair of records on its register: the first carries 0xE0 0xFF
// and the second the nibble shifted up one bit. Nothing is sent to the box.
TEST_F(PortVlanTest, StoreRecordsOfTheMask) {
  auto lists = pvlan_store(0x8421);
  ASSERT_NE(lists, nullptr);
  const std::vector<Bytes> expected = {
      Rec({0x45, 0x06, 0x21, 0xE0, 0xFF}), Rec({0x55, 0x06, 0x21, 0x02, 0x00}),
      Rec({0x45, 0x06, 0x31, 0xE0, 0xFF}), Rec({0x55, 0x06, 0x31, 0x04, 0x00}),
      Rec({0x45, 0x06, 0x41, 0xE0, 0xFF}), Rec({0x55, 0x06, 0x41, 0x08, 0x00}),
      Rec({0x45, 0x06, 0x51, 0xE0, 0xFF}), Rec({0x55, 0x06, 0x51, 0x10, 0x00}),
  };
  EXPECT_EQ(ListBytes(lists->switchRecords), expected);
  EXPECT_TRUE(lists->phy1Records.empty());
  EXPECT_TRUE(lists->phy2Records.empty());
  EXPECT_TRUE(Sent().empty());
}

TEST_F(PortVlanTest, SinglePortMembership) {
  SetReg(0x41, 0xE1);
  // Setting one port's mask is the same read-modify-write on its register, here 0x41 for port 3.
  ASSERT_EQ(pvlan_set(3, 0x9), 0);
  EXPECT_EQ(Reg(0x41), 0xF3);
  EXPECT_EQ(pvlan_get(3), 0x9);
  ASSERT_EQ(pvlan_set(3, 0), 0);
  EXPECT_EQ(Reg(0x41), 0xE1);
  EXPECT_EQ(pvlan_get(3), 0);
}

TEST_F(PortVlanTest, PvidRoundTripsAtTheBoundaries) {
  for (uint8_t port = 1; port <= 4; ++port) {
    for (uint16_t vid : {0, 1, 0x123, 4095}) {
      SCOPED_TRACE(::testing::Message() << "port " << int(port) << " vid " << vid);
      ASSERT_EQ(port_pvid_set(port, vid), 0);
      EXPECT_EQ(port_pvid_get(port), vid);
    }
  }
}

// The PVID's top four bits go into the low nibble of port*16 + 0x13 and its low byte into port*16
// + 0x14. For port 2, 4095 turns 0xA0 into 0xAF and writes 0xFF, and 0x5A with 0x34 reads back as
// 0xA34.
TEST_F(PortVlanTest, PvidSetKeepsTheHighNibble) {
  SetReg(0x33, 0xA0);
  ASSERT_EQ(port_pvid_set(2, 4095), 0);
  EXPECT_EQ(Reg(0x33), 0xAF);
  EXPECT_EQ(Reg(0x34), 0xFF);
  SetReg(0x33, 0x5A);
  SetReg(0x34, 0x34);
  EXPECT_EQ(port_pvid_get(2), 0xA34);
}

TEST_F(PortVlanTest, BadArgumentsAreRefusedWithoutAccess) {
  struct Case {
    const char* name;
    int result;
  };
  // Every call runs while the array is built, before the loop checks the results, and each is
  // refused before any request.
  const Case cases[] = {
      {"pvlan_get(0)", pvlan_get(0)},
      {"pvlan_get(5)", pvlan_get(5)},
      {"pvlan_set(5, 1)", pvlan_set(5, 1)},
      {"pvlan_set(1, 16)", pvlan_set(1, 16)},
      {"port_pvid_get(0)", port_pvid_get(0)},
      {"port_pvid_set(2, 4096)", port_pvid_set(2, 4096)},
      {"port_pvid_set(5, 1)", port_pvid_set(5, 1)},
      {"port_insert_tag_set(0, 1)", port_insert_tag_set(0, 1)},
      {"port_remove_tag_set(5, 1)", port_remove_tag_set(5, 1)},
      {"port_vtable_filter_set(0, 0)", port_vtable_filter_set(0, 0)},
      {"port_pvid_filter_set(17, 1)", port_pvid_filter_set(17, 1)},
      {"pvlan_read_all(null)", pvlan_read_all(nullptr)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.result, -1);
  }
  // Each call set errno; check one of each kind anew.
  errno = 0;
  EXPECT_EQ(port_insert_tag_set(5, 1), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(port_pvid_set(1, 4096), -1);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(pvlan_get(0), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(Sent().empty());
}

// Each flag lives at port*16 + offset, so port 1's tag flags sit in 0x20 and its filter flags in
// 0x22. A value of 1 sets the one bit, and any other value clears it, leaving the rest of the
// register alone.
TEST_F(PortVlanTest, FlagSettersSetOnlyForOne) {
  struct Case {
    const char* name;
    int (*set)(uint32_t, uint32_t);
    uint8_t offset;
    uint16_t bit;
  };
  const Case cases[] = {{"insert tag", port_insert_tag_set, 0x10, 0x04},
                        {"remove tag", port_remove_tag_set, 0x10, 0x02},
                        {"vtable filter", port_vtable_filter_set, 0x12, 0x40},
                        {"pvid filter", port_pvid_filter_set, 0x12, 0x20}};
  for (const auto& c : cases) {
    for (uint32_t port = 1; port <= 4; ++port) {
      SCOPED_TRACE(::testing::Message() << c.name << " port " << port);
      const uint8_t reg = static_cast<uint8_t>(port * 16 + c.offset);
      SetReg(reg, 0x00);
      ASSERT_EQ(c.set(port, 1), 0);
      EXPECT_EQ(Reg(reg), c.bit);
      SetReg(reg, 0xFF);
      ASSERT_EQ(c.set(port, 2), 0);  // only 1 sets the flag
      EXPECT_EQ(Reg(reg), 0xFF & ~c.bit);
    }
  }
}

TEST_F(PortVlanTest, SilentBoxFails) {
  Silence();
  ShortSecond second;  // every request times out
  EXPECT_EQ(pvlan_get(1), -1);
  EXPECT_EQ(port_pvid_get(1), -1);
  EXPECT_EQ(port_pvid_set(1, 5), -1);
  EXPECT_EQ(port_remove_tag_set(3, 1), -1);
  EXPECT_FALSE(pvlan_write_all(0xFFFF));
}

TEST_F(PortVlanTest, PortConfigStoreRecords) {
  // Records come in this order: PVID low byte, PVID top nibble, tag flags, filter flags. For port
  // 1 and 0x123 that is 0x23 into 0x24 and 0x01 into 0x23; insert tag 1 gives 0x04 in 0x20, and
  // both filters give 0x60 in 0x22.
  auto lists = vlan_port_cfg_store(1, 0x123, 1, 0, 1, 1);
  ASSERT_NE(lists, nullptr);
  const std::vector<Bytes> expected = {Rec({0x35, 0x06, 0x24, 0x23, 0x00}), Rec({0x55, 0x06, 0x23, 0x01, 0x00}),
                                       Rec({0x55, 0x06, 0x20, 0x04, 0x00}), Rec({0x55, 0x06, 0x22, 0x60, 0x00})};
  EXPECT_EQ(ListBytes(lists->switchRecords), expected);
  EXPECT_TRUE(lists->phy1Records.empty());
  EXPECT_TRUE(lists->phy2Records.empty());

  // For port 4 the registers move up by 0x30; 3 and 3 give 0x04 | 0x02 = 0x06, while 2 and 0 give
  // no filter bits.
  auto four = vlan_port_cfg_store(4, 4095, 3, 3, 2, 0);  // flags taken as their lowest bit
  ASSERT_NE(four, nullptr);
  const std::vector<Bytes> expected4 = {Rec({0x35, 0x06, 0x54, 0xFF, 0x00}), Rec({0x55, 0x06, 0x53, 0x0F, 0x00}),
                                        Rec({0x55, 0x06, 0x50, 0x06, 0x00}), Rec({0x55, 0x06, 0x52, 0x00, 0x00})};
  EXPECT_EQ(ListBytes(four->switchRecords), expected4);

  // Port 0 or 5, or a PVID above 4095, gives null with EINVAL and sends no request.
  errno = 0;
  EXPECT_EQ(vlan_port_cfg_store(0, 1, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(vlan_port_cfg_store(5, 1, 0, 0, 0, 0), nullptr);
  errno = 0;
  EXPECT_EQ(vlan_port_cfg_store(1, 4096, 0, 0, 0, 0), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace qelgui::testing
