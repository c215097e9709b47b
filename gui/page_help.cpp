/*
 * Builds an HTML view with automatic scrollbars as a child of the parent, gives it seven font
 * sizes, and loads the page.
 */
#include "gui/page_help.h"

#include <wx/html/htmlwin.h>

namespace qelgui {

wxHtmlWindow* CreatePageHelp(wxWindow* parent, const wxSize& size, const wxString& page) {
  auto* help = new wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, size, wxHW_SCROLLBAR_AUTO, "htmlWindow");
  const int fontSizes[7] = {8, 9, 10, 10, 10, 11, 12};
  help->SetFonts(wxEmptyString, wxEmptyString, fontSizes);
  help->SetPage(page);
  return help;
}

}  // namespace qelgui
