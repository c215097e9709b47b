#include "gui/file_dialog.h"

#include <wx/filedlg.h>

namespace qelgui {

namespace {
FileDialogHook hook;  // GUI thread only
}

wxString ChooseFile(const FileDialogRequest& request) {
  if (hook) return hook(request);
  wxFileDialog dialog(request.parent, request.title, wxEmptyString, wxEmptyString, request.wildcard, request.style);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetPath();
}

void SetFileDialogHookForTesting(FileDialogHook newHook) { hook = std::move(newHook); }

}  // namespace qelgui
