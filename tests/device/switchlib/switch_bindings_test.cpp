// Port configuration bindings against the emulated box's switch and PHYs.
#include <gtest/gtest.h>

#include <string>

#include "device/switchlib/bindings.h"
#include "tests/device/switchlib/switch_fixture.h"

namespace qelgui::testing {
namespace {

// The tests use only SwitchFixture's helpers. Drop makes matching requests go unanswered, and
// MdioWrites lists the register writes that reached the box.
class BindingsTest : public SwitchFixture {};

// One read case: the register to preset, its value, the read function and the value it must give.
struct GetCase {
  const char* name;
  GetFnc get;
  uint8_t device;
  uint8_t reg;
  uint16_t regValue;
  uint32_t expected;
};

// value starts at 99, so a read that leaves it untouched fails the compare. Each "off" case sets
// every other bit, which shows that only one bit counts. For example, ZOLT1 role 0x0208 gives 0
// and 0x0200 gives 1, so bit 0x0008 decides. ZOLT2 flow reads bit 0x20, which is why 0x0040 gives
// 0. USB flow maps bit 0x08 to 1 and 0x10 to 2, and both together give 3.
TEST_F(BindingsTest, ReadFunctionsMapRegisterBits) {
  const GetCase cases[] = {
      {"ZOLT1 role master", ZOLT1_role_get, 0x18, 0x00, 0x0208, 0},
      {"ZOLT1 role slave", ZOLT1_role_get, 0x18, 0x00, 0x0200, 1},
      {"ZOLT2 role master", ZOLT2_role_get, 0x19, 0x00, 0x0008, 0},
      {"ZOLT2 role slave", ZOLT2_role_get, 0x19, 0x00, 0xFFF7, 1},
      {"ZOLT1 flow on", ZOLT1_flowctrl_get, 0x06, 0xCF, 0x0040, 1},
      {"ZOLT1 flow off", ZOLT1_flowctrl_get, 0x06, 0xCF, 0xFFBF, 0},
      {"ZOLT2 flow on", ZOLT2_flowctrl_get, 0x06, 0x06, 0x0020, 1},
      {"ZOLT2 flow off", ZOLT2_flowctrl_get, 0x06, 0x06, 0x0040, 0},
      {"autoneg off", BaseTx_autoneg_get, 0x06, 0x3C, 0x0080, 1},
      {"autoneg on", BaseTx_autoneg_get, 0x06, 0x3C, 0x007F, 0},
      {"100BTX full", BaseTx_duplex_get, 0x06, 0x3C, 0x0020, 0},
      {"100BTX half", BaseTx_duplex_get, 0x06, 0x3C, 0x00DF, 1},
      {"100BTX flow", BaseTx_flowctrl_get, 0x06, 0x32, 0x0010, 1},
      {"100BTX no flow", BaseTx_flowctrl_get, 0x06, 0x32, 0x00EF, 0},
      {"100BTX 100", BaseTx_speed_get, 0x06, 0x3C, 0x0040, 1},
      {"100BTX 10", BaseTx_speed_get, 0x06, 0x3C, 0x00BF, 0},
      {"USB full", USB_duplex_get, 0x06, 0x29, 0x0002, 0},
      {"USB half", USB_duplex_get, 0x06, 0x29, 0x00FD, 1},
      {"USB flow rx/tx", USB_flowctrl_get, 0x06, 0x29, 0x0018, 3},
      {"USB flow tx", USB_flowctrl_get, 0x06, 0x29, 0x0010, 2},
      {"USB flow rx", USB_flowctrl_get, 0x06, 0x29, 0x0008, 1},
      {"USB flow none", USB_flowctrl_get, 0x06, 0x29, 0x00E7, 0},
      {"USB 100", USB_speed_get, 0x06, 0x29, 0x0004, 1},
      {"USB 10", USB_speed_get, 0x06, 0x29, 0x00FB, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sw().SetRegister(c.device, c.reg, c.regValue);
    uint32_t value = 99;
    ASSERT_TRUE(c.get(&value));
    EXPECT_EQ(value, c.expected);
  }
}

// All 13 read functions refuse a null pointer before any request goes out, so Sent() stays empty.
TEST_F(BindingsTest, ReadsWithoutAValuePointerFailAndSendNothing) {
  const struct {
    const char* name;
    GetFnc get;
  } reads[] = {
      {"ZOLT1 role", ZOLT1_role_get},         {"ZOLT2 role", ZOLT2_role_get},
      {"ZOLT1 flow", ZOLT1_flowctrl_get},     {"ZOLT2 flow", ZOLT2_flowctrl_get},
      {"ZOLT1 speed", ZOLT1_speed_get},       {"ZOLT2 speed", ZOLT2_speed_get},
      {"100BTX autoneg", BaseTx_autoneg_get}, {"100BTX duplex", BaseTx_duplex_get},
      {"100BTX flow", BaseTx_flowctrl_get},   {"100BTX speed", BaseTx_speed_get},
      {"USB duplex", USB_duplex_get},         {"USB flow", USB_flowctrl_get},
      {"USB speed", USB_speed_get},
  };
  for (const auto& r : reads) EXPECT_FALSE(r.get(nullptr)) << r.name;
  EXPECT_TRUE(Sent().empty());
}

// A speed read combines two sources: the switch bit and bit 0x0200 of the PHY's register 0. Switch
// bit clear with PHY bit set gives 1, and switch bit set with PHY bit clear gives 0. Both set or
// both clear makes the read fail. ZOLT1 uses bit 0x20 of 0xCF, and ZOLT2 uses bit 0x10 of 0x06.
TEST_F(BindingsTest, BroadRReachSpeedNeedsBothBitsToAgree) {
  struct Case {
    GetFnc get;
    uint8_t switchReg;
    uint16_t switchValue;
    uint8_t phy;
    uint16_t phyValue;
    bool ok;
    uint32_t expected;
  };
  const Case cases[] = {
      {ZOLT1_speed_get, 0xCF, 0x0000, 0x18, 0x0200, true, 1},
      {ZOLT1_speed_get, 0xCF, 0x0020, 0x18, 0x0000, true, 0},
      {ZOLT1_speed_get, 0xCF, 0x0020, 0x18, 0x0200, false, 0},
      {ZOLT1_speed_get, 0xCF, 0x0000, 0x18, 0x0000, false, 0},
      {ZOLT2_speed_get, 0x06, 0x0000, 0x19, 0x0200, true, 1},
      {ZOLT2_speed_get, 0x06, 0x0010, 0x19, 0x0000, true, 0},
      {ZOLT2_speed_get, 0x06, 0x0010, 0x19, 0x0200, false, 0},
      {ZOLT2_speed_get, 0x06, 0x0020, 0x19, 0x0000, false, 0},  // port 3's bit does not count for port 4
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "switch " << std::hex << int(c.switchReg) << "=" << c.switchValue
                                      << " phy " << int(c.phy) << "=" << c.phyValue);
    Sw().SetRegister(0x06, c.switchReg, c.switchValue);
    Sw().SetRegister(c.phy, 0x00, c.phyValue);
    uint32_t value = 99;
    EXPECT_EQ(c.get(&value), c.ok);
    // On failure the value must be left at its preset 99.
    EXPECT_EQ(value, c.ok ? c.expected : 99u);
  }
}

// One write case: the register's value before the write and the value expected after it.
struct SetCase {
  const char* name;
  SetFnc set;
  uint32_t value;
  uint8_t device;
  uint8_t reg;
  uint16_t before;
  uint16_t after;
};

// Examples: 100BTX speed 0 on 0x1240 clears 0x40, and its 8-bit mask drops 0x12, giving 0x0000.
// Speed 5 acts like 0 (0x00FF becomes 0x00BF). Duplex 7 acts like half, clearing 0x20. ZOLT1 flow
// auto uses a 16-bit mask, so 0x1240 keeps its high byte and becomes 0x1200.
TEST_F(BindingsTest, WriteFunctionsReadModifyWriteWithTheirMasks) {
  const SetCase cases[] = {
      // 8-bit masks keep bits 7..0 only; 16-bit masks keep bits 15..8.
      {"100BTX speed 0 drops high byte", BaseTx_speed_set, 0, 0x06, 0x3C, 0x1240, 0x0000},
      {"100BTX speed 1", BaseTx_speed_set, 1, 0x06, 0x3C, 0x0000, 0x0040},
      {"100BTX speed else", BaseTx_speed_set, 5, 0x06, 0x3C, 0x00FF, 0x00BF},
      {"100BTX duplex full", BaseTx_duplex_set, 0, 0x06, 0x3C, 0x0000, 0x0020},
      {"100BTX duplex half", BaseTx_duplex_set, 1, 0x06, 0x3C, 0x00FF, 0x00DF},
      {"100BTX duplex else", BaseTx_duplex_set, 7, 0x06, 0x3C, 0x00FF, 0x00DF},
      {"100BTX flow force", BaseTx_flowctrl_set, 1, 0x06, 0x32, 0x0006, 0x0016},
      {"100BTX flow auto", BaseTx_flowctrl_set, 0, 0x06, 0x32, 0x0016, 0x0006},
      {"ZOLT1 flow auto keeps high byte", ZOLT1_flowctrl_set, 0, 0x06, 0xCF, 0x1240, 0x1200},
      {"ZOLT1 flow force", ZOLT1_flowctrl_set, 1, 0x06, 0xCF, 0x1200, 0x1240},
      {"ZOLT2 flow force", ZOLT2_flowctrl_set, 1, 0x06, 0x06, 0x0000, 0x0020},
      {"ZOLT2 flow else", ZOLT2_flowctrl_set, 3, 0x06, 0x06, 0xFFFF, 0xFFDF},
      {"USB duplex full", USB_duplex_set, 0, 0x06, 0x2C, 0x0040, 0x0060},
      {"USB duplex half", USB_duplex_set, 1, 0x06, 0x2C, 0x0060, 0x0040},
      {"USB flow force", USB_flowctrl_set, 1, 0x06, 0x22, 0x0006, 0x0016},
      {"USB speed 10", USB_speed_set, 0, 0x06, 0x2C, 0x0060, 0x0020},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Sw().SetRegister(c.device, c.reg, c.before);
    EXPECT_TRUE(c.set(c.value));
    EXPECT_EQ(Sw().Register(c.device, c.reg), c.after);
  }
}

// USB writes go to registers 0x2C and 0x22, while USB reads come from 0x29. This checks that each
// write shows up on the read back, including flow 1 reading as 3 (rx and tx).
TEST_F(BindingsTest, UsbWritesShowOnTheStatusRegisterRead) {
  ASSERT_TRUE(USB_duplex_set(1));
  ASSERT_TRUE(USB_speed_set(0));
  ASSERT_TRUE(USB_flowctrl_set(1));
  uint32_t duplex = 9, speed = 9, flow = 9;
  ASSERT_TRUE(USB_duplex_get(&duplex));
  ASSERT_TRUE(USB_speed_get(&speed));
  ASSERT_TRUE(USB_flowctrl_get(&flow));
  EXPECT_EQ(duplex, 1u);
  EXPECT_EQ(speed, 0u);
  EXPECT_EQ(flow, 3u);

  ASSERT_TRUE(USB_duplex_set(0));
  ASSERT_TRUE(USB_speed_set(1));
  ASSERT_TRUE(USB_flowctrl_set(0));
  ASSERT_TRUE(USB_duplex_get(&duplex));
  ASSERT_TRUE(USB_speed_get(&speed));
  ASSERT_TRUE(USB_flowctrl_get(&flow));
  EXPECT_EQ(duplex, 0u);
  EXPECT_EQ(speed, 1u);
  EXPECT_EQ(flow, 0u);
}

// Value 0 clears 0x80 in 0x3C (0xF3 becomes 0x73), then sets 0x20 in 0x3D (0x01 becomes 0x21) to
// restart. That makes two writes in this order. Values 1 and 2 write only 0x3C: 1 sets 0x80, and 2
// leaves it clear.
TEST_F(BindingsTest, AutoNegotiationOnRestartsIt) {
  Sw().SetRegister(0x06, 0x3C, 0x00F3);
  Sw().SetRegister(0x06, 0x3D, 0x0001);
  ASSERT_TRUE(BaseTx_autoneg_set(0));
  EXPECT_EQ(Sw().Register(0x06, 0x3C), 0x0073);
  EXPECT_EQ(Sw().Register(0x06, 0x3D), 0x0021);
  const auto writes = MdioWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].reg, 0x3C);
  EXPECT_EQ(writes[1].reg, 0x3D);

  for (uint32_t value : {1u, 2u}) {
    SCOPED_TRACE(value);
    box_->ClearReceived();
    Sw().SetRegister(0x06, 0x3C, 0x0073);
    Sw().SetRegister(0x06, 0x3D, 0x0000);
    ASSERT_TRUE(BaseTx_autoneg_set(value));
    EXPECT_EQ(Sw().Register(0x06, 0x3C), value == 1 ? 0x00F3 : 0x0073);
    EXPECT_EQ(Sw().Register(0x06, 0x3D), 0x0000);
    EXPECT_EQ(MdioWrites().size(), 1u);  // no restart
  }
}

// ZOLT2 speed 0 first sets 0x10 in switch register 0x06 (0x20 becomes 0x30). It then ANDs the PHY
// 0x19 register 0 with 0xFC3F, so 0x03C8 becomes 0x0008. ZOLT1 speed 1 clears 0x20 in 0xCF and ORs
// 0x0200 into PHY 0x18, and the two now agree, so the read gives 1.
TEST_F(BindingsTest, BroadRReachSpeedWritesSwitchThenPhy) {
  Sw().SetRegister(0x19, 0x00, 0x03C8);
  Sw().SetRegister(0x06, 0x06, 0x0020);
  ASSERT_TRUE(ZOLT2_speed_set(0));
  EXPECT_EQ(Sw().Register(0x19, 0x00), 0x0008);
  EXPECT_EQ(Sw().Register(0x06, 0x06), 0x0030);
  auto writes = MdioWrites();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].device, 0x06);
  EXPECT_EQ(writes[1].device, 0x19);

  box_->ClearReceived();
  Sw().SetRegister(0x06, 0xCF, 0xFFFF);
  Sw().SetRegister(0x18, 0x00, 0x0008);
  ASSERT_TRUE(ZOLT1_speed_set(1));
  EXPECT_EQ(Sw().Register(0x06, 0xCF), 0xFFDF);
  EXPECT_EQ(Sw().Register(0x18, 0x00), 0x0208);
  uint32_t value = 9;
  ASSERT_TRUE(ZOLT1_speed_get(&value));
  EXPECT_EQ(value, 1u);
}

TEST_F(BindingsTest, SpeedWriteStopsWhenTheSwitchWriteFails) {
  Drop(0xF0, 0x01);  // the first MDIO write goes unanswered
  EXPECT_FALSE(ZOLT1_speed_set(0));
  const auto writes = MdioWrites();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].device, 0x06);  // the PHY write was never sent
}

// Dropping the read of the read-modify-write means no write is sent at all.
TEST_F(BindingsTest, FailedReadWritesNothing) {
  Drop(0xF0, 0x02);
  EXPECT_FALSE(BaseTx_duplex_set(0));
  EXPECT_TRUE(MdioWrites().empty());
}

// All four reads fail and leave value at 42, and both writes fail too.
TEST_F(BindingsTest, SilentBoxGivesNoValues) {
  Silence();
  ShortSecond second;  // every request times out
  uint32_t value = 42;
  EXPECT_FALSE(BaseTx_speed_get(&value));
  EXPECT_FALSE(ZOLT2_speed_get(&value));
  EXPECT_FALSE(USB_flowctrl_get(&value));
  EXPECT_FALSE(ZOLT1_role_get(&value));
  EXPECT_EQ(value, 42u);
  EXPECT_FALSE(ZOLT1_flowctrl_set(1));
  EXPECT_FALSE(BaseTx_autoneg_set(0));
}

// null marks a value the store function must reject with nullptr.
struct StoreCase {
  const char* name;
  StoreFnc store;
  uint32_t value;
  std::vector<Bytes> switchRecords;
  std::vector<Bytes> phy1Records;
  std::vector<Bytes> phy2Records;
  bool null = false;
};

// 0x55 records OR their value in, as kOpOr gives, and 0x45 records AND it, as kOpAnd gives. Values
// are stored low byte first. Speed stores add a PHY record to that port's PHY list (ZOLT1 to
// phy1Records, ZOLT2 to phy2Records) beside the switch record. ZOLT1 flow auto ANDs with 0xFFBF,
// while 100BTX flow auto ANDs with 0x00EF, matching the 16-bit and 8-bit masks.
TEST_F(BindingsTest, StoreFunctionsGiveTheirRecords) {
  const StoreCase cases[] = {
      {"100BTX duplex full", BaseTx_duplex_store, 0, {Rec({0x55, 0x06, 0x3C, 0x20, 0x00})}, {}, {}},
      {"100BTX duplex half", BaseTx_duplex_store, 1, {Rec({0x45, 0x06, 0x3C, 0xDF, 0x00})}, {}, {}},
      {"100BTX duplex other", BaseTx_duplex_store, 2, {}, {}, {}, true},
      {"100BTX flow auto", BaseTx_flowctrl_store, 0, {Rec({0x45, 0x06, 0x32, 0xEF, 0x00})}, {}, {}},
      {"100BTX flow force", BaseTx_flowctrl_store, 1, {Rec({0x55, 0x06, 0x32, 0x10, 0x00})}, {}, {}},
      {"100BTX speed 10", BaseTx_speed_store, 0, {Rec({0x45, 0x06, 0x3C, 0xBF, 0x00})}, {}, {}},
      {"100BTX speed 100", BaseTx_speed_store, 1, {Rec({0x55, 0x06, 0x3C, 0x40, 0x00})}, {}, {}},
      {"autoneg on", BaseTx_autoneg_store, 0, {Rec({0x45, 0x06, 0x3C, 0x7F, 0x00})}, {}, {}},
      {"autoneg off", BaseTx_autoneg_store, 1, {Rec({0x55, 0x06, 0x3C, 0x80, 0x00})}, {}, {}},
      {"autoneg other", BaseTx_autoneg_store, 2, {}, {}, {}, true},
      {"ZOLT1 flow auto", ZOLT1_flowctrl_store, 0, {Rec({0x45, 0x06, 0xCF, 0xBF, 0xFF})}, {}, {}},
      {"ZOLT1 flow force", ZOLT1_flowctrl_store, 1, {Rec({0x55, 0x06, 0xCF, 0x40, 0x00})}, {}, {}},
      {"ZOLT2 flow auto", ZOLT2_flowctrl_store, 0, {Rec({0x45, 0x06, 0x06, 0xDF, 0xFF})}, {}, {}},
      {"ZOLT2 flow force", ZOLT2_flowctrl_store, 1, {Rec({0x55, 0x06, 0x06, 0x20, 0x00})}, {}, {}},
      {"ZOLT2 flow other", ZOLT2_flowctrl_store, 9, {}, {}, {}, true},
      {"ZOLT1 speed 100",
       ZOLT1_speed_store,
       1,
       {Rec({0x45, 0x06, 0xCF, 0xDF, 0xFF})},
       {Rec({0x55, 0x18, 0x00, 0x00, 0x02})},
       {}},
      {"ZOLT1 speed 10",
       ZOLT1_speed_store,
       0,
       {Rec({0x55, 0x06, 0xCF, 0x20, 0x00})},
       {Rec({0x45, 0x18, 0x00, 0x3F, 0xFC})},
       {}},
      {"ZOLT2 speed 100",
       ZOLT2_speed_store,
       1,
       {Rec({0x45, 0x06, 0x06, 0xEF, 0xFF})},
       {},
       {Rec({0x55, 0x19, 0x00, 0x00, 0x02})}},
      {"ZOLT2 speed 10",
       ZOLT2_speed_store,
       0,
       {Rec({0x55, 0x06, 0x06, 0x10, 0x00})},
       {},
       {Rec({0x45, 0x19, 0x00, 0x3F, 0xFC})}},
      {"ZOLT2 speed other", ZOLT2_speed_store, 2, {}, {}, {}, true},
      {"USB duplex full", USB_duplex_store, 0, {Rec({0x55, 0x06, 0x2C, 0x20, 0x00})}, {}, {}},
      {"USB flow force", USB_flowctrl_store, 1, {Rec({0x55, 0x06, 0x22, 0x10, 0x00})}, {}, {}},
      {"USB speed 100", USB_speed_store, 1, {Rec({0x55, 0x06, 0x2C, 0x40, 0x00})}, {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto lists = c.store(c.value);
    if (c.null) {
      EXPECT_EQ(lists, nullptr);
      continue;
    }
    ASSERT_NE(lists, nullptr);
    EXPECT_EQ(ListBytes(lists->switchRecords), c.switchRecords);
    EXPECT_EQ(ListBytes(lists->phy1Records), c.phy1Records);
    EXPECT_EQ(ListBytes(lists->phy2Records), c.phy2Records);
  }
  EXPECT_TRUE(Sent().empty());  // storing never talks to the box
}

// The flow register is 0x22 + (port - 1) * 16, so port 4 gives 0x52 and port 3 gives 0x42. Ports
// outside 1..4 give nullptr, and so does port 3's speed. Port 1's duplex record equals USB duplex
// half.
TEST_F(BindingsTest, PortRecordHelpersCheckThePort) {
  EXPECT_EQ(ListBytes(port_flowctrl_records(4, 1)->switchRecords),
            std::vector<Bytes>{Rec({0x55, 0x06, 0x52, 0x10, 0x00})});
  EXPECT_EQ(ListBytes(port_flowctrl_records(3, 0)->switchRecords),
            std::vector<Bytes>{Rec({0x45, 0x06, 0x42, 0xEF, 0x00})});
  EXPECT_EQ(port_flowctrl_records(0, 1), nullptr);
  EXPECT_EQ(port_flowctrl_records(5, 1), nullptr);
  EXPECT_EQ(port_speed_records(3, 1), nullptr);
  EXPECT_EQ(port_duplex_records(0, 0), nullptr);
  EXPECT_EQ(ListBytes(port_duplex_records(1, 1)->switchRecords),
            std::vector<Bytes>{Rec({0x45, 0x06, 0x2C, 0xDF, 0x00})});
}

// Each role set and store fails without sending anything, and each writes one line naming itself,
// in call order.
TEST_F(BindingsTest, RoleStubsWriteTheirNameAndSendNothing) {
  DebugCapture capture;
  EXPECT_FALSE(ZOLT1_role_set(0));
  EXPECT_EQ(ZOLT1_role_store(1), nullptr);
  EXPECT_FALSE(ZOLT2_role_set(1));
  EXPECT_EQ(ZOLT2_role_store(0), nullptr);
  const std::vector<std::string> expected = {
      "** Function ZOLT1_role_set shall never be called!\n", "** Function ZOLT1_role_store shall never be called!\n",
      "** Function ZOLT2_role_set shall never be called!\n", "** Function ZOLT2_role_store shall never be called!\n"};
  EXPECT_EQ(capture.Lines(), expected);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace qelgui::testing
