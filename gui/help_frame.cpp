#include "gui/help_frame.h"

#include <wx/cshelp.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/statusbr.h>

#include "gui/bitmap_cache.h"
#include "gui/web_links.h"

namespace qelgui {

const char* const kHelpBookName = "doc.zip";

namespace {

constexpr int kHelpFrameId = 300;
constexpr int kHelpStyle = wxHF_TOOLBAR | wxHF_CONTENTS | wxHF_INDEX | wxHF_SEARCH | wxHF_BOOKMARKS | wxHF_PRINT;

// The provider installed by the last help command, as its own type, so that
// a closing window can tell whether the provider still uses its controller.
wxHelpControllerHelpProvider* installedProvider = nullptr;

// Pushed on each window of a help frame: the window's events, and what they
// pass on to its parents, run with logging off.
class QuietEventHandler : public wxEvtHandler {
 public:
  bool ProcessEvent(wxEvent& event) override {
    wxLogNull quiet;
    return wxEvtHandler::ProcessEvent(event);
  }
};

void CollectWindows(wxWindow* window, std::vector<wxWindow*>& into) {
  into.push_back(window);
  for (wxWindow* child : window->GetChildren()) {
    if (!child->IsTopLevel()) CollectWindows(child, into);
  }
}

}  // namespace

HelpFrame::HelpFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
    : wxFrame(nullptr, kHelpFrameId, title, pos, size),
      contextHelp(std::make_unique<wxHelpController>()),
      embeddedHelp(std::make_unique<wxHtmlHelpController>(kHelpStyle | wxHF_EMBEDDED)) {
  wxIcon icon;
  icon.CopyFromBitmap(BitmapCache().GetBitmap("LOGO"));
  SetIcon(icon);

  CreateStatusBar(1);
  SetStatusText(kMakerHostName);

  bookWindow = new wxHtmlHelpWindow;
  embeddedHelp->SetHelpWindow(bookWindow);
  bookWindow->Create(this, wxID_ANY, wxDefaultPosition, GetClientSize(), wxTAB_TRAVERSAL | wxBORDER_NONE, kHelpStyle);

  wxLogNull quiet;  // a book that cannot be read leaves the view empty
  embeddedHelp->AddBook(wxFileName(kHelpBookName), false);
  embeddedHelp->Display("Contents");
  QuietenEvents();
}

void HelpFrame::QuietenEvents() {
  std::vector<wxWindow*> windows;
  CollectWindows(this, windows);
  for (wxWindow* window : windows) {
    window->PushEventHandler(new QuietEventHandler);
    quietened_.emplace_back(window);
  }
}

HelpFrame::~HelpFrame() {
  // The pushed handlers go before their windows do.
  for (wxWeakRef<wxWindow>& window : quietened_) {
    if (window) window->PopEventHandler(true);
  }
  quietened_.clear();
  // Context help must not reach this window's controller once it is gone.
  if (installedProvider && installedProvider->GetHelpController() == contextHelp.get())
    installedProvider->SetHelpController(nullptr);
  // The help view refers to its controller: it goes first.
  DestroyChildren();
  bookWindow = nullptr;
}

bool OnZOLTHelp::OnInit() {
  // Only the help's own start is quiet, not the program.
  wxLogNull quiet;
  auto* provider = new wxHelpControllerHelpProvider;
  delete wxHelpProvider::Set(provider);
  installedProvider = provider;

  if (!wxImage::FindHandler(wxBITMAP_TYPE_GIF)) wxImage::AddHandler(new wxGIFHandler);
  static bool archiveHandlerAdded = false;  // GUI thread only
  if (!archiveHandlerAdded) {
    wxFileSystem::AddHandler(new wxArchiveFSHandler);
    archiveHandlerAdded = true;
  }

  frame = new HelpFrame("ZOLT Quillon Help", wxPoint(50, 50), wxSize(920, 680));
  provider->SetHelpController(frame->contextHelp.get());
  frame->Show(true);
  return frame->contextHelp->Initialize("doc");
}

int OnZOLTHelp::OnExit() {
  wxHelpProvider* provider = wxHelpProvider::Set(nullptr);
  if (provider == installedProvider) installedProvider = nullptr;
  delete provider;
  return 0;
}

}  // namespace qelgui
