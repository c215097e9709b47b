/*
 * Checks AutoResetEvent: a Set holds until one wait takes it or Reset clears it, and WaitAny
 * returns the first set event's index or kWaitTimeout.
 */
#include "platform/event.h"

#include <gtest/gtest.h>

#include <thread>

namespace qelgui::platform {
namespace {

using namespace std::chrono_literals;

TEST(AutoResetEvent, SignalStaysUntilOneWaitConsumesIt) {
  AutoResetEvent e;
  e.Set();
  EXPECT_TRUE(e.Wait(0ms));
  // The first wait consumed the signal, so this one times out.
  EXPECT_FALSE(e.Wait(10ms));
  e.Set();
  e.Reset();
  EXPECT_FALSE(e.Wait(0ms));
}

TEST(AutoResetEvent, WaitAnyTellsWhichFiredInListOrder) {
  AutoResetEvent a, b;
  b.Set();
  EXPECT_EQ(WaitAny({&a, &b}, 0ms), 1);
  a.Set();
  b.Set();
  // With both set, the earlier one wins and only it is consumed; b stays set for the next call.
  EXPECT_EQ(WaitAny({&a, &b}, 0ms), 0);
  EXPECT_EQ(WaitAny({&a, &b}, 0ms), 1);
  // A null entry is skipped.
  EXPECT_EQ(WaitAny({nullptr, &a}, 5ms), kWaitTimeout);
}

TEST(AutoResetEvent, WakesAWaiterOnAnotherThread) {
  AutoResetEvent a, b;
  std::thread setter([&] {
    std::this_thread::sleep_for(20ms);
    b.Set();
  });
  EXPECT_EQ(WaitAny({&a, &b}, 5000ms), 1);
  setter.join();
}

}  // namespace
}  // namespace qelgui::platform
