/*
 * Tests answer_fits, which decides whether an answer from the box belongs to the request just
 * sent. It gets the request (type, command, data), the data's length, how many answer bytes the
 * caller will read, and the answer. Each Case is one row, and Check feeds it in with its label, so
 * a failing row names itself. The first table holds answers that must be taken though their unread
 * bytes differ or trail on. The second holds answers of another type, command, register, device or
 * ping, or ones too short, which must be refused.
 */
#include "device/switchlib/answer_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  const char* what;
  Bytes request;  // type, command, data
  size_t takes;   // answer bytes the caller reads
  Bytes answer;
  // The verdict answer_fits must return for this row.
  bool fits;
};

// The length passed is the request minus its type and command bytes, so each request here carries
// at least those two.
void Check(const Case& c) {
  EXPECT_EQ(answer_fits(c.request.data(), static_cast<uint32_t>(c.request.size() - 2), c.takes, c.answer.data(),
                        c.answer.size()),
            c.fits)
      << c.what;
}

// Send length 4 and receive length 9, each low byte first, then four data bytes; an answer fits
// only with 2 + 9 = 11 bytes, though the caller reads 2.
const Bytes kTableRead{0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x01, 0x03, 0x00, 0x07};  // 9 bytes back
// Send length 3 and receive length 4, so the answer needs 6 bytes; a request without its receive
// length never fits.
const Bytes kMibRead{0xF2, 0x01, 0x03, 0x00, 0x04, 0x00, 0x01, 0x10, 0x00};           // 4 bytes back
// Device 0x06, register 0x13: an answer echoing another device or register is refused, while an
// SMI read's register byte goes unchecked.
const Bytes kMdioRead{0xF0, 0x02, 0x06, 0x13, 0x00, 0x00};
const Bytes kSmiRead{0xF0, 0x06, 0x22, 0x00};
// The asked count 3 caps what is needed: a reported count of 9 needs only 3 bytes, and a count of
// 1 needs 1, so 2 bytes fit.
const Bytes kE2pRead{0xF0, 0x09, 0x00, 0x02, 0x03};  // 3 bytes at 0x200
const Bytes kE2pWrite{0xF0, 0x08, 0x00, 0x08, 1, 0x55};
// The eight bytes after the command must come back unchanged; one differing byte marks another
// ping's echo.
const Bytes kPing{0xF0, 0x04, 1, 2, 3, 4, 5, 6, 7, 8};

// A box may fill what the tool never reads as it likes, and send more than
// the tool reads: such answers are taken.
TEST(AnswerCheck, AnswersOfABoxThatFillsUnreadBytesDifferentlyFit) {
  // Answer types here go F0 to F1, F2 to F3, 60 to 6F and 50 to 5F, and bit timing set F0 41 is
  // taken when answered F1 42.
  const Case cases[] = {
      {"table read, 9 bytes", kTableRead, 2, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {"table read, a trailing byte", kTableRead, 2, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true},
      {"MIB read, 4 bytes", kMibRead, 2, {0xF3, 0x01, 1, 2, 3, 4}, true},
      {"MDIO read", kMdioRead, 6, {0xF1, 0x02, 0x06, 0x13, 0x34, 0x12}, true},
      {"MDIO read, trailing bytes", kMdioRead, 6, {0xF1, 0x02, 0x06, 0x13, 0x34, 0x12, 0, 0}, true},
      {"MDIO write, bare", {0xF0, 0x01, 0x06, 0x13, 1, 2}, 2, {0xF1, 0x01}, true},
      {"MDIO write, echoed", {0xF0, 0x01, 0x06, 0x13, 1, 2}, 2, {0xF1, 0x01, 0x06, 0x13, 1, 2}, true},
      {"MDIO write, other bytes", {0xF0, 0x01, 0x06, 0x13, 1, 2}, 2, {0xF1, 0x01, 0, 0, 0}, true},
      {"SMI read", kSmiRead, 4, {0xF1, 0x06, 0x22, 0x5A}, true},
      {"SMI read, register byte not echoed", kSmiRead, 4, {0xF1, 0x06, 0x00, 0x5A}, true},
      {"SMI write, other bytes", {0xF0, 0x05, 0x22, 1}, 2, {0xF1, 0x05, 0x21, 7}, true},
      {"E2P read, count and bytes", kE2pRead, 5, {0xF1, 0x09, 0x00, 0x02, 2, 0xA1, 0xA2}, true},
      {"E2P read, other address bytes", kE2pRead, 5, {0xF1, 0x09, 0xFF, 0xFF, 2, 0xA1, 0xA2}, true},
      {"E2P read, no address bytes filled", kE2pRead, 5, {0xF1, 0x09, 0, 0, 3, 0xA1, 0xA2, 0xA3}, true},
      {"E2P read, more reported than asked", kE2pRead, 5, {0xF1, 0x09, 0, 2, 9, 0xA1, 0xA2, 0xA3}, true},
      {"E2P read, a trailing byte", kE2pRead, 5, {0xF1, 0x09, 0, 2, 1, 0xA1, 0xA2}, true},
      {"E2P write", kE2pWrite, 5, {0xF1, 0x08, 0x00, 0x08, 1}, true},
      {"E2P write, other address bytes", kE2pWrite, 5, {0xF1, 0x08, 0x10, 0x00, 1}, true},
      {"E2P write, a trailing byte", kE2pWrite, 5, {0xF1, 0x08, 0x00, 0x08, 1, 0x55}, true},
      {"ping echo", kPing, 10, {0xF1, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"ping echo, a trailing byte", kPing, 10, {0xF1, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 0}, true},
      {"version, trailing bytes", {0x60, 0x80}, 6, {0x6F, 0x80, 0, 0, 9, 0x50, 0, 0}, true},
      {"system name of any length", {0x60, 0x82}, 2, {0x6F, 0x82, 'Z', 'Q', 0}, true},
      {"bit timing set answered by F1 42", {0xF0, 0x41, 1}, 2, {0xF1, 0x42}, true},
      {"bit timing get, none wanted", {0xF0, 0x42}, 2, {0x6F, 0x42}, true},
      {"pulse get, long", {0xF0, 0x60}, 10, {0xF1, 0x60, 1, 0, 0, 0, 2, 0, 0, 0, 0}, true},
      {"acknowledgement with data", {0xF0, 0x49}, 2, {0xF1, 0x49, 1}, true},
      {"wake-up line", {0x50, 0x30, 3}, 3, {0x5F, 0x30, 1}, true},
  };
  for (const auto& c : cases) Check(c);
}

// Another request's answer, or one too short for what the caller reads,
// never fits.
TEST(AnswerCheck, AnotherRequestsOrAShortAnswerDoesNotFit) {
  // Power on 50 10 fails when answered with command 1F or type 6F, and version 60 80 fails when
  // answered with type F1.
  const Case cases[] = {
      {"table read, one byte short", kTableRead, 2, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"table read answered as a dynamic MAC read", kTableRead, 2, {0xF3, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {"MIB read, a table answer", kMibRead, 2, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {"MIB read, no receive length sent", {0xF2, 0x01, 0x03}, 2, {0xF3, 0x01, 1, 2, 3, 4}, false},
      {"MDIO read of another register", kMdioRead, 6, {0xF1, 0x02, 0x06, 0x23, 0x34, 0x12}, false},
      {"MDIO read of another device", kMdioRead, 6, {0xF1, 0x02, 0x18, 0x13, 0x34, 0x12}, false},
      {"MDIO read, no value", kMdioRead, 6, {0xF1, 0x02, 0x06, 0x13}, false},
      {"MDIO read answered as a write", kMdioRead, 6, {0xF1, 0x01, 0x06, 0x13, 0x34, 0x12}, false},
      {"SMI read, no value", kSmiRead, 4, {0xF1, 0x06, 0x22}, false},
      {"E2P read, no count", kE2pRead, 5, {0xF1, 0x09, 0x00, 0x02}, false},
      {"E2P read, fewer bytes than its count", kE2pRead, 5, {0xF1, 0x09, 0x00, 0x02, 3, 0xA1, 0xA2}, false},
      {"E2P read, fewer bytes than asked of a larger count", kE2pRead, 5, {0xF1, 0x09, 0, 2, 9, 0xA1}, false},
      {"E2P write, no count", kE2pWrite, 5, {0xF1, 0x08, 0x00, 0x08}, false},
      {"E2P write answered as a read", kE2pWrite, 5, {0xF1, 0x09, 0x00, 0x08, 1, 0x55}, false},
      {"another ping's echo", kPing, 10, {0xF1, 0x04, 1, 2, 3, 4, 5, 6, 7, 9}, false},
      {"ping echo cut short", kPing, 10, {0xF1, 0x04, 1, 2, 3, 4, 5, 6, 7}, false},
      {"version, short", {0x60, 0x80}, 6, {0x6F, 0x80, 0, 0, 9}, false},
      {"version of another kind", {0x60, 0x80}, 6, {0x6F, 0x81, 0, 0, 9, 0x50}, false},
      {"version with the answer type of F0", {0x60, 0x80}, 6, {0xF1, 0x80, 0, 0, 9, 0x50}, false},
      {"power on answered as off", {0x50, 0x10}, 2, {0x5F, 0x1F}, false},
      {"power on answered with another type", {0x50, 0x10}, 2, {0x6F, 0x10}, false},
      {"filter block, command byte 6F", {0xF0, 0x48}, 36, Bytes(36, 0x6F), false},
      {"pulse get, short", {0xF0, 0x60}, 10, {0xF1, 0x60, 1, 0, 0, 0, 2, 0, 0}, false},
      {"no command byte", {0x60, 0x80}, 2, {0x6F}, false},
  };
  for (const auto& c : cases) Check(c);
}

}  // namespace
