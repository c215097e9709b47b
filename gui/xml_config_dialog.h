// The small modal dialog that asks which pages a configuration file is to
// cover: one check box per page and "All panels". It only collects the
// choice; the configuration-file manager reads it after the modal run.
#pragma once

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxCommandEvent;

namespace qelgui {

class XmlConfigDialog : public wxDialog {
 public:
  // Window ids of the buttons.
  enum { ID_OK = 200, ID_CANCEL = 201 };

  explicit XmlConfigDialog(const wxString& title);
  ~XmlConfigDialog() override;

  // Ticks "All panels" and the four page boxes, then locks the four.
  void CheckAllPanels();
  // Frees the four page boxes and unticks them; "All panels" stays.
  void UncheckAllPanels();

  void OnCheckBox(wxCommandEvent& event);
  void OnOk(wxCommandEvent& event);
  void OnCancel(wxCommandEvent& event);

  // Left with "OK"; false after "Cancel" or the close box.
  bool accepted = false;

  // In creation order.
  wxCheckBox* allPanelsCheck = nullptr;
  wxCheckBox* portConfigCheck = nullptr;
  wxCheckBox* sniffingCheck = nullptr;
  wxCheckBox* vlanCheck = nullptr;
  wxCheckBox* lifeCycleCheck = nullptr;
  wxButton* okButton = nullptr;
  wxButton* cancelButton = nullptr;

 private:
  bool AllPagesTicked() const;
};

}  // namespace qelgui
