// main() of the GUI test programs: starts the toolkit with our application
// object (not yet initialised: tests run its start-up or build windows
// themselves), runs the tests, and shuts the toolkit down. A warning or
// critical the toolkit prints fails the test it was printed in, or the
// program when printed outside any test.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/application.h"
#include "tests/gui/toolkit_messages.h"

namespace {

// True when none was printed since the last look; else names them.
bool NoToolkitMessages(const char* when) {
  const std::vector<std::string> messages = qelgui::testing::TakeToolkitMessages();
  for (const std::string& message : messages)
    std::fprintf(stderr, "The toolkit printed %s %s\n", message.c_str(), when);
  return messages.empty();
}

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  // The file dialogs keep their settings (folder, size) with GSettings:
  // the tests keep theirs in memory, not in the user's store (which also
  // needs a session bus that a test display does not have).
  setenv("GSETTINGS_BACKEND", "memory", 1);
  if (!qelgui::testing::RecordToolkitMessages()) {
    std::fprintf(stderr, "GLib's log could not be reached: the toolkit's warnings would go unseen.\n");
    return 1;
  }
  qelgui::testing::FailTestsOnToolkitMessages();

  wxApp::SetInstance(new qelgui::Application);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "The toolkit could not start: GUI tests need an X display (run them under scripts/with-xvfb).\n");
    return 1;
  }
  bool quiet = NoToolkitMessages("as it started");
  int result = 0;
  {
    // An active event loop, as the running program has. Without one a
    // progress dialog makes a temporary loop of its own, which a test's
    // event pumping can then run inside while the dialog deletes it.
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    result = RUN_ALL_TESTS();
  }
  wxEntryCleanup();
  quiet = NoToolkitMessages("after the tests") && quiet;
  return quiet ? result : 1;
}
