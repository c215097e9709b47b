// Console commands on the E2P: raw read, write and clear, and the
// configuration lists.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "tests/console/console_fixture.h"

namespace qelgui::testing {
namespace {

using Kind = emu::Fault::Kind;

class E2pCommandsTest : public ConsoleFixture {
 protected:
  // A direct reference to the emulated memory, so tests seed and inspect it without sending
  // messages.
  std::vector<uint8_t>& E2p() { return box_->E2p(); }

  // A hex dump row as the dump prints it: address, 16 cells.
  std::string Row(uint16_t address, int digits, size_t from) {
    char text[16];
    // The address is padded with zeros to the given width, so Row(0x200, 3, 0x200) starts "200: ";
    // each cell is two hex digits followed by a blank, and the 16th by a newline.
    std::snprintf(text, sizeof text, "%0*X: ", digits, address);
    std::string row = text;
    for (size_t i = 0; i < 16; ++i) {
      std::snprintf(text, sizeof text, "%02X%s", E2p()[from + i], i == 15 ? "\n" : " ");
      row += text;
    }
    return row;
  }
};

TEST_F(E2pCommandsTest, ArgumentErrorsSendNothing) {
  // Each bad argument is refused before anything is sent, with a message on standard error and -1;
  // some messages have no newline. A write with no values prints nothing, sends nothing and gives
  // 0. The last rows all end one byte past 0xFFFF: 0xFFFF + 2, 0xFFF0 + 0x11 and 0xFFFE + 3 are
  // each 0x10001.
  RunTable({
      {"eep", "", "NULL parameter\n", -1, {}},
      {"eep xyz=1", "", "invalid sub-command xyz\n", -1, {}},
      {"eep read", "", "NULL address\n", -1, {}},
      {"eep read=zz,2", "", "invalid address", -1, {}},
      {"eep read=0x200,zz", "", "invalid size", -1, {}},
      {"eep read=0x200,2,3", "", "invalid parameter 3\n", -1, {}},
      {"eep write=0x300,1,zz", "", "invalid value", -1, {}},
      {"e2p write=0x300", "", "", 0, {}},
      // The 16-bit address field must not wrap.
      {"eep read=0x10000,1", "", "invalid address", -1, {}},
      {"eep read=0xFFFF,2", "", "invalid size", -1, {}},
      {"eep clear=0xFFF0,0x11", "", "invalid size", -1, {}},
      {"eep read=0,0x100000000", "", "invalid size", -1, {}},
      {"eep write=0xFFFE,1,2,3", "", "invalid size", -1, {}},
  });
}

TEST_F(E2pCommandsTest, DefaultListsWrittenThenRead) {
  // Writing the default configuration puts the switch list's head record at 0x200.
  EXPECT_EQ(Line("cfg write").result, 0);
  const std::vector<RegisterRecord>& list = default_switch_list();
  ASSERT_EQ(E2p()[0x200], list[0].bytes[0]) << "the head record stands at 0x200";

  // A 16-byte read prints a heading, one full row and a blank line.
  const Printed p = Line("eep read=0x200,16");
  EXPECT_EQ(p.out, "eep read from 0x200 16 bytes\n" + Row(0x200, 3, 0x200) + "\n");
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.result, 0);

  box_->ClearReceived();
  // The parenthesised form reads 3 bytes from 0x203. The row is still aligned at 0x200, with ".."
  // for the cells before the start. The request carries the address low byte first (0x03, 0x02),
  // then the count.
  Printed r = Line("eep r(0x203,3)");
  char cells[64];
  std::snprintf(cells, sizeof cells, "200: .. .. .. %02X %02X %02X \n", E2p()[0x203], E2p()[0x204], E2p()[0x205]);
  EXPECT_EQ(r.out, std::string("eep r from 0x203 3 bytes\n") + cells);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xF0, 0x09, 0x03, 0x02, 0x03}}));
  // Without a size, one byte is read.
  r = Line("eep read=0x200");
  std::snprintf(cells, sizeof cells, "200: %02X \n", E2p()[0x200]);
  EXPECT_EQ(r.out, std::string("eep read from 0x200 1 bytes\n") + cells);

  r = Line("cfg read");
  EXPECT_EQ(r.result, 0);
  EXPECT_EQ(r.out.find("E2P Config Switch:\n"), 0u) << r.out;
  EXPECT_NE(r.out.find("E2P Config PHY1:\n"), std::string::npos);
  EXPECT_NE(r.out.find("E2P Config PHY2:\n"), std::string::npos);
  // One line per record read, the head record first.
  const size_t switchRecords = std::count(r.out.begin(), r.out.begin() + r.out.find("E2P Config PHY1"), '\n') - 1;
  EXPECT_EQ(switchRecords, list.size());
}

TEST_F(E2pCommandsTest, WriteInGroupsOf57) {
  Printed p = Line("eep write=0x300,1,2,3");
  EXPECT_EQ(p.out, "eep write to 0x300 3 bytes\n01-02-03\n");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(std::vector<uint8_t>(E2p().begin() + 0x300, E2p().begin() + 0x303), (std::vector<uint8_t>{1, 2, 3}));

  std::string line = "e2p w=0x400";
  // Each value is 0x100 + i, so only i is kept. The 60 bytes go out as 57 and then 3, the second
  // piece at 0x400 + 57 = 0x439.
  for (int i = 0; i < 60; ++i) line += "," + std::to_string(i + 0x100);  // low 8 bits taken
  box_->ClearReceived();
  p = Line(line);
  EXPECT_EQ(p.result, 0);
  std::string first = "eep w to 0x400 57 bytes\n";
  for (int i = 0; i < 57; ++i) {
    char cell[4];
    std::snprintf(cell, sizeof cell, "%02X", i);
    first += cell;
    // After every 32nd cell a newline takes the place of the dash; this comes at i = 31.
    if (i < 56) first += (i + 1) % 32 == 0 ? "\n" : "-";
  }
  EXPECT_EQ(p.out, first + "\neep w to 0x439 3 bytes\n39-3A-3B\n");
  const auto writes = Sent(0xF0, 0x08);
  ASSERT_EQ(writes.size(), 2u);
  // Bytes 2 to 4 of each write are the address low and high bytes and the count.
  EXPECT_EQ((Bytes{writes[0][2], writes[0][3], writes[0][4]}), (Bytes{0x00, 0x04, 57}));
  EXPECT_EQ((Bytes{writes[1][2], writes[1][3], writes[1][4]}), (Bytes{0x39, 0x04, 3}));
  for (int i = 0; i < 60; ++i) EXPECT_EQ(E2p()[0x400 + i], i);
}

TEST_F(E2pCommandsTest, ShortOrZeroWriteIsAFailure) {
  // The emulator reports 10 bytes written of 12. Any count below the request is a failure and is
  // printed with both numbers; a dropped reply prints "failed" instead.
  AddFault(Kind::E2pCount, 0xF0, 0x08, {}, 0, 1, 10);
  Printed p = Line("eep write=0x300,1,2,3,4,5,6,7,8,9,10,11,12");
  EXPECT_EQ(p.err, "e2p_write wrote 10 of 12 bytes\n");
  EXPECT_EQ(p.result, -1);
  AddFault(Kind::E2pCount, 0xF0, 0x08, {}, 0, 1, 0);
  p = Line("eep write=0x300,1");
  EXPECT_EQ(p.err, "e2p_write wrote 0 of 1 bytes\n");
  EXPECT_EQ(p.result, -1);
  AddFault(Kind::Drop, 0xF0, 0x08);
  p = Line("eep write=0x300,1");
  EXPECT_EQ(p.err, "e2p_write failed\n");
  EXPECT_EQ(p.result, -1);
}

TEST_F(E2pCommandsTest, ReadEndsOnZeroCountAndFollowsShortCounts) {
  // A zero count ends the read with a failure; the heading is printed, but no dump.
  AddFault(Kind::E2pCount, 0xF0, 0x09, {}, 0, 1, 0);
  Printed p = Line("eep read=0x200,16");
  EXPECT_EQ(p.err, "e2p_read failed\n");
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.out, "eep read from 0x200 16 bytes\n") << "no dump of unread memory";

  // A short count: the next piece starts where the box stopped.
  for (int i = 0; i < 16; ++i) E2p()[0x500 + i] = static_cast<uint8_t>(0xA0 + i);
  box_->ClearReceived();
  AddFault(Kind::E2pCount, 0xF0, 0x09, {}, 0, 1, 5);
  p = Line("eep read=0x500,16");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.out, "eep read from 0x500 16 bytes\n" + Row(0x500, 3, 0x500) + "\n");
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0xF0, 0x09, 0x00, 0x05, 16}, {0xF0, 0x09, 0x05, 0x05, 11}}));

  AddFault(Kind::Drop, 0xF0, 0x09);
  EXPECT_EQ(Line("eep read=0x200,2").err, "e2p_read failed\n");
}

TEST_F(E2pCommandsTest, Clear) {
  E2p()[0x300] = 1;
  E2p()[0x301] = 2;
  E2p()[0x302] = 3;
  RunTable({
      {"eep clear=0x300,2", "eep clear from 0x300 2 bytes\n", "", 0, {{0xF2, 0x07, 4, 0, 1, 0, 0x00, 0x03, 0x02, 0x00}}},
  });
  EXPECT_EQ(E2p()[0x300], 0xFF);
  EXPECT_EQ(E2p()[0x301], 0xFF);
  EXPECT_EQ(E2p()[0x302], 3);
  AddFault(Kind::Drop, 0xF2, 0x07);
  ShortSecond shortSecond;  // the clear times out
  // With no size given, one byte is cleared. When the request fails, the result is 1, and the
  // command layer's own "** send_req failed" is printed on standard output.
  const Printed p = Line("eep c 0x300");
  EXPECT_EQ(p.result, 1);
  EXPECT_EQ(p.out, "eep c from 0x300 1 bytes\n** send_req failed\n");
}

TEST_F(E2pCommandsTest, Cfg) {
  RunTable({
      {"cfg", "parameter required\n", "", -1, {}},
      {"cfg x", "", "", 0, {}},
  });
  // With all memory at 0xFF, each area reports "no list". The sub-words are matched regardless of
  // case.
  std::fill(E2p().begin(), E2p().end(), 0xFF);
  const Printed p = Line("cfg Read");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.out, "E2P Config Switch:\n  no list\nE2P Config PHY1:\n  no list\nE2P Config PHY2:\n  no list\n");
  // A list with a record of stored length 0 ends there.
  ASSERT_EQ(Line("cfg W").result, 0);
  // The second record sits right after the head record; 0x30 with stored length 0 ends the list,
  // so the switch part is its heading plus one record line.
  const size_t second = 0x200 + default_switch_list()[0].storedLength();
  E2p()[second] = 0x30;  // write record, stored length 0
  const Printed q = Line("cfg read");
  const std::string switchPart = q.out.substr(0, q.out.find("E2P Config PHY1"));
  EXPECT_EQ(std::count(switchPart.begin(), switchPart.end(), '\n'), 2) << switchPart;
  // A times value of -1 makes the emulator drop every write, so writing the defaults fails with
  // -1.
  AddFault(Kind::Drop, 0xF0, 0x08, {}, 0, -1);
  ShortSecond shortSecond;  // every write times out
  const Printed w = Line("cfg write");
  EXPECT_EQ(w.result, -1);
  EXPECT_EQ(w.err, "writing the default configuration failed\n");
}

// The listing of cfg read for one list: its heading, then a line per record.
std::string Listing(const char* heading, const std::vector<std::vector<uint8_t>>& records) {
  // Each record line begins with a blank, and each byte is printed as a blank and two hex digits,
  // so two blanks come before the first byte.
  std::string text = heading;
  for (const auto& record : records) {
    text += " ";
    for (uint8_t b : record) {
      char cell[4];
      std::snprintf(cell, sizeof cell, " %02X", b);
      text += cell;
    }
    text += "\n";
  }
  return text;
}

TEST_F(E2pCommandsTest, CfgReadListsLongListsWhole) {
  std::fill(E2p().begin(), E2p().end(), 0xFF);
  // The switch list: head, 150 register records, end (756 bytes of 1055).
  std::vector<std::vector<uint8_t>> switchList{{0x03, 0xBB, 0xCC}};
  for (int i = 0; i < 150; ++i)
    switchList.push_back({0x55, 0x06, static_cast<uint8_t>(i), static_cast<uint8_t>(i * 7), 0x00});
  switchList.push_back({0x13, 0xEE, 0xCC});
  // The PHY 0x18 list: head, then records of two bytes up to the area's end,
  // without an end record: the area's limit ends it.
  std::vector<std::vector<uint8_t>> phyList{{0x03, 0xBB, 0xCC}};
  // Records start after the 3-byte head and are added only while a whole two-byte record still
  // fits at or before kPhy1Area.last.
  size_t at = kPhy1Area.first + 3;
  while (at + 2 <= kPhy1Area.last) {
    phyList.push_back({0x32, static_cast<uint8_t>(at)});
    at += 2;
  }
  // Records are copied back to back; the address is kept in 16 bits.
  auto place = [this](uint16_t address, const std::vector<std::vector<uint8_t>>& list) {
    for (const auto& record : list) {
      std::copy(record.begin(), record.end(), E2p().begin() + address);
      address = static_cast<uint16_t>(address + record.size());
    }
  };
  place(kSwitchArea.first, switchList);
  place(kPhy1Area.first, phyList);
  // Over 100 records make sure a long list is listed whole, not cut short.
  ASSERT_GT(phyList.size(), 100u);

  const Printed p = Line("cfg read");
  EXPECT_EQ(p.result, 0);
  // The PHY2 area stays at 0xFF, so it reads "no list".
  EXPECT_EQ(p.out, Listing("E2P Config Switch:\n", switchList) + Listing("E2P Config PHY1:\n", phyList) +
                       "E2P Config PHY2:\n  no list\n");
}

}  // namespace
}  // namespace qelgui::testing
