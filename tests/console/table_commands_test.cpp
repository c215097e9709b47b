// Console commands on the switch: mirroring, counters, the tables, the
// port-based VLAN membership and the MDIO self-tests.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "device/switchlib/tables.h"
#include "tests/console/console_fixture.h"
#include "tests/device/switchlib/mac_text_cases.h"

namespace qelgui::testing {
namespace {

using Kind = emu::Fault::Kind;

// Each test runs console lines through the ConsoleFixture helpers; a RunTable row gives the line,
// the expected standard output, error output and result, and the messages the box should receive.
class TableCommandsTest : public ConsoleFixture {};

// Requests of the generic table request: F2 command, send length, receive
// length, data.
Bytes TableRequest(uint8_t command, Bytes data, uint16_t receive) {
  // Both lengths go low byte first with the high byte fixed at 0, so data and receive lengths stay
  // below 256; TableRequest(4, {0, 2, 0, 8}, 9) gives F2 04 04 00 09 00 00 02 00 08.
  Bytes m = {0xF2, command, static_cast<uint8_t>(data.size()), 0, static_cast<uint8_t>(receive), 0};
  for (uint8_t b : data) m.push_back(b);
  return m;
}

// A port's mode sits in the top three bits of its SMI register (0x31 for port 2, 0x21 for port 1):
// the command reads the register, then writes the mode with the register's other bits, so mode
// 0x60 with 0x1E gives 0x7E. A bare port only reads; port 5 or an unknown mode is refused with
// nothing printed.
TEST_F(TableCommandsTest, Sniff) {
  RunTable({
      {"sniff 2 rxtx", "sniff mode(60) on port(2)\n", "", 0, {{0xF0, 0x06, 0x31, 0x00}, {0xF0, 0x05, 0x31, 0x7E}}},  // membership bits kept
      {"sniff 2", "sniff mode(60) on port(2)\n", "", 0, {{0xF0, 0x06, 0x31, 0x00}}},
      {"sniff 1=MIRROR", "sniff mode(80) on port(1)\n", "", 0, {{0xF0, 0x06, 0x21, 0x00}, {0xF0, 0x05, 0x21, 0x9E}}},
      {"sniff 2 of", "sniff mode(00) on port(2)\n", "", 0, {{0xF0, 0x06, 0x31, 0x00}, {0xF0, 0x05, 0x31, 0x1E}}},
      {"sniff 5", "", "", -1, {}},
      {"sniff 2 sideways", "", "", -1, {}},
      {"sniff", "", "invalid port", -1, {}},
      {"sniff x", "", "invalid port", -1, {}},
  });
  // Port 1's register holds the MIRROR mode 0x80 in those three bits, so the write reached the
  // switch model.
  EXPECT_EQ(Sw().SmiRead(0x21) & 0xE0, 0x80);
  // A write that fails says so.
  AddFault(Kind::Drop, 0xF0, 0x05);
  // With the write dropped, the mode line is still printed before the failure goes to the error
  // output.
  Printed p = Line("sniff 3 tx");
  EXPECT_EQ(p.out, "sniff mode(20) on port(3)\n");
  EXPECT_EQ(p.err, "setting sniff mode for port(3) failed\n");
  EXPECT_EQ(p.result, -1);
  AddFault(Kind::Drop, 0xF0, 0x06);
  // With the read dropped, the message names the getting step, not the setting one.
  p = Line("sniff 3");
  EXPECT_EQ(p.err, "getting sniff mode for port(3) failed\n");
}

TEST_F(TableCommandsTest, MibPorts) {
  // The printed number is the counter without its top bits: 0x40000005 prints RxBroadcast(5), and
  // bit 31 of 0xC0000007 shows as the o mark in the first brackets before RxMulticast(7).
  Sw().SetCounter(2, 0x0B, 0x40000000u | 5);
  Sw().SetCounter(3, 0x0C, 0x80000000u | 0x40000000u | 7);
  Printed p = Line("mib 2");
  EXPECT_EQ(p.out, "MIB: P2 ( )( ) RxBroadcast(5)\n");
  EXPECT_EQ(p.result, 0);
  // Ports run 1 to 4; port 0, port 5 and a non-number are refused before any message goes out, and
  // the log cleared for each line shows that.
  for (const char* line : {"mib 5", "mib 0", "mib x"}) {
    box_->ClearReceived();
    p = Line(line);
    EXPECT_EQ(p.err, "invalid port") << line;
    EXPECT_EQ(p.out, "") << line;
    EXPECT_EQ(p.result, -1) << line;
    EXPECT_TRUE(Sent().empty()) << line;
  }
  // All ports; port 3's RxBroadcast read fails: invalid, never port 2's 5.
  AddFault(Kind::Drop, 0xF2, 0x01, {3, 0x0B, 0x00}, 4);
  // Each of the four ports ends its block with a newline, so ports 1 and 4, which show no counter,
  // give bare blank lines; the failed read prints send_req's message, then the (!) mark with 0.
  p = Line("mib");
  EXPECT_EQ(p.out,
            "\nMIB: P2 ( )( ) RxBroadcast(5)\n\n"
            "** send_req failed\nMIB: P3 ( )(!) RxBroadcast(0)\nMIB: P3 (o)( ) RxMulticast(7)\n\n\n");
}

// The listing gives the entry count first, then the learned address with its port.
TEST_F(TableCommandsTest, MacListsTheLearnedTable) {
  const uint8_t mac[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
  Sw().AddLearned(mac, 1, 3);
  const Printed p = Line("mac");
  EXPECT_EQ(p.out, "Dynamic MAC address table has 1 entries.\n00:11:22:33:44:55 on port 3\n");
  EXPECT_EQ(p.result, 0);
}

TEST_F(TableCommandsTest, Tab) {
  // Entry 2 gets known bytes for the read row; the request data is table 0, index low and high
  // byte, then 8, the entry size, and a write adds the eight bytes and a 0.
  Sw().SetStaticMacEntry(2, {1, 2, 3, 4, 5, 6, 7, 8});
  RunTable({
      {"tab smac 2", "01 02 03 04 05 06 07 08\n", "", 0, {TableRequest(4, {0, 2, 0, 8}, 9)}},
      {"tab smac 4 1 2 3 4 5 6 7 0", "", "", 0, {TableRequest(5, {0, 4, 0, 8, 1, 2, 3, 4, 5, 6, 7, 0, 0}, 1)}},
      {"tab smac 4 1 2 3", "", "process_cmd_ind_tab: number of data bytes (3) does not match entry size (8)", -1, {}},
      {"tab dmac 3 1 2 3", "", "process_cmd_ind_tab: dmac-table is read-only\n", -1, {}},
      {"tab", "", "table name required\n", -1, {}},
      {"tab xy", "", "invalid table xy\n", -1, {}},
      {"tab smac zz", "", "process_cmd_ind_tab: invalid entry_idx zz\n", -1, {}},
      {"tab smac 1-zz", "", "process_cmd_ind_tab: invalid end_entry_idx zz\n", -1, {}},
      {"tab smac 1 2 zz", "", "process_cmd_ind_tab: invalid data zz\n", -1, {}},
      {"tab vlan 0-0x10000", "", "process_cmd_ind_tab: invalid end_entry_idx 65536\n", -1, {}},
  });
  // The write row reached the model: entry 4 holds exactly the eight typed bytes.
  EXPECT_EQ(Sw().StaticMacEntry(4), (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 0}));

  Printed p = Line("tab dmac 3");
  // Each byte prints as two hex digits and a space or newline, three characters, so the nine-byte
  // dmac entry gives 27.
  EXPECT_EQ(p.out.size(), 9u * 3u) << "nine bytes: " << p.out;
  p = Line("tab vlan 4-7");
  // Indices 4 to 7 are inclusive, giving four lines; the first ends at character 20, the seventh
  // byte's separator.
  EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 4);
  EXPECT_EQ(p.out.find('\n'), 7u * 3u - 1u) << "seven bytes a group";
  // all covers indices 0 to 31 of the static MAC table, one line each.
  p = Line("tab smac all");
  EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 32);

  // The first failed read ends the command: send_req's message is the only output and the error
  // names the table.
  AddFault(Kind::Drop, 0xF2, 0x04);
  p = Line("tab mib 25-36");
  EXPECT_EQ(p.err, "failed to read entry from mib table\n");
  EXPECT_EQ(p.out, "** send_req failed\n");
  EXPECT_EQ(p.result, -1);
}

TEST_F(TableCommandsTest, Smac) {
  // The FID keeps only its low seven bits (0x8A stores 0x0A), yes no yes set use_fid, st_override
  // and valid, 1001 becomes ports 0x9, and the MAC is stored and echoed last octet first.
  Printed p = Line("smac 5 0x8A yes no yes 1001 80:01:02:03:04:05");
  EXPECT_EQ(p.out, "process_cmd_smac 05 04 03 02 01 80 \n");
  EXPECT_EQ(p.result, 0);
  const StaticMacFields f = smac_decode(Sw().StaticMacEntry(5).data());
  EXPECT_EQ(f.fid, 0x0A) << "low 7 bits";
  EXPECT_EQ(f.useFid, 1);
  EXPECT_EQ(f.stOverride, 0);
  EXPECT_EQ(f.valid, 1);
  EXPECT_EQ(f.ports, 0x9);
  EXPECT_EQ((std::vector<uint8_t>(f.mac, f.mac + 6)), (std::vector<uint8_t>{5, 4, 3, 2, 1, 0x80}));

  // Reading shows the same fields with x and - for the flags and the MAC back in typed order.
  p = Line("smac 5");
  EXPECT_EQ(p.out, " 5 fid(0A) use_fid(x) st_ovrd(-) valid(x) ports(1001) MAC(80:01:02:03:04:05)\n");
  EXPECT_EQ(p.result, -1);
  // Ranges are inclusive, 4-6 giving three lines, and a bare smac lists all 32 entries.
  p = Line("smac 4-6");
  EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 3);
  p = Line("smac");
  EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 32);

  // Indices run 0 to 31, so 32 and an end of 40 are refused; a line that stops before the ports
  // and address is incomplete.
  RunTable({
      {"smac 32", "", "process_cmd_smac: invalid start index (32) or end index (32)\n", -1, {}},
      {"smac 3-40", "", "process_cmd_smac: invalid start index (3) or end index (40)\n", -1, {}},
      {"smac q", "", "process_cmd_smac: invalid entry_idx q\n", -1, {}},
      {"smac 5 zz", "", "process_cmd_smac: invalid FID zz\n", -1, {}},
      {"smac 5 1 yes no", "", "process_cmd_smac: incomplete static Mac table entry\n", -1, {}},
      {"smac 5 1 y y y zz aa:bb", "", "invalid forward ports", -1, {}},
  });

  // Entries whose read fails are skipped.
  AddFault(Kind::Drop, 0xF2, 0x04, {0, 5, 0}, 4);
  // Unlike tab, a failed read skips only its entry: index 5 is dropped, 6 still prints.
  p = Line("smac 4-6");
  EXPECT_EQ(p.out.find(" 5 "), std::string::npos) << p.out;
  EXPECT_NE(p.out.find(" 6 "), std::string::npos) << p.out;
}

// An address the MAC parser stops in would be written as zeros past the
// typo: it is refused and nothing is sent. The parser's own forms (0x, short
// numbers, fewer than six fields) still go through.
TEST_F(TableCommandsTest, SmacRefusesAnAddressItCannotRead) {
  // Entry 1 starts with known bytes, so a refused write that still reached the switch would show.
  const std::vector<uint8_t> kept = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xE2, 0x05};
  Sw().SetStaticMacEntry(1, kept);
  // Only the last row writes, to entry 6: 0x80:1:2:3:4 gets 00 for its missing sixth octet and is
  // stored as 00 04 03 02 01 80, then E2 (flags 0xE0 plus ports 0001 shifted up one, 0x02) and FID
  // 01.
  RunTable({
      {"smac 1 0 y y y 1111 zz:zz", "", "process_cmd_smac: invalid MAC address zz:zz\n", -1, {}},
      {"smac 1 0 y y y 1111 00:zz", "", "process_cmd_smac: invalid MAC address 00:zz\n", -1, {}},
      {"smac 1 0 y y y 1111 00:11:22:33:44:5g", "", "process_cmd_smac: invalid MAC address 00:11:22:33:44:5g\n", -1, {}},
      {"smac 1 0 y y y 1111 00-11-22-33-44-55", "", "process_cmd_smac: invalid MAC address 00-11-22-33-44-55\n", -1, {}},
      {"smac 1 0 y y y 1111 00::11:22:33:44", "", "process_cmd_smac: invalid MAC address 00::11:22:33:44\n", -1, {}},
      {"smac 1 0 y y y 1111 11:22:33:44:55:66:77", "", "process_cmd_smac: invalid MAC address 11:22:33:44:55:66:77\n", -1, {}},
      {"smac 1 0 y y y 1111 0x", "", "process_cmd_smac: invalid MAC address 0x\n", -1, {}},
      {"smac 6 1 y y y 0001 0x80:1:2:3:4", "process_cmd_smac 00 04 03 02 01 80 \n", "", 0,
       {TableRequest(5, {0, 6, 0, 8, 0x00, 0x04, 0x03, 0x02, 0x01, 0x80, 0xE2, 0x01, 0}, 1)}},
  });
  // Entry 1 is unchanged after all the refused rows.
  EXPECT_EQ(Sw().StaticMacEntry(1), kept);
}

// The shared table's texts as the address of an smac line: written whole,
// or refused with the text as typed and nothing sent. An address above FF
// in a piece, with a seventh piece, or cut by the line's own separators
// ("0011.2233.4455") was written cut and reported as done.
TEST_F(TableCommandsTest, SmacWritesAnAddressWholeOrNotAtAll) {
  // Each case resets entry 1 to these bytes, so a refused case is never judged against an earlier
  // case's write.
  const std::vector<uint8_t> kept = {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0xE2, 0x05};
  for (const MacTextCase& c : kMacTextCases) {
    SCOPED_TRACE(c.text);
    Sw().SetStaticMacEntry(1, kept);
    // Clearing the log leaves only this line's messages in sent.
    box_->ClearReceived();
    const Printed p = Line(std::string("smac 1 0 y y y 1111 ") + c.text);
    std::vector<Bytes> sent;
    for (const auto& m : box_->Received()) sent.push_back(m.bytes);
    // A case with console false must be refused: exact message, no output, nothing sent, entry
    // unchanged.
    if (!c.console) {
      EXPECT_EQ(p.err, std::string("process_cmd_smac: invalid MAC address ") + c.text + "\n");
      EXPECT_EQ(p.out, "");
      EXPECT_EQ(p.result, -1);
      EXPECT_TRUE(sent.empty());
      EXPECT_EQ(Sw().StaticMacEntry(1), kept);
      continue;
    }
    const std::array<uint8_t, 6> octets = MacOctets(c.address);
    // The entry holds the address last octet first, as the smac echo prints it.
    std::vector<uint8_t> entry(octets.rbegin(), octets.rend());
    entry.insert(entry.end(), {0xFE, 0x00});  // use FID, override, valid, ports 1111; FID 0
    char printed[64];
    // The console echoes the six stored bytes in entry order, each as two hex digits and a space.
    std::snprintf(printed, sizeof printed, "process_cmd_smac %02X %02X %02X %02X %02X %02X \n", entry[0], entry[1],
                  entry[2], entry[3], entry[4], entry[5]);
    EXPECT_EQ(p.out, printed);
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.result, 0);
    // Table 0, index 1 low and high, entry size 8, then the entry and a trailing 0, with one byte
    // expected back.
    Bytes data = {0, 1, 0, 8};
    data.insert(data.end(), entry.begin(), entry.end());
    data.push_back(0);
    EXPECT_EQ(sent, (std::vector<Bytes>{TableRequest(5, data, 1)}));
    EXPECT_EQ(Sw().StaticMacEntry(1), entry);
  }
}

TEST_F(TableCommandsTest, Vlan) {
  // VID 5 lies in group 1, slot 1 (5 / 4 = 1, 5 % 4 = 1), so FID 77, the valid flag and ports 1001
  // = 0x9 land in entries[1] of that group.
  Printed p = Line("vlan 5 77 yes 1001");
  EXPECT_EQ(p.out, "vid(0005) fid(077) valid(x) ports(1001)\n");
  EXPECT_EQ(p.result, 0);
  VlanEntry entries[4];
  vlan_group_decode(1, Sw().VlanGroup(1).data(), entries);
  EXPECT_EQ(entries[1].fid, 77);
  EXPECT_EQ(entries[1].valid, 1);
  EXPECT_EQ(entries[1].ports, 0x9);

  box_->ClearReceived();
  // Only VID 5 was set; its neighbours in the same group read as FID 0, invalid, no ports.
  p = Line("vlan 4-7");
  EXPECT_EQ(p.out,
            "vid(0004) fid(000) valid(-) ports(0000)\nvid(0005) fid(077) valid(x) ports(1001)\n"
            "vid(0006) fid(000) valid(-) ports(0000)\nvid(0007) fid(000) valid(-) ports(0000)\n");
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(Sent(0xF2, 0x04).size(), 4u) << "each VID reads its group anew";
  // VIDs stop at 4095, and ports take only binary digits, so 3 is refused.
  RunTable({
      {"vlan 4096", "", "process_cmd_vlan: invalid start index (4096) or end index (4096)\n", -1, {}},
      {"vlan 5 77", "", "process_cmd_vlan: incomplete static Mac table entry\n", -1, {}},
      {"vlan 5 x yes 1", "", "process_cmd_vlan: invalid FID x\n", -1, {}},
      {"vlan 5 1 yes 3", "", "invalid forward ports", -1, {}},
  });
}

TEST_F(TableCommandsTest, Pvlan) {
  // Port 4's membership is bits 4 to 1 of device 0x06 register 0x51: the command reads it, then
  // writes 0x0012, which is 1001 = 0x9 shifted up one. Membership takes at most four 0 or 1
  // digits, and 0x104 is read as port 260.
  RunTable({
      {"pvlan 4 1001", "setting port(4) membership(09)\n", "", 0,
       {{0xF0, 0x02, 0x06, 0x51, 0x00, 0x00}, {0xF0, 0x01, 0x06, 0x51, 0x12, 0x00}}},
      {"pvlan 4", "port(4) 09\n", "", 0, {{0xF0, 0x02, 0x06, 0x51, 0x00, 0x00}}},
      // Four ports make four bits.
      {"pvlan 4 10000", "", "invalid membership 10000 (four ports: 0000 to 1111)\n", -1, {}},
      {"pvlan 4 2", "", "invalid membership 2 (four ports: 0000 to 1111)\n", -1, {}},
      {"pvlan x", "", "invalid port", -1, {}},
      {"pvlan 5", "", "failed to get port vlan membership\n", -1, {}},
      {"pvlan 0x104 1", "setting port(260) membership(01)\n", "failed to set port vlan membership\n", -1, {}},
  });
  // The written membership is read back from bits 4 to 1.
  const uint16_t reg = Sw().Register(0x06, 0x51);
  EXPECT_EQ((reg >> 1) & 0x0F, 0x9);

  // Port 2's read fails: -1 as eight F digits and four 1 bits.
  AddFault(Kind::Drop, 0xF0, 0x02, {0x06, 0x31}, 0);
  // A failed read does not stop the listing: the result stays 0 and each of the four ports has a
  // line.
  const Printed p = Line("pvlan");
  EXPECT_EQ(p.result, 0);
  EXPECT_NE(p.out.find("port(2) 1111 (FFFFFFFF)\n"), std::string::npos) << p.out;
  EXPECT_NE(p.out.find("port(4) 1001 (09)\n"), std::string::npos) << p.out;
  EXPECT_EQ(std::count(p.out.begin(), p.out.end(), '\n'), 4);
  // SHOW in capitals lists like a bare pvlan, starting with port 1.
  EXPECT_EQ(Line("pvlan SHOW").out.find("port(1) "), 0u);
}

TEST_F(TableCommandsTest, TestMdioPassesAndRestoresRegisters) {
  // The starting values differ from every test value, so the checks below show each register was
  // restored rather than left at a written value.
  box_->SetMdioRegister(0x18, 0x00, 0x3100);
  box_->SetMdioRegister(0x19, 0x00, 0x2100);
  Sw().SetRegister(0x06, 0x22, 0x44);
  // Every result goes to the error output, and each write test alternates its two values 100
  // times.
  const Printed p = Line("test mdio");
  EXPECT_EQ(p.out, "");
  EXPECT_EQ(p.err,
            "mdio_reg_read_test(0x18, 0x03, 0x5CC2, 100) passed\n"
            "mdio_reg_read_test(0x19, 0x03, 0x5CC2, 100) passed\n"
            "mdio_reg_read_test(0x06, 0x00, 0x95, 100) passed\n"
            "mdio_reg_write_test(0x18, 0x00, 0x200, 0x208, 100) passed\n"
            "mdio_reg_write_test(0x19, 0x00, 0x200, 0x208, 100) passed\n"
            "mdio_reg_write_test(0x06, 0x22, 0x06, ~0x06, 100) passed\n");
  EXPECT_EQ(box_->MdioRegister(0x18, 0x00), 0x3100);
  EXPECT_EQ(box_->MdioRegister(0x19, 0x00), 0x2100);
  EXPECT_EQ(Sw().Register(0x06, 0x22), 0x44);
  // The writes alternate, starting with the second value and ending with the first.
  const auto writes = MdioWrites();
  // At least the first write test's 100 writes, which are PHY 0x18's, with later tests and
  // restores after them.
  ASSERT_GE(writes.size(), 100u);
  EXPECT_EQ(writes[0].device, 0x18);
  EXPECT_EQ(writes[0].value, 0x208);
  EXPECT_EQ(writes[99].value, 0x200);
}

// A dropped read and a wrong value each fail only their own test; the tests after them still run.
TEST_F(TableCommandsTest, TestMdioFaults) {
  // A read of one PHY's register gets no answer; another reads a wrong value.
  AddFault(Kind::Drop, 0xF0, 0x02, {0x19, 0x03}, 0);
  // 0x1234 differs from the expected 0x5CC2, so PHY 0x18's read test reports both values.
  Sw().SetRegister(0x18, 0x03, 0x1234);
  Printed p = Line("test mdio");
  EXPECT_NE(p.err.find("mdio_reg_read_test read invalid value after 99 loops (1234 != 5CC2), phyad(18) regad(03)\n"
                       "mdio_reg_read_test(0x18, 0x03, 0x5CC2, 100) failed\n"),
            std::string::npos)
      << p.err;
  EXPECT_NE(p.err.find("mdio_reg_read_test: mdio_read failed after 99 loops, , phyad(19) regad(03)\n"
                       "mdio_reg_read_test(0x19, 0x03, 0x5CC2, 100) failed\n"),
            std::string::npos)
      << p.err;
  // The switch register's write test still passes after the two failed read tests.
  EXPECT_NE(p.err.find("mdio_reg_write_test(0x06, 0x22, 0x06, ~0x06, 100) passed\n"), std::string::npos);

  // A write-test read that fails midway: the register is still restored.
  Sw().SetRegister(0x18, 0x03, 0x5CC2);
  box_->SetMdioRegister(0x18, 0x00, 0x3100);
  // Only the dropped write of 0x208 applies now, and PHY 0x18 register 3 is back at 0x5CC2 so its
  // read test passes.
  box_->ClearFaults();
  emu::Fault f;
  f.kind = Kind::Drop;
  f.type = 0xF0;
  f.command = 0x01;
  f.data = {0x18, 0x00, 0x08, 0x02};  // a write of 0x208 to PHY 0x18 register 0
  box_->AddFault(f);
  p = Line("test mdio");
  EXPECT_NE(p.err.find("mdio_reg_write_test: mdio_read failed after 99 loops, , phyad(18) regad(00)\n"), std::string::npos)
      << p.err;
  // The write test's restore still ran after its failure.
  EXPECT_EQ(box_->MdioRegister(0x18, 0x00), 0x3100);
  // A bare test runs no test and prints nothing.
  EXPECT_EQ(Line("test").err, "");
}

}  // namespace
}  // namespace qelgui::testing
