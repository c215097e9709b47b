#include "firmware/intel_hex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "firmware/firmware_file.h"
#include "tests/firmware/fixtures.h"

namespace qelgui {
namespace {

using testing::hexRecord;

using Lines = std::vector<std::string>;

// Decodes text held in a heap block of exactly its size, so that a read past
// the last record is caught by the address sanitizer.
bool decodeExact(const std::string& text, std::vector<uint8_t>& image) {
  std::unique_ptr<char[]> block(new char[text.size()]);
  std::memcpy(block.get(), text.data(), text.size());
  return parseIntelHex(std::string_view(block.get(), text.size()), image);
}

std::string joinLines(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line;
  return text;
}

Lines encode(const std::vector<uint8_t>& image) {
  Lines lines;
  EXPECT_TRUE(appendIntelHexLines(image, lines));
  return lines;
}

TEST(IntelHex, DecodesHexPairsOfEitherCase) {
  struct Case {
    char high, low;
    uint8_t value;
  };
  const Case cases[] = {{'0', '0', 0x00}, {'F', 'F', 0xFF}, {'f', 'f', 0xFF}, {'a', 'B', 0xAB},
                        {'9', 'a', 0x9A}, {'C', '3', 0xC3}, {' ', '7', 0x07}};
  for (const Case& c : cases) {
    EXPECT_EQ(decodeHexPair(c.high, c.low), c.value) << c.high << c.low;
  }
}

TEST(IntelHex, EncodesTheWorkedExamples) {
  EXPECT_EQ(encode({}), Lines({":00000001FF\n"}));

  std::vector<uint8_t> seventeen;
  for (uint8_t i = 0; i < 16; ++i) seventeen.push_back(i);
  seventeen.push_back(0xAB);
  const Lines expected17 = {":10000000000102030405060708090A0B0C0D0E0F78\n", ":01001000AB44\n",
                            ":00000001FF\n"};
  EXPECT_EQ(encode(seventeen), expected17);
  // The same through the text: decoding and encoding again gives the lines.
  Lines lines;
  ASSERT_TRUE(toIntelHexLines(joinLines(expected17), lines));
  EXPECT_EQ(lines, expected17);

  std::vector<uint8_t> big(0x10001, 0);
  big.back() = 0x5A;
  EXPECT_EQ(encode(big), Lines({":020000021000EC\n", ":010000005AA5\n", ":00000001FF\n"}));
}

TEST(IntelHex, SegmentRecordOnlyPastTheFirst64KiB) {
  std::vector<uint8_t> image(0x10000, 0);
  image.back() = 0x01;
  Lines lines = encode(image);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], ":10FFF0000000000000000000000000000000000100\n");

  image.push_back(0x02);  // 0x10001 bytes
  lines = encode(image);
  EXPECT_EQ(lines, Lines({":10FFF0000000000000000000000000000000000100\n", ":020000021000EC\n",
                          ":0100000002FD\n", ":00000001FF\n"}));
}

TEST(IntelHex, FullImageGetsAllThreeSegmentRecords) {
  std::vector<uint8_t> image(kMaxImageSize, 0);
  image.back() = 0xA5;
  EXPECT_EQ(encode(image), Lines({":020000021000EC\n", ":020000022000DC\n", ":020000023000CC\n",
                                  ":10FFF000000000000000000000000000000000A55C\n",
                                  ":00000001FF\n"}));
  Lines lines = {"kept"};
  EXPECT_FALSE(appendIntelHexLines(std::vector<uint8_t>(kMaxImageSize + 1, 1), lines));
  EXPECT_EQ(lines, Lines({"kept"}));
}

TEST(IntelHex, TopOfMemoryBoundary) {
  std::vector<uint8_t> image;
  ASSERT_TRUE(decodeExact(":020000023000CC\n" + hexRecord(0, 0xFFFF, {0xA5}), image));
  ASSERT_EQ(image.size(), kMaxImageSize);
  EXPECT_EQ(image[0x3FFFF], 0xA5);

  image.clear();
  EXPECT_FALSE(decodeExact(":020000023000CC\n" + hexRecord(0, 0xFFFF, {0xA5, 0x5A}), image));
  EXPECT_FALSE(decodeExact(":020000024000BC\n" + hexRecord(0, 0x0000, {0x01}), image));
}

TEST(IntelHex, RefusesOtherTypesAndWrongChecksums) {
  const std::string good = hexRecord(0, 0x0010, {0x01, 0x02});
  const std::string cases[] = {
      hexRecord(0x03, 0, {0x00, 0x00, 0x12, 0x34}),  // start segment address
      hexRecord(0x04, 0, {0x00, 0x01}),              // extended linear address
      hexRecord(0x05, 0, {0x00, 0x00, 0x12, 0x34}),  // start linear address
      hexRecord(0x06, 0, {}),
      hexRecord(0xFF, 0, {}),
      hexRecord(0, 0x0010, {0x01, 0x02}, false, +1),
      hexRecord(0, 0x0010, {0x01, 0x02}, false, -1),
      hexRecord(0x01, 0, {}, false, 1),
      hexRecord(0x02, 0, {0x10, 0x00}, false, 1),
      ":10000000000102030405060708090A0B0C0D0E0F78:",  // fine, trailing text ignored
  };
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i]);
    const bool last = i + 1 == std::size(cases);
    Lines lines = {"kept"};
    EXPECT_EQ(toIntelHexLines(good + "\n" + cases[i] + "\n", lines), last);
    if (!last) {
      EXPECT_EQ(lines, Lines({"kept"}));  // nothing appended
    }
  }
}

TEST(IntelHex, RefusesRecordsShorterThanTheirFields) {
  const std::string good = ":0100000001FE";
  const std::string cases[] = {
      good + "\n\n" + good,    // an empty line between records
      ":",                     //
      ":0100000001F",          // checksum cut
      ":10000000",             // count, address and type only
      ":1000000000010203FF",   // fewer data bytes than the count
      ":FF000000" + std::string(2 * 0xFE, '0') + "01",  // one byte short of 0xFF
      hexRecord(0x02, 0, {0x10}),                      // segment record with count 1
      hexRecord(0x02, 0, {0x10, 0x00, 0x00}),          // ... with count 3
      hexRecord(0x02, 0, {}),                          // ... with count 0
  };
  for (const std::string& text : cases) {
    SCOPED_TRACE(text);
    std::vector<uint8_t> image;
    EXPECT_FALSE(decodeExact(text, image));
    EXPECT_FALSE(decodeExact(text + "\n", image));
  }
}

TEST(IntelHex, DecodingEdgeCases) {
  const std::string a = hexRecord(0, 0x0020, {0xA1, 0xA2});
  const std::string b = hexRecord(0, 0x0000, {0xB1});
  struct Case {
    std::string text;
    size_t size;
    std::vector<std::pair<size_t, uint8_t>> bytes;
  };
  const Case cases[] = {
      {"", 0, {}},
      {":00000001FF", 0, {}},
      {a, 0x22, {{0x20, 0xA1}, {0x21, 0xA2}, {0x1F, 0}}},
      {a + "\n", 0x22, {{0x20, 0xA1}, {0x21, 0xA2}}},
      // Characters after the checksum (here a CR) are not part of the record.
      {a + "\r\n" + b + "\r\n", 0x22, {{0x00, 0xB1}, {0x20, 0xA1}}},
      // Out of order, with an end record between them: both count.
      {a + "\n:00000001FF\n" + b + "\n", 0x22, {{0x00, 0xB1}, {0x01, 0}, {0x20, 0xA1}}},
      {hexRecord(0, 0x0010, {0xAB, 0xCD}, true), 0x12, {{0x10, 0xAB}, {0x11, 0xCD}}},
      {":020000021000EC\n" + b + "\n:020000020000FC\n" + b, 0x10001,
       {{0x00, 0xB1}, {0x10000, 0xB1}}},
      {hexRecord(0, 0xFFFF, {0x01, 0x02}), 0x10001, {{0xFFFF, 0x01}, {0x10000, 0x02}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<uint8_t> image;
    ASSERT_TRUE(decodeExact(c.text, image));
    EXPECT_EQ(image.size(), c.size);
    for (const auto& [address, value] : c.bytes) EXPECT_EQ(image.at(address), value) << address;
  }
}

TEST(IntelHex, ZeroSlicesGetNoRecord) {
  // A record at 0x2000: the 0x2000 zero bytes before it encode to nothing,
  // and a record that really holds 16 zeros is not sent either.
  Lines lines;
  ASSERT_TRUE(toIntelHexLines(hexRecord(0, 0x0000, std::vector<uint8_t>(16, 0)) + "\n" +
                                  hexRecord(0, 0x2000, {0xde, 0xad}, true),
                              lines));
  EXPECT_EQ(lines, Lines({":02200000DEAD53\n", ":00000001FF\n"}));
}

TEST(IntelHex, FixtureProgramsDecodeToTheirImages) {
  testing::TempFolder folder;
  for (const std::string& name : testing::firmwareFixtureNames()) {
    SCOPED_TRACE(name);
    const testing::FirmwareFixture fixture = testing::writeFirmwareFixture(name, folder.path());
    std::vector<uint8_t> image;
    EXPECT_EQ(decodeExact(fixture.programText, image), fixture.decodes);
    if (!fixture.decodes) continue;
    EXPECT_EQ(image, fixture.image);
    // The record lines decode to the same image again.
    Lines lines;
    ASSERT_TRUE(toIntelHexLines(fixture.programText, lines));
    std::vector<uint8_t> again;
    ASSERT_TRUE(decodeExact(joinLines(lines), again));
    EXPECT_EQ(again, fixture.image);
  }
}

TEST(IntelHex, FullFixtureRecordLines) {
  testing::TempFolder folder;
  const testing::FirmwareFixture fixture = testing::writeFirmwareFixture("full", folder.path());
  Lines lines;
  ASSERT_TRUE(toIntelHexLines(fixture.programText, lines));
  EXPECT_EQ(lines, Lines({
                       ":1000000002010075812F12009080FEE4F5A8227F86\n",
                       ":100030003132333435363738393A3B3C3D3E3F4038\n",
                       ":10004000DEADBEEFCAFEBABE0123456789ABCDEF78\n",
                       ":100050001020304050607080000000000000000060\n",
                       ":1000600011223344000000000000000000000000E6\n",
                       ":020000021000EC\n",
                       ":1000000000000000C0C1C2C3C4C5C6C7C8C9CACBAE\n",
                       ":09001000CCCDCECF5A0000A53C76\n",
                       ":00000001FF\n",
                   }));
}

// Random sparse images (fixed seed): encoding and decoding give the image
// back, and an independent record layout of the same image decodes to it too.
TEST(IntelHex, RoundTripsRandomSparseImages) {
  std::mt19937 random(20140521);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    const size_t size = 1 + random() % kMaxImageSize;
    std::vector<uint8_t> image(size, 0);
    const int runs = 1 + random() % 20;
    for (int r = 0; r < runs; ++r) {
      const size_t start = random() % size;
      const size_t length = std::min<size_t>(size - start, 1 + random() % 300);
      for (size_t i = 0; i < length; ++i) {
        image[start + i] = random() % 4 == 0 ? 0 : static_cast<uint8_t>(random());
      }
    }
    image.back() = static_cast<uint8_t>(1 + random() % 255);  // fixes the decoded length

    const Lines lines = encode(image);
    std::vector<uint8_t> decoded;
    ASSERT_TRUE(decodeExact(joinLines(lines), decoded));
    ASSERT_EQ(decoded, image);
    EXPECT_EQ(encode(decoded), lines);

    // Records of random lengths (up to 255 bytes, within one segment), in
    // random order, each behind its own segment record.
    std::vector<std::string> records;
    for (size_t at = 0; at < size;) {
      const uint32_t segment = static_cast<uint32_t>(at >> 4) & ~0xFFFu;  // 64 KiB aligned
      const size_t room = segment * 16 + 0x10000 - at;
      const size_t length = std::min({size - at, room, size_t{1} + random() % 255});
      std::vector<uint8_t> bytes(image.begin() + at, image.begin() + at + length);
      records.push_back(hexRecord(0x02, 0, {static_cast<uint8_t>(segment >> 8), 0}, random() % 2) +
                        "\n" +
                        hexRecord(0, static_cast<uint16_t>(at - segment * 16), bytes,
                                  random() % 2));
      at += length;
    }
    std::shuffle(records.begin(), records.end(), random);
    std::string text;
    for (const std::string& r : records) text += r + "\n";
    decoded.clear();
    ASSERT_TRUE(decodeExact(text, decoded));
    EXPECT_EQ(decoded, image);
  }
}

}  // namespace
}  // namespace qelgui
