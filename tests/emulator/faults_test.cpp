// Fault injection of the emulated box: each kind, matching and counting.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "emulator/emulator.h"
#include "platform/clock.h"
#include "tests/emulator/emu_link.h"
#include "tests/firmware/virtual_clock.h"

namespace qelgui::emu::testing {
namespace {

const Bytes kVersion = {0x60, 0x80};
const Bytes kVersionAnswer = {0x6F, 0x80, 0x00, 0x00, 0x09, 0x50};
const Bytes kDate = {0x60, 0x81};
const Bytes kDateAnswer = {0x6F, 0x81, 0x14, 0x0E, 0x05, 0x1F};

Fault Make(Fault::Kind kind, int type = 0x60, int command = 0x80) {
  Fault f;
  f.kind = kind;
  f.type = type;
  f.command = command;
  return f;
}

Bytes Frame(const Bytes& message) {
  Bytes wire(hdlc_max_encoded(message.size()));
  wire.resize(hdlc_encode(message.data(), static_cast<uint8_t>(message.size()), wire.data()));
  return wire;
}

class FaultsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    driver_ = &EmulatedDriver::Install();
    box_ = &driver_->AddBox({});
    ASSERT_EQ(host_.Open("ZQ000001"), platform::kFtOk);
  }
  EmulatedDriver* driver_ = nullptr;
  Box* box_ = nullptr;
  HostEnd host_;
};

TEST_F(FaultsTest, DropMatchesTypeAndCommandAndCountsItsTimes) {
  Fault f = Make(Fault::Drop);
  f.times = 2;
  box_->AddFault(f);
  EXPECT_EQ(host_.Request(kDate), kDateAnswer);  // another command: untouched
  EXPECT_TRUE(host_.Request(kVersion, 150ms).empty());
  EXPECT_TRUE(host_.Request(kVersion, 150ms).empty());
  EXPECT_EQ(host_.Request(kVersion), kVersionAnswer);

  box_->AddFault(Make(Fault::Drop, -1, -1));  // any request, once
  EXPECT_TRUE(host_.Request(kDate, 150ms).empty());
  EXPECT_EQ(host_.Request(kDate), kDateAnswer);

  f.times = -1;  // forever, until cleared
  box_->AddFault(f);
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(host_.Request(kVersion, 100ms).empty());
  box_->ClearFaults();
  EXPECT_EQ(host_.Request(kVersion), kVersionAnswer);
}

TEST_F(FaultsTest, DataMatchPicksOneRegister) {
  // MDIO reads of address 6: only register 0x1A is dropped.
  const Bytes read19 = {0xF0, 0x02, 0x06, 0x19, 0x00, 0x00};
  const Bytes read1A = {0xF0, 0x02, 0x06, 0x1A, 0x00, 0x00};
  Fault f = Make(Fault::Drop, 0xF0, 0x02);
  f.data = {0x1A};
  f.dataOffset = 1;
  box_->AddFault(f);
  EXPECT_FALSE(host_.Request(read19).empty());
  EXPECT_TRUE(host_.Request(read1A, 150ms).empty());
  EXPECT_FALSE(host_.Request(read1A).empty());  // its one time is used up
  f.data = {0x1A, 0x00, 0x00, 0x00};  // runs past the request's data: never matches
  box_->AddFault(f);
  EXPECT_FALSE(host_.Request(read1A).empty());
}

// The box answers in order, however late its timer thread runs: a late
// answer holds back every answer after it, a barrier's echo included, while
// the box's own messages do not wait for it.
TEST_F(FaultsTest, ALateAnswerHoldsBackEveryLaterAnswerHoweverLateItsTimerRuns) {
  const Bytes barrier = {0xF0, 0x04, 1, 0, 0, 0, 0, 0, 0xB4, 0xFF};
  const Bytes echo = {0xF1, 0x04, 1, 0, 0, 0, 0, 0, 0xB4, 0xFF};
  for (Fault::Kind kind : {Fault::Delay, Fault::Stall}) {
    Fault f = Make(kind);
    f.delayMs = 0;  // due at once: only the timer thread, held here, is late
    box_->AddFault(f);
    driver_->HoldTimers(true);
    host_.Send(kVersion);
    host_.Send(kDate);
    host_.Send(barrier);
    box_->SendDebugText("busy");
    // Without line timing an answer that goes out at once is readable when the write returns.
    ASSERT_EQ(host_.Pump(), platform::kFtOk);
    EXPECT_EQ(host_.Receive(0ms), (Bytes{0xF1, 0x03, 'b', 'u', 's', 'y'})) << kind;
    EXPECT_TRUE(host_.Receive(0ms).empty()) << kind << ": an answer went out before the late one";
    driver_->HoldTimers(false);
    EXPECT_EQ(host_.Receive(), kVersionAnswer) << kind;
    EXPECT_EQ(host_.Receive(), kDateAnswer) << kind;
    EXPECT_EQ(host_.Receive(), echo) << kind;
  }
}

TEST_F(FaultsTest, ALateAnswerComesNoSoonerThanItsDelay) {
  Fault f = Make(Fault::Delay);
  f.delayMs = 300;
  box_->AddFault(f);
  const auto start = std::chrono::steady_clock::now();
  host_.Send(kVersion);
  host_.Send(kDate);
  EXPECT_EQ(host_.Receive(), kVersionAnswer);
  EXPECT_GE(std::chrono::steady_clock::now() - start, 300ms);
  EXPECT_EQ(host_.Receive(), kDateAnswer);
}

TEST_F(FaultsTest, AResetDropsTheAnswersItsFirmwareHadNotSentAndHoldsNothingBack) {
  Fault f = Make(Fault::Stall);
  f.delayMs = 0;
  box_->AddFault(f);
  driver_->HoldTimers(true);
  host_.Send(kVersion);
  box_->PressReset();
  host_.Send(kDate);  // the new run answers at once, though the late answer's timer has not run
  ASSERT_EQ(host_.Pump(), platform::kFtOk);
  EXPECT_EQ(host_.Receive(0ms), kDateAnswer);
  driver_->HoldTimers(false);
  // A late answer of the new run: its timer runs after the dropped one's.
  f.kind = Fault::Delay;
  f.command = 0x81;
  box_->AddFault(f);
  EXPECT_EQ(host_.Request(kDate), kDateAnswer) << "the answer of the run before the reset went out";
}

// CBUS0 low holds the box in reset; the pulse's length on the host's clock
// decides. A late answer whose timer fires during the pulse: a pulse too
// short for a reset lets the firmware run on, owing that answer and the one
// behind it, in order; a reset forgets both.
TEST_F(FaultsTest, AnswersDueDuringACbusPulseComeAfterAShortOneAndAResetDropsThem) {
  qelgui::testing::VirtualClock clock;  // the pulse is as long as the test says
  const struct {
    uint32_t pulseMs;
    bool reset;
  } cases[] = {{199, false}, {200, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.pulseMs << " ms pulse");
    const int resets = box_->ResetCount();
    Fault f = Make(Fault::Stall);
    f.delayMs = 0;
    box_->AddFault(f);
    driver_->HoldTimers(true);
    host_.Send(kVersion);
    host_.Send(kDate);  // answered at once, so it waits behind the late one
    ASSERT_EQ(host_.Pump(), platform::kFtOk);
    ASSERT_TRUE(host_.Receive(0ms).empty());
    ASSERT_EQ(Drv().SetBitMode(host_.Handle(), 0xFE, platform::kFtBitModeCbus), platform::kFtOk);
    driver_->HoldTimers(false);  // returns when the late answer's timer has run: held in reset
    platform::SleepMs(c.pulseMs);
    ASSERT_EQ(Drv().SetBitMode(host_.Handle(), 0xFF, platform::kFtBitModeCbus), platform::kFtOk);
    EXPECT_EQ(box_->ResetCount(), resets + (c.reset ? 1 : 0));
    if (!c.reset) {
      EXPECT_EQ(host_.Receive(), kVersionAnswer) << "the late answer was lost in the pulse";
      EXPECT_EQ(host_.Receive(), kDateAnswer);
    }
    // Nothing else was owed: the next request's answer is the next to come.
    EXPECT_EQ(host_.Request(kDate), kDateAnswer);
    EXPECT_TRUE(host_.Receive(0ms).empty());
  }
}

TEST_F(FaultsTest, DamagedAnswersAreNotDeliveredButTheNextOneIs) {
  box_->AddFault(Make(Fault::CorruptFcs));
  EXPECT_TRUE(host_.Request(kVersion, 150ms).empty());
  EXPECT_GE(host_.Raw().size(), Frame(kVersionAnswer).size());  // the bytes came, the check failed
  EXPECT_EQ(host_.Request(kVersion), kVersionAnswer);
}

TEST_F(FaultsTest, TruncateAndWrongCommandChangeTheMessage) {
  Fault t = Make(Fault::Truncate, 0xF0, 0x02);
  t.length = 3;
  box_->AddFault(t);
  EXPECT_EQ(host_.Request({0xF0, 0x02, 0x18, 0x17, 0, 0}), (Bytes{0xF1, 0x02, 0x18}));
  Fault w = Make(Fault::WrongCommand);
  w.value = 0x81;
  box_->AddFault(w);
  EXPECT_EQ(host_.Request(kVersion), (Bytes{0x6F, 0x81, 0x00, 0x00, 0x09, 0x50}));
}

TEST_F(FaultsTest, NoiseBeforeTheAnswerLeavesTheAnswerIntact) {
  struct Case {
    Fault::Kind kind;
    size_t length;
    size_t extraAtLeast;  // wire bytes before the whole answer frame
  };
  const Case cases[] = {{Fault::Garbage, 10, 10}, {Fault::Abort, 0, 4}, {Fault::Overlong, 0, 72}};
  for (const Case& c : cases) {
    Fault f = Make(c.kind);
    f.length = c.length;
    box_->AddFault(f);
    host_.Raw().clear();
    EXPECT_EQ(host_.Request(kVersion), kVersionAnswer) << c.kind;
    EXPECT_TRUE(host_.Quiet(50ms)) << c.kind;  // nothing else was delivered
    const Bytes frame = Frame(kVersionAnswer);
    const Bytes& raw = host_.Raw();
    EXPECT_GE(raw.size(), frame.size() + c.extraAtLeast) << c.kind;
    EXPECT_TRUE(std::equal(frame.rbegin(), frame.rend(), raw.rbegin())) << c.kind;  // the answer ends it
    if (c.kind == Fault::Garbage) {
      EXPECT_EQ(std::count(raw.begin(), raw.begin() + 10, 0x7E), 0);
    }
    if (c.kind == Fault::Abort) {
      const Bytes abort = {0x7D, 0x7E};
      EXPECT_NE(std::search(raw.begin(), raw.end(), abort.begin(), abort.end()), raw.end());
    }
  }
}

TEST_F(FaultsTest, E2pCountIsReportedWhateverTheBoxDid) {
  Fault f = Make(Fault::E2pCount, -1, -1);  // matches E2P requests only
  f.value = 0;
  box_->AddFault(f);
  EXPECT_EQ(host_.Request(kVersion), kVersionAnswer);  // not consumed by other requests
  EXPECT_EQ(host_.Request({0xF0, 0x08, 0x00, 0x03, 0x02, 0x11, 0x22}), (Bytes{0xF1, 0x08, 0x00, 0x03, 0x00}));
  EXPECT_EQ(box_->E2p()[0x300], 0x11);  // written all the same

  f.value = 2;  // short
  box_->AddFault(f);
  EXPECT_EQ(host_.Request({0xF0, 0x09, 0x00, 0x03, 0x04}), (Bytes{0xF1, 0x09, 0x00, 0x03, 0x02, 0x11, 0x22}));
  f.value = 40;  // more than asked for
  box_->AddFault(f);
  const Bytes read = host_.Request({0xF0, 0x09, 0x00, 0x03, 0x04});
  ASSERT_EQ(read.size(), 5u + 40u);
  EXPECT_EQ(read[4], 40);
  f.value = 20;  // more than sent
  box_->AddFault(f);
  EXPECT_EQ(host_.Request({0xF0, 0x08, 0x00, 0x03, 0x01, 0x33}), (Bytes{0xF1, 0x08, 0x00, 0x03, 20}));
}

TEST_F(FaultsTest, UnplugWhenTheRequestArrives) {
  std::atomic<int> notices{0};
  driver_->SetPlugListener([&] { ++notices; });
  box_->AddFault(Make(Fault::Unplug));
  EXPECT_EQ(host_.Send(kVersion), platform::kFtOk);
  uint32_t rx = 0;
  EXPECT_EQ(Drv().GetQueueStatus(host_.Handle(), &rx), platform::kFtIoError);
  EXPECT_FALSE(box_->Plugged());
  const auto end = std::chrono::steady_clock::now() + 5s;
  while (notices.load() == 0 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(2ms);
  EXPECT_EQ(notices.load(), 1);
}

TEST_F(FaultsTest, SilenceLastsUntilFaultsAreCleared) {
  box_->AddFault(Make(Fault::Silence));
  EXPECT_EQ(host_.Request(kDate), kDateAnswer);  // not matched yet
  EXPECT_TRUE(host_.Request(kVersion, 150ms).empty());
  EXPECT_TRUE(host_.Request(kDate, 150ms).empty());
  box_->ClearFaults();
  EXPECT_EQ(host_.Request(kDate), kDateAnswer);
}

}  // namespace
}  // namespace qelgui::emu::testing
