// Watches the USB bus for converters of one vendor arriving and leaving, and
// tells a listener (the main window's device watcher). It uses libusb's
// hot-plug callbacks; where libusb has none, it compares the bus's device
// list once a second. The listener runs on the watcher's own thread.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>

#include "platform/ftdi_libftdi_seam.h"

namespace qelgui::platform {

class UsbHotplugWatcher {
 public:
  explicit UsbHotplugWatcher(const LibftdiCalls& calls = RealLibftdi());
  ~UsbHotplugWatcher();  // stops
  UsbHotplugWatcher(const UsbHotplugWatcher&) = delete;
  UsbHotplugWatcher& operator=(const UsbHotplugWatcher&) = delete;

  // False when libusb cannot be started (no listener is ever called then).
  bool Start(uint16_t vendorId, std::function<void()> listener);
  void Stop();
  // True when libusb's hot-plug callbacks are in use, false when polling.
  bool UsesCallbacks() const { return registered_; }

 private:
  using Snapshot = std::set<std::tuple<uint8_t, uint8_t, uint16_t>>;  // bus, address, product
  static int LIBUSB_CALL OnHotplug(libusb_context* ctx, libusb_device* dev, libusb_hotplug_event event, void* self);
  void EventLoop();
  void PollLoop(Snapshot last);
  Snapshot TakeSnapshot();
  bool Stopping();

  const LibftdiCalls& calls_;
  uint16_t vendorId_ = 0;
  std::function<void()> listener_;  // set before the thread starts, then read only by it
  libusb_context* context_ = nullptr;
  libusb_hotplug_callback_handle callback_ = 0;
  bool registered_ = false;
  std::thread thread_;
  std::mutex stopLock_;  // guards stop_
  std::condition_variable stopChanged_;
  bool stop_ = false;
};

}  // namespace qelgui::platform
