// make-firmware as a user runs it: the file it writes is read back with the
// firmware page's own reader, so a version argument that the program takes
// and then ignores, or a file the page cannot read, shows here.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "emulator/emulator.h"
#include "firmware/firmware_file.h"

namespace qelgui {
namespace {

struct Outcome {
  int status = -1;
  std::string out;
};

std::string Quoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

Outcome MakeFirmware(const std::string& args) {
  Outcome run;
  const std::string command = Quoted(ZQ_MAKE_FIRMWARE) + " " + args + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) run.out.append(buffer, n);
  const int status = ::pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

class MakeFirmwareTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/zq-make-firmware-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override { std::system(("rm -rf " + Quoted(dir)).c_str()); }
  std::string dir;
};

TEST_F(MakeFirmwareTest, TheFileCarriesTheVersionAskedForAndFitsTheEmulatedBox) {
  struct Case {
    const char* args;  // before the file's name
    const char* firmware;  // as the firmware page shows it
    bool accepted;         // within the versions the tool accepts
  };
  const Case cases[] = {
      {"", "00.00.09.81", true},  // one above the emulated box's 00.00.09.80
      {"--firmware v0.0.9.77", "00.00.09.77", true},
      {"--firmware 0.0.9.99", "00.00.09.99", true},
      {"--firmware v0.0.9.40", "00.00.09.40", false},
      {"--firmware v1.2.3.4", "01.02.03.04", false},
  };
  int k = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string path = dir + "/f" + std::to_string(++k) + ".iff";
    const Outcome run = MakeFirmware(std::string(c.args) + " " + Quoted(path));
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("firmware v"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("Note: the tool accepts firmware") == std::string::npos, c.accepted) << run.out;

    FirmwareFile file;
    ASSERT_TRUE(file.Load(path));
    EXPECT_EQ(file.firmwareVersion().ToString(), c.firmware);
    EXPECT_EQ(file.firmwareVersion().InAcceptedRange(), c.accepted);
    // The emulated box's own values (as the firmware page shows them),
    // whatever the version.
    const emu::BoxConfig box;
    EXPECT_EQ(file.bootloaderVersion().ToString(), "01b02a");
    EXPECT_EQ(file.buildDate().ToString(), "2014/05/31");
    EXPECT_EQ(file.systemName().ToString(), box.systemName);
  }
}

TEST_F(MakeFirmwareTest, AVersionItCannotTakeWritesNoFile) {
  for (const char* version : {"v0.0.9.256", "v0.0.9", "nine", "v0.0.9.81x"}) {
    SCOPED_TRACE(version);
    const std::string path = dir + "/refused.iff";
    const Outcome run = MakeFirmware(std::string("--firmware ") + Quoted(version) + " " + Quoted(path));
    EXPECT_EQ(run.status, 2) << run.out;
    EXPECT_NE(run.out.find("is not a firmware version"), std::string::npos) << run.out;
    EXPECT_FALSE(std::ifstream(path).good());
  }
  EXPECT_EQ(MakeFirmware("").status, 2);                       // no file named
  EXPECT_EQ(MakeFirmware(Quoted(dir + "/a") + " b").status, 2);  // two files named
}

}  // namespace
}  // namespace qelgui
