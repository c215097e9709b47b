// zolt-quillon: the tool for real converters (libftdi1). Converters of the
// vendor arriving and leaving on the USB bus reach the main window as a
// device change.
#include "app/application.h"
#include "gui/device_watcher.h"
#include "platform/ftdi_libftdi.h"
#include "platform/usb_hotplug.h"

int main(int argc, char** argv) {
  qelgui::platform::LibftdiDriver driver;
  qelgui::platform::SetDriver(&driver);
  qelgui::platform::UsbHotplugWatcher watcher;
  watcher.Start(qelgui::platform::kFtdiVendorId, [] { qelgui::DeviceWatcher::NotifyNodesChanged(); });
  const int result = qelgui::RunApplication(argc, argv);
  watcher.Stop();
  qelgui::platform::SetDriver(nullptr);
  return result;
}
