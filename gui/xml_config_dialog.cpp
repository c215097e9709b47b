/*
 * Builds a parentless dialog of five check boxes and two buttons, then starts with every page
 * chosen and the page boxes locked. Unticking "All panels" frees and clears the page boxes, and
 * ticking all four by hand locks them under "All panels" again. OK and Cancel only set accepted
 * and close, leaving a caller to read accepted and the boxes afterwards.
 */
#include "gui/xml_config_dialog.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/icon.h>
#include <wx/sizer.h>

#include "gui/bitmap_cache.h"

namespace qelgui {

namespace {

const wxSize kCheckSize(160, 25);
const wxSize kButtonSize(80, 25);
const wxSize kDialogSize(240, 320);

}  // namespace

XmlConfigDialog::XmlConfigDialog(const wxString& title)
    : wxDialog(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE) {
  wxIcon icon;
  icon.CopyFromBitmap(BitmapCache().GetBitmap("LOGO"));
  SetIcon(icon);

  auto check = [this](const wxString& label) {
    return new wxCheckBox(this, wxID_ANY, label, wxDefaultPosition, kCheckSize);
  };
  allPanelsCheck = check("All panels");
  portConfigCheck = check("Port Config Panel");
  sniffingCheck = check("Sniffing Panel");
  vlanCheck = check("VLAN Panel");
  lifeCycleCheck = check("Life Cycle Panel");
  okButton = new wxButton(this, ID_OK, "OK", wxDefaultPosition, kButtonSize);
  cancelButton = new wxButton(this, ID_CANCEL, "Cancel", wxDefaultPosition, kButtonSize);

  auto* column = new wxBoxSizer(wxVERTICAL);
  column->Add(allPanelsCheck, 0, wxLEFT | wxTOP, 10);
  for (wxCheckBox* page : {portConfigCheck, sniffingCheck, vlanCheck, lifeCycleCheck}) {
    column->Add(page, 0, wxLEFT | wxTOP, 20);
  }
  auto* buttons = new wxBoxSizer(wxHORIZONTAL);
  buttons->Add(okButton, 0, wxLEFT, 20);
  buttons->Add(cancelButton, 0, wxLEFT, 30);
  column->Add(buttons, 0, wxTOP, 20);
  // SetSize after the fit replaces the fitted size with the fixed 240 by 320.
  SetSizerAndFit(column);
  SetSize(kDialogSize);

  CheckAllPanels();

  // Bound without an id, so a click on any of the five boxes reaches OnCheckBox.
  Bind(wxEVT_CHECKBOX, &XmlConfigDialog::OnCheckBox, this);
  Bind(wxEVT_BUTTON, &XmlConfigDialog::OnOk, this, ID_OK);
  Bind(wxEVT_BUTTON, &XmlConfigDialog::OnCancel, this, ID_CANCEL);
}

XmlConfigDialog::~XmlConfigDialog() = default;

void XmlConfigDialog::CheckAllPanels() {
  allPanelsCheck->SetValue(true);
  for (wxCheckBox* page : {portConfigCheck, sniffingCheck, vlanCheck, lifeCycleCheck}) page->SetValue(true);
  for (wxCheckBox* page : {portConfigCheck, sniffingCheck, vlanCheck, lifeCycleCheck}) page->Disable();
}

void XmlConfigDialog::UncheckAllPanels() {
  for (wxCheckBox* page : {portConfigCheck, sniffingCheck, vlanCheck, lifeCycleCheck}) page->Enable();
  // The boxes are enabled before they are unticked. "All panels" is left alone, since the click
  // that calls this from OnCheckBox has already unticked it.
  for (wxCheckBox* page : {portConfigCheck, sniffingCheck, vlanCheck, lifeCycleCheck}) page->SetValue(false);
}

bool XmlConfigDialog::AllPagesTicked() const {
  return portConfigCheck->IsChecked() && sniffingCheck->IsChecked() && vlanCheck->IsChecked() &&
         lifeCycleCheck->IsChecked();
}

void XmlConfigDialog::OnCheckBox(wxCommandEvent& event) {
  if (event.GetEventObject() == allPanelsCheck) {
    if (allPanelsCheck->IsChecked()) {
      CheckAllPanels();
    } else {
      UncheckAllPanels();
    }
  }
  // Ticking the fourth page box by hand ticks "All panels" and locks the pages again. Right after
  // CheckAllPanels this runs it once more with no change.
  if (AllPagesTicked()) CheckAllPanels();
}

// Closing ends the modal run: the close event becomes the dialog's cancel,
// which ends it whatever the result code.
void XmlConfigDialog::OnOk(wxCommandEvent&) {
  accepted = true;
  Close();
}

void XmlConfigDialog::OnCancel(wxCommandEvent&) {
  accepted = false;
  Close();
}

}  // namespace qelgui
