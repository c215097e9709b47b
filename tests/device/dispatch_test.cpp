// Routing of the box's own messages: pings, status, debug texts, CAN trace.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>

#include "device/switchlib/commands.h"
#include "device/zolt_device.h"
#include "tests/support/link_fixture.h"

namespace qelgui::testing {
namespace {

using namespace std::chrono_literals;
using zolt::ZOLTDevice;
using Bytes = std::vector<uint8_t>;

struct Sinks : zolt::DeviceEventSink, zolt::CanTraceSink {
  std::atomic<int> disconnected{0}, status{0};
  mutable std::mutex lock;  // guards lines
  std::vector<std::string> lines;
  void PostDeviceDisconnected() override { ++disconnected; }
  void PostDeviceStatus() override { ++status; }
  void PostTrace(const std::string& line) override {
    std::lock_guard<std::mutex> l(lock);
    lines.push_back(line);
  }
  size_t LineCount() const {
    std::lock_guard<std::mutex> l(lock);
    return lines.size();
  }
};

class DispatchTest : public LinkFixture {
 protected:
  void SetUp() override {
    LinkFixture::SetUp();
    ZOLTDevice::GetInstance().SetOwner(&sinks_);
    box_ = &ConnectBox();
  }
  void TearDown() override {
    ZOLTDevice::SetCanTraceSink(nullptr);
    LinkFixture::TearDown();
  }
  // Waits until the receive thread has handled everything sent before: a
  // request's answer comes after them on the wire.
  void Settle() {
    uint16_t v;
    ASSERT_EQ(mdio_read(0x18, 1, &v), kReqOk);
  }
  Sinks sinks_;
  emu::Box* box_ = nullptr;
};

TEST_F(DispatchTest, BoxPingIsEchoedAtOnce) {
  box_->SendPing();
  EXPECT_TRUE(WaitFor([&] { return box_->PingEchoed(); }));
}

TEST_F(DispatchTest, MessagesBeyondTheLinksLengthAreDroppedUnread) {
  // The frame layer delivers at most 62 bytes; the hook's length could say
  // more. A box ping that long is not echoed (its echo buffer holds 62).
  std::vector<uint8_t> ping(200, 0x11);
  ping[0] = 0xF0;
  ping[1] = 0x04;
  box_->ClearReceived();
  ZOLTDevice::DispatchFrame(ping.data(), static_cast<uint8_t>(ping.size()));
  Settle();
  EXPECT_EQ(box_->Received().size(), 1u) << "only the settling request";
}

TEST_F(DispatchTest, StatusMessagesSetFlagsAndNotify) {
  const uint8_t flags[4] = {1, 0, 0, 1};
  box_->SendStatus(flags);
  ASSERT_TRUE(WaitFor([&] { return sinks_.status.load() == 1; }));
  auto& d = ZOLTDevice::GetInstance();
  EXPECT_TRUE(d.GetStatusFlag(0));
  EXPECT_FALSE(d.GetStatusFlag(1));
  EXPECT_FALSE(d.GetStatusFlag(2));
  EXPECT_TRUE(d.GetStatusFlag(3));

  const uint8_t other[4] = {0, 0, 0, 0};
  box_->SendStatus(other, 0x72);  // 70 72: notifies, flags untouched
  ASSERT_TRUE(WaitFor([&] { return sinks_.status.load() == 2; }));
  EXPECT_TRUE(d.GetStatusFlag(3));

  box_->SendMessage({0x70, 0x71, 1});  // too short to hold the flags
  ASSERT_TRUE(WaitFor([&] { return sinks_.status.load() == 3; }));
  EXPECT_TRUE(d.GetStatusFlag(0));

  box_->SendMessage({0x6F, 0x71, 0, 0, 0, 0});  // flags without a notice
  Settle();
  EXPECT_FALSE(d.GetStatusFlag(3));
  EXPECT_EQ(sinks_.status.load(), 3);
}

TEST_F(DispatchTest, DebugTextsArePrintedUpToTheirLength) {
  ::testing::internal::CaptureStdout();
  box_->SendDebugText("hello box");
  box_->SendMessage({0xF0, 0x03, 'r', 'q', 0, 'x'});
  Settle();
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "DBG: hello box\nDBG RQ: rq\n");
}

TEST_F(DispatchTest, UnknownTypesGoToTheDebugOutputOthersAreIgnored) {
  DebugCapture capture;
  box_->SendMessage({0x42, 0x07});
  box_->SendMessage({0x98, 0x01});
  box_->SendMessage({0x6F, 0x10});  // not the power context's answer
  box_->SendMessage({0x01});        // too short to route
  Settle();
  const auto lines = capture.Lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "ERROR in type(42) cmd(07)\n");
}

TEST(CanTraceFormat, LinesByKind) {
  struct Case {
    Bytes message;
    std::string line;
  } cases[] = {
      // Standard identifier 0x123 (SIDH 0x24, SIDL 0x60), 2 data bytes, time stamp 15.
      {{0x6F, 0x4D, 0, 15, 0, 0, 0, 0x24, 0x60, 0, 0, 2, 0x11, 0x22}, "0000015 123 02 1122\n"},
      // Extended: all 29 bits (0x1ABCDEF5).
      {{0x6F, 0x4D, 0, 1, 0, 0, 0, 0xD5, 0xE8, 0xDE, 0xF5, 0}, "0000001 1ABCDEF5 00 \n"},
      {{0x6F, 0x4D, 1, 0x40, 0x42, 0x0F, 0}, "1000000 ERROR 0 Message Error\n"},
      {{0x6F, 0x4D, 2, 5, 0, 0, 7}, "117440517 ERROR 0 CAN Error: 7\n"},
      {{0x6F, 0x4D, 3, 5, 0, 0, 7}, ""},
      // Data length 8, but only 1 byte sent: no bytes beyond the message.
      {{0x6F, 0x4D, 0, 2, 0, 0, 0, 0x24, 0x60, 0, 0, 8, 0xAB}, "0000002 123 08 AB\n"},
      // Too short for a time stamp or an identifier.
      {{0x6F, 0x4D, 0, 1}, ""},
      {{0x6F, 0x4D, 0, 1, 0, 0, 0, 0x24}, ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ZOLTDevice::FormatCanTrace(c.message.data(), c.message.size()), c.line);
  }
}

TEST_F(DispatchTest, CanTraceReachesTheWindowOnlyOnceItExists) {
  ASSERT_EQ(can_trace_start(), kReqOk);
  std::this_thread::sleep_for(250ms);  // trace messages arrive with no window: dropped
  ZOLTDevice::SetCanTraceSink(&sinks_);
  EXPECT_TRUE(WaitFor([&] { return sinks_.LineCount() >= 2; }));
  EXPECT_EQ(can_trace_stop(), kReqOk);
}

}  // namespace
}  // namespace qelgui::testing
