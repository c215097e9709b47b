// Every file dialog of the program goes through here, so that tests can
// choose the file instead of a user (the toolkit's own dialog cannot be
// scripted on every platform).
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace qelgui {

// What a file dialog is asked to show.
struct FileDialogRequest {
  wxWindow* parent;
  wxString title;
  wxString wildcard;
  long style;  // wxFD_OPEN or wxFD_SAVE, with wxFD_OVERWRITE_PROMPT etc.
};

// Shows the toolkit's file dialog modally, with no preset folder or file
// name; the chosen path, or an empty text when the user cancelled.
wxString ChooseFile(const FileDialogRequest& request);

// Test hook: while set, no dialog is shown; the hook sees each request and
// returns the path "chosen" (empty: cancelled). An empty hook restores the
// real dialogs.
using FileDialogHook = std::function<wxString(const FileDialogRequest& request)>;
void SetFileDialogHookForTesting(FileDialogHook hook);

}  // namespace qelgui
