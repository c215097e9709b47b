// The libftdi1 backend's read path over the modelled chip on a virtual clock,
// on a full-speed and a high-speed chip: when an answer reaches the receive
// queue, bytes that cross packets and transfers, a transfer that times out
// holding bytes, and a full queue.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/event.h"
#include "tests/platform/libftdi_read_fixture.h"

namespace qelgui::platform::testing {
namespace {

using namespace std::chrono_literals;

TEST_P(LibftdiReadTest, AnAnswerIsQueuedOneLatencyPeriodAndOneTransferAfterItsLastByteAtMost) {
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

TEST_P(LibftdiReadTest, BytesAcrossPacketsAndTransfersArriveWholeAndInOrder) {
  // 17 packets (1000 bytes in 64-byte ones), over 9 transfers of two
  // packets; more transfers than are in flight at once.
  SetTransferPackets(2);
  const int before = chip_->Completions();
  // (All at once, faster than any line: the transfers in flight take turns.)
  const Bytes sent = Pattern(Payload() * 16 + 8, 3);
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

TEST_P(LibftdiReadTest, ATransferThatTimesOutLosesNothing) {
  // With the latency timer at its longest, a packet and a bit: the full
  // packet sits in a transfer that times out before the rest follows.
  SetTransferPackets(2);
  ASSERT_EQ(driver_.SetLatencyTimer(Handle(), 255), kFtOk);
  chip_->Advance(300ms);
  const Bytes sent = Pattern(Payload() + 38, 9);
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

TEST_P(LibftdiReadTest, AFullQueueLeavesTheRestInTheChipUntilItIsRead) {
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

TEST_P(LibftdiReadTest, AReceivePurgeDropsBytesAlreadyInATransfer) {
  // A full packet goes into a transfer at once and completes with the next
  // packet, one latency period later: after the purge.
  SetTransferPackets(2);
  chip_->FromLine(Pattern(Payload() + 38, 4));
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

TEST_P(LibftdiReadTest, ACloseWhileATransferCompletesLeavesNoneInFlight) {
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

INSTANTIATE_TEST_SUITE_P(Chips, LibftdiReadTest, ::testing::ValuesIn(kChips), ChipName);

}  // namespace
}  // namespace qelgui::platform::testing
