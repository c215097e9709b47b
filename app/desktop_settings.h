// GTK's file dialogs keep their settings (the folder last shown, the size,
// the columns) in the desktop's settings store, which takes changes only
// through the session's message bus. Where there is no session bus (a bare
// X server, a display reached from another machine) every change fails with
// a warning on the terminal, several per dialog. There the settings are kept
// for the run only, as they would be anyway.
#pragma once

#include <functional>
#include <string>

namespace qelgui {

// How the desktop's libraries find the session bus: its address in
// DBUS_SESSION_BUS_ADDRESS, the socket "bus" in XDG_RUNTIME_DIR, or a bus
// started on demand by dbus-launch (looked for along PATH). `env` reads a
// variable (null when unset); `exists` and `executable` look at a path.
struct SessionBusProbe {
  std::function<const char*(const char*)> env;
  std::function<bool(const std::string&)> exists;
  std::function<bool(const std::string&)> executable;
};
bool SessionBusFindable(const SessionBusProbe& probe);

// Before the toolkit starts: without a findable session bus, and unless the
// user chose a settings store (GSETTINGS_BACKEND), the settings live in
// memory. True when it chose that.
bool KeepDesktopSettingsInMemoryWithoutSessionBus();

}  // namespace qelgui
