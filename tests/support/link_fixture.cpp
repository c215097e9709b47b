/*
 * Implements the link test helpers. SetUp disconnects the device, resets the link, installs a
 * fresh emulated driver and sets the long second; TearDown drops the owner, disconnects and
 * restores a 1000 ms second. ShortSecond sets the second for its lifetime. DebugCapture collects
 * debug-sink text under a mutex until destroyed.
 */
#include "tests/support/link_fixture.h"

#include <mutex>
#include <thread>

#include "device/switchlib/request.h"
#include "device/zolt_device.h"
#include "platform/debug_sink.h"

namespace qelgui::testing {

ShortSecond::ShortSecond(std::chrono::milliseconds second) { req_set_second_for_testing(second); }
ShortSecond::~ShortSecond() { req_set_second_for_testing(kLongSecond); }

void LinkFixture::SetUp() {
  zolt::ZOLTDevice::GetInstance().Disconnect();
  req_link_reset();
  driver_ = &emu::EmulatedDriver::Install();
  req_set_second_for_testing(kLongSecond);
}

void LinkFixture::TearDown() {
  // The owner is cleared before Disconnect, so a disconnect reported here reaches no sink of the
  // finished test.
  zolt::ZOLTDevice::GetInstance().SetOwner(nullptr);
  zolt::ZOLTDevice::GetInstance().Disconnect();
  req_set_second_for_testing(std::chrono::milliseconds(1000));
}

emu::Box& LinkFixture::ConnectBox(const emu::BoxConfig& config) {
  emu::Box& box = driver_->AddBox(config);
  EXPECT_EQ(zolt::ZOLTDevice::GetInstance().Connect(config.serialNumber), zolt::kLinkOk);
  return box;
}

// The deadline is checked only after cond fails, so a zero deadline still polls cond once.
bool WaitFor(const std::function<bool()>& cond, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (!cond()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

struct DebugCapture::State {
  mutable std::mutex lock;  // guards lines
  std::vector<std::string> lines;
};

DebugCapture::DebugCapture() : state_(new State) {
  State* s = state_;
  platform::SetDebugSinkForTesting([s](const std::string& text) {
    std::lock_guard<std::mutex> lock(s->lock);
    s->lines.push_back(text);
  });
}

DebugCapture::~DebugCapture() {
  // The sink is cleared before the state it writes into is freed.
  platform::SetDebugSinkForTesting(nullptr);
  delete state_;
}

std::vector<std::string> DebugCapture::Lines() const {
  std::lock_guard<std::mutex> lock(state_->lock);
  // Returns a copy made under the lock, so other threads can keep adding lines.
  return state_->lines;
}

}  // namespace qelgui::testing
