// Where the desktop's settings go: the session bus is found as the desktop's
// libraries find it (its address, the socket in the runtime folder, or
// dbus-launch along PATH); without any, the settings stay in memory and the
// file dialogs print no warning for every change they cannot store.
#include "app/desktop_settings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace qelgui::testing {
namespace {

// A row holds an environment to probe and whether the session bus should be found in it; a name in
// files exists, and a name in executables both exists and may be run.
struct BusCase {
  const char* name;
  std::map<std::string, std::string> env;
  std::set<std::string> files;        // exist, not executable
  std::set<std::string> executables;  // exist and executable
  bool findable;
};

TEST(DesktopSettingsTest, SessionBusIsFoundWhereTheDesktopsLibrariesLook) {
  // An empty address counts as none. The bus socket counts only under the folder XDG_RUNTIME_DIR
  // names, so "/bus" with no variable set is not enough. dbus-launch must be executable in a PATH
  // folder, and an empty PATH entry, inner or trailing, stands for the working folder, as
  // "./dbus-launch".
  const BusCase cases[] = {
      {"nothing at all", {}, {}, {}, false},
      {"an address", {{"DBUS_SESSION_BUS_ADDRESS", "unix:path=/run/user/1000/bus"}}, {}, {}, true},
      {"an empty address", {{"DBUS_SESSION_BUS_ADDRESS", ""}}, {}, {}, false},
      {"the runtime folder's socket", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/1000/bus"}, {}, true},
      {"a runtime folder without one", {{"XDG_RUNTIME_DIR", "/run/user/1000"}}, {"/run/user/1000/other"}, {}, false},
      {"a socket but no runtime folder named", {}, {"/run/user/1000/bus", "/bus"}, {}, false},
      {"dbus-launch along PATH", {{"PATH", "/usr/local/bin:/usr/bin:/bin"}}, {}, {"/usr/bin/dbus-launch"}, true},
      {"dbus-launch in the last folder", {{"PATH", "/usr/local/bin:/bin"}}, {}, {"/bin/dbus-launch"}, true},
      {"dbus-launch not executable", {{"PATH", "/usr/bin"}}, {"/usr/bin/dbus-launch"}, {}, false},
      {"dbus-launch outside PATH", {{"PATH", "/usr/local/bin:/bin"}}, {}, {"/usr/bin/dbus-launch"}, false},
      {"an empty PATH entry is the working folder", {{"PATH", "/bin::/usr/bin"}}, {}, {"./dbus-launch"}, true},
      {"a trailing empty PATH entry too", {{"PATH", "/bin:"}}, {}, {"./dbus-launch"}, true},
      {"no PATH", {}, {}, {"/usr/bin/dbus-launch"}, false},
  };
  for (const BusCase& c : cases) {
    // The probe answers from the row instead of the process: an unset name gives null, the
    // existence check looks in both sets, and the executable check looks only in executables.
    const SessionBusProbe probe{
        [&](const char* name) -> const char* {
          const auto it = c.env.find(name);
          return it == c.env.end() ? nullptr : it->second.c_str();
        },
        [&](const std::string& file) { return c.files.count(file) + c.executables.count(file) > 0; },
        [&](const std::string& file) { return c.executables.count(file) > 0; },
    };
    // The row's name goes with any failure so the failing row can be told.
    EXPECT_EQ(SessionBusFindable(probe), c.findable) << c.name;
  }
}

// Sets the variables for the test and puts the old values back.
class Environment {
 public:
  // A null value means the variable is unset for the test. The old value, or the fact that there
  // was none, is saved before anything changes.
  Environment(std::map<std::string, const char*> values) {
    for (const auto& [name, value] : values) {
      const char* old = std::getenv(name.c_str());
      // The old value is copied into a string, because the pointer from getenv may be overwritten
      // by a later setenv.
      saved_.emplace(name, old ? std::optional<std::string>(old) : std::nullopt);
      if (value) setenv(name.c_str(), value, 1);
      else unsetenv(name.c_str());
    }
  }
  // Every saved variable is put back, and those that were unset before are unset again, so later
  // tests see the environment unchanged.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(DesktopSettingsTest, WithoutASessionBusTheSettingsStayInMemory) {
  // All three ways to the bus are taken away: no address, no runtime folder, and a PATH folder
  // without dbus-launch. The backend is unset, so the call is free to choose one.
  Environment env({{"GSETTINGS_BACKEND", nullptr},
                   {"DBUS_SESSION_BUS_ADDRESS", nullptr},
                   {"XDG_RUNTIME_DIR", nullptr},
                   {"PATH", "/nonexistent-zq-folder"}});
  // True here means the call set GSETTINGS_BACKEND itself.
  EXPECT_TRUE(KeepDesktopSettingsInMemoryWithoutSessionBus());
  ASSERT_NE(std::getenv("GSETTINGS_BACKEND"), nullptr);
  EXPECT_STREQ(std::getenv("GSETTINGS_BACKEND"), "memory");
}

TEST(DesktopSettingsTest, ABusOrTheUsersOwnChoiceIsLeftAlone) {
  {
    // An address makes the bus findable, so nothing is set and the backend stays unset.
    Environment env({{"GSETTINGS_BACKEND", nullptr}, {"DBUS_SESSION_BUS_ADDRESS", "unix:path=/tmp/zq-bus"}});
    EXPECT_FALSE(KeepDesktopSettingsInMemoryWithoutSessionBus());
    EXPECT_EQ(std::getenv("GSETTINGS_BACKEND"), nullptr);
  }
  {
    // No bus at all, but a backend is already chosen: the call keeps it and reports false.
    Environment env({{"GSETTINGS_BACKEND", "keyfile"},
                     {"DBUS_SESSION_BUS_ADDRESS", nullptr},
                     {"XDG_RUNTIME_DIR", nullptr},
                     {"PATH", "/nonexistent-zq-folder"}});
    EXPECT_FALSE(KeepDesktopSettingsInMemoryWithoutSessionBus());
    EXPECT_STREQ(std::getenv("GSETTINGS_BACKEND"), "keyfile");
  }
}

}  // namespace
}  // namespace qelgui::testing
