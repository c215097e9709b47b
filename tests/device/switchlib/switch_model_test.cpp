// The emulated switch on its own: register behaviour and table encodings that
// the link tests rely on.
#include <gtest/gtest.h>

#include <vector>

#include "emulator/switch_model.h"

namespace qelgui::emu {
namespace {

using Bytes = std::vector<uint8_t>;

// Runs one table request and checks both that it succeeded and that the answer has exactly the
// length asked for.
Bytes Request(SwitchModel& sw, uint8_t command, const Bytes& send, size_t receive) {
  Bytes answer;
  EXPECT_TRUE(sw.TableRequest(command, send.data(), send.size(), receive, answer));
  EXPECT_EQ(answer.size(), receive);
  return answer;
}

// Bits 4..1 of register 0x29 follow registers 0x2C and 0x22, whichever bus writes them.
TEST(SwitchModel, UsbStatusFollowsItsControlRegisters) {
  SwitchModel sw;
  EXPECT_EQ(sw.MdioRead(0x06, 0x29) & 0x1E, 0x06);  // 100 Mb/s full duplex, no flow control
  sw.MdioWrite(0x06, 0x2C, 0x00);
  EXPECT_EQ(sw.MdioRead(0x06, 0x29) & 0x1E, 0x00);
  sw.SmiWrite(0x22, 0x16);
  EXPECT_EQ(sw.MdioRead(0x06, 0x29) & 0x1E, 0x18);
  sw.SmiWrite(0x2C, 0x20);
  EXPECT_EQ(sw.SmiRead(0x29) & 0x1E, 0x1A);
  // The status register itself takes no writes from the bus.
  sw.MdioWrite(0x06, 0x29, 0x0000);
  sw.SmiWrite(0x29, 0x00);
  EXPECT_EQ(sw.MdioRead(0x06, 0x29) & 0x1E, 0x1A);
}

// Some registers are fixed: 0x95 at device 0x06 register 0, and 0x5CC2 at register 3 of devices
// 0x18 and 0x19, ignore writes, while register 0 of 0x18 takes them; an absent device reads
// 0xFFFF.
TEST(SwitchModel, ResetValuesTheSelfTestsExpect) {
  SwitchModel sw;
  EXPECT_EQ(sw.MdioRead(0x06, 0x00), 0x95);
  EXPECT_EQ(sw.MdioRead(0x18, 0x03), 0x5CC2);
  EXPECT_EQ(sw.MdioRead(0x19, 0x03), 0x5CC2);
  sw.MdioWrite(0x06, 0x00, 0x1234);
  sw.MdioWrite(0x18, 0x03, 0x1234);
  EXPECT_EQ(sw.MdioRead(0x06, 0x00), 0x95);
  EXPECT_EQ(sw.MdioRead(0x18, 0x03), 0x5CC2);
  sw.MdioWrite(0x18, 0x00, 0x0200);
  EXPECT_EQ(sw.MdioRead(0x18, 0x00), 0x0200);
  EXPECT_EQ(sw.MdioRead(0x07, 0x00), 0xFFFF);  // no device there
  sw.SetRegister(0x06, 0x30, 0xAB12);
  sw.SmiWrite(0x30, 0x34);
  EXPECT_EQ(sw.MdioRead(0x06, 0x30), 0xAB34);  // SMI reaches the low byte
}

// Read requests send the table id, the index low and high byte, and the entry size, and ask for
// nine bytes. The entry is padded with zeros, and an index at or past the end answers all zeros:
// 32 for the static MAC table, 0x400 = 1024 for the VLAN and dynamic ones.
TEST(SwitchModel, ReadsPastTheEndAnswerZeros) {
  SwitchModel sw;
  sw.SetStaticMacEntry(31, {1, 2, 3, 4, 5, 6, 7, 8});
  sw.SetVlanGroup(1023, {1, 2, 3, 4, 5, 6, 7});
  sw.SetCounter(4, 0x105, 0x40000007);
  EXPECT_EQ(Request(sw, 4, {0, 31, 0, 8}, 9), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0}));
  EXPECT_EQ(Request(sw, 4, {0, 32, 0, 8}, 9), Bytes(9, 0));
  EXPECT_EQ(Request(sw, 4, {1, 0xFF, 3, 7}, 9), (Bytes{1, 2, 3, 4, 5, 6, 7, 0, 0}));
  EXPECT_EQ(Request(sw, 4, {1, 0x00, 4, 7}, 9), Bytes(9, 0));
  EXPECT_EQ(Request(sw, 4, {2, 0x00, 4, 9}, 9), Bytes(9, 0));
  // MIB table: 34 counters for each port slot; the last one of port 4 is entry 135.
  EXPECT_EQ(Request(sw, 4, {3, 135, 0, 4}, 9), (Bytes{7, 0, 0, 0x40, 0, 0, 0, 0, 0}));
  // Port 4's last counter sits at 3 * 34 + 33 = 135 and answers 0x40000007 low byte first; 0x110 =
  // 272 is one past eight slots of 34, so it answers zeros.
  EXPECT_EQ(Request(sw, 4, {3, 0x10, 1, 4}, 9), Bytes(9, 0));  // 272
  // Command 1 sends the port and the counter id low and high byte; unknown ports and ids answer
  // zeros, and an unset counter reads 0x40000000.
  EXPECT_EQ(Request(sw, 1, {5, 0, 0}, 4), Bytes(4, 0));        // no port 5
  EXPECT_EQ(Request(sw, 1, {1, 0x20, 0}, 4), Bytes(4, 0));     // no counter 0x20
  EXPECT_EQ(Request(sw, 1, {1, 0x00, 0}, 4), (Bytes{0, 0, 0, 0x40}));
}

// A write answers one byte, 0 when taken and 1 when refused. Out-of-range indexes and the dynamic
// MAC and MIB tables refuse, so only one write is counted, and the MIB entry that the refused
// write aimed at keeps its valid-only value.
TEST(SwitchModel, WritesReachOnlyTheWritableTables) {
  SwitchModel sw;
  EXPECT_EQ(Request(sw, 5, {0, 3, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0}, 1), Bytes{0});
  EXPECT_EQ(sw.StaticMacEntry(3), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(Request(sw, 5, {0, 32, 0, 8, 1, 2, 3, 4, 5, 6, 7, 8, 0}, 1), Bytes{1});
  EXPECT_EQ(Request(sw, 5, {2, 0, 0, 9, 1, 2, 3, 4, 5, 6, 7, 8, 9}, 1), Bytes{1});
  EXPECT_EQ(Request(sw, 5, {3, 0, 0, 4, 1, 2, 3, 4, 0, 0, 0, 0, 0}, 1), Bytes{1});
  EXPECT_EQ(sw.TableWrites(), 1u);
  EXPECT_EQ(Request(sw, 4, {3, 0, 0, 4}, 4), (Bytes{0, 0, 0, 0x40}));
  Bytes unused;
  // An unknown command makes the request fail.
  EXPECT_FALSE(sw.TableRequest(9, nullptr, 0, 1, unused));
}

TEST(SwitchModel, DynamicEntriesEncodeTheirCount) {
  SwitchModel sw;
  // An empty table answers 0x80 in byte 8.
  EXPECT_EQ(sw.DmacEntry(0), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x80}));
  const uint8_t mac[6] = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05};
  ASSERT_TRUE(sw.AddLearned(mac, 0xFF, 0x0B));  // FID and port cut to their fields
  // A learned MAC is stored last octet first, with FID 0xFF cut to 0x7F and port 0x0B cut to 0x03.
  EXPECT_EQ(sw.DmacEntry(0), (Bytes{0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0x7F, 0x03, 0x00}));
  for (int i = 1; i < 10; ++i) ASSERT_TRUE(sw.AddLearned(mac, 1, 3));
  EXPECT_EQ(sw.DmacEntry(9)[7], 0x23);
  EXPECT_EQ(sw.DmacEntry(9)[8], 0x01);
  // Past the last learned entry, the answer keeps only the count bytes.
  EXPECT_EQ(sw.DmacEntry(10), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x20, 0x01}));  // count only
  EXPECT_EQ(Request(sw, 2, {9, 0}, 9), sw.DmacEntry(9));
  sw.Reset();
  EXPECT_EQ(sw.LearnedCount(), 0u);
}

}  // namespace
}  // namespace qelgui::emu
