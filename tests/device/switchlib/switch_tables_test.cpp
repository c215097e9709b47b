// Static MAC and VLAN tables through the generic table request, against the
// emulated switch's tables.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <thread>

#include "device/switchlib/tables.h"
#include "tests/device/switchlib/mac_text_cases.h"
#include "tests/device/switchlib/switch_fixture.h"

namespace qelgui::testing {
namespace {

class TablesTest : public SwitchFixture {
 protected:
  // The bytes the host wrote while fn ran.
  template <typename Fn>
  Bytes WireOf(Fn fn) {
    // Takes the length of the host byte log before fn runs, so only what fn adds is returned; this
    // relies on the log only growing.
    const size_t before = box_->RawFromHost().size();
    fn();
    const Bytes raw = box_->RawFromHost();
    return Bytes(raw.begin() + static_cast<long>(before), raw.end());
  }
};

TEST_F(TablesTest, TableListIsFixed) {
  const struct {
    const char* name;
    uint8_t id, size;
    uint16_t count;
  } expected[] = {{"smac", 0, 8, 32}, {"vlan", 1, 7, 1024}, {"dmac", 2, 9, 1024}, {"mib", 3, 4, 272}};
  for (size_t i = 0; i < kIndirectTableCount; ++i) {
    EXPECT_STREQ(kIndirectTables[i].name, expected[i].name);
    EXPECT_EQ(kIndirectTables[i].tableId, expected[i].id);
    EXPECT_EQ(kIndirectTables[i].entrySize, expected[i].size);
    EXPECT_EQ(kIndirectTables[i].entryCount, expected[i].count);
  }
}

TEST_F(TablesTest, StaticMacReadOfEntryZeroIsTheKnownFrame) {
  StaticMacFields f;
  // Compares the raw bytes written to the link, not just the message; inside it, the request names
  // table 0, index 0 and an eight-byte entry, and asks for a nine-byte answer.
  const Bytes wire = WireOf([&] { EXPECT_EQ(smac_tab_entry_read(0, &f), 1); });
  EXPECT_EQ(wire, (Bytes{0x7E, 0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x08, 0x5C, 0x36, 0x7E}));
}

TEST_F(TablesTest, StaticMacWriteCarriesTheEncodedEntry) {
  StaticMacFields f;
  // The MAC is passed in wire order, last octet first.
  const uint8_t mac[6] = {0x05, 0x04, 0x03, 0x02, 0x01, 0x80};  // 80:01:02:03:04:05
  std::memcpy(f.mac, mac, 6);
  f.useFid = 1;
  f.fid = 10;
  f.valid = 1;
  f.ports = 9;
  ASSERT_EQ(smac_tab_entry_write(5, f), 1);
  const auto writes = Sent(0xF2, 0x05);
  ASSERT_EQ(writes.size(), 1u);
  // The write request carries 13 bytes of send and one byte of answer: table 0, index 5, size 8,
  // the eight entry bytes and a zero pad.
  EXPECT_EQ(writes[0], (Bytes{0xF2, 0x05, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x05, 0x00, 0x08, 0x05, 0x04, 0x03, 0x02,
                              0x01, 0x80, 0xB2, 0x0A, 0x00}));
  EXPECT_EQ(Sw().StaticMacEntry(5), (Bytes{0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A}));

  StaticMacEntry e;
  // Reading back as a row turns the wire bytes into text with the first octet first, and splits
  // the port mask 9 into ports 1 and 4.
  ASSERT_TRUE(smac_tab_entry_get(5, &e));
  EXPECT_STREQ(e.mac, "80:01:02:03:04:05");
  EXPECT_EQ(e.fid, 10u);
  EXPECT_EQ(e.useFid, 1);
  EXPECT_EQ(e.stOverride, 0);
  EXPECT_EQ(e.valid, 1);
  EXPECT_EQ(e.fwdP1, 1);
  EXPECT_EQ(e.fwdP2, 0);
  EXPECT_EQ(e.fwdP3, 0);
  EXPECT_EQ(e.fwdP4, 1);
}

// Each field is masked to its width: FID 200 & 0x7F = 72 and ports 0x1F become 0x0F, while the
// one-bit fields valid, stOverride and useFid keep bit 0, so 2 reads back as 0.
TEST_F(TablesTest, StaticMacFieldsAreCutToTheirWidths) {
  StaticMacFields f;
  f.fid = 200;
  f.ports = 0x1F;
  f.valid = 3;
  f.stOverride = 2;  // bit 0 clear: off
  f.useFid = 0xFF;
  ASSERT_EQ(smac_tab_entry_write(31, f), 1);
  StaticMacFields back;
  ASSERT_EQ(smac_tab_entry_read(31, &back), 1);
  EXPECT_EQ(back.fid, 72);
  EXPECT_EQ(back.ports, 0x0F);
  EXPECT_EQ(back.valid, 1);
  EXPECT_EQ(back.stOverride, 0);
  EXPECT_EQ(back.useFid, 1);
  EXPECT_EQ(Sw().StaticMacEntry(31)[6] & 0x01, 0);  // bit 0 of byte 6 stays 0
}

// Index 32 and up is refused before any request. The row getter still fills its text with invalid,
// and the store also refuses -1.
TEST_F(TablesTest, StaticMacIndexBeyondTheTableIsRefused) {
  StaticMacFields f;
  StaticMacEntry e;
  errno = 0;
  EXPECT_EQ(smac_tab_entry_read(32, &f), 0);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(smac_tab_entry_write(32, f), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_FALSE(smac_tab_entry_set(32, e));
  EXPECT_FALSE(smac_tab_entry_get(0xFFFF, &e));
  EXPECT_STREQ(e.mac, "invalid");
  errno = 0;
  EXPECT_EQ(smac_tab_entry_store(32, e), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(smac_tab_entry_store(-1, e), nullptr);
  EXPECT_TRUE(Sent().empty());
}

// A get that receives no answer clears the row's numbers and flags and marks the text invalid, so
// nothing from before the call is left.
TEST_F(TablesTest, StaticMacGetOnSilentBoxClearsTheRow) {
  StaticMacEntry e;
  e.fid = 5;
  e.valid = 1;
  e.fwdP3 = 1;
  std::strcpy(e.mac, "11:22:33:44:55:66");
  Silence();
  EXPECT_FALSE(smac_tab_entry_get(3, &e));
  EXPECT_EQ(e.fid, 0u);
  EXPECT_EQ(e.valid, 0);
  EXPECT_EQ(e.fwdP3, 0);
  EXPECT_STREQ(e.mac, "invalid");
}

TEST_F(TablesTest, StaticMacSetAndStoreShareTheWireBytes) {
  StaticMacEntry e;
  // FID 0x8A masked to 0x0A, valid 7 read as set and fwdP4 of 2 counted as a member give the same
  // eight bytes as the earlier write.
  e.fid = 0x8A;  // cut to 0x0A
  e.useFid = 1;
  e.valid = 7;
  e.fwdP1 = 1;
  e.fwdP4 = 2;
  std::strcpy(e.mac, "80:01:02:03:04:05");
  ASSERT_TRUE(smac_tab_entry_set(5, e));
  const Bytes entry = Sw().StaticMacEntry(5);
  EXPECT_EQ(entry, (Bytes{0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A}));

  auto lists = smac_tab_entry_store(5, e);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->switchRecords.size(), 1u);
  EXPECT_TRUE(lists->phy1Records.empty());
  EXPECT_TRUE(lists->phy2Records.empty());
  // A stored record is 0x6D, the table id, the index low byte first, the eight entry bytes and one
  // zero, 13 bytes in all.
  Bytes expected = {0x6D, 0x00, 0x05, 0x00};
  expected.insert(expected.end(), entry.begin(), entry.end());
  expected.push_back(0x00);
  EXPECT_EQ(RecordBytes(lists->switchRecords[0]), expected);
}

TEST_F(TablesTest, StaticMacTextWithoutTerminatorIsReadWithinItsBuffer) {
  StaticMacEntry e;
  std::memset(e.mac, 'f', sizeof e.mac);  // 18 digits, no NUL: one overlong field
  auto lists = smac_tab_entry_store(0, e);
  ASSERT_NE(lists, nullptr);
  const Bytes record = RecordBytes(lists->switchRecords[0]);
  // The parser stops at the end of the 18-byte buffer, so the run of f's is one piece whose last
  // two digits give 0xFF; as the first octet, it lands in the last wire byte.
  EXPECT_EQ(Bytes(record.begin() + 4, record.begin() + 10), (Bytes{0, 0, 0, 0, 0, 0xFF}));
}

// VID 5 lies in group 5 / 4 = 1, at slot 5 % 4 = 1. The set reads that group, changes the slot and
// writes all seven bytes back, so VlanGroup(1) shows FID 77, ports 9 and valid packed into the
// second entry.
TEST_F(TablesTest, VlanWorkedExample) {
  VlanEntry v;
  v.vid = 5;
  v.fid = 77;
  v.valid = 1;
  v.ports = 0x09;
  ASSERT_EQ(vlan_entry_set(v), 1);
  EXPECT_EQ(Sw().VlanGroup(1), (Bytes{0x00, 0xA0, 0x29, 0x03, 0x00, 0x00, 0x00}));
  const auto writes = Sent(0xF2, 0x05);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (Bytes{0xF2, 0x05, 0x0D, 0x00, 0x01, 0x00, 0x01, 0x01, 0x00, 0x07, 0x00, 0xA0, 0x29, 0x03,
                              0x00, 0x00, 0x00, 0x00, 0x00}));

  VlanEntry group[4];
  ASSERT_EQ(vlan_tab_entry_read(1, group), 1);
  // Group 1 holds VIDs 4 to 7, which are worked out from the group index, not stored.
  for (int k = 0; k < 4; ++k) EXPECT_EQ(group[k].vid, 4 + k);
  EXPECT_EQ(group[1].fid, 77);
  EXPECT_EQ(group[1].valid, 1);
  EXPECT_EQ(group[1].ports, 0x09);
  EXPECT_EQ(group[0].valid | group[2].valid | group[3].valid, 0);
}

// VID 4095 is slot 3 of group 1023; the read before the write keeps the three full neighbours at
// FID 0x7F, ports 0x0F and valid.
TEST_F(TablesTest, LastVidKeepsItsNeighbours) {
  Sw().SetVlanGroup(1023, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});  // four full entries
  VlanEntry v;
  v.vid = 4095;
  v.fid = 1;
  v.ports = 2;
  v.valid = 0;
  ASSERT_EQ(vlan_entry_set(v), 1);
  VlanEntry group[4];
  ASSERT_EQ(vlan_tab_entry_read(1023, group), 1);
  for (int k = 0; k < 3; ++k) {
    EXPECT_EQ(group[k].vid, 4092 + k);
    EXPECT_EQ(group[k].fid, 0x7F);
    EXPECT_EQ(group[k].ports, 0x0F);
    EXPECT_EQ(group[k].valid, 1);
  }
  EXPECT_EQ(group[3].vid, 4095);
  EXPECT_EQ(group[3].fid, 1);
  EXPECT_EQ(group[3].ports, 2);
  EXPECT_EQ(group[3].valid, 0);
  ASSERT_EQ(Sent(0xF2, 0x04).size(), 2u);
  // There are two reads, the set's own and the test's; the first asks for table 1, index 0x3FF low
  // byte first, and a seven-byte entry.
  EXPECT_EQ(Sent(0xF2, 0x04)[0], (Bytes{0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x01, 0xFF, 0x03, 0x07}));

  // Clearing VID 4094 zeroes only slot 2.
  ASSERT_EQ(vlan_entry_clear(4094), 1);
  ASSERT_EQ(vlan_tab_entry_read(1023, group), 1);
  EXPECT_EQ(group[2].fid | group[2].ports | group[2].valid, 0);
  EXPECT_EQ(group[1].fid, 0x7F);
}

TEST_F(TablesTest, GroupWriteIgnoresVidFields) {
  VlanEntry in[4];
  for (int k = 0; k < 4; ++k) {
    in[k].vid = static_cast<uint16_t>(999 + k);
    in[k].fid = static_cast<uint8_t>(10 + k);
    in[k].ports = static_cast<uint8_t>(k);
    in[k].valid = k & 1;
  }
  ASSERT_EQ(vlan_tab_entry_write(7, in), 1);
  VlanEntry out[4];
  ASSERT_EQ(vlan_tab_entry_read(7, out), 1);
  for (int k = 0; k < 4; ++k) {
    // Group 7 holds VIDs 28 to 31 whatever the vid fields held, since the group write takes no VID
    // from them.
    EXPECT_EQ(out[k].vid, 28 + k);
    EXPECT_EQ(out[k].fid, in[k].fid);
    EXPECT_EQ(out[k].ports, in[k].ports);
    EXPECT_EQ(out[k].valid, in[k].valid);
  }
  uint8_t wire[kVlanGroupSize];
  vlan_group_encode(in, wire);
  // The four entries fill bits 0..51, so the top four bits of the last byte stay clear.
  EXPECT_EQ(wire[6] & 0xF0, 0);  // bits 52..55
}

// The group limit is 1023 and the VID limit is 4095; above them nothing is sent, while group 1023
// itself still reads.
TEST_F(TablesTest, VlanBoundariesAreRefusedWithoutARequest) {
  VlanEntry group[4];
  errno = 0;
  EXPECT_EQ(vlan_tab_entry_read(1024, group), 0);
  EXPECT_EQ(errno, EINVAL);
  errno = 0;
  EXPECT_EQ(vlan_tab_entry_write(1024, group), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(vlan_entry_clear(4096), 0);
  VlanEntry v;
  v.vid = 4096;
  EXPECT_EQ(vlan_entry_set(v), 0);
  errno = 0;
  EXPECT_EQ(vlan_tab_entry_store(1024, group), nullptr);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_EQ(vlan_tab_entry_store(-1, group), nullptr);
  EXPECT_TRUE(Sent().empty());

  EXPECT_EQ(vlan_tab_entry_read(1023, group), 1);
}

// A set whose read gets no answer returns 0 and never writes, so the group's other entries are not
// overwritten.
TEST_F(TablesTest, VlanSetWritesOnlyAfterItsRead) {
  Drop(0xF2, 0x04);
  VlanEntry v;
  v.vid = 10;
  v.valid = 1;
  EXPECT_EQ(vlan_entry_set(v), 0);
  EXPECT_TRUE(Sent(0xF2, 0x05).empty());
}

TEST_F(TablesTest, VlanStoreRecord) {
  VlanEntry group[4];
  group[1].fid = 77;
  group[1].valid = 1;
  group[1].ports = 9;
  auto lists = vlan_tab_entry_store(1, group);
  ASSERT_NE(lists, nullptr);
  ASSERT_EQ(lists->switchRecords.size(), 1u);
  // The record for group 1 is 0x6D, table 1, index 1 low byte first, the seven group bytes and two
  // zeros; group 1023 puts 0xFF and 0x03 in the index bytes.
  EXPECT_EQ(RecordBytes(lists->switchRecords[0]),
            (Bytes{0x6D, 0x01, 0x01, 0x00, 0x00, 0xA0, 0x29, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00}));
  auto last = vlan_tab_entry_store(1023, group);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(last->switchRecords[0].bytes[2], 0xFF);
  EXPECT_EQ(last->switchRecords[0].bytes[3], 0x03);
}

// Size 10 is refused with EINVAL in both directions before sending, while 9 is accepted. The
// generic write returns 0 on success and -1 on failure, unlike the read's 1 and 0.
TEST_F(TablesTest, GenericEntryAccessChecksTheEntrySize) {
  uint8_t data[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  errno = 0;
  EXPECT_EQ(ind_tab_entry_write(0, 0, data, 10), -1);
  EXPECT_EQ(errno, EINVAL);
  uint8_t answer[kTableAnswerSize];
  errno = 0;
  EXPECT_EQ(ind_tab_entry_read(0, 0, 10, answer), 0);
  EXPECT_EQ(errno, EINVAL);
  EXPECT_TRUE(Sent().empty());

  ASSERT_EQ(ind_tab_entry_write(0, 4, data, 9), 0);
  const auto writes = Sent(0xF2, 0x05);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0], (Bytes{0xF2, 0x05, 0x0D, 0x00, 0x01, 0x00, 0x00, 0x04, 0x00, 0x09, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
  ASSERT_EQ(ind_tab_entry_read(0, 4, 8, answer), 1);
  // The model keeps the first eight of the nine bytes sent, the static MAC entry size.
  EXPECT_EQ(Bytes(answer, answer + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(TablesTest, ReadsPastATablesEndAnswerZeros) {
  Sw().SetStaticMacEntry(31, {1, 2, 3, 4, 5, 6, 7, 8});
  uint8_t answer[kTableAnswerSize];
  // The answer buffer is filled with 0xAA first, so the check shows that all nine bytes were
  // overwritten with zeros.
  std::memset(answer, 0xAA, sizeof answer);
  ASSERT_EQ(ind_tab_entry_read(0, 32, 8, answer), 1);
  EXPECT_EQ(Bytes(answer, answer + 9), Bytes(9, 0));
  std::memset(answer, 0xAA, sizeof answer);
  ASSERT_EQ(ind_tab_entry_read(1, 1024, 7, answer), 1);
  EXPECT_EQ(Bytes(answer, answer + 9), Bytes(9, 0));
}

TEST_F(TablesTest, TwoThreadsShareTheTableContext) {
  // Each static entry i carries i in its first MAC byte and in its FID, and byte 6 holds 0x20,
  // which reads back as valid.
  for (uint8_t i = 0; i < 8; ++i) Sw().SetStaticMacEntry(i, {i, i, i, i, i, i, 0x20, i});
  // One thread reads the even indexes and the other the odd ones, so an answer landing in the
  // wrong call shows as a mismatch; each thread writes only its own flag.
  auto reader = [](int first, bool* ok) {
    for (int round = 0; round < 20; ++round) {
      for (int i = first; i < 8; i += 2) {
        StaticMacFields f;
        if (smac_tab_entry_read(static_cast<uint16_t>(i), &f) != 1 || f.mac[0] != i || f.fid != i || f.valid != 1) {
          *ok = false;
        }
      }
    }
  };
  bool ok0 = true, ok1 = true;
  std::thread a(reader, 0, &ok0);
  std::thread b(reader, 1, &ok1);
  a.join();
  b.join();
  EXPECT_TRUE(ok0);
  EXPECT_TRUE(ok1);
}

// Pieces are hex, with an optional 0x or 0X, separated by colons and written last octet first.
// Missing pieces stay zero, extra pieces are ignored, a piece keeps its low byte (123 gives 0x23),
// and parsing stops at the first character that cannot start or continue a piece.
TEST(MacText, ParsesLikeTheBoxExpects) {
  struct Case {
    const char* text;
    Bytes wire;
  };
  const std::string overlong = std::string(40, 'f') + "1:2:3:4:5:6";
  const Case cases[] = {
      {"80:01:02:03:04:05", {0x05, 0x04, 0x03, 0x02, 0x01, 0x80}},
      {"80:01:02:03:04", {0x00, 0x04, 0x03, 0x02, 0x01, 0x80}},
      {"invalid", {0, 0, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
      {"123:0:0:0:0:0", {0, 0, 0, 0, 0, 0x23}},
      {"0x1A:0Xbc:0:0:0:ff", {0xFF, 0, 0, 0, 0xBC, 0x1A}},
      {"a:b:c:d:e:f:1", {0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A}},
      {"1:2-3:4", {0, 0, 0, 0, 0x02, 0x01}},
      {"1:zz:3", {0, 0, 0, 0, 0, 0x01}},
      {overlong.c_str(), {0x06, 0x05, 0x04, 0x03, 0x02, 0xF1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // 0xEE in every byte shows that all six bytes are written, zeros included.
    uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    mac_str_to_bytes(c.text, out);
    EXPECT_EQ(Bytes(out, out + 6), c.wire);
  }
  uint8_t out[6] = {1, 1, 1, 1, 1, 1};
  // Null text gives all zeros.
  mac_str_to_bytes(nullptr, out);
  EXPECT_EQ(Bytes(out, out + 6), Bytes(6, 0));
  mac_str_to_bytes("11:22:33:44:55:66", 5, out);  // "11:22" within the limit
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0, 0, 0, 0, 0x22, 0x11}));
}

// Typed text is read whole or not at all: the tab's form and the console's
// take the shared table's texts as the tab and the console do (the address
// in wire order, the last octet first), and leave the bytes alone otherwise.
TEST(MacText, TypedTextReadsWholeOrNotAtAll) {
  // The typed mode accepts exactly the cases that have an address, and the colon mode those marked
  // for the console; a refused text leaves the 0xEE bytes as they were.
  for (const MacTextCase& c : kMacTextCases) {
    SCOPED_TRACE(c.text);
    Bytes expected(6, 0xEE);
    if (c.address) {
      const std::array<uint8_t, 6> octets = MacOctets(c.address);
      expected.assign(octets.rbegin(), octets.rend());
    }
    uint8_t out[6] = {0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE};
    EXPECT_EQ(mac_text_read(c.text, std::strlen(c.text), kMacTextTyped, out), c.address != nullptr);
    EXPECT_EQ(Bytes(out, out + 6), expected);
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(mac_text_read(c.text, std::strlen(c.text), kMacTextColons, out), c.console);
    EXPECT_EQ(Bytes(out, out + 6), c.console ? expected : Bytes(6, 0xEE));
  }
  struct Edge {
    const char* text;
    size_t length;
    bool typed, colons;
  };
  // The typed mode lets empty text and empty pieces through as zeros, while the colon mode refuses
  // them.
  const Edge edges[] = {
      {"", 0, true, false},          // no piece: zeros where empty pieces pass
      {":", 1, true, false},
      {"00::11", 6, true, false},
      {":00", 3, true, false},
      {"00:", 3, true, false},
      {"11:22:33", 5, true, true},   // "11:22" within the length
      {"11:22:333", 8, true, true},  // "11:22:33"
      {"1\0002", 3, false, false},   // a NUL is neither digit nor separator
      // A piece of three digits is as wide as one of four: with fewer than six
      // pieces it is refused even where its value fits an octet.
      {"0ab:1", 5, false, false},
      {"0x0ab:1", 7, false, false},
      {"1:2:3:4:0ff", 11, false, false},
      {"0ab:1:2:3:4:5", 13, true, true},  // six pieces: each octet stands where it is
  };
  for (const Edge& e : edges) {
    SCOPED_TRACE(e.text);
    uint8_t out[6];
    EXPECT_EQ(mac_text_read(e.text, e.length, kMacTextTyped, out), e.typed);
    EXPECT_EQ(mac_text_read(e.text, e.length, kMacTextColons, out), e.colons);
  }
  uint8_t out[6] = {1, 1, 1, 1, 1, 1};
  // Null text in typed mode succeeds and gives all zeros.
  ASSERT_TRUE(mac_text_read(nullptr, 5, kMacTextTyped, out));
  EXPECT_EQ(Bytes(out, out + 6), Bytes(6, 0));
  ASSERT_TRUE(mac_text_read("11:22:33", 5, kMacTextColons, out));
  EXPECT_EQ(Bytes(out, out + 6), (Bytes{0, 0, 0, 0, 0x22, 0x11}));
}

}  // namespace
}  // namespace qelgui::testing
