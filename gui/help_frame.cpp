#include "gui/help_frame.h"

#include <wx/cshelp.h>
#include <wx/fs_arc.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/notebook.h>
#include <wx/settings.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#include <wx/treectrl.h>

#include <algorithm>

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

// Calls visit(item, depth) for every item below parent, shown or folded away;
// the items at the top of the tree have depth 1.
template <typename Visit>
void ForEachItem(const wxTreeCtrl& tree, const wxTreeItemId& parent, int depth, const Visit& visit) {
  wxTreeItemIdValue cookie;
  for (wxTreeItemId item = tree.GetFirstChild(parent, cookie); item.IsOk(); item = tree.GetNextChild(parent, cookie)) {
    visit(item, depth);
    ForEachItem(tree, item, depth + 1, visit);
  }
}

// The width the tree's window needs inside so that no title is cut with
// every branch open: where the tree puts the first title, one indent more
// per level, and each title's extent in the font the tree draws it in.
int ContentsWidthNeeded(wxTreeCtrl* tree) {
  const wxTreeItemId root = tree->GetRootItem();
  if (!root.IsOk()) return 0;
  wxTreeItemIdValue cookie;
  const wxTreeItemId first = tree->GetFirstChild(root, cookie);
  if (!first.IsOk()) return 0;
  tree->InvalidateBestSize();
  tree->GetBestSize();  // places the shown items
  wxRect firstText;
  if (!tree->GetBoundingRect(first, firstText, true)) return 0;
  // The rectangle is in window coordinates; the view may have scrolled.
  const int firstLeft = tree->CalcUnscrolledPosition(firstText.GetPosition()).x;
  const int indent = static_cast<int>(tree->GetIndent());
  int widest = 0;
  int rows = 0;
  ForEachItem(*tree, root, 1, [&](const wxTreeItemId& item, int depth) {
    wxFont font = tree->GetFont();
    if (tree->IsBold(item)) font.MakeBold();
    int width = 0;
    int height = 0;
    tree->GetTextExtent(tree->GetItemText(item), &width, &height, nullptr, nullptr, &font);
    widest = std::max(widest, firstLeft + (depth - 1) * indent + width);
    ++rows;
  });
  constexpr int kRoom = 8;  // a little room after the last letter
  int needed = widest + kRoom;
  // With every branch open the rows may not fit: a vertical scroll bar then
  // takes its part of the width.
  if (firstText.y + rows * firstText.height > tree->GetClientSize().y)
    needed += wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, tree);
  return needed;
}

// GTK gives the pages of the navigation notebook (contents, index, search)
// their size only when it first lays out the shown window, and their sizers
// run after that. At that first layout their lists would still be at the
// size they were made at (the contents tree 10x10 pixels, the index list its
// best size), less room than their scroll bars need, and GTK complains as it
// lays those out. So each page is given the room the notebook leaves it and
// is laid out before the window is shown.
void LayOutNavigationPages(wxHtmlHelpWindow* help) {
  wxTreeCtrl* tree = help->GetTreeCtrl();
  auto* notebook = tree != nullptr ? dynamic_cast<wxNotebook*>(tree->GetParent()->GetParent()) : nullptr;
  if (notebook == nullptr) return;
  // The notebook's tabs and frame, from its page size of none.
  wxSize size = notebook->GetClientSize() - notebook->CalcSizeFromPage(wxSize(0, 0));
  size.IncTo(wxSize(0, 0));
  for (size_t i = 0; i < notebook->GetPageCount(); ++i) {
    wxWindow* page = notebook->GetPage(i);
    page->SetSize(size);
    page->Layout();
  }
}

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
  // The contents tree has its width only once the window is laid out on the
  // screen: it is fitted to its titles when it is first drawn.
  if (bookWindow->GetTreeCtrl() != nullptr)
    bookWindow->GetTreeCtrl()->Bind(wxEVT_PAINT, &HelpFrame::OnContentsFirstPaint, this);
  LayOutNavigationPages(bookWindow);
  QuietenEvents();
}

void HelpFrame::OnContentsFirstPaint(wxPaintEvent& event) {
  event.Skip();
  bookWindow->GetTreeCtrl()->Unbind(wxEVT_PAINT, &HelpFrame::OnContentsFirstPaint, this);
  CallAfter(&HelpFrame::FitContentsToTitles);
}

void HelpFrame::FitContentsToTitles() {
  wxSplitterWindow* splitter = bookWindow->GetSplitterWindow();
  wxTreeCtrl* tree = bookWindow->GetTreeCtrl();
  if (splitter == nullptr || tree == nullptr || !splitter->IsSplit()) return;
  const int missing = ContentsWidthNeeded(tree) - tree->GetClientSize().x;
  if (missing <= 0) return;
  // The page keeps the rest; the toolkit's own width stays when it suffices.
  const int sash = splitter->GetSashPosition() + missing;
  splitter->SetSashPosition(sash);
  // The width the help splits at again after the contents were hidden.
  bookWindow->GetCfgData().sashpos = sash;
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
