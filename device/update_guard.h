// Whether a firmware update is running: set by the flashing thread from its
// first step to its end (connect, boot loader, records, reconnect, default
// configuration). Others that would touch the link meanwhile (the console,
// the main window's close) ask here and stay off.
#pragma once

#include <atomic>

namespace qelgui::zolt {

class FirmwareUpdateGuard {
 public:
  static bool Running() { return running().load(); }
  // Claims the update for the caller; false when one is already running.
  static bool TryBegin() {
    bool expected = false;
    return running().compare_exchange_strong(expected, true);
  }
  static void End() { running().store(false); }

 private:
  static std::atomic<bool>& running() {
    static std::atomic<bool> flag{false};
    return flag;
  }
};

}  // namespace qelgui::zolt
