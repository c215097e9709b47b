// A test fixture for everything that talks to the emulated box: a fresh
// emulated driver per test, a clean link (no barrier pending from an earlier
// test), the device object disconnected before and after.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "emulator/emulator.h"

namespace qelgui::testing {

// The link's time-out "second" in tests. Requests that should be answered
// run with the product's own second: the emulated box answers at once, so
// only a hang reaches the time-out, however loaded the machine. A test of a
// time-out shortens it with ShortSecond around the calls that must time out.
constexpr std::chrono::milliseconds kLongSecond{1000};
constexpr std::chrono::milliseconds kShortSecond{100};

class ShortSecond {
 public:
  explicit ShortSecond(std::chrono::milliseconds second = kShortSecond);
  ~ShortSecond();
  ShortSecond(const ShortSecond&) = delete;
  ShortSecond& operator=(const ShortSecond&) = delete;
};

class LinkFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Adds a box and connects the device object to it; asserts success.
  emu::Box& ConnectBox(const emu::BoxConfig& config = {});

  emu::EmulatedDriver* driver_ = nullptr;
};

// Polls cond until it holds or the deadline passes; true when it held.
bool WaitFor(const std::function<bool()>& cond,
             std::chrono::milliseconds deadline = std::chrono::milliseconds(5000));

// Collects what goes to the debug output while it lives.
class DebugCapture {
 public:
  DebugCapture();
  ~DebugCapture();
  std::vector<std::string> Lines() const;

 private:
  struct State;
  State* state_;
};

}  // namespace qelgui::testing
