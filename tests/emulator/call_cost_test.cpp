// The emulated converter's cost per driver call: a write (or a setting)
// returns no sooner than the cost, its bytes go on the line when the call
// starts, and reads and status calls are not held up.
#include <gtest/gtest.h>

#include <chrono>

#include "emulator/emulator.h"
#include "tests/emulator/emu_link.h"

namespace qelgui::emu::testing {
namespace {

using Clock = std::chrono::steady_clock;

TEST(CallCost, WritesAndSettingsTakeTheCostAndTheBytesLeaveAtTheStart) {
  auto& driver = EmulatedDriver::Install();
  BoxConfig config;
  config.lineTiming = true;
  Box& box = driver.AddBox(config);
  platform::FtHandle h = nullptr;
  ASSERT_EQ(Drv().OpenEx(config.serialNumber, platform::kFtOpenBySerialNumber, &h), platform::kFtOk);
  ASSERT_EQ(Drv().SetBaudRate(h, 230400), platform::kFtOk);

  driver.SetCallCost(std::chrono::milliseconds(30));
  const Bytes frame = {0x7E, 0x01, 0x02, 0x03, 0x7E};
  uint32_t written = 0;
  auto start = Clock::now();
  ASSERT_EQ(Drv().Write(h, frame.data(), static_cast<uint32_t>(frame.size()), &written), platform::kFtOk);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));
  // 5 bytes take 217 us on the line: long gone out while the call lasted.
  uint32_t rx = 0, tx = 99, events = 0;
  ASSERT_EQ(Drv().GetStatus(h, &rx, &tx, &events), platform::kFtOk);
  EXPECT_EQ(tx, 0u);
  const Bytes raw = box.RawFromHost();
  ASSERT_GE(raw.size(), frame.size());
  EXPECT_EQ(Bytes(raw.end() - 5, raw.end()), frame);

  start = Clock::now();
  EXPECT_EQ(Drv().SetLatencyTimer(h, 2), platform::kFtOk);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(30));

  driver.SetCallCost(std::chrono::microseconds(0));
  EXPECT_EQ(Drv().Close(h), platform::kFtOk);
}

}  // namespace
}  // namespace qelgui::emu::testing
