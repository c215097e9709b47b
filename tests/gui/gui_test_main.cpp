// main() of the GUI test programs: starts the toolkit with our application
// object (not yet initialised: tests run its start-up or build windows
// themselves), runs the tests, and shuts the toolkit down.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/init.h>

#include <cstdio>

#include "app/application.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();

  wxApp::SetInstance(new qelgui::Application);
  if (!wxEntryStart(argc, argv)) {
    std::fprintf(stderr, "The toolkit could not start: GUI tests need an X display (run them under scripts/with-xvfb).\n");
    return 1;
  }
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
  return result;
}
