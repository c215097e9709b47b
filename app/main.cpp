// zolt-quillon: the tool for real converters (libftdi1). Converters of the
// vendor arriving and leaving on the USB bus reach the main window as a
// device change.
#include "app/application.h"
#include "app/desktop_settings.h"
#include "app/std_streams.h"
#include "gui/device_watcher.h"
#include "platform/ftdi_libftdi.h"
#include "platform/usb_hotplug.h"

int main(int argc, char** argv) {
  qelgui::OpenStandardStreams();
  // Before any thread starts: it may set an environment variable.
  qelgui::KeepDesktopSettingsInMemoryWithoutSessionBus();
  // Kept until the process ends, like the device object: a thread that is
  // still running at exit may still call the driver.
  auto* driver = new qelgui::platform::LibftdiDriver;
  qelgui::platform::SetDriver(driver);
  qelgui::platform::UsbHotplugWatcher watcher;
  watcher.Start(qelgui::platform::kFtdiVendorId, [] { qelgui::DeviceWatcher::NotifyNodesChanged(); });
  const int result = qelgui::RunApplication(argc, argv);
  watcher.Stop();
  // Whatever is still open goes back to the kernel's serial driver.
  driver->CloseAll();
  return result;
}
