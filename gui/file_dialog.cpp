#include "gui/file_dialog.h"

#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/filename.h>
#include <wx/utils.h>

#include "gui/message_box.h"

namespace qelgui {

namespace {

FileDialogHook hook;  // GUI thread only
bool askScripted = false;  // GUI thread only: the question is asked after the hook's choice too
// The folder last chosen from, by kind; empty until the first choice. GUI
// thread only; kept for the run, not between runs.
wxString lastFolders[2];

wxString& LastFolder(FileKind kind) { return lastFolders[kind == FileKind::kFirmware ? 1 : 0]; }

// The remembered folder while it is still there, else the home folder.
wxString StartFolder(FileKind kind) {
  const wxString& last = LastFolder(kind);
  return !last.empty() && wxDirExists(last) ? last : wxGetHomeDir();
}

wxString ShowDialog(const FileDialogRequest& request) {
  if (hook) return hook(request);
  // The toolkit would ask about the name typed, not the name written.
  const long style = request.style & ~static_cast<long>(wxFD_OVERWRITE_PROMPT);
  wxFileDialog dialog(request.parent, request.title, request.folder, request.fileName, request.wildcard, style);
  if (dialog.ShowModal() != wxID_OK) return wxString();
  return dialog.GetPath();
}

}  // namespace

wxString WithDefaultExtension(const wxString& path, const wxString& extension) {
  if (extension.empty()) return path;
  const wxString name = wxFileName(path).GetFullName();
  // A dot that starts the name (a hidden file) begins no extension.
  const size_t dot = name.find_last_of('.');
  if (name.empty() || dot == wxString::npos || dot == 0) return path + "." + extension;
  if (dot + 1 == name.length()) return path + extension;  // "cfg1." becomes "cfg1.xml"
  return path;
}

wxString ReplaceFileQuestion(const wxString& path) {
  const wxFileName name(path);
  return wxString::Format(
      "A file named \"%s\" already exists. Do you want to replace it?\n\n"
      "The file already exists in \"%s\". Replacing it will overwrite its contents.",
      name.GetFullName(), name.GetPath());
}

wxString ChooseFile(const FileDialogRequest& request) {
  FileDialogRequest shown = request;
  shown.folder = StartFolder(request.kind);
  shown.fileName.clear();
  for (;;) {
    const wxString chosen = ShowDialog(shown);
    if (chosen.empty()) return wxString();
    const wxString path = WithDefaultExtension(chosen, request.extension);
    const wxFileName written(path);
    const bool ask = (request.style & wxFD_SAVE) && (request.style & wxFD_OVERWRITE_PROMPT) && wxFileExists(path) &&
                     (!hook || askScripted);
    if (!ask || ShowMessageBox(ReplaceFileQuestion(path), "Confirm", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION,
                               request.parent) == wxYES) {
      LastFolder(request.kind) = written.GetPath();
      return path;
    }
    // Not to be replaced: the user picks again, where the name was chosen.
    shown.folder = written.GetPath();
    shown.fileName = written.GetFullName();
  }
}

void SetFileDialogHookForTesting(FileDialogHook newHook) { hook = std::move(newHook); }

void AskBeforeReplacingForTesting(bool ask) { askScripted = ask; }

void ForgetFileFoldersForTesting() {
  for (wxString& folder : lastFolders) folder.clear();
}

}  // namespace qelgui
