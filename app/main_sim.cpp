// zolt-quillon-sim: the tool with one emulated box attached, for machines
// without a box. Plugging and unplugging the emulated converter reaches the
// main window as a device change.
#include "app/application.h"
#include "app/desktop_settings.h"
#include "app/std_streams.h"
#include "emulator/emulator.h"
#include "gui/device_watcher.h"

int main(int argc, char** argv) {
  qelgui::OpenStandardStreams();
  // Before any thread starts: it may set an environment variable.
  qelgui::KeepDesktopSettingsInMemoryWithoutSessionBus();
  auto& driver = qelgui::emu::EmulatedDriver::Install();
  driver.AddBox(qelgui::emu::BoxConfig{});
  driver.SetPlugListener([] { qelgui::DeviceWatcher::NotifyNodesChanged(); });
  return qelgui::RunApplication(argc, argv);
}
