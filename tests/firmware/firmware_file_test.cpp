/*
 * Checks how FirmwareFile reads a firmware file and turns its [Version] texts into packed values.
 * Each test writes its file into a TempFolder, either a fixture from writeFirmwareFixture or text
 * built in the test, and then calls Load on a fresh or reused FirmwareFile. The message sink set
 * in SetUp collects whatever the reader reports, so a test can require that a good file reports
 * nothing or that a refused file reports exactly one "cannot open" line. The free pack functions
 * are checked on their own, apart from any file.
 */
#include "firmware/firmware_file.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "tests/firmware/fixtures.h"
#include "tests/support/pipe_without_writer.h"

namespace qelgui {
namespace {

using testing::FirmwareFixture;
using testing::TempFolder;

// Copies the four bytes of a packed value into an array, so that EXPECT_EQ can compare two values
// and print them when they differ.
template <class Value>
std::array<uint8_t, 4> bytesOf(const Value& v) {
  return {v.bytes[0], v.bytes[1], v.bytes[2], v.bytes[3]};
}

class FirmwareFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Every message is appended, so several reports in one test show up together. TearDown removes
    // the sink so that later tests do not write into a destroyed fixture.
    ini_set_message_sink([this](const std::string& text) { messages_ += text; });
  }
  void TearDown() override { ini_set_message_sink(nullptr); }

  // A file with the given [Version] lines and two hex lines in [Program].
  std::string fileWith(const std::string& versionLines, const std::string& rest = "") {
    // The caller's lines must each end in '\n', because "[Program]" follows them directly; rest is
    // appended after the two hex lines.
    return folder_.write("test.iff", "[Version]\n" + versionLines +
                                         "[Program]\n:0100000001FE\n:00000001FF\n" + rest);
  }

  TempFolder folder_;
  std::string messages_;
};

const char kAllVersions[] =
    "TR_SYSTEM = ZOLT Quillon\n"
    "BL_VERSION = v1a2b\n"
    "BUILD_VERSION = v0.0.9.60\n"
    "BUILD_DATUM = 2014/5/21\n";

// The result of Load is asserted against the fixture's own loads flag, so "missing_key" is
// expected to fail here and is then skipped.
TEST_F(FirmwareFileTest, FixturesLoadWithTheirVersionsAndProgramText) {
  for (const std::string& name : testing::firmwareFixtureNames()) {
    SCOPED_TRACE(name);
    const FirmwareFixture fixture = testing::writeFirmwareFixture(name, folder_.path());
    FirmwareFile file;
    ASSERT_EQ(file.Load(fixture.path), fixture.loads);
    EXPECT_EQ(file.valid(), fixture.loads);
    if (!fixture.loads) continue;
    EXPECT_EQ(file.programText(), fixture.programText);
    // Only 31 bytes are compared, which is one byte more than the 30 characters a name keeps, so
    // the terminating zero is checked as well.
    EXPECT_EQ(std::memcmp(file.systemName().text, fixture.systemName.text, 31), 0);
    EXPECT_EQ(bytesOf(file.bootloaderVersion()), bytesOf(fixture.bootloaderVersion));
    EXPECT_EQ(bytesOf(file.firmwareVersion()), bytesOf(fixture.firmwareVersion));
    EXPECT_EQ(bytesOf(file.buildDate()), bytesOf(fixture.buildDate));
  }
  EXPECT_EQ(messages_, "");
}

TEST_F(FirmwareFileTest, FullFixtureReadsItsValuesAndDataSection) {
  const FirmwareFixture fixture = testing::writeFirmwareFixture("full", folder_.path());
  FirmwareFile file;
  ASSERT_TRUE(file.Load(fixture.path));
  EXPECT_STREQ(file.systemName().text, "ZOLT Quillon");
  // The boot loader text "v1a2b" is stored back to front: the last letter first, then the second
  // number, the first letter and the first number.
  EXPECT_EQ(bytesOf(file.bootloaderVersion()), (std::array<uint8_t, 4>{'b', 2, 'a', 1}));
  EXPECT_EQ(bytesOf(file.firmwareVersion()), (std::array<uint8_t, 4>{0, 0, 9, 60}));
  // The date "2014/5/21" becomes day, month, the year's last two digits and then its first two.
  EXPECT_EQ(bytesOf(file.buildDate()), (std::array<uint8_t, 4>{21, 5, 14, 20}));
  ASSERT_TRUE(file.dataText().has_value());
  EXPECT_EQ(*file.dataText(), ":080000000102030405060708D4");
  // The file is written with CR LF line ends, and the program text must come back with no CR in
  // it.
  EXPECT_EQ(file.programText().find('\r'), std::string::npos);
}

TEST_F(FirmwareFileTest, RequiresFiveKeysButNotTheDataSection) {
  struct Case {
    const char* drop;  // the [Version] line left out, or none
    bool program;      // with a [Program] section
    bool valid;
  };
  const Case cases[] = {
      {nullptr, true, true},          {"TR_SYSTEM", true, false},
      {"BL_VERSION", true, false},    {"BUILD_VERSION", true, false},
      {"BUILD_DATUM", true, false},   {nullptr, false, false},
  };
  for (const Case& c : cases) {
    // The trace names the dropped key or, when no key is dropped, tells the full case apart from
    // the one without [Program].
    SCOPED_TRACE(c.drop ? c.drop : c.program ? "all" : "no program");
    std::string lines;
    for (const char* line : {"TR_SYSTEM = x\n", "BL_VERSION = v1a2b\n",
                             "BUILD_VERSION = v1.2.3.4\n", "BUILD_DATUM = 2014/5/21\n"}) {
      // The prefix match drops the one line that starts with the named key; a null drop keeps all
      // four lines.
      if (c.drop == nullptr || std::strncmp(line, c.drop, std::strlen(c.drop)) != 0) lines += line;
    }
    const std::string text = "[Version]\n" + lines + (c.program ? "[Program]\n:00000001FF\n" : "");
    FirmwareFile file;
    EXPECT_EQ(file.Load(folder_.write("test.iff", text)), c.valid);
    EXPECT_EQ(file.valid(), c.valid);
    // None of these texts has a [Data] section, so dataText stays empty whether or not the file is
    // valid.
    EXPECT_FALSE(file.dataText().has_value());
  }
  EXPECT_EQ(messages_, "");  // a missing key is the caller's to report
}

TEST_F(FirmwareFileTest, EmptyOrMissingFileIsNotValid) {
  FirmwareFile file;
  EXPECT_FALSE(file.valid());
  // An empty file gives a dictionary that lacks the keys, whereas a path that does not exist gives
  // no dictionary at all.
  EXPECT_FALSE(file.Load(folder_.write("empty.iff", "")));
  EXPECT_NE(file.dictionary(), nullptr);
  EXPECT_FALSE(file.Load(folder_.path() + "/absent.iff"));
  EXPECT_EQ(file.dictionary(), nullptr);
  EXPECT_FALSE(file.valid());
}

// Only a regular file of a firmware file's size is read, and a named pipe
// is refused without waiting for a writer.
TEST_F(FirmwareFileTest, OnlyRegularFilesOfAFirmwareFilesSizeAreRead) {
  // A pipe is needed so that the test can show that Load refuses it without blocking while it
  // waits for a writer.
  testing::PipeWithoutWriter pipe(folder_.path() + "/pipe.iff");
  const std::string valid = fileWith(kAllVersions);
  // Comment lines up to exactly the limit, after the file's own lines.
  std::string full = "[Version]\n" + std::string(kAllVersions) + "[Program]\n:0100000001FE\n:00000001FF\n";
  // Each comment line is exactly 100 bytes long: one ';', 98 'c' and the newline.
  const std::string comment = ";" + std::string(98, 'c') + "\n";
  while (full.size() + comment.size() <= kIniMaxFileBytes) full += comment;
  // This pads the last gap so the file reaches the limit exactly. For example, with 37 bytes left
  // it adds 36 ';' and a '\n'.
  if (full.size() < kIniMaxFileBytes) full += std::string(kIniMaxFileBytes - full.size() - 1, ';') + "\n";
  ASSERT_EQ(full.size(), kIniMaxFileBytes);
  const std::string atLimit = folder_.write("limit.iff", full);
  // The single extra newline puts this file one byte over the limit, and that alone is enough for
  // it to be refused.
  const std::string aboveLimit = folder_.write("above.iff", full + "\n");
  struct Case {
    std::string path;
    bool loads;
  };
  const Case cases[] = {{valid, true}, {atLimit, true}, {aboveLimit, false}, {pipe.path(), false},
                        {folder_.path(), false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    messages_.clear();
    FirmwareFile file;
    EXPECT_EQ(file.Load(c.path), c.loads);
    // Each refused path, whatever its cause, gives the same single message with the path in it,
    // and an accepted path gives no message.
    EXPECT_EQ(messages_, c.loads ? "" : "iniparser: cannot open " + c.path + "\n");
  }
  EXPECT_FALSE(pipe.readerWasStuck());
}

TEST_F(FirmwareFileTest, FoundWhateverTheLetterCaseInTheFile) {
  FirmwareFile file;
  ASSERT_TRUE(file.Load(folder_.write("test.iff",
                                      "[VERSION]\n"
                                      "tr_system = a\n"
                                      "Bl_Version = v1a2b\n"
                                      "build_version = v1.2.3.4\n"
                                      "BUILD_datum = 2014/5/21\n"
                                      "[PROGRAM]\n"
                                      ":00000001ff\n")));
  // Section and key names are matched without regard to case, but the program text keeps its
  // lower-case hex digits exactly as they were written.
  EXPECT_EQ(file.programText(), ":00000001ff");
  EXPECT_EQ(bytesOf(file.firmwareVersion()), (std::array<uint8_t, 4>{1, 2, 3, 4}));
}

TEST_F(FirmwareFileTest, HexLinesBeforeAnySectionAreNotProgramText) {
  FirmwareFile file;
  ASSERT_TRUE(file.Load(folder_.write("test.iff", std::string(":AA\n") + "[Version]\n" +
                                                      kAllVersions + "[Program]\n:BB\n")));
  // The ":AA" line comes before any section, so it is left out; only the lines under [Program]
  // make up the program text.
  EXPECT_EQ(file.programText(), ":BB");
}

TEST_F(FirmwareFileTest, SystemNameKeepsThirtyCharacters) {
  FirmwareFile file;
  const std::string forty = "0123456789abcdefghijABCDEFGHIJ0123456789";
  ASSERT_TRUE(file.Load(fileWith("TR_SYSTEM = " + forty +
                                 "\nBL_VERSION = v1a2b\nBUILD_VERSION = v1.2.3.4\n"
                                 "BUILD_DATUM = 2014/5/21\n")));
  // A 40-character name is cut to its first 30 characters, and the zero after them is checked
  // separately.
  EXPECT_EQ(std::string(file.systemName().text), forty.substr(0, 30));
  EXPECT_EQ(file.systemName().text[30], '\0');
}

TEST(VersionPacking, PacksEachFormAndZeroesTextsThatDoNotMatch) {
  struct Case {
    const char* text;
    std::array<uint8_t, 4> date, firmware, bootloader;  // bytes 0..3
  };
  const std::array<uint8_t, 4> zero = {0, 0, 0, 0};
  // Each text is passed to all three packers: a date form or a firmware form matches one packer at
  // most, and the other two give zeros.
  const Case cases[] = {
      {"2014/5/21", {21, 5, 14, 20}, zero, zero},
      {"1999/12/31", {31, 12, 99, 19}, zero, zero},
      {" 2014/ 5/ 21 extra", {21, 5, 14, 20}, zero, zero},
      {"2014-5-21", zero, zero, zero},
      {"2014/5", zero, zero, zero},
      {"v0.0.9.60", zero, {0, 0, 9, 60}, {'.', 0, '.', 0}},
      {"v1.2.3.4", zero, {1, 2, 3, 4}, {'.', 2, '.', 1}},
      {"v256.257.511.-1", zero, {0, 1, 0xFF, 0xFF}, {'.', 1, '.', 0}},
      {"v1.2.3", zero, zero, {'.', 2, '.', 1}},
      {"1.2.3.4", zero, zero, zero},
      {"V1.2.3.4", zero, zero, zero},
      {"v1a2b", zero, zero, {'b', 2, 'a', 1}},
      {"v12 34x", zero, zero, {'x', 34, ' ', 12}},
      {"v1a2", zero, zero, zero},
      {"1a2b", zero, zero, zero},
      {"", zero, zero, zero},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(bytesOf(packBuildDate(c.text)), c.date);
    EXPECT_EQ(bytesOf(packFirmwareVersion(c.text)), c.firmware);
    EXPECT_EQ(bytesOf(packBootloaderVersion(c.text)), c.bootloader);
  }
}

// Version texts that do not fit their form still count as present keys, so the file stays valid
// while the values are zero.
TEST_F(FirmwareFileTest, VersionTextsOutOfFormLeaveZerosAndTheFileValid) {
  FirmwareFile file;
  ASSERT_TRUE(file.Load(fileWith("TR_SYSTEM =\n"
                                 "BL_VERSION = 1a2b\n"
                                 "BUILD_VERSION = 0.0.9.60\n"
                                 "BUILD_DATUM = 21.5.2014\n")));
  EXPECT_TRUE(file.valid());
  EXPECT_STREQ(file.systemName().text, "");
  const std::array<uint8_t, 4> zero = {0, 0, 0, 0};
  EXPECT_EQ(bytesOf(file.bootloaderVersion()), zero);
  EXPECT_EQ(bytesOf(file.firmwareVersion()), zero);
  EXPECT_EQ(bytesOf(file.buildDate()), zero);
}

TEST_F(FirmwareFileTest, FailedReloadLeavesNoProgramText) {
  FirmwareFile file;
  ASSERT_TRUE(file.Load(fileWith(kAllVersions, "[Data]\n:00000001FF\n")));
  // Only the two [Program] lines are joined by LF; the [Data] line is not part of the program
  // text.
  EXPECT_EQ(file.programText(), ":0100000001FE\n:00000001FF");

  // Keys missing: invalid, no program text; the version values keep theirs.
  ASSERT_FALSE(file.Load(folder_.write("other.iff", "[Version]\nTR_SYSTEM = other\n")));
  EXPECT_FALSE(file.valid());
  EXPECT_EQ(file.programText(), "");
  EXPECT_FALSE(file.dataText().has_value());
  EXPECT_EQ(bytesOf(file.firmwareVersion()), (std::array<uint8_t, 4>{0, 0, 9, 60}));

  // Unreadable: no dictionary at all, and no program text either (the text
  // is the file's own copy, never a pointer into a released dictionary).
  ASSERT_TRUE(file.Load(fileWith(kAllVersions)));
  ASSERT_FALSE(file.Load(folder_.path() + "/absent.iff"));
  EXPECT_EQ(file.dictionary(), nullptr);
  EXPECT_EQ(file.programText(), "");
}

}  // namespace
}  // namespace qelgui
