#include "gui/xml_config_forms.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

namespace qelgui {

std::string boolToText(bool value) { return value ? "true" : "false"; }

wxString textToCell(const std::string& text) { return text == "true" ? "1" : ""; }

std::string ToFileText(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

wxString FromFileText(const std::string& text) {
  wxString converted = wxString::FromUTF8(text.data(), text.size());
  if (converted.empty() && !text.empty()) converted = wxString(text.data(), wxConvISO8859_1, text.size());
  return converted;
}

namespace xmlform {

xmlconfig::Text Choice(const wxChoice* choice) { return ToFileText(choice->GetStringSelection()); }

xmlconfig::Text Flag(const wxCheckBox* box) { return boolToText(box->IsChecked()); }

xmlconfig::Text Flag(const wxRadioButton* button) { return boolToText(button->GetValue()); }

xmlconfig::Text Text(const wxTextCtrl* field) { return ToFileText(field->GetValue()); }

xmlconfig::Text CellFlag(const wxGrid* grid, int row, int col) {
  return boolToText(grid->GetCellValue(row, col) == "1");
}

xmlconfig::Text CellText(const wxGrid* grid, int row, int col) { return ToFileText(grid->GetCellValue(row, col)); }

void SetChoice(wxChoice* choice, const xmlconfig::Text& text) {
  if (!text || text->empty()) return;
  const wxString wanted = FromFileText(*text);
  for (unsigned int n = 0; n < choice->GetCount(); ++n) {
    if (choice->GetString(n).IsSameAs(wanted, false)) {
      choice->SetSelection(static_cast<int>(n));
      return;
    }
  }
}

void SetFlag(wxCheckBox* box, const xmlconfig::Text& text) {
  if (text) box->SetValue(*text == "true");
}

void SetFlag(wxRadioButton* button, const xmlconfig::Text& text) {
  if (text) button->SetValue(*text == "true");
}

void SetText(wxTextCtrl* field, const xmlconfig::Text& text) {
  if (text) field->SetValue(FromFileText(*text));
}

void SetCellFlag(wxGrid* grid, int row, int col, const xmlconfig::Text& text) {
  if (text) grid->SetCellValue(row, col, textToCell(*text));
}

void SetCellText(wxGrid* grid, int row, int col, const xmlconfig::Text& text) {
  if (text) grid->SetCellValue(row, col, FromFileText(*text));
}

}  // namespace xmlform
}  // namespace qelgui
