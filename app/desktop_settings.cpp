/*
 * Decides, before the toolkit starts, whether desktop settings stay in memory. SessionBusFindable
 * asks the injected probe for the bus address, then the runtime directory's socket, then an
 * executable dbus-launch along PATH. KeepDesktopSettingsInMemoryWithoutSessionBus builds a probe
 * on the real environment and files.
 */
#include "app/desktop_settings.h"

#include <unistd.h>

#include <cstdlib>

namespace qelgui {

namespace {

// An unset variable and an empty one both count as absent.
bool Set(const char* value) { return value != nullptr && *value != '\0'; }

}  // namespace

bool SessionBusFindable(const SessionBusProbe& probe) {
  if (Set(probe.env("DBUS_SESSION_BUS_ADDRESS"))) return true;
  const char* runtime = probe.env("XDG_RUNTIME_DIR");
  if (Set(runtime) && probe.exists(std::string(runtime) + "/bus")) return true;
  // dbus-launch starts a bus for the display when asked.
  const char* path = probe.env("PATH");
  if (!Set(path)) return false;
  const std::string dirs(path);
  // The `<=` lets a trailing colon give a last empty entry: "/bin:" checks "/bin/dbus-launch",
  // then "./dbus-launch".
  for (size_t start = 0; start <= dirs.size();) {
    size_t end = dirs.find(':', start);
    if (end == std::string::npos) end = dirs.size();
    // An empty entry is the working directory.
    const std::string dir = end > start ? dirs.substr(start, end - start) : ".";
    if (probe.executable(dir + "/dbus-launch")) return true;
    start = end + 1;
  }
  return false;
}

bool KeepDesktopSettingsInMemoryWithoutSessionBus() {
  if (Set(std::getenv("GSETTINGS_BACKEND"))) return false;
  const SessionBusProbe probe{
      [](const char* name) { return std::getenv(name); },
      [](const std::string& file) { return access(file.c_str(), F_OK) == 0; },
      [](const std::string& file) { return access(file.c_str(), X_OK) == 0; },
  };
  if (SessionBusFindable(probe)) return false;
  // The value is overwritten only because it was found unset or empty above.
  return setenv("GSETTINGS_BACKEND", "memory", 1) == 0;
}

}  // namespace qelgui
