// Starts the toolkit for a benchmark that shows windows (run it under
// scripts/with-xvfb, as ./benchmark does).
#pragma once

#include <wx/app.h>
#include <wx/init.h>

#include <cstdio>

inline bool StartToolkitForBenchmark(int& argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
    std::fprintf(stderr, "The toolkit could not start: run under scripts/with-xvfb.\n");
    return false;
  }
  return true;
}
