// Every file dialog of the program goes through here, so that tests can
// choose the file instead of a user (the toolkit's own dialog cannot be
// scripted on every platform). It also keeps, for the run, the folder last
// used for each kind of file: a dialog opens there, and in the user's home
// folder before the first choice. The current folder is left alone (the
// start-up makes it the program's own, where the help book is found).
#pragma once

#include <wx/string.h>

#include <functional>

class wxWindow;

namespace qelgui {

// The kinds of file whose folders are remembered apart.
enum class FileKind { kConfiguration, kFirmware };

// What a file dialog is asked to show.
struct FileDialogRequest {
  FileDialogRequest(wxWindow* parent, const wxString& title, const wxString& wildcard, long style, FileKind kind,
                    const wxString& extension = wxString())
      : parent(parent), title(title), wildcard(wildcard), style(style), kind(kind), extension(extension) {}

  wxWindow* parent;
  wxString title;
  wxString wildcard;
  // wxFD_OPEN or wxFD_SAVE, with wxFD_FILE_MUST_EXIST or
  // wxFD_OVERWRITE_PROMPT. The overwrite question is asked here, about the
  // name that is returned, never by the toolkit's dialog.
  long style;
  FileKind kind;
  // When set (without the dot): a file name chosen without an extension gets
  // this one.
  wxString extension;
  // Set by ChooseFile: the folder the dialog opens in, and the file name it
  // shows at first (empty unless the dialog comes back after a "No" to the
  // overwrite question).
  wxString folder;
  wxString fileName;
};

// Shows the toolkit's file dialog modally, in the folder last used for the
// request's kind; the chosen path (with the extension added when the
// request asks for one), or an empty text when the user cancelled. With the
// overwrite prompt, the user is asked before an existing file is replaced;
// "No" shows the dialog again. A cancelled dialog keeps the folder
// remembered before.
wxString ChooseFile(const FileDialogRequest& request);

// The path as it is written when a name without an extension gets
// `extension` (empty: the path unchanged).
wxString WithDefaultExtension(const wxString& path, const wxString& extension);

// The question asked before a file is replaced.
wxString ReplaceFileQuestion(const wxString& path);

// Test hook: while set, no dialog is shown; the hook sees each request and
// returns the path "chosen" (empty: cancelled). Such a path counts as the
// user's last word, an existing file there agreed to be replaced, unless
// AskBeforeReplacingForTesting(true) has the question asked (of the message
// box hook). An empty hook restores the real dialogs.
using FileDialogHook = std::function<wxString(const FileDialogRequest& request)>;
void SetFileDialogHookForTesting(FileDialogHook hook);
void AskBeforeReplacingForTesting(bool ask);
// Forgets the folders used so far, as at the program's start.
void ForgetFileFoldersForTesting();

}  // namespace qelgui
