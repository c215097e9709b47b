// The one reader of a UTF-8 character that the configuration files and the
// console window share: where each form's range begins and ends.
#include <gtest/gtest.h>

#include <string>

#include "platform/utf8.h"

namespace qelgui::platform {
namespace {

TEST(Utf8, EachFormIsReadWithinItsRangeAndNothingElse) {
  struct Case {
    std::string bytes;
    size_t length;  // 0: no character starts there
    uint32_t code;
  };
  const Case cases[] = {
      {"A", 1, 0x41},
      {std::string(1, '\0'), 1, 0},
      {"\xC2\x80", 2, 0x80},
      {"\xDF\xBF", 2, 0x7FF},
      {"\xE0\xA0\x80", 3, 0x800},
      {"\xED\x9F\xBF", 3, 0xD7FF},
      {"\xEE\x80\x80", 3, 0xE000},
      {"\xEF\xBF\xBF", 3, 0xFFFF},
      {"\xF0\x90\x80\x80", 4, 0x10000},
      {"\xF4\x8F\xBF\xBF", 4, 0x10FFFF},
      {"\xC3\xA9xyz", 2, 0xE9},  // only the first character
      {"\x80", 0, 0},              // a continuation byte alone
      {"\xC0\x80", 0, 0},          // overlong forms
      {"\xC1\xBF", 0, 0},
      {"\xE0\x9F\xBF", 0, 0},
      {"\xF0\x8F\xBF\xBF", 0, 0},
      {"\xED\xA0\x80", 0, 0},      // a surrogate
      {"\xF4\x90\x80\x80", 0, 0},  // past U+10FFFF
      {"\xF5\x80\x80\x80", 0, 0},
      {"\xFF", 0, 0},
      {"\xE2\x82", 0, 0},          // cut short
      {"\xE2\x28\xA1", 0, 0},      // a third byte that is no continuation
      {"\xF0\x90\x80\x28", 0, 0},
      {"", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.bytes));
    uint32_t code = 0xEEEE;
    EXPECT_EQ(Utf8CharacterAt(c.bytes.data(), c.bytes.size(), &code), c.length);
    if (c.length > 0) {
      EXPECT_EQ(code, c.code);
    }
    EXPECT_EQ(IsUtf8(c.bytes.data(), c.bytes.size()), c.bytes.empty() || c.length > 0);
  }
  const std::string text = "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80";
  EXPECT_TRUE(IsUtf8(text.data(), text.size()));
  EXPECT_FALSE(IsUtf8(text.data(), text.size() - 1));  // its last character cut
}

}  // namespace
}  // namespace qelgui::platform
