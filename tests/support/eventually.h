// Waiting in tests for what another thread does: bounded, and ending as
// soon as the condition holds.
#pragma once

#include <chrono>
#include <thread>

namespace qelgui::testing {

// Waits (up to about 10 s) until cond holds; its last answer.
template <typename Cond>
bool Eventually(Cond cond) {
  for (int i = 0; i < 2000; ++i) {
    if (cond()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return cond();
}

}  // namespace qelgui::testing
