// A test fixture for everything that talks to the emulated box: a fresh
// emulated driver per test, short request time-outs, the device object
// disconnected before and after.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "emulator/emulator.h"

namespace qelgui::testing {

// One time-out "second" in tests.
constexpr std::chrono::milliseconds kTestSecond{200};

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
