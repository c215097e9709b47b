// Port mirroring: the sniff registers over SMI and the mirror-mode triples.
#include <gtest/gtest.h>

#include <cerrno>

#include "device/switchlib/mirroring.h"
#include "tests/device/switchlib/switch_fixture.h"

namespace qelgui::testing {
namespace {

// Sets and reads the four ports' sniff registers directly in the emulated switch.
class MirroringTest : public SwitchFixture {
 protected:
  // The registers sit 16 apart from 0x21 on device 0x06: port 1 at 0x21, port 2 at 0x31, port 4 at
  // 0x51.
  static uint8_t SniffReg(int port) { return static_cast<uint8_t>((port - 1) * 16 + 0x21); }
  void SetAll(uint16_t value) {
    for (int p = 1; p <= 4; ++p) Sw().SetRegister(0x06, SniffReg(p), value);
  }
  uint16_t Reg(int port) { return Sw().Register(0x06, SniffReg(port)); }
};

// The mode comes from bits 7..5: 000 gives 0, 100 gives 1 (0x9F), 010 gives 2 (0x40), 001 gives 3
// (0x3F) and 011 gives 4 (0x7F). Patterns 101, 110 and 111 are refused and leave the output alone,
// which the start value 77 shows.
TEST_F(MirroringTest, ModeReadFromBitsSevenToFive) {
  struct Case {
    uint8_t reg;
    bool ok;
    uint32_t mode;
  };
  const Case cases[] = {{0x00, true, 0}, {0x1F, true, 0}, {0x9F, true, 1}, {0x40, true, 2}, {0x3F, true, 3},
                        {0x7F, true, 4}, {0xA5, false, 0}, {0xC0, false, 0}, {0xE0, false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << int(c.reg));
    Sw().SetRegister(0x06, SniffReg(2), c.reg);
    uint32_t mode = 77;
    EXPECT_EQ(sniff_mode_get(2, &mode), c.ok);
    EXPECT_EQ(mode, c.ok ? c.mode : 77u);
  }
  // Reads go over SMI, not MDIO.
  EXPECT_EQ(Sent(0xF0, 0x06).size(), std::size(cases));
  EXPECT_TRUE(Sent(0xF0, 0x02).empty());
}

// Plain modes rewrite only bits 7..5 of the chosen port. From 0xE5 the low five bits (0x05) stay,
// and mode 2 adds 0x40, mode 3 adds 0x20 and mode 4 adds 0x60.
TEST_F(MirroringTest, PlainModesKeepTheLowBits) {
  struct Case {
    uint32_t mode;
    uint16_t after;
  };
  const Case cases[] = {{0, 0x05}, {2, 0x45}, {3, 0x25}, {4, 0x65}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    SetAll(0xE5);
    ASSERT_TRUE(sniff_mode_set(2, c.mode));
    EXPECT_EQ(Reg(2), c.after);
    EXPECT_EQ(Reg(1), 0xE5);  // other ports untouched
    EXPECT_EQ(Reg(3), 0xE5);
  }
}

// Mode 1 sets bit 7 on the chosen port and clears bit 7 on any other port that has it, keeping
// bits 6 and 5: port 4's 0xE5 becomes 0x65, and ports already at 0x65 do not change.
TEST_F(MirroringTest, SnifferPortClearsOtherSniffersAndKeepsTheirMirroring) {
  SetAll(0x65);
  ASSERT_TRUE(sniff_mode_set(2, 1));
  EXPECT_EQ(Reg(1), 0x65);
  EXPECT_EQ(Reg(2), 0x85);
  EXPECT_EQ(Reg(3), 0x65);
  EXPECT_EQ(Reg(4), 0x65);

  SetAll(0x65);
  Sw().SetRegister(0x06, SniffReg(4), 0xE5);
  ASSERT_TRUE(sniff_mode_set(1, 1));
  EXPECT_EQ(Reg(1), 0x85);
  EXPECT_EQ(Reg(4), 0x65);
  uint32_t mode = 0;
  ASSERT_TRUE(sniff_mode_get(1, &mode));
  EXPECT_EQ(mode, 1u);
}

TEST_F(MirroringTest, BadArgumentsSendNothing) {
  // Ports outside 1..4 and modes above 4 are refused before any request.
  EXPECT_FALSE(sniff_mode_set(5, 0));
  EXPECT_FALSE(sniff_mode_set(0, 2));
  EXPECT_FALSE(sniff_mode_set(1, 5));
  uint32_t mode = 0;
  EXPECT_FALSE(sniff_mode_get(0, &mode));
  EXPECT_FALSE(sniff_mode_get(5, &mode));
  errno = 0;
  EXPECT_EQ(sniff_reg_write(0, 0x80), -1);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(sniff_reg_write(5, 0x80), -1);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(MirroringTest, FailedWriteIsReportedForEveryMode) {
  for (uint32_t mode : {0u, 1u, 2u, 3u, 4u}) {
    SCOPED_TRACE(mode);
    // One drop is added per pass, so each mode's single write is the one left unanswered.
    Drop(0xF0, 0x05);  // the SMI write goes unanswered
    EXPECT_FALSE(sniff_mode_set(3, mode));
  }
}

// Mode 1 reads the other ports before writing anything, so a dropped first read stops it with no
// write sent.
TEST_F(MirroringTest, SnifferSetStopsAtTheFirstFailedRead) {
  SetAll(0x65);
  Drop(0xF0, 0x06);
  EXPECT_FALSE(sniff_mode_set(2, 1));
  EXPECT_TRUE(Sent(0xF0, 0x05).empty());
}

// Bits 7..5 come from the value and the rest from the register: 0x1A written with 0xFF gives 0xE0
// | 0x1A = 0xFA.
TEST_F(MirroringTest, RegWriteReplacesOnlyTheMirrorBits) {
  Sw().SetRegister(0x06, 0x31, 0x1A);
  EXPECT_EQ(sniff_reg_write(2, 0xFF), 0);
  EXPECT_EQ(Reg(2), 0xFA);
  EXPECT_EQ(sniff_reg_write(2, 0x00), 0);
  EXPECT_EQ(Reg(2), 0x1A);
  Drop(0xF0, 0x06);
  EXPECT_EQ(sniff_reg_write(2, 0x60), -1);
  EXPECT_EQ(Sent(0xF0, 0x05).size(), 2u);  // the failed read wrote nothing
}

// ZOLT1 maps to port 3, ZOLT2 to port 4, BaseTx to port 2 and USB to port 1; mode 2 puts 0x40 only
// in that port's register.
TEST_F(MirroringTest, TriplesReachTheirPorts) {
  struct Case {
    GetFnc get;
    SetFnc set;
    int port;
  };
  const Case cases[] = {{ZOLT1_sniff_get, ZOLT1_sniff_set, 3},
                        {ZOLT2_sniff_get, ZOLT2_sniff_set, 4},
                        {BaseTx_sniff_get, BaseTx_sniff_set, 2},
                        {USB_sniff_get, USB_sniff_set, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    SetAll(0x00);
    ASSERT_TRUE(c.set(2));
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(Reg(p), p == c.port ? 0x40 : 0x00);
    uint32_t mode = 0;
    ASSERT_TRUE(c.get(&mode));
    EXPECT_EQ(mode, 2u);
  }
}

// Each store builds one switch record holding just the mode's bits for that port's register (0x80
// for mode 1 up to 0x60 for mode 4), with no record for the other ports, and sends nothing; ports
// 0 and 5 give null.
TEST_F(MirroringTest, StoreRecordsOnlySetBits) {
  EXPECT_EQ(ListBytes(ZOLT2_sniff_store(1)->switchRecords), std::vector<Bytes>{Rec({0x55, 0x06, 0x51, 0x80, 0x00})});
  EXPECT_EQ(ListBytes(USB_sniff_store(3)->switchRecords), std::vector<Bytes>{Rec({0x55, 0x06, 0x21, 0x20, 0x00})});
  EXPECT_EQ(ListBytes(BaseTx_sniff_store(2)->switchRecords), std::vector<Bytes>{Rec({0x55, 0x06, 0x31, 0x40, 0x00})});
  auto rxtx = ZOLT1_sniff_store(4);
  EXPECT_EQ(ListBytes(rxtx->switchRecords), std::vector<Bytes>{Rec({0x55, 0x06, 0x41, 0x60, 0x00})});
  EXPECT_TRUE(rxtx->phy1Records.empty());
  EXPECT_TRUE(rxtx->phy2Records.empty());
  for (StoreFnc store : {ZOLT1_sniff_store, ZOLT2_sniff_store, BaseTx_sniff_store, USB_sniff_store}) {
    EXPECT_EQ(store(0), nullptr);
    EXPECT_EQ(store(5), nullptr);
  }
  EXPECT_EQ(sniff_mode_store(0, 1), nullptr);
  EXPECT_EQ(sniff_mode_store(5, 1), nullptr);
  EXPECT_TRUE(Sent().empty());
}

}  // namespace
}  // namespace qelgui::testing
