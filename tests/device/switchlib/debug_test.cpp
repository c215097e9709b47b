/*
 * Pins the text format of hex_dump, hex_print and dbg_printf. The first two are read back by
 * capturing stdout, and dbg_printf through a DebugCapture that returns its lines.
 */
#include "device/switchlib/debug.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

// Dump returns what hex_dump prints for the data placed at address start.
std::string Dump(const std::vector<uint8_t>& data, uint32_t start) {
  ::testing::internal::CaptureStdout();
  hex_dump(data.data(), static_cast<uint32_t>(data.size()), start);
  return ::testing::internal::GetCapturedStdout();
}

// Rows begin at the start address rounded down to 16, with ".." for positions before it. The
// address has as many digits as the end address needs: 0x0FFF + 1 = 0x1000 gives "0FF0", while
// 0x203 + 4 = 0x207 gives "200". A partial row ends "04 \n", whereas a full row ends with an extra
// blank line.
TEST(HexDump, RowsAlignToSixteenWithAddressWidthOfTheEnd) {
  EXPECT_EQ(Dump({1, 2, 3, 4}, 0x203), "200: .. .. .. 01 02 03 04 \n");
  std::vector<uint8_t> row(16);
  for (int i = 0; i < 16; ++i) row[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Dump(row, 0x200), "200: 00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F\n\n");
  EXPECT_EQ(Dump({0xAB}, 0x0FFF), "0FF0: .. .. .. .. .. .. .. .. .. .. .. .. .. .. .. AB\n\n");
}

// The prefix is printed once, and nullptr prints none. The separator follows every byte except one
// that ends a line; with 2 the line breaks after two bytes, and the last line ends with the
// separator and a newline.
TEST(HexPrint, PrefixSeparatorAndLineBreaks) {
  const std::vector<uint8_t> bytes{0xAA, 0xBB, 0xCC};
  ::testing::internal::CaptureStdout();
  hex_print("HDLC: ", bytes.data(), 3, 80, " ");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "HDLC: AA BB CC \n");
  ::testing::internal::CaptureStdout();
  hex_print(nullptr, bytes.data(), 3, 2, "-");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "AA-BB\nCC-\n");
}

// A message already ending in "\n" is kept as it is. The 5000-character text is cut and its
// trailing blanks removed, leaving the 4090 x's ended with "\r\n".
TEST(DbgPrintf, LongTextIsCutTrimmedAndEndedWithCrLf) {
  DebugCapture capture;
  dbg_printf("ERROR in type(%02X) cmd(%02X)\n", 0x42, 0x07);
  std::string text(4090, 'x');
  text += std::string(910, ' ');
  dbg_printf("%s", text.c_str());
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "ERROR in type(42) cmd(07)\n");
  EXPECT_EQ(lines[1], std::string(4090, 'x') + "\r\n");
}

}  // namespace
}  // namespace qelgui::testing
