// The help window: the program's help book "doc.zip" (zipped HTML help, a
// file beside the executable) in an embedded HTML help view, opened at its
// page "Contents". OnZOLTHelp prepares the toolkit's help machinery and
// opens a new window on every use of the help command.
#pragma once

#include <wx/frame.h>
#include <wx/help.h>
#include <wx/html/helpctrl.h>
#include <wx/html/helpwnd.h>
#include <wx/weakref.h>

#include <memory>
#include <vector>

namespace qelgui {

// Shown in the help window's status bar.
extern const char* const kHelpBookName;  // "doc.zip"

class HelpFrame : public wxFrame {
 public:
  HelpFrame(const wxString& title, const wxPoint& pos, const wxSize& size);
  ~HelpFrame() override;

  // The program ends with its main window, whatever help windows are open.
  bool ShouldPreventAppExit() const override { return false; }

  // The toolkit's default help controller (its HTML help controller on this
  // platform); the process's help provider uses the newest window's one.
  std::unique_ptr<wxHelpController> contextHelp;
  // The book shown in this window.
  std::unique_ptr<wxHtmlHelpController> embeddedHelp;
  wxHtmlHelpWindow* bookWindow = nullptr;  // child of the frame, owned by it

 private:
  // Every window of this frame handles its events with logging off, so that
  // the help view's complaints about the book are not shown; the rest of the
  // program logs as before.
  void QuietenEvents();
  // Widens the contents beside the page so that every title of the book's
  // contents tree, expanded or not, can be read whole at the window's size.
  void FitContentsToTitles();
  void OnContentsFirstPaint(wxPaintEvent& event);
  std::vector<wxWeakRef<wxWindow>> quietened_;
};

// The help command's launcher.
class OnZOLTHelp {
 public:
  virtual ~OnZOLTHelp() = default;
  // A new help provider in place of the old one, the image and archive
  // handlers, then a new help window. The help's own messages (a book that
  // cannot be read) are not shown; the program's log level stays as it was.
  // True when the book could be opened.
  virtual bool OnInit();
  // Takes the help provider out of the process and deletes it.
  virtual int OnExit();

  // The window the last OnInit opened (for tests).
  HelpFrame* frame = nullptr;
};

}  // namespace qelgui
