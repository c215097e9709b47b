// Prints the X primary selection (the text selected in some window) on
// standard output; exits 1 when there is none. Used by the console window's
// end-to-end test to read what the window shows.
#include <wx/app.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/init.h>

#include <cstdio>

int main(int argc, char** argv) {
  wxApp::SetInstance(new wxApp);
  if (!wxEntryStart(argc, argv)) return 2;
  int rc = 1;
  wxTheClipboard->UsePrimarySelection(true);
  if (wxTheClipboard->Open()) {
    wxTextDataObject text;
    if (wxTheClipboard->GetData(text)) {
      std::fputs(text.GetText().utf8_str().data(), stdout);
      rc = 0;
    }
    wxTheClipboard->Close();
  }
  wxEntryCleanup();
  return rc;
}
