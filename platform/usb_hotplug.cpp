/*
 * Tells a listener, with no detail, whenever a USB device of one vendor arrives or leaves. Start
 * picks one of two ways: libusb's hot-plug callback, driven by an event-handling thread, or, where
 * libusb lacks hot-plug, a thread that lists the bus each second and compares the vendor's devices
 * with its last listing. Stop sets the flag both threads watch, wakes them, joins the thread and
 * releases the libusb context; the destructor calls it.
 */
#include "platform/usb_hotplug.h"

#include <chrono>
#include <system_error>

namespace qelgui::platform {

namespace {
constexpr auto kPollInterval = std::chrono::seconds(1);
constexpr long kEventWaitUs = 200000;  // how soon the event loop sees a stop
}  // namespace

UsbHotplugWatcher::UsbHotplugWatcher(const LibftdiCalls& calls) : calls_(calls) {}

UsbHotplugWatcher::~UsbHotplugWatcher() { Stop(); }

bool UsbHotplugWatcher::Start(uint16_t vendorId, std::function<void()> listener) {
  // A watcher already running keeps its vendor and listener: a second Start changes nothing and
  // reports success.
  if (thread_.joinable()) return true;
  vendorId_ = vendorId;
  listener_ = std::move(listener);
  stop_ = false;
  if (calls_.libusb_init(&context_) != 0) {
    context_ = nullptr;
    return false;
  }
  registered_ = false;
  if (calls_.libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0) {
    // Only a registration that returned LIBUSB_SUCCESS selects the event loop; a refusal falls
    // back to polling. libusb filters by vendor, while product and class match anything.
    registered_ = calls_.libusb_hotplug_register_callback(
                      context_, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT, 0, vendorId,
                      LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY, &UsbHotplugWatcher::OnHotplug, this,
                      &callback_) == LIBUSB_SUCCESS;
  }
  try {
    if (registered_) {
      thread_ = std::thread([this] { EventLoop(); });
    } else {
      // What is on the bus now is the start: later changes are compared with it.
      thread_ = std::thread([this, first = TakeSnapshot()]() mutable { PollLoop(std::move(first)); });
    }
  } catch (const std::system_error&) {
    // The thread could not start: registration and context are undone, leaving the watcher as
    // before Start, so a later Start may try again.
    if (registered_) calls_.libusb_hotplug_deregister_callback(context_, callback_);
    registered_ = false;
    calls_.libusb_exit(context_);
    context_ = nullptr;
    return false;
  }
  return true;
}

void UsbHotplugWatcher::Stop() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(stopLock_);
    stop_ = true;
  }
  stopChanged_.notify_all();
  // Deregistering also wakes the event loop.
  if (registered_) calls_.libusb_hotplug_deregister_callback(context_, callback_);
  // The join comes before libusb_exit because the thread uses the context until it sees stop_.
  thread_.join();
  registered_ = false;
  calls_.libusb_exit(context_);
  context_ = nullptr;
}

bool UsbHotplugWatcher::Stopping() {
  std::lock_guard<std::mutex> lock(stopLock_);
  return stop_;
}

int LIBUSB_CALL UsbHotplugWatcher::OnHotplug(libusb_context*, libusb_device*, libusb_hotplug_event, void* self) {
  auto* watcher = static_cast<UsbHotplugWatcher*>(self);
  // Once Stop has set the flag, callbacks that libusb still delivers do not reach the listener.
  if (watcher->listener_ && !watcher->Stopping()) watcher->listener_();
  return 0;  // stay registered
}

void UsbHotplugWatcher::EventLoop() {
  while (!Stopping()) {
    timeval tv{0, kEventWaitUs};
    calls_.libusb_handle_events_timeout_completed(context_, &tv, nullptr);
  }
}

UsbHotplugWatcher::Snapshot UsbHotplugWatcher::TakeSnapshot() {
  Snapshot snapshot;
  libusb_device** list = nullptr;
  // A negative count leaves the snapshot empty with nothing to free; the loop also ends at the
  // list's null entry.
  const ssize_t n = calls_.libusb_get_device_list(context_, &list);
  for (ssize_t i = 0; i < n && list != nullptr && list[i] != nullptr; ++i) {
    libusb_device_descriptor desc{};
    // Devices are keyed by bus, address and product, so a device plugged back in at a new address
    // counts as a change.
    if (calls_.libusb_get_device_descriptor(list[i], &desc) != 0 || desc.idVendor != vendorId_) continue;
    snapshot.emplace(calls_.libusb_get_bus_number(list[i]), calls_.libusb_get_device_address(list[i]),
                     desc.idProduct);
  }
  if (n >= 0) calls_.libusb_free_device_list(list, 1);
  return snapshot;
}

void UsbHotplugWatcher::PollLoop(Snapshot last) {
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(stopLock_);
      // Waiting on stopChanged_ instead of sleeping lets Stop end the loop at once rather than up
      // to a second later.
      if (stopChanged_.wait_for(lock, kPollInterval, [this] { return stop_; })) return;
    }
    Snapshot now = TakeSnapshot();
    if (now != last && listener_) listener_();
    last = std::move(now);
  }
}

}  // namespace qelgui::platform
