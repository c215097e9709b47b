// Every message box of the program goes through here, so that tests can
// answer them instead of a user.
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace qelgui {

// Shows a modal message box (wxMessageBox styles: buttons, icon, wxCENTRE)
// and returns the button pressed (wxOK, wxYES, wxNO, wxCANCEL).
int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent);

// Test hook: while set, message boxes are not shown; the hook sees each one
// and returns the button "pressed". An empty hook restores the real boxes.
using MessageBoxHook = std::function<int(const wxString& message, const wxString& caption, long style)>;
void SetMessageBoxHookForTesting(MessageBoxHook hook);

}  // namespace qelgui
