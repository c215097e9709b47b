// The record of what the toolkit prints, on which every GUI test's check for
// warnings rests: a critical from GTK itself and a warning from GLib are
// recorded by domain and level, taken out once read, and what is below a
// warning (a plain message) is not.
#include "tests/gui/toolkit_messages.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace qelgui::testing {
namespace {

template <typename F>
F Symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

constexpr int kLevelWarning = 1 << 4;
constexpr int kLevelMessage = 1 << 5;

TEST(ToolkitMessagesTest, WarningsAndCriticalsAreRecordedOnceAndMessagesNot) {
  auto show = Symbol<void (*)(void*)>("gtk_widget_show");
  auto log = Symbol<void (*)(const char*, int, const char*, ...)>("g_log");
  ASSERT_NE(show, nullptr);
  ASSERT_NE(log, nullptr);
  TakeToolkitMessages();

  show(nullptr);  // GTK's own complaint about a widget that is none
  log("GdkPixbuf", kLevelWarning, "an image %s", "that cannot be read");
  log("Gtk", kLevelMessage, "only a message");

  const std::vector<std::string> recorded = TakeToolkitMessages();
  ASSERT_EQ(recorded.size(), 2u);
  EXPECT_EQ(recorded[0].rfind("Gtk-CRITICAL: gtk_widget_show: assertion", 0), 0u) << recorded[0];
  EXPECT_EQ(recorded[1], "GdkPixbuf-WARNING: an image that cannot be read");
  // Taken out: the test that printed them on purpose does not fail for them.
  EXPECT_TRUE(TakeToolkitMessages().empty());
}

}  // namespace
}  // namespace qelgui::testing
