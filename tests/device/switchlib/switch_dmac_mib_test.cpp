// The dynamic MAC table and the MIB counters against the emulated switch.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <string>

#include "device/switchlib/dmac_mib.h"
#include "tests/device/switchlib/switch_fixture.h"

namespace qelgui::testing {
namespace {

// Resets the shared counter tables after each test, and adds helpers that fill the emulated
// switch's learned-address table and look up one counter by name.
class DmacMibTest : public SwitchFixture {
 protected:
  // Zeroes every value in the port tables and the console table, each walked up to its entry with
  // a null name, and only then runs the fixture's own teardown.
  void TearDown() override {
    // The tables are process-wide: leave them as the next test expects them.
    for (auto& table : portMibTables)
      for (auto* e = table; e->name; ++e) e->value = 0;
    for (auto* e = consoleMibTable; e->name; ++e) e->value = 0;
    SwitchFixture::TearDown();
  }

  // Learns n addresses 02:00:00:00:hi:lo with FID i % 128 and port ports[i % size].
  void Learn(int n, std::vector<uint8_t> ports = {3}) {
    for (int i = 0; i < n; ++i) {
      // For i = 300 the address is 02:00:00:00:01:2c, the FID is 300 % 128 = 44 and, with the
      // default list, the port is 3; the two low octets keep the addresses distinct for up to
      // 65536 entries.
      const uint8_t mac[6] = {0x02, 0, 0, 0, static_cast<uint8_t>(i >> 8), static_cast<uint8_t>(i)};
      // An ASSERT inside a void helper ends only this helper; the calling test goes on unless it
      // checks for a fatal failure.
      ASSERT_TRUE(Sw().AddLearned(mac, static_cast<uint8_t>(i % 128), ports[i % ports.size()]));
    }
  }

  // A linear search by name; a missing name records a non-fatal failure and answers 0, so the test
  // can go on.
  static uint32_t ValueOf(const MibCounterEntry* table, const char* name) {
    for (auto* e = table; e->name; ++e)
      if (std::strcmp(e->name, name) == 0) return e->value;
    ADD_FAILURE() << "no counter " << name;
    return 0;
  }
};

// With ten entries on port 3, the count less one (9) is split in two: its low three bits go to the
// top of byte 7 (1 << 5 = 0x20, beside port 3, hence 0x23) and the rest go to byte 8 (9 >> 3 = 1).
TEST_F(DmacMibTest, EntryCarriesTheNumberOfEntries) {
  Learn(10);
  uint8_t e[kDmacEntrySize];
  // Reading entry 0 alone is enough to learn the table's size, since each entry carries the count.
  ASSERT_EQ(dmac_tab_entry_read(0, e), 1);
  EXPECT_EQ(e[7], 0x23);
  EXPECT_EQ(e[8], 0x01);
  EXPECT_EQ(dmac_entry_count(e), 10);
  EXPECT_EQ(dmac_entry_port(e), 3u);
  EXPECT_STREQ(dmac_port_name(dmac_entry_port(e)), "ZOLT2");
  const auto reads = Sent(0xF2, 0x02);
  ASSERT_EQ(reads.size(), 1u);
  // The one request carries F2 02, a send length of 2 and an answer length of 9, both low byte
  // first, and then index 0 in two bytes.
  EXPECT_EQ(reads[0], (Bytes{0xF2, 0x02, 0x02, 0x00, 0x09, 0x00, 0x00, 0x00}));
}

TEST_F(DmacMibTest, FormatListsTheLearnedRowsThenStops) {
  // The ports cycle through 1, 2, 3 and 4, so each of the four named ports appears; the FID i %
  // 128 equals i here.
  Learn(10, {1, 2, 3, 4});
  char port[kDmacTextSize], fid[kDmacTextSize], mac[kDmacTextSize];
  const char* names[] = {"USB", "100BTX", "ZOLT2", "ZOLT1"};
  for (int i = 0; i < 10; ++i) {
    SCOPED_TRACE(i);
    ASSERT_TRUE(dmac_tab_entry_format(i, port, fid, mac));
    EXPECT_STREQ(port, names[i % 4]);
    char expectedFid[8];
    // The FID is printed right-aligned in three columns, so 5 gives "  5".
    std::snprintf(expectedFid, sizeof expectedFid, "%3d", i);
    EXPECT_STREQ(fid, expectedFid);
    char expectedMac[18];
    // Octets come out as two lower-case hex digits, in the order they were learned.
    std::snprintf(expectedMac, sizeof expectedMac, "02:00:00:00:00:%02x", i);
    EXPECT_STREQ(mac, expectedMac);
  }
  // Index 10 equals the count read from the table, so formatting stops there.
  EXPECT_FALSE(dmac_tab_entry_format(10, port, fid, mac));
}

TEST_F(DmacMibTest, EmptyTableShowsNothing) {
  char port[kDmacTextSize], fid[kDmacTextSize], mac[kDmacTextSize];
  // With nothing learned, entry 0 already reports no rows; the console listing prints one line and
  // still returns 1.
  EXPECT_FALSE(dmac_tab_entry_format(0, port, fid, mac));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(dmac_tab_show(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Dynamic MAC address table is empty\n");
}

TEST_F(DmacMibTest, PortValuesWithoutNameAreGuarded) {
  // Port values 0, 5, 6 and 7 have no name in the port list, so each formatted row shows Reserved.
  Learn(4, {0, 5, 6, 7});
  char port[kDmacTextSize], fid[kDmacTextSize], mac[kDmacTextSize];
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(dmac_tab_entry_format(i, port, fid, mac));
    EXPECT_STREQ(port, "Reserved");
  }
}

// The index is checked against the 1024-entry table, and the three text buffers against null,
// before any request goes out; the empty message log at the end shows this.
TEST_F(DmacMibTest, BadIndexOrBufferSendsNothing) {
  Learn(2);
  uint8_t e[kDmacEntrySize];
  errno = 0;
  EXPECT_EQ(dmac_tab_entry_read(1024, e), 0);
  EXPECT_EQ(errno, EINVAL);
  char port[kDmacTextSize], fid[kDmacTextSize], mac[kDmacTextSize];
  EXPECT_FALSE(dmac_tab_entry_format(1024, port, fid, mac));
  EXPECT_FALSE(dmac_tab_entry_format(-1, port, fid, mac));
  EXPECT_FALSE(dmac_tab_entry_format(0, nullptr, fid, mac));
  EXPECT_FALSE(dmac_tab_entry_format(0, port, nullptr, mac));
  EXPECT_FALSE(dmac_tab_entry_format(0, port, fid, nullptr));
  EXPECT_TRUE(Sent().empty());
}

TEST_F(DmacMibTest, FullTableReachesItsLastEntry) {
  // 1024 addresses fill the table. The last index is 1023, whose address ends in 03:ff; the count
  // less one (1023) gives 0xE0 at the top of byte 7 and 1023 >> 3 = 0x7F in byte 8.
  Learn(1024);
  uint8_t e[kDmacEntrySize];
  ASSERT_EQ(dmac_tab_entry_read(1023, e), 1);
  EXPECT_EQ(dmac_entry_count(e), 1024);
  EXPECT_EQ(e[8], 0x7F);
  EXPECT_EQ(e[7] & 0xE0, 0xE0);
  char port[kDmacTextSize], fid[kDmacTextSize], mac[kDmacTextSize];
  ASSERT_TRUE(dmac_tab_entry_format(1023, port, fid, mac));
  EXPECT_STREQ(mac, "02:00:00:00:03:ff");
  // The model refuses a 1025th address.
  EXPECT_FALSE(Sw().AddLearned(reinterpret_cast<const uint8_t*>("\1\2\3\4\5\6"), 0, 1));
}

// Each entry costs one read request, and the MAC is printed in the order it was learned; port 6
// appears as a number here, while the formatted row shows Reserved for it.
TEST_F(DmacMibTest, ConsoleListing) {
  const uint8_t a[6] = {0x00, 0x1b, 0x21, 0xaa, 0xbb, 0xcc};
  const uint8_t b[6] = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05};
  const uint8_t c[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xfe};
  Sw().AddLearned(a, 1, 1);
  Sw().AddLearned(b, 2, 4);
  Sw().AddLearned(c, 3, 6);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(dmac_tab_show(), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "Dynamic MAC address table has 3 entries.\n"
            "00:1b:21:aa:bb:cc on port 1\n"
            "80:01:02:03:04:05 on port 4\n"
            "ff:ff:ff:ff:ff:fe on port 6\n");
  EXPECT_EQ(Sent(0xF2, 0x02).size(), 3u);
}

TEST_F(DmacMibTest, ConsoleListingOnSilentBox) {
  Learn(3);
  // Dropping the first entry read means the count is never known, so the listing prints only the
  // failure line, with no header, and returns 0.
  Drop(0xF2, 0x02);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(dmac_tab_show(), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "** send_req failed\n");
}

// Each of the five tables is a separate array holding the same 34 counters in the same id order
// (0x000 to 0x01F, then 0x100 and 0x105), with every value at 0 and a null-named terminator after
// the last counter.
TEST_F(DmacMibTest, CounterTablesHoldTheSameCountersInIdOrder) {
  const uint16_t ids[kMibCounterCount] = {0x000, 0x001, 0x002, 0x003, 0x004, 0x005, 0x006, 0x007, 0x008,
                                          0x009, 0x00A, 0x00B, 0x00C, 0x00D, 0x00E, 0x00F, 0x010, 0x011,
                                          0x012, 0x013, 0x014, 0x015, 0x016, 0x017, 0x018, 0x019, 0x01A,
                                          0x01B, 0x01C, 0x01D, 0x01E, 0x01F, 0x100, 0x105};
  const MibCounterEntry* tables[] = {portMibTables[0], portMibTables[1], portMibTables[2], portMibTables[3],
                                     consoleMibTable};
  // Putting the pointers in a set checks that no two tables share storage.
  std::set<const MibCounterEntry*> distinct(std::begin(tables), std::end(tables));
  EXPECT_EQ(distinct.size(), 5u);
  for (const MibCounterEntry* t : tables) {
    for (size_t i = 0; i < kMibCounterCount; ++i) {
      EXPECT_EQ(t[i].id, ids[i]);
      ASSERT_NE(t[i].name, nullptr);
      EXPECT_EQ(t[i].value, 0u);
      EXPECT_STREQ(t[i].name, consoleMibTable[i].name);
    }
    EXPECT_EQ(t[kMibCounterCount].name, nullptr);
  }
  // Indexes 32 and 33 hold the two counters outside the contiguous range of ids.
  EXPECT_STREQ(consoleMibTable[0].name, "RxLoPriorityByte");
  EXPECT_STREQ(consoleMibTable[7].name, "RxCRCerror");
  EXPECT_STREQ(consoleMibTable[32].name, "TxDropPackets");
  EXPECT_STREQ(consoleMibTable[33].name, "RxDropPackets");
}

// Values are stored with their flag bits. Overflow plus valid over a payload of 0x3FFFFFFF reads
// back as 0xFFFFFFFF, and a counter the model never set reads as the valid flag alone.
TEST_F(DmacMibTest, ReadFillsThePortsTable) {
  Sw().SetCounter(2, 0x00D, kMibValid | 5);
  Sw().SetCounter(2, 0x105, kMibOverflow | kMibValid | 0x3FFFFFFF);
  Sw().SetCounter(3, 0x00D, kMibValid | 99);  // another port
  // 34 is the number of counters read successfully, one request per counter.
  EXPECT_EQ(mib_tab_read(2, portMibTables[1]), 34);
  EXPECT_EQ(ValueOf(portMibTables[1], "RxUnicast"), kMibValid | 5);
  EXPECT_EQ(ValueOf(portMibTables[1], "RxDropPackets"), 0xFFFFFFFFu);
  EXPECT_EQ(ValueOf(portMibTables[1], "TxDropPackets"), kMibValid);
  // Port 3's counter stays out of the table of port 3, which this call does not fill.
  EXPECT_EQ(ValueOf(portMibTables[2], "RxUnicast"), 0u);

  const auto reads = Sent(0xF2, 0x01);
  ASSERT_EQ(reads.size(), 34u);
  // Each request is F2 01, send length 3, answer length 4, then the port and the counter id low
  // byte first: port 2 with id 0x000 here, 0x100 at index 32 and 0x105 at index 33.
  EXPECT_EQ(reads[0], (Bytes{0xF2, 0x01, 0x03, 0x00, 0x04, 0x00, 0x02, 0x00, 0x00}));
  EXPECT_EQ(reads[32], (Bytes{0xF2, 0x01, 0x03, 0x00, 0x04, 0x00, 0x02, 0x00, 0x01}));
  EXPECT_EQ(reads[33], (Bytes{0xF2, 0x01, 0x03, 0x00, 0x04, 0x00, 0x02, 0x05, 0x01}));
}

TEST_F(DmacMibTest, FailedCounterKeepsItsValue) {
  portMibTables[0][0].value = 0x12345678;
  Sw().SetCounter(1, 0x000, kMibValid | 1);
  Sw().SetCounter(1, 0x001, kMibValid | 2);
  // Only the first counter's request is dropped, so the read goes on with the rest and returns 33;
  // the unanswered counter keeps its old value.
  Drop(0xF2, 0x01);  // the first counter goes unanswered
  EXPECT_EQ(mib_tab_read(1, portMibTables[0]), 33);
  EXPECT_EQ(portMibTables[0][0].value, 0x12345678u);
  EXPECT_EQ(portMibTables[0][1].value, kMibValid | 2);
}

// Ports 0, 5 and 255 are refused before any request. The read returns 0 with EINVAL, the console
// show returns -1 and prints nothing, and a value already in the table stays.
TEST_F(DmacMibTest, PortsOutsideOneToFourReadNothing) {
  portMibTables[0][3].value = 77;
  for (uint8_t port : {0, 5, 255}) {
    errno = 0;
    EXPECT_EQ(mib_tab_read(port, portMibTables[0]), 0);
    EXPECT_EQ(errno, EINVAL);
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(mib_tab_entry_show(port), -1);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  }
  EXPECT_EQ(portMibTables[0][3].value, 77u);
  EXPECT_TRUE(Sent().empty());
}

// The console show reads into the console table and prints, in id order, only counters that are
// not valid or not zero. RxCRCerror gets (!) because its valid flag is clear, RxUnicast gets (o)
// for its overflow flag, and values are printed without their flags.
TEST_F(DmacMibTest, ConsoleShowsCountedAndInvalidCounters) {
  Sw().SetCounter(1, 0x00D, kMibOverflow | kMibValid | 5);  // RxUnicast
  Sw().SetCounter(1, 0x007, 0);                             // RxCRCerror: not valid
  Sw().SetCounter(1, 0x00E, kMibValid | 1234);              // Rx64Octets
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(mib_tab_entry_show(1), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "MIB: P1 ( )(!) RxCRCerror(0)\n"
            "MIB: P1 (o)( ) RxUnicast(5)\n"
            "MIB: P1 ( )( ) Rx64Octets(1234)\n");
  // Index 13 holds id 0x00D, and the stored value keeps both flags.
  EXPECT_EQ(consoleMibTable[13].value, kMibOverflow | kMibValid | 5);
  EXPECT_EQ(portMibTables[0][13].value, 0u);  // the page's tables are not touched
}

}  // namespace
}  // namespace qelgui::testing
