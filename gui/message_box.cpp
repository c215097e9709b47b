/*
 * Sends each message box to the test hook while one is set, and otherwise to wxMessageBox with the
 * given parent.
 */
#include "gui/message_box.h"

#include <wx/msgdlg.h>

namespace qelgui {

namespace {
MessageBoxHook hook;  // GUI thread only
}

int ShowMessageBox(const wxString& message, const wxString& caption, long style, wxWindow* parent) {
  if (hook) return hook(message, caption, style);
  return wxMessageBox(message, caption, style, parent);
}

void SetMessageBoxHookForTesting(MessageBoxHook newHook) { hook = std::move(newHook); }

}  // namespace qelgui
