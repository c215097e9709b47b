// The hot-plug watcher through the scripted bus: libusb's callbacks for the
// converters' vendor only, and the polling fallback where libusb has none.
#include "platform/usb_hotplug.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "platform/event.h"
#include "platform/ftdi_libftdi.h"
#include "tests/platform/scripted_usb.h"

namespace qelgui::platform::testing {
namespace {

using namespace std::chrono_literals;

// A default ScriptedDevice with only its serial, vendor and bus address changed.
ScriptedDevice Device(const std::string& serial, uint16_t vendor, uint8_t address) {
  ScriptedDevice d;
  d.serial = serial;
  d.vendor = vendor;
  d.address = address;
  return d;
}

TEST(UsbHotplug, CallbacksForTheVendorReachTheListener) {
  ScriptedUsb usb;
  AutoResetEvent changed;
  std::atomic<int> calls{0};
  UsbHotplugWatcher watcher(ScriptedUsb::Calls());
  ASSERT_TRUE(watcher.Start(kFtdiVendorId, [&] {
    ++calls;
    changed.Set();
  }));
  EXPECT_TRUE(watcher.UsesCallbacks());
  // The watcher registered the vendor it was given, which the scripted bus uses to filter events.
  EXPECT_EQ(usb.hotplugVendor, 0x0403);
  EXPECT_EQ(usb.hotplugEvents, LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);

  usb.Plug(Device("ZQ000001", 0x0403, 2));
  ASSERT_TRUE(changed.Wait(10s));
  // Plug queues events only for the registered vendor, so this device causes no callback.
  usb.Plug(Device("MOUSE", 0x046D, 3));  // another vendor: libusb does not call
  // Unplug returns only after the listener has returned from the notification of this change.
  usb.Unplug("ZQ000001");
  ASSERT_TRUE(changed.Wait(10s));
  // No extra notification arrives for the other vendor's device.
  EXPECT_FALSE(changed.Wait(100ms));
  EXPECT_EQ(calls.load(), 2);

  watcher.Stop();
  EXPECT_FALSE(usb.hotplugRegistered);
}

TEST(UsbHotplug, UnplugWhileOpenFailsTheConverterBeforeTheNotification) {
  ScriptedUsb usb;
  usb.Add(Device("ZQ000001", 0x0403, 2));
  LibftdiDriver driver(ScriptedUsb::Calls());
  FtHandle h = nullptr;
  ASSERT_EQ(driver.OpenEx("ZQ000001", kFtOpenBySerialNumber, &h), kFtOk);

  AutoResetEvent notified;
  std::atomic<FtStatus> statusAtNotice{kFtOk};
  UsbHotplugWatcher watcher(ScriptedUsb::Calls());
  ASSERT_TRUE(watcher.Start(kFtdiVendorId, [&] {
    uint32_t rx = 0;
    statusAtNotice = driver.GetQueueStatus(h, &rx);
    notified.Set();
  }));
  // The default TransfersFirst order fails the open's transfers before the DEVICE_LEFT event is
  // queued.
  usb.Unplug("ZQ000001");
  ASSERT_TRUE(notified.Wait(10s));
  // The listener runs after the transfers have failed, so the driver already reports an I/O error
  // on the handle.
  EXPECT_EQ(statusAtNotice.load(), kFtIoError);
  watcher.Stop();
  // Closing a handle whose device is gone still succeeds.
  EXPECT_EQ(driver.Close(h), kFtOk);
}

TEST(UsbHotplug, WithoutCallbacksTheBusIsPolled) {
  ScriptedUsb usb;
  // HasCapability then reports no hot-plug support, so Start falls back to listing the bus.
  usb.hotplugCapable = false;
  AutoResetEvent changed;
  UsbHotplugWatcher watcher(ScriptedUsb::Calls());
  ASSERT_TRUE(watcher.Start(kFtdiVendorId, [&] { changed.Set(); }));
  EXPECT_FALSE(watcher.UsesCallbacks());
  EXPECT_FALSE(usb.hotplugRegistered);

  usb.Add(Device("ZQ000001", 0x0403, 2));
  ASSERT_TRUE(changed.Wait(10s));
  usb.Add(Device("MOUSE", 0x046D, 3));  // another vendor's device changes nothing
  // A listing that differs only by another vendor's device does not call the listener.
  EXPECT_FALSE(changed.Wait(2500ms));
  usb.Unplug("ZQ000001");
  ASSERT_TRUE(changed.Wait(10s));
  watcher.Stop();
}

}  // namespace
}  // namespace qelgui::platform::testing
