// The firmware generator's version argument: four numbers of 0 to 255, the
// 'v' optional; anything else refused rather than cut or wrapped.
#include <gtest/gtest.h>

#include <string>

#include "tools/firmware_writer.h"

namespace qelgui {
namespace {

TEST(FirmwareWriter, FirmwareVersionArgument) {
  struct Case {
    std::string text;
    bool ok;
    uint8_t bytes[4];
  };
  const Case cases[] = {
      {"v0.0.9.81", true, {0, 0, 9, 81}},
      {"0.0.9.99", true, {0, 0, 9, 99}},
      {"v255.0.10.50", true, {255, 0, 10, 50}},
      {"v0.0.9.256", false, {}},   // not wrapped to 0
      {"v0.0.9.4294967377", false, {}},  // not wrapped to 81 in 32 bits
      {"v0.0.9", false, {}},
      {"v0.0.9.81.1", false, {}},
      {"v0.0.9.81 ", false, {}},
      {"v0..9.81", false, {}},
      {"vv0.0.9.81", false, {}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint8_t bytes[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(iff::ParseFirmwareVersion(c.text, bytes), c.ok);
    if (c.ok) {
      EXPECT_EQ(std::string(bytes, bytes + 4), std::string(c.bytes, c.bytes + 4));
      EXPECT_EQ(iff::FirmwareVersionText(bytes), c.text[0] == 'v' ? c.text : "v" + c.text);
    }
  }
}

}  // namespace
}  // namespace qelgui
