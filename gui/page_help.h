// The short help text that pages and tabs show beside their controls.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxHtmlWindow;
class wxWindow;

namespace qelgui {

// An HTML view of the given size showing the page, in the pages' font sizes.
wxHtmlWindow* CreatePageHelp(wxWindow* parent, const wxSize& size, const wxString& page);

}  // namespace qelgui
