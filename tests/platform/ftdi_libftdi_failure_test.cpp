// The libftdi1 backend's bulk-in pipe when transfers fail, over the modelled
// chip on a virtual clock, on a full-speed and a high-speed chip: a bus
// error, an overflow or a stall of a converter still on the bus keeps the
// bytes that arrived and the session goes on, through any number of bursts
// with good transfers between; failures in a row end it, as a converter that
// is gone does at once, and a write to it fails from then on; and only
// transfers in flight are ever cancelled.
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/libftdi_read_fixture.h"
#include "tests/support/eventually.h"

namespace qelgui::platform::testing {
namespace {

using namespace std::chrono_literals;
using Fault = emu::ChipModel::Fault;

constexpr int kTransfers = 4;  // the backend's bulk-in transfers in flight
// Transfers failed in a row that end a session: three rounds of them.
constexpr int kFailureLimit = 3 * kTransfers;
// A burst fails every transfer in flight twice; a session takes three.
constexpr int kBurstFailures = 2 * kTransfers;
constexpr int kBursts = 3;
static_assert(kBurstFailures < kFailureLimit && kBursts * kBurstFailures > kFailureLimit,
              "each burst below the limit, the bursts of a session together above it");

struct FaultCase {
  const char* name;
  Fault fault;
};
const FaultCase kFaults[] = {
    {"a transaction error", Fault::Error},
    {"an overflow", Fault::Overflow},
    {"a stall", Fault::Stall},
};

using qelgui::testing::Eventually;

class LibftdiFailureTest : public LibftdiReadTest {
 protected:
  // The session has ended: every call on the converter fails.
  bool Ended() {
    uint32_t rx = 0;
    return driver_.GetQueueStatus(Handle(), &rx) == kFtIoError;
  }
  // Runs the chip through one round of failures (a stall's reach the host
  // one USB time apart), then waits until the host has its transfers out
  // again or has ended the session.
  void Round() {
    chip_->Advance(kLatency + kTransfers * kUsbTime);
    ASSERT_TRUE(Eventually([this] { return chip_->WaitSubmitted(kTransfers, 0ms) || Ended(); }));
  }
  // A request goes out, and its answer is read.
  void RequestAnswered(uint8_t seed) {
    const Bytes request = {0x7E, 0xF1, 0x04, seed, 0x5E, 0x7E};
    ASSERT_EQ(adapter_.Write(request.data(), static_cast<uint32_t>(request.size())), 0);
    const Bytes fromHost = FromHost();
    ASSERT_GE(fromHost.size(), request.size());
    EXPECT_EQ(Bytes(fromHost.end() - static_cast<std::ptrdiff_t>(request.size()), fromHost.end()), request);
    const Bytes answer = Pattern(Payload() + 9, seed);
    chip_->FromLine(answer);
    chip_->Advance(kLatency + kUsbTime);
    EXPECT_EQ(Take(), answer);
  }
  // Every byte the chip has taken from the host this session.
  Bytes FromHost() {
    const ScriptedOpen* open = usb_.OpenOf("ZQ000001");
    std::lock_guard<std::mutex> lock(usb_.lock);
    return open->fromHost;
  }
  void RefuseSubmits(int from, int count, int with) {
    std::lock_guard<std::mutex> lock(usb_.lock);
    usb_.refuseSubmitsFrom = from;
    usb_.refuseSubmits = count;
    usb_.refuseSubmitWith = with;
  }
  int HaltClearings() {
    const auto log = usb_.Log();
    return static_cast<int>(std::count(log.begin(), log.end(), "clearhalt 129"));
  }
};

TEST_P(LibftdiFailureTest, AFailedTransferKeepsItsWholePacketsAndTheSessionGoesOn) {
  // Transfers of four packets, so that the one that fails holds a whole
  // packet before the packet that fails.
  SetTransferPackets(4);
  uint8_t seed = 1;
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    const int cleared = chip_->HaltsCleared();
    const int failed = chip_->FailedTransfers();
    // Three and a bit packets waiting: the first goes through, the second
    // fails the transfer that holds the first.
    chip_->FailPackets(c.fault, 1, 1);
    const Bytes sent = Pattern(Payload() * 3 + 5, seed++);
    chip_->FromLine(sent);
    Round();
    chip_->Advance(kLatency + kUsbTime);
    EXPECT_EQ(Take(), sent) << "bytes lost, doubled, or with status bytes left in";
    EXPECT_GT(chip_->FailedTransfers(), failed);
    if (c.fault == Fault::Stall) {
      EXPECT_EQ(chip_->HaltsCleared(), cleared + 1);
      EXPECT_EQ(chip_->SubmittedAtClearHalt(), 0) << "the halt was cleared with transfers queued on the endpoint";
    } else {
      EXPECT_EQ(chip_->HaltsCleared(), cleared);
    }
    RequestAnswered(seed++);
  }
}

TEST_P(LibftdiFailureTest, FailuresThatRepeatEndTheSessionAndBurstsDoNot) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    // Bursts, each followed by good transfers and an answered request: every
    // transfer in flight fails, and fails again once out again (a stall:
    // twice halted). Each burst stays below the limit; together they pass
    // it, so a count that outlived the good transfers would end the session.
    for (int burst = 0; burst < kBursts; ++burst) {
      SCOPED_TRACE(::testing::Message() << "burst " << burst + 1);
      const int failed = chip_->FailedTransfers();
      chip_->FailPackets(c.fault, c.fault == Fault::Stall ? 2 : kBurstFailures);
      for (int i = 0; i < 4; ++i) Round();
      EXPECT_EQ(chip_->FailedTransfers() - failed, kBurstFailures);
      ASSERT_FALSE(Ended());
      RequestAnswered(static_cast<uint8_t>(7 + burst));
    }

    // For good: every packet fails from now on. The session ends within
    // three rounds of the four transfers failing.
    chip_->FailPackets(c.fault, 1000);
    int rounds = 0;
    while (rounds < 6 && !Ended()) {
      Round();
      ++rounds;
    }
    EXPECT_TRUE(Ended());
    EXPECT_LE(rounds, 3);
    std::string out;
    EXPECT_NE(adapter_.ReadAvailable(out), 0);  // the link's read fails: its disconnect
    // The chip is still on the bus and would take bytes, but the converter
    // is given up: a write fails with the driver's error, and nothing goes.
    const size_t taken = FromHost().size();
    const uint8_t frame[] = {0x7E, 0xF0, 0x04, 0x00, 0x7E};
    uint32_t written = 99;
    EXPECT_EQ(driver_.Write(Handle(), frame, sizeof frame, &written), kFtIoError);
    EXPECT_EQ(written, 0u);
    EXPECT_NE(adapter_.Write(frame, sizeof frame), 0);
    EXPECT_EQ(FromHost().size(), taken) << "bytes went to a converter given up";
    Reopen();
  }
}

TEST_P(LibftdiFailureTest, AConverterThatIsGoneEndsTheSessionAtOnce) {
  // However the transfers in flight end as it drops off the bus: after that
  // every submit and every halt clearing finds no device.
  const struct {
    const char* name;
    libusb_transfer_status status;
  } cases[] = {
      {"no device", LIBUSB_TRANSFER_NO_DEVICE},
      {"a transaction error", LIBUSB_TRANSFER_ERROR},
      {"an overflow", LIBUSB_TRANSFER_OVERFLOW},
      {"a stall", LIBUSB_TRANSFER_STALL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    usb_.ClearLog();
    chip_->Unplug(c.status);
    ASSERT_TRUE(chip_->WaitDelivered());
    if (c.status == LIBUSB_TRANSFER_STALL) {
      // The reader tries to clear the halt, once.
      EXPECT_TRUE(Eventually([this] { return Ended(); }));
      EXPECT_EQ(HaltClearings(), 1);
    } else {
      EXPECT_TRUE(Ended()) << "the session went on after the converter was gone";
    }
    Reopen();
  }
}

TEST_P(LibftdiFailureTest, OnlyTransfersInFlightAreCancelled) {
  // (The fixture checks at the end that no transfer was cancelled that was
  // not in flight.)
  // Transfers parked with the receive queue full, then a receive purge and
  // a close.
  chip_->FromLine(Bytes((1u << 20) + 5000, 0x55));
  chip_->Advance(10s);
  ASSERT_GT(chip_->Buffered(), 0u);
  EXPECT_EQ(adapter_.Purge(kFtPurgeRx), 0);
  chip_->FromLine(Bytes((1u << 20) + 5000, 0x66));
  chip_->Advance(10s);
  EXPECT_EQ(usb_.StrayCancels(), 0);
  adapter_.Close();
  EXPECT_EQ(usb_.StrayCancels(), 0);

  // Two submits refused at the open: the reader sends them out again, the
  // session goes on, and a close cancels what is in flight.
  RefuseSubmits(3, 2, LIBUSB_ERROR_IO);
  Open();
  EXPECT_TRUE(chip_->WaitSubmitted(kTransfers));
  RequestAnswered(3);
  adapter_.Close();
  EXPECT_EQ(usb_.StrayCancels(), 0);

  // Submits refused at the open because the converter is gone: the open
  // fails, and cancels only the two it submitted.
  RefuseSubmits(3, 1 << 30, LIBUSB_ERROR_NO_DEVICE);
  EXPECT_NE(adapter_.Open("ZQ000001"), 0);
  EXPECT_EQ(usb_.StrayCancels(), 0);
}

INSTANTIATE_TEST_SUITE_P(Chips, LibftdiFailureTest, ::testing::ValuesIn(kChips), ChipName);

}  // namespace
}  // namespace qelgui::platform::testing
