// The boot loader side of the emulated box: 19200 Bd text dialogue, probe,
// commands, record lines, and the start of the firmware.
#include <gtest/gtest.h>

#include <thread>

#include "emulator/emulator.h"
#include "tests/emulator/emu_link.h"

namespace qelgui::emu::testing {
namespace {

class BootLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = &EmulatedDriver::Install();
    BoxConfig config;
    config.bootFlag = true;
    box_ = &driver_->AddBox(config);
    ASSERT_EQ(host_.Open(config.serialNumber, 19200, platform::kFtFlowXonXoff), platform::kFtOk);
  }
  EmulatedDriver* driver_ = nullptr;
  Box* box_ = nullptr;
  HostEnd host_;
};

TEST_F(BootLoaderTest, ProbeCommandsRecordsAndStartOfTheFirmware) {
  EXPECT_TRUE(box_->InBootLoader());
  host_.Write("UUUUUU\r\n");
  EXPECT_EQ(host_.ReadText("\r\n"), "ZOLT_Quillon v1.0\r\n");

  // Records before "pf" are refused.
  host_.Write(":00000001FF\n");
  EXPECT_EQ(host_.ReadText("-"), "-");
  host_.Write("xy\r\n");
  EXPECT_EQ(host_.ReadText("+"), "xy+");
  host_.Write("pf\r\n");
  EXPECT_EQ(host_.ReadText("+"), "\x13pf+");  // held off while erasing
  EXPECT_TRUE(box_->Programming());

  struct Line {
    const char* text;
    const char* answer;
  };
  const Line lines[] = {
      {":10000000000102030405060708090A0B0C0D0E0F78\n", "*"},
      {":01001000AB44\r\n", "*"},
      {":01001000AB45\n", "-"},           // checksum off by one
      {":0100100AB44\n", "-"},            // odd number of digits
      {":02001000AB44\n", "-"},           // count claims more than the line holds
      {":01001000GB44\n", "-"},           // not hex
      {":020000021000EC\n", "*"},         // segment 0x1000: base 0x10000
      {":010000005AA5\n", "*"},
      {":00000001FF\n", "*"},
  };
  for (const Line& l : lines) {
    host_.Write(l.text);
    EXPECT_EQ(host_.ReadText(l.answer, 1000ms), l.answer) << l.text;
  }
  EXPECT_EQ(box_->FlashedRecordCount(), 5);
  const std::vector<uint8_t> image = box_->FlashedImage();
  ASSERT_EQ(image.size(), 0x10001u);
  EXPECT_EQ(image[0x0F], 0x0F);
  EXPECT_EQ(image[0x10], 0xAB);
  EXPECT_EQ(image[0x11], 0xFF);  // never written
  EXPECT_EQ(image[0x10000], 0x5A);

  host_.Write("g\r\n");
  EXPECT_EQ(host_.ReadText("+"), "g+");
  EXPECT_FALSE(box_->InBootLoader());
  EXPECT_TRUE(box_->BootFlag());  // cleared by the tool afterwards, not by "g"
  host_.Write("UUUUUU\r\n");      // the firmware at 230400 hears nothing of this
  EXPECT_EQ(host_.ReadText("", 100ms), "");
  ASSERT_EQ(Drv().SetBaudRate(host_.Handle(), 230400), platform::kFtOk);
  EXPECT_EQ(host_.Request({0x50, 0x2F}), (Bytes{0x5F, 0x2F}));
  EXPECT_FALSE(box_->BootFlag());
}

// The box takes data, end and extended segment address records within its
// 256 KiB of program memory, and nothing else.
TEST_F(BootLoaderTest, RecordsTheBoxRefusesAreRefused) {
  host_.Write("pf\r\n");
  ASSERT_EQ(host_.ReadText("+"), "\x13pf+");
  struct Line {
    const char* text;
    const char* answer;
    const char* why;
  };
  const Line lines[] = {
      {":0400000300003800C1\n", "-", "start segment address"},
      {":020000040001F9\n", "-", "extended linear address"},
      {":04000005000000CD2A\n", "-", "start linear address"},
      {":020000023000CC\n", "*", "segment 0x3000: base 0x30000"},
      {":01FFFF00A55C\n", "*", "0x3FFFF, the last byte of program memory"},
      {":02FFFF00A55A01\n", "-", "0x3FFFF and 0x40000"},
      {":020000024000BC\n", "*", "segment 0x4000: the record itself writes nothing"},
      {":0100000011EE\n", "-", "0x40000"},
  };
  for (const Line& l : lines) {
    host_.Write(l.text);
    EXPECT_EQ(host_.ReadText(l.answer, 1000ms), l.answer) << l.why;
  }
  const std::vector<uint8_t> image = box_->FlashedImage();
  ASSERT_EQ(image.size(), 0x40000u);
  EXPECT_EQ(image[0x3FFFF], 0xA5);
  EXPECT_EQ(box_->FlashedRecordCount(), 3);
}

TEST_F(BootLoaderTest, ProbeAtTheFirmwareRateAndOverlongLinesGetNoAnswer) {
  ASSERT_EQ(Drv().SetBaudRate(host_.Handle(), 230400), platform::kFtOk);
  host_.Write("UUUUUU\r\n");
  EXPECT_EQ(host_.ReadText("", 100ms), "");
  ASSERT_EQ(Drv().SetBaudRate(host_.Handle(), 19200), platform::kFtOk);
  host_.Write("pf\r\n");
  EXPECT_EQ(host_.ReadText("+"), "\x13pf+");  // held off while erasing
  host_.Write(":" + std::string(2000, '0') + "\n");
  EXPECT_EQ(host_.ReadText("-"), "-");
  host_.Write("UUUUUU\r\n");
  EXPECT_EQ(host_.ReadText("\r\n"), "ZOLT_Quillon v1.0\r\n");
}

TEST(BootLoaderConfigTest, IdentAndXoffAreConfigurableAndResetWithFlagEntersTheBootLoader) {
  EmulatedDriver& driver = EmulatedDriver::Install();
  BoxConfig config;
  config.bootloaderIdent = "q7t4n v2.1";
  config.bootloaderXoff = true;
  Box& box = driver.AddBox(config);
  HostEnd host;
  ASSERT_EQ(host.Open(config.serialNumber), platform::kFtOk);
  ASSERT_EQ(host.Request({0x50, 0x20}), (Bytes{0x5F, 0x20}));
  host.Raw().clear();
  box.PressReset();
  EXPECT_TRUE(box.InBootLoader());
  ASSERT_EQ(Drv().SetBaudRate(host.Handle(), 19200), platform::kFtOk);
  host.Write("UUUUUU\r\n");
  EXPECT_EQ(host.ReadText("\r\n"), "q7t4n v2.1\r\n");
  host.Write("pf\r\n");
  EXPECT_EQ(host.ReadText("+"), "\x13pf+");
}

}  // namespace
}  // namespace qelgui::emu::testing
