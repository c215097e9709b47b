// The command loop: reading and splitting lines, the prefix table of the
// command words, the help text, and the refusal during a firmware update.
#include <gtest/gtest.h>

#include <string>

#include "console/command_loop.h"
#include "device/update_guard.h"
#include "tests/console/console_fixture.h"

namespace qelgui::testing {
namespace {

using cli::FindCommand;

TEST(CommandWords, PrefixTable) {
  struct Case {
    const char* word;
    const char* command;  // null: starts no command
  };
  // Matching ignores case and looks only at a command's first letters up to its minimum length, so
  // longer words still match ("pixel" finds ping, "TESTING" finds test). Words shorter than every
  // minimum, such as "p", "po", "mi", "tes", "h" or "", find nothing.
  const Case cases[] = {
      {"pi", "ping"},     {"PING", "ping"},   {"pixel", "ping"},  {"p", nullptr},       {"ve", "version"},
      {"sr", "sreg"},     {"mr", "mreg"},     {"pow", "power"},   {"po", nullptr},      {"power", "power"},
      {"re", "reset"},    {"cr", "creset"},   {"cb", "cbus"},     {"ee", "eep"},        {"e2", "e2p"},
      {"sn", "sniff"},    {"mib", "mib"},     {"mi", nullptr},    {"wu", "wup"},        {"cf", "cfg"},
      {"ec", "echo"},     {"ma", "mac"},      {"hd", "hdlc"},     {"ra", "raw"},        {"ca", "canmode"},
      {"ta", "tab"},      {"pv", "pvlan"},    {"sm", "smac"},     {"vl", "vlan"},       {"por", "port"},
      {"port", "port"},   {"tes", nullptr},   {"test", "test"},   {"TESTING", "test"},  {"he", "help"},
      {"HELP", "help"},   {"h", nullptr},     {"e", nullptr},     {"x", nullptr},       {"", nullptr},
  };
  for (const Case& c : cases) {
    const cli::CommandWord* found = FindCommand(c.word);
    if (c.command == nullptr) {
      EXPECT_EQ(found, nullptr) << c.word;
    } else {
      ASSERT_NE(found, nullptr) << c.word;
      EXPECT_STREQ(found->word, c.command) << c.word;
    }
  }
}

// For each ordered pair of different commands, a's shortest accepted word must not be accepted by
// b. A word shorter than b's minimum cannot start b, hence the size check.
TEST(CommandWords, NoWordStartsTwoCommands) {
  for (size_t i = 0; i < cli::kCommandWordCount; ++i) {
    for (size_t j = 0; j < cli::kCommandWordCount; ++j) {
      if (i == j) continue;
      const auto& a = cli::kCommandWords[i];
      const auto& b = cli::kCommandWords[j];
      // a's shortest word must not start b.
      const std::string shortest(a.word, a.minLength);
      EXPECT_FALSE(strncasecmp(shortest.c_str(), b.word, b.minLength) == 0 && shortest.size() >= b.minLength)
          << a.word << " / " << b.word;
    }
  }
}

class CommandLoopTest : public ConsoleFixture {};

TEST_F(CommandLoopTest, HelpPrintsTheGoldenText) {
  const std::string golden = ReadTestFile("help.golden");
  // The golden text holds 60 lines, so a cut-off file fails here.
  ASSERT_EQ(std::count(golden.begin(), golden.end(), '\n'), 60);
  // Any case, the short form, and blanks around the word all print the same text.
  for (const char* line : {"help", "HELP", "he", "  he  "}) {
    const Printed p = Line(line);
    EXPECT_EQ(p.out, golden) << line;
    EXPECT_EQ(p.err, "");
    EXPECT_EQ(p.result, 0);
  }
  // "h" starts no command and prints nothing.
  EXPECT_EQ(Line("h").out, "");
}

TEST_F(CommandLoopTest, PowWordsAndPort) {
  box_->ClearReceived();
  // A word that starts no command leaves result -2 and sends nothing to the box.
  Printed p = Line("po on");
  EXPECT_EQ(p.result, -2) << "po starts no command";
  EXPECT_TRUE(Sent().empty());
  // "power off" switches the box's Ethernet power off. "pow on" switches it back on, and the word
  // is kept as typed.
  Line("power off");
  ASSERT_TRUE(box_->EthPowerOff());
  p = Line("pow on");
  EXPECT_EQ(p.result, 0);
  EXPECT_EQ(p.word, "pow");
  EXPECT_FALSE(box_->EthPowerOff());
  // "port 1" fails with -1 and the word "port" is kept.
  p = Line("port 1");
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.word, "port");
}

TEST_F(CommandLoopTest, PromptsBlankLinesAndEndOfInput) {
  // Each blank or whitespace-only line just prompts again with "# ". One more prompt comes before
  // the end of input, and the result stays 0.
  const Printed p = Input("\n   \t \nversion\n");
  EXPECT_EQ(p.out, "# # # Firmware 0.0.9.80 \n# ");
  EXPECT_EQ(p.err, "");
  EXPECT_EQ(p.result, 0);
}

TEST_F(CommandLoopTest, TestWordKeepsTheLastResult) {
  // "test nothing" leaves the result and word of the previous line ("port" failing with -1) in
  // place.
  const Printed p = Input("port\ntest nothing\n");
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.word, "port");
}

// "echo " plus 506 letters is 511 characters, so the rest of the text is read as a second line.
// The echo reply shows only the first 31 characters of its argument.
TEST_F(CommandLoopTest, OverlongLineIsReadAsTwoCommandLines) {
  // 511 characters end the first read; the rest is a second line.
  const std::string first = "echo " + std::string(506, 'a');
  ASSERT_EQ(first.size(), cli::kMaxCommandLine);
  const Printed p = Input(first + "version\n");
  EXPECT_EQ(p.out, "# echo(" + std::string(31, 'a') + ")\n# Firmware 0.0.9.80 \n# ");
}

TEST_F(CommandLoopTest, ArgumentKeepsLeadingBlanksAndLosesTrailingOnes) {
  // One blank separates the word from its argument; the other two leading blanks stay. Trailing
  // blanks and the carriage return go. The 10 argument characters appear from byte 6 of the sent
  // message.
  const Printed p = Line("echo   hi there  \r");
  EXPECT_EQ(p.out, "echo(  hi there)\n");
  const auto sent = Sent(0xF2, 0x00);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(std::string(sent[0].begin() + 6, sent[0].begin() + 6 + 10), "  hi there");
  // With no argument, echo uses "hallo"; a lone tab stays as the argument.
  EXPECT_EQ(Line("echo").out, "echo(hallo)\n");
  EXPECT_EQ(Line("echo \t").out, "echo(\t)\n") << "tabs are not trimmed";
}

// While a firmware update runs, nothing that reaches the link runs.
TEST_F(CommandLoopTest, RefusedDuringFirmwareUpdate) {
  // While the guard is held, every command that would reach the link prints the refusal to
  // standard error, prints nothing to standard output and gives -1, but help still gives 0.
  ASSERT_TRUE(zolt::FirmwareUpdateGuard::TryBegin());
  box_->ClearReceived();
  const uint8_t pinsBefore = box_->CbusPins();
  for (const char* line : {"reset", "cbus 0=L", "mreg 0x1801", "hdlc 1 2", "eep write=0x300,1", "test mdio"}) {
    const Printed p = Line(line);
    EXPECT_NE(p.err.find("refused while a firmware update is running"), std::string::npos) << line;
    EXPECT_EQ(p.out, "") << line;
  }
  EXPECT_EQ(Line("reset").result, -1);
  EXPECT_EQ(Line("help").result, 0) << "help touches no link";
  // All checks above are EXPECTs, so End is always reached and the guard is not left held for
  // other tests.
  zolt::FirmwareUpdateGuard::End();
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(box_->CbusPins(), pinsBefore);
  EXPECT_EQ(box_->ResetCount(), 0);
}

TEST(ConsoleHandler, PrintsTheControlType) {
  ::testing::internal::CaptureStdout();
  // The handler returns true for each control type and prints the type as eight hex digits.
  EXPECT_TRUE(cli::ConsoleHandler(0));
  EXPECT_TRUE(cli::ConsoleHandler(1));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "ConsoleHandler called (00000000)\nConsoleHandler called (00000001)\n");
}

}  // namespace
}  // namespace qelgui::testing
