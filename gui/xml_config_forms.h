// The five value forms of a configuration file, between a control and the
// text of its value element: choice, flag, text, cell flag and cell text.
// Reading never raises a control's change event, except that replacing a
// text field's content raises the text-changed event, as typing does.
#pragma once

#include <wx/string.h>

#include <string>

#include "gui/xml_config_format.h"

class wxCheckBox;
class wxChoice;
class wxGrid;
class wxRadioButton;
class wxTextCtrl;

namespace qelgui {

// "true" or "false".
std::string boolToText(bool value);
// "1" when the text is "true", else an empty text.
wxString textToCell(const std::string& text);

// Between the file's texts (UTF-8; a text that is no UTF-8 is read as
// Latin-1) and the toolkit's.
std::string ToFileText(const wxString& text);
wxString FromFileText(const std::string& text);

namespace xmlform {

// Writing: the text of the value element.
xmlconfig::Text Choice(const wxChoice* choice);  // the shown item's text; empty when none
xmlconfig::Text Flag(const wxCheckBox* box);
xmlconfig::Text Flag(const wxRadioButton* button);
xmlconfig::Text Text(const wxTextCtrl* field);
xmlconfig::Text CellFlag(const wxGrid* grid, int row, int col);  // "true" when the cell holds "1"
xmlconfig::Text CellText(const wxGrid* grid, int row, int col);

// Reading: a missing element (no text) leaves the control as it is.
// A choice selects the item whose text matches without regard to case, and
// stays when none does or the text is empty.
void SetChoice(wxChoice* choice, const xmlconfig::Text& text);
// Checked exactly when the text is "true".
void SetFlag(wxCheckBox* box, const xmlconfig::Text& text);
// Checking a radio button unchecks the others of its group; unchecking one
// touches no other button.
void SetFlag(wxRadioButton* button, const xmlconfig::Text& text);
void SetText(wxTextCtrl* field, const xmlconfig::Text& text);
void SetCellFlag(wxGrid* grid, int row, int col, const xmlconfig::Text& text);
void SetCellText(wxGrid* grid, int row, int col, const xmlconfig::Text& text);

}  // namespace xmlform
}  // namespace qelgui
