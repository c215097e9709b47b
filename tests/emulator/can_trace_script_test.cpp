// The emulated box's scripted CAN trace: the trace messages as the box's
// controller reports them, sent in order while the trace is on and never
// after it is stopped.
#include <gtest/gtest.h>

#include "emulator/can_trace_script.h"
#include "emulator/emulator.h"
#include "tests/emulator/emu_link.h"

namespace qelgui::emu::testing {
namespace {

TEST(CanTraceScriptTest, MessagesAsTheControllerReportsThem) {
  // Standard 0x123 with two bytes at time stamp 15.
  EXPECT_EQ(CanFrameTrace(15, 0x123, false, {0x11, 0x22}),
            (Bytes{0x6F, 0x4D, 0x00, 0x0F, 0x00, 0x00, 0x00, 0x24, 0x60, 0x00, 0x00, 0x02, 0x11, 0x22}));
  // Extended 0x18DAF110: SIDH 0xC6, SIDL 0xC0 | 0x08 | 0x02, EID8 0xF1, EID0 0x10; no data.
  EXPECT_EQ(CanFrameTrace(-1, 0x18DAF110, true, {}),
            (Bytes{0x6F, 0x4D, 0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xC6, 0xCA, 0xF1, 0x10, 0x00}));
  // A data length code of 12 with 8 bytes sent.
  EXPECT_EQ(CanFrameTrace(0, 0x7FF, false, Bytes(9, 0xAB), 12).size(), 12u + 8u);
  EXPECT_EQ(MessageErrorTrace(400), (Bytes{0x6F, 0x4D, 0x01, 0x90, 0x01, 0x00, 0x00}));
  EXPECT_EQ(CanErrorTrace(500, 5), (Bytes{0x6F, 0x4D, 0x02, 0xF4, 0x01, 0x00, 0x05}));
}

TEST(CanTraceScriptTest, TheScriptGoesOutWhileTracingAndNothingAfterStop) {
  EmulatedDriver& driver = EmulatedDriver::Install();
  Box& box = driver.AddBox({});
  HostEnd host;
  ASSERT_EQ(host.Open(box.Config().serialNumber), platform::kFtOk);
  std::vector<Bytes> script;
  for (int i = 0; i < 200; ++i) script.push_back(CanFrameTrace(i, 0x100 + i, i % 2 == 1, Bytes(i % 9, 0x5A)));
  box.SetTraceScript(script);
  EXPECT_TRUE(host.Quiet());  // the trace is off

  ASSERT_EQ(host.Request({0xF0, 0x49}), (Bytes{0xF1, 0x49}));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(host.Receive(), script[i]) << i;
  // The stop's answer comes after the last trace message sent, then silence.
  ASSERT_EQ(host.Send({0xF0, 0x4A}), platform::kFtOk);
  Bytes m;
  size_t next = 5;
  while (!(m = host.Receive()).empty() && m != Bytes{0xF1, 0x4A}) EXPECT_EQ(m, script[next++]);
  EXPECT_EQ(m, (Bytes{0xF1, 0x4A}));
  EXPECT_FALSE(box.CanTraceOn());
  EXPECT_TRUE(host.Quiet(std::chrono::milliseconds(200)));

  // A new start begins the script again.
  ASSERT_EQ(host.Request({0xF0, 0x49}), (Bytes{0xF1, 0x49}));
  EXPECT_EQ(host.Receive(), script[0]);
  ASSERT_EQ(host.Send({0xF0, 0x4A}), platform::kFtOk);
}

}  // namespace
}  // namespace qelgui::emu::testing
