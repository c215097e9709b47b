// What the configuration-file tests share: the user's part in the page
// selection dialog (run modally by the manager) and in the file dialog.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/toplevel.h>

#include <array>
#include <functional>
#include <vector>

#include "gui/file_dialog.h"
#include "gui/xml_config_dialog.h"
#include "tests/gui/page_actions.h"

namespace qelgui::testing {

// The four page boxes in file order: Port Config, Sniffing, VLAN, Life Cycle.
using Ticks = std::array<bool, 4>;
constexpr Ticks kAllPages = {true, true, true, true};

inline std::array<wxCheckBox*, 4> PageBoxes(XmlConfigDialog& dialog) {
  return {dialog.portConfigCheck, dialog.sniffingCheck, dialog.vlanCheck, dialog.lifeCycleCheck};
}

// A user's click on a check box: greyed boxes take no clicks.
inline void UserClick(wxCheckBox* box) {
  if (box->IsEnabled()) Click(box, !box->IsChecked());
}

inline void Press(XmlConfigDialog& dialog, int id) {
  wxCommandEvent event(wxEVT_BUTTON, id);
  event.SetEventObject(dialog.FindWindow(id));
  dialog.GetEventHandler()->ProcessEvent(event);
}

// Ticks exactly these pages (through "All panels" when all four).
inline void TickPages(XmlConfigDialog& dialog, const Ticks& ticks) {
  if (ticks == kAllPages) return;  // the dialog opens so
  UserClick(dialog.allPanelsCheck);
  for (size_t i = 0; i < 4; ++i) {
    if (ticks[i]) UserClick(PageBoxes(dialog)[i]);
  }
}

// Runs `action` on the selection dialog once its modal run has started.
inline void WhenSelectionDialogShows(std::function<void(XmlConfigDialog&)> action, int triesLeft = 50) {
  wxTheApp->CallAfter([action, triesLeft] {
    for (wxWindow* window : wxTopLevelWindows) {
      auto* dialog = dynamic_cast<XmlConfigDialog*>(window);
      if (dialog && dialog->IsModal()) {
        action(*dialog);
        return;
      }
    }
    if (triesLeft > 0) {
      WhenSelectionDialogShows(action, triesLeft - 1);
    } else {
      ADD_FAILURE() << "the selection dialog was not shown";
    }
  });
}

// The user ticks these pages and presses "OK" (or "Cancel").
inline void AnswerSelection(const Ticks& ticks, int button = XmlConfigDialog::ID_OK) {
  WhenSelectionDialogShows([ticks, button](XmlConfigDialog& dialog) {
    TickPages(dialog, ticks);
    Press(dialog, button);
  });
}

// Answers every file dialog with `path` (empty: cancelled) and keeps the
// requests; restores the real dialogs when it goes.
class ScriptedFileDialog {
 public:
  explicit ScriptedFileDialog(wxString path = wxString()) : path_(std::move(path)) {
    SetFileDialogHookForTesting([this](const FileDialogRequest& request) {
      requests.push_back(request);
      fromSelectionDialog.push_back(dynamic_cast<XmlConfigDialog*>(request.parent) != nullptr);
      return path_;
    });
  }
  ~ScriptedFileDialog() { SetFileDialogHookForTesting(nullptr); }
  void Answer(const wxString& path) { path_ = path; }

  std::vector<FileDialogRequest> requests;
  std::vector<bool> fromSelectionDialog;  // the request's parent was the selection dialog

 private:
  wxString path_;
};

}  // namespace qelgui::testing
