// The libftdi1 backend's read path over the modelled chip on a virtual clock:
// when an answer reaches the receive queue, bytes that cross packets and
// transfers, a transfer that times out holding bytes, and a full queue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "device/d2xx.h"
#include "platform/event.h"
#include "platform/ftdi_libftdi.h"
#include "tests/platform/scripted_usb.h"

namespace qelgui::platform::testing {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<uint8_t>;

constexpr auto kUsbTime = 1ms;
constexpr auto kLatency = 2ms;  // as the adapter sets it

// Bytes that include the chip's own status values, so that a status byte
// left in (or a data byte taken out) shows.
Bytes Pattern(size_t n, uint8_t seed) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i % 5 == 0 ? 0x01 : i % 7 == 0 ? 0x60 : seed + i * 13);
  return b;
}

class LibftdiReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetDriver(&driver_);
    usb_.Add(ScriptedDevice{});
    ASSERT_EQ(adapter_.Open("ZQ000001"), 0);  // transfer sizes 128, latency 2
    ASSERT_EQ(adapter_.SetBaudRate(230400), 0);
    chip_ = &usb_.Chip("ZQ000001");
    chip_->Advance(20ms);  // idle: status-only packets every latency period
  }
  void TearDown() override {
    adapter_.Close();
    EXPECT_EQ(usb_.OpenOf("ZQ000001")->transfersAtClose, 0);
    SetDriver(nullptr);
  }
  // What is in the receive queue now, taken out.
  Bytes Take() {
    std::string out;
    EXPECT_EQ(adapter_.ReadAvailable(out), 0);
    return Bytes(out.begin(), out.end());
  }

  ScriptedUsb usb_{kUsbTime};
  LibftdiDriver driver_{ScriptedUsb::Calls()};
  q7t::D2XX adapter_;
  emu::ChipModel* chip_ = nullptr;
};

TEST_F(LibftdiReadTest, AnAnswerIsQueuedOneLatencyPeriodAndOneTransferAfterItsLastByteAtMost) {
  // Wherever the last byte falls in the latency timer's period.
  for (auto phase : {0us, 300us, 1000us, 1700us, 1999us}) {
    SCOPED_TRACE(phase.count());
    chip_->Advance(phase);
    const Bytes answer = Pattern(17, static_cast<uint8_t>(phase.count()));
    chip_->FromLine(answer);
    chip_->Advance(kLatency + kUsbTime);
    EXPECT_EQ(Take(), answer);
    EXPECT_TRUE(adapter_.NotificationEvent()->Wait(0ms));  // the event is set with the bytes
  }
}

TEST_F(LibftdiReadTest, BytesAcrossPacketsAndTransfersArriveWholeAndInOrder) {
  // 1000 bytes: 17 packets, over 9 transfers of two packets; more transfers
  // than are in flight at once.
  const int before = chip_->Completions();
  // (All at once, faster than any line: the transfers in flight take turns.)
  const Bytes sent = Pattern(1000, 3);
  chip_->FromLine(sent);
  chip_->Advance(10ms);
  EXPECT_EQ(Take(), sent);
  EXPECT_GE(chip_->Completions() - before, 9);
  EXPECT_EQ(chip_->Buffered(), 0u);

  // Frames one after the other, each within its latency period.
  Bytes all, got;
  for (int i = 0; i < 20; ++i) {
    const Bytes frame = Pattern(5 + static_cast<size_t>(i) * 7, static_cast<uint8_t>(i));
    all.insert(all.end(), frame.begin(), frame.end());
    chip_->FromLine(frame);
    chip_->Advance(700us);
    const Bytes part = Take();
    got.insert(got.end(), part.begin(), part.end());
  }
  chip_->Advance(kLatency + kUsbTime);
  const Bytes rest = Take();
  got.insert(got.end(), rest.begin(), rest.end());
  EXPECT_EQ(got, all);
}

TEST_F(LibftdiReadTest, ATransferThatTimesOutLosesNothing) {
  // With the latency timer at its longest, a packet and a half: the full
  // packet sits in a transfer that times out before the rest follows.
  FtDeviceNode node;
  uint32_t count = 1;
  ASSERT_EQ(driver_.CreateDeviceInfoList(&count), kFtOk);
  ASSERT_EQ(driver_.GetDeviceInfoList(&node, &count), kFtOk);
  ASSERT_EQ(driver_.SetLatencyTimer(node.handle, 255), kFtOk);
  chip_->Advance(300ms);
  const Bytes sent = Pattern(100, 9);
  chip_->FromLine(sent);
  chip_->Advance(1ms);
  EXPECT_EQ(chip_->Buffered(), 38u);  // one full packet has gone into a transfer
  chip_->TimeOutTransfers();
  ASSERT_TRUE(chip_->WaitDelivered());
  chip_->Advance(255ms + kUsbTime);
  EXPECT_EQ(Take(), sent);
  // The backend kept reading after the time-outs.
  chip_->FromLine(Bytes{1, 2, 3});
  chip_->Advance(255ms + kUsbTime);
  EXPECT_EQ(Take(), (Bytes{1, 2, 3}));
}

TEST_F(LibftdiReadTest, AFullQueueLeavesTheRestInTheChipUntilItIsRead) {
  // More than the receive queue holds (1 MiB), with nobody reading.
  const size_t total = (1u << 20) + 5000;
  Bytes sent(total);
  for (size_t i = 0; i < total; ++i) sent[i] = static_cast<uint8_t>(i * 31 + i / 251);
  chip_->FromLine(sent);
  chip_->Advance(10s);
  EXPECT_GT(chip_->Buffered(), 0u);  // the chip keeps what the queue has no room for
  Bytes got;
  for (int i = 0; i < 100 && got.size() < total; ++i) {
    const Bytes part = Take();
    got.insert(got.end(), part.begin(), part.end());
    chip_->Advance(10ms);
  }
  EXPECT_TRUE(got == sent);
}

TEST_F(LibftdiReadTest, AReceivePurgeDropsBytesAlreadyInATransfer) {
  // A full packet goes into a transfer at once and completes with the next
  // packet, one latency period later: after the purge.
  chip_->FromLine(Pattern(100, 4));
  chip_->Advance(10us);
  ASSERT_EQ(chip_->Buffered(), 38u);  // one full packet has left the chip
  ASSERT_EQ(adapter_.Purge(kFtPurgeRx), 0);
  chip_->Advance(kLatency + kUsbTime + kLatency);
  EXPECT_EQ(Take(), Bytes{}) << "bytes from before the purge";
  // The transfers went out again.
  const Bytes after = Pattern(70, 8);
  chip_->FromLine(after);
  chip_->Advance(kLatency + kUsbTime);
  EXPECT_EQ(Take(), after);
}

TEST_F(LibftdiReadTest, ACloseWhileATransferCompletesLeavesNoneInFlight) {
  // Wherever the clock stopped: a packet just ended at the chip, its
  // completion not yet reported.
  for (auto step : {0us, 500us, 1000us, 1500us}) {
    SCOPED_TRACE(step.count());
    chip_->Advance(step);
    adapter_.Close();
    EXPECT_EQ(usb_.OpenOf("ZQ000001")->transfersAtClose, 0);
    ASSERT_EQ(adapter_.Open("ZQ000001"), 0);
    chip_ = &usb_.Chip("ZQ000001");
    chip_->Advance(20ms);
  }
}

}  // namespace
}  // namespace qelgui::platform::testing
