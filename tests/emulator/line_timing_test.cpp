// Line timing: with BoxConfig::lineTiming the bytes take their wire time at
// the set rate (10 bits a byte) both ways.
#include <gtest/gtest.h>

#include <thread>

#include "emulator/emulator.h"
#include "tests/emulator/emu_link.h"

namespace qelgui::emu::testing {
namespace {

using Clock = std::chrono::steady_clock;

std::chrono::microseconds WireTime(size_t bytes, uint32_t baud) {
  return std::chrono::microseconds(static_cast<int64_t>(bytes) * 10'000'000 / baud);
}

size_t FrameSize(const Bytes& message) {
  Bytes wire(hdlc_max_encoded(message.size()));
  return hdlc_encode(message.data(), static_cast<uint8_t>(message.size()), wire.data());
}

class LineTimingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = &EmulatedDriver::Install();
    BoxConfig config;
    config.lineTiming = true;
    box_ = &driver_->AddBox(config);
    ASSERT_EQ(host_.Open(config.serialNumber), platform::kFtOk);
  }
  EmulatedDriver* driver_ = nullptr;
  Box* box_ = nullptr;
  HostEnd host_;
};

TEST_F(LineTimingTest, RoundTripsTakeAtLeastTheirWireTime) {
  const Bytes request = {0xF2, 0x04, 4, 0, 9, 0, 0, 0, 0, 8};
  uint32_t rx = 0;
  const auto start = Clock::now();
  Bytes answer;
  constexpr int kRounds = 50;
  for (int i = 0; i < kRounds; ++i) {
    const auto sent = Clock::now();
    ASSERT_EQ(host_.Send(request), platform::kFtOk);
    if (i == 0) {  // what is readable has had its wire time
      ASSERT_EQ(Drv().GetQueueStatus(host_.Handle(), &rx), platform::kFtOk);
      if (rx > 0) { EXPECT_GE(Clock::now() - sent, WireTime(FrameSize(request) + rx, 230400)); }
    }
    answer = host_.Receive();
    ASSERT_EQ(answer.size(), 11u);
  }
  const auto elapsed = Clock::now() - start;
  const auto wire = WireTime((FrameSize(request) + FrameSize(answer)) * kRounds, 230400);
  EXPECT_GE(elapsed, wire);
  EXPECT_LT(elapsed, wire * 10 + std::chrono::seconds(2));  // loose: only that it does not hang
}

TEST_F(LineTimingTest, BytesBecomeReadableOneByOneAtTheirTime) {
  ASSERT_EQ(Drv().SetBaudRate(host_.Handle(), 19200), platform::kFtOk);
  box_->SetBootFlag(true);
  box_->PressReset();  // the boot loader speaks at 19200: 0.52 ms a byte
  const auto start = Clock::now();
  host_.Write("UUUUUU\r\n");
  uint32_t rx = 0;
  ASSERT_EQ(Drv().GetQueueStatus(host_.Handle(), &rx), platform::kFtOk);
  if (rx > 0) {
    EXPECT_GE(Clock::now() - start, WireTime(8 + rx, 19200));
  }
  const std::string expected = "ZOLT_Quillon v1.0\r\n";
  EXPECT_EQ(host_.ReadText("\r\n", 3000ms), expected);
  EXPECT_GE(Clock::now() - start, WireTime(8 + expected.size(), 19200));

  // A long burst: readable in part before it has all arrived.
  const auto burst = Clock::now();
  box_->SendBytes(Bytes(1000, 'x'));  // about 520 ms
  uint32_t seen = 0;
  while (Clock::now() - burst < 5s) {
    ASSERT_EQ(Drv().GetQueueStatus(host_.Handle(), &rx), platform::kFtOk);
    if (rx == 1000) break;
    if (rx > 0 && seen == 0) seen = rx;
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(rx, 1000u);
  EXPECT_GE(Clock::now() - burst, WireTime(1000, 19200));
  EXPECT_GT(seen, 0u);
  EXPECT_LT(seen, 1000u);
}

}  // namespace
}  // namespace qelgui::emu::testing
