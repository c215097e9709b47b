#include "device/switchlib/answer_check.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

struct Case {
  const char* what;
  Bytes request;  // type, command, data
  Bytes answer;
  bool fits;
};

TEST(AnswerCheck, AnAnswerFitsOnlyItsOwnRequest) {
  const Bytes mibRead{0xF2, 0x01, 0x03, 0x00, 0x04, 0x00, 0x01, 0x10, 0x00};   // port 1, counter 0x10
  const Bytes tableRead{0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x01, 0x03, 0x00, 0x07};
  const Bytes mdioRead{0xF0, 0x02, 0x06, 0x13, 0x00, 0x00};
  const Bytes e2pRead{0xF0, 0x09, 0x00, 0x02, 0x03};
  const Case cases[] = {
      {"table read, 9 bytes", tableRead, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true},
      {"table read, one byte short", tableRead, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}, false},
      {"table read, one byte over", tableRead, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false},
      {"table read answered as a dynamic MAC read", tableRead, {0xF3, 0x02, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {"MIB read, 4 bytes", mibRead, {0xF3, 0x01, 1, 2, 3, 4}, true},
      {"MIB read, a table answer", mibRead, {0xF3, 0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9}, false},
      {"MDIO read", mdioRead, {0xF1, 0x02, 0x06, 0x13, 0x34, 0x12}, true},
      {"MDIO read of another register", mdioRead, {0xF1, 0x02, 0x06, 0x23, 0x34, 0x12}, false},
      {"MDIO read of another device", mdioRead, {0xF1, 0x02, 0x18, 0x13, 0x34, 0x12}, false},
      {"MDIO read, no value", mdioRead, {0xF1, 0x02, 0x06, 0x13}, false},
      {"MDIO write, bare", {0xF0, 0x01, 0x06, 0x13, 1, 2}, {0xF1, 0x01}, true},
      {"MDIO write, echoed", {0xF0, 0x01, 0x06, 0x13, 1, 2}, {0xF1, 0x01, 0x06, 0x13, 1, 2}, true},
      {"MDIO write, another register echoed", {0xF0, 0x01, 0x06, 0x13, 1, 2}, {0xF1, 0x01, 0x06, 0x14, 1, 2}, false},
      {"SMI read", {0xF0, 0x06, 0x22, 0}, {0xF1, 0x06, 0x22, 0x5A}, true},
      {"SMI read of another register", {0xF0, 0x06, 0x22, 0}, {0xF1, 0x06, 0x23, 0x5A}, false},
      {"SMI write, another register echoed", {0xF0, 0x05, 0x22, 1}, {0xF1, 0x05, 0x21, 1}, false},
      {"E2P read, count and bytes", e2pRead, {0xF1, 0x09, 0x00, 0x02, 2, 0xA1, 0xA2}, true},
      {"E2P read, fewer bytes than its count", e2pRead, {0xF1, 0x09, 0x00, 0x02, 3, 0xA1, 0xA2}, false},
      {"E2P read of another address", e2pRead, {0xF1, 0x09, 0x01, 0x02, 2, 0xA1, 0xA2}, false},
      {"E2P write", {0xF0, 0x08, 0x00, 0x08, 1, 0x55}, {0xF1, 0x08, 0x00, 0x08, 1}, true},
      {"E2P write of another address", {0xF0, 0x08, 0x00, 0x08, 1, 0x55}, {0xF1, 0x08, 0x10, 0x08, 1}, false},
      {"ping echo", {0xF0, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}, {0xF1, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}, true},
      {"another ping's echo", {0xF0, 0x04, 1, 2, 3, 4, 5, 6, 7, 8}, {0xF1, 0x04, 1, 2, 3, 4, 5, 6, 7, 9}, false},
      {"version", {0x60, 0x80}, {0x6F, 0x80, 0, 0, 9, 0x50}, true},
      {"version, short", {0x60, 0x80}, {0x6F, 0x80, 0, 0, 9}, false},
      {"system name of any length", {0x60, 0x82}, {0x6F, 0x82, 'Z', 'Q', 0}, true},
      {"power on answered as off", {0x50, 0x10}, {0x5F, 0x1F}, false},
      {"bit timing set answered by F1 42", {0xF0, 0x41, 1}, {0xF1, 0x42}, true},
      {"filter block", {0xF0, 0x48}, Bytes(36, 0x6F), false},  // command byte 6F, not 48
      {"pulse get", {0xF0, 0x60}, {0xF1, 0x60, 1, 0, 0, 0, 2, 0, 0, 0}, true},
      {"pulse get, long", {0xF0, 0x60}, {0xF1, 0x60, 1, 0, 0, 0, 2, 0, 0, 0, 0}, false},
      {"wake-up line", {0x50, 0x30, 3}, {0x5F, 0x30, 1}, true},
      {"no command byte", {0x60, 0x80}, {0x6F}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(answer_fits(c.request.data(), static_cast<uint32_t>(c.request.size() - 2), c.answer.data(),
                          c.answer.size()),
              c.fits)
        << c.what;
  }
}

}  // namespace
