// The sniffer port as one value: which port the box has as its sniffer port,
// making one port the sniffer port or none, and its stored record.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "device/switchlib/sniff_port.h"
#include "tests/device/switchlib/switch_fixture.h"

namespace qelgui::testing {
namespace {

class SniffPortTest : public SwitchFixture {
 protected:
  static uint8_t SniffReg(int port) { return static_cast<uint8_t>((port - 1) * 16 + 0x21); }
  void SetPorts(const std::array<uint16_t, 4>& regs) {
    for (int p = 1; p <= 4; ++p) Sw().SetRegister(0x06, SniffReg(p), regs[p - 1]);
  }
  uint16_t Reg(int port) { return Sw().Register(0x06, SniffReg(port)); }
};

TEST_F(SniffPortTest, ReadsTheSnifferPortAsItsValue) {
  struct Case {
    std::array<uint16_t, 4> regs;  // ports 1..4
    uint32_t value;
  };
  const uint32_t kPreset = 0;  // what the control presets: "Disabled"
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x00}, kPreset},
      {{0x85, 0x00, 0x00, 0x00}, 4},  // USB
      {{0x00, 0x9F, 0x00, 0x00}, 3},  // 100BaseTX, low bits ignored
      {{0x00, 0x00, 0x80, 0x00}, 2},  // ZOLT2 is port 3
      {{0x00, 0x00, 0x00, 0x80}, 1},  // ZOLT1 is port 4
      {{0x00, 0x80, 0x00, 0x80}, 3},  // ports 2 and 4: port 2, asked last, wins
      {{0x40, 0x20, 0x60, 0x00}, kPreset},  // mirroring without a sniffer port
      {{0x00, 0x00, 0xE0, 0x00}, kPreset},  // sniffer with rx and tx: no mode
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << std::hex << c.regs[0] << " " << c.regs[1] << " " << c.regs[2] << " "
                                      << c.regs[3]);
    SetPorts(c.regs);
    box_->ClearReceived();
    uint32_t value = kPreset;
    EXPECT_TRUE(sniff_port_get(&value));
    EXPECT_EQ(value, c.value);
    // Ports 4, 3, 2, 1 over SMI.
    EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xF0, 0x06, 0x51, 0x00},
                                          {0xF0, 0x06, 0x41, 0x00},
                                          {0xF0, 0x06, 0x31, 0x00},
                                          {0xF0, 0x06, 0x21, 0x00}}));
  }
}

TEST_F(SniffPortTest, AFailedReadGivesNoValue) {
  // Port 4 (ZOLT1) is the sniffer port, but its read, the first, goes
  // unanswered; then a box that answers nothing at all.
  struct Case {
    const char* name;
    int times;
  };
  for (const Case& c : {Case{"first read lost", 1}, Case{"silent box", -1}}) {
    SCOPED_TRACE(c.name);
    box_->ClearFaults();
    SetPorts({0x00, 0x00, 0x00, 0x80});
    Drop(0xF0, 0x06, c.times);
    uint32_t value = 3;
    EXPECT_FALSE(sniff_port_get(&value));
    EXPECT_EQ(value, 3u);
  }
}

TEST_F(SniffPortTest, DisabledClearsAllFourPortsInOrder) {
  SetPorts({0xE5, 0x65, 0x85, 0x1F});
  ASSERT_TRUE(sniff_port_set(0));
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xF0, 0x06, 0x41, 0x00},
                                        {0xF0, 0x05, 0x41, 0x05},
                                        {0xF0, 0x06, 0x51, 0x00},
                                        {0xF0, 0x05, 0x51, 0x1F},
                                        {0xF0, 0x06, 0x31, 0x00},
                                        {0xF0, 0x05, 0x31, 0x05},
                                        {0xF0, 0x06, 0x21, 0x00},
                                        {0xF0, 0x05, 0x21, 0x05}}));
  for (int p = 1; p <= 4; ++p) EXPECT_EQ(Reg(p) & 0xE0, 0) << p;
}

TEST_F(SniffPortTest, ValuesOneToFourMakeThatPortTheSnifferPort) {
  for (uint32_t value = 1; value <= 4; ++value) {
    SCOPED_TRACE(value);
    SetPorts({0x65, 0x65, 0xE5, 0x65});
    ASSERT_TRUE(sniff_port_set(value));
    const int port = 5 - static_cast<int>(value);
    for (int p = 1; p <= 4; ++p) EXPECT_EQ(Reg(p), p == port ? 0x85 : 0x65) << p;
    auto lists = sniff_port_store(value);
    ASSERT_NE(lists, nullptr);
    ASSERT_EQ(lists->switchRecords.size(), 1u);
    EXPECT_EQ(RecordBytes(lists->switchRecords[0]),
              Rec({0x55, 0x06, static_cast<uint8_t>((port - 1) * 16 + 0x21), 0x80, 0x00}));
    EXPECT_TRUE(lists->phy1Records.empty());
    EXPECT_TRUE(lists->phy2Records.empty());
  }
}

TEST_F(SniffPortTest, OtherValuesWriteAndStoreNothing) {
  EXPECT_EQ(sniff_port_store(0), nullptr);
  for (uint32_t value : {5u, 77u}) {
    EXPECT_FALSE(sniff_port_set(value));
    EXPECT_EQ(sniff_port_store(value), nullptr);
  }
  EXPECT_TRUE(Sent().empty());
  uint32_t* none = nullptr;
  EXPECT_FALSE(sniff_port_get(none));
}

TEST_F(SniffPortTest, FailedWritesAreReported) {
  SetPorts({0x00, 0x00, 0x00, 0x00});
  Drop(0xF0, 0x05);  // the first SMI write goes unanswered
  EXPECT_FALSE(sniff_port_set(0));
  // The other three ports are still cleared.
  EXPECT_EQ(Sent(0xF0, 0x05).size(), 4u);
  Drop(0xF0, 0x05);
  EXPECT_FALSE(sniff_port_set(2));
}

}  // namespace
}  // namespace qelgui::testing
