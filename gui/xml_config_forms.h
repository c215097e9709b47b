// The five value forms of a configuration file, between a control and the
// text of its value element: choice, flag, text, cell flag and cell text.
// Reading never raises a control's change event, except that replacing a
// text field's content raises the text-changed event, as typing does.
#pragma once

#include <wx/string.h>

#include <string>

#include "gui/xml_config_cells.h"
#include "gui/xml_config_format.h"

class wxCheckBox;
class wxChoice;
class wxGrid;
class wxRadioButton;
class wxTextCtrl;

namespace qelgui {

// "true" or "false".
std::string boolToText(bool value);

// Between the file's texts (UTF-8; a text that is no UTF-8 is read as
// Latin-1) and the toolkit's.
std::string ToFileText(const wxString& text);
wxString FromFileText(const std::string& text);

// The most characters a text field holds: the toolkit's single-line field
// (GTK's entry) drops the rest of a longer text.
constexpr size_t kMaxFieldCharacters = 65535;
// What a grid cell shows of a loaded text: a text longer than
// xmlcells::kLongCellTextBytes shows its start, marked as shortened, with
// its length ("7777... (shortened: 15000000 characters)"), which no cell
// takes as a value; a shorter text shows whole.
wxString CellTextShown(const std::string& text);

namespace xmlform {

// Writing: the text of the value element.
xmlconfig::Text Choice(const wxChoice* choice);  // the shown item's text; empty when none
xmlconfig::Text Flag(const wxCheckBox* box);
xmlconfig::Text Flag(const wxRadioButton* button);
xmlconfig::Text Text(const wxTextCtrl* field);
xmlconfig::Text CellFlag(const wxGrid* grid, int row, int col);  // "true" when the cell holds "1"
// The cell's text; for a cell that shows a loaded text shortened, the
// file's whole text (SetLoadedCellText).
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
// A field keeps the first kMaxFieldCharacters characters of a longer text.
void SetText(wxTextCtrl* field, const xmlconfig::Text& text);
// A field that holds a number in `base` (10 or 16) read as "Apply Settings"
// reads it (blanks, a sign, "0x" before hexadecimal digits, the digits;
// whatever follows them does not count): a text longer than the field holds
// first loses the blanks before its number and the zeros that lead its
// digits, so that the field keeps the file's number ("000...0005" shows
// "5"). A text the field holds whole is shown as it is.
void SetNumberText(wxTextCtrl* field, const xmlconfig::Text& text, int base);
// The text SetNumberText shows of a file's text.
std::string NumberFieldText(const std::string& text, int base);

// A loaded text a cell cannot take, as CellTextShown gives it; a long one's
// whole text is kept with the grid, and CellText gives it back for as long
// as a cell shows it, so that saving writes what the file had.
void SetLoadedCellText(wxGrid* grid, int row, int col, const std::string& text);
// Forgets the kept texts no cell of the grid shows any longer.
void ForgetUnshownTexts(wxGrid* grid);

}  // namespace xmlform
}  // namespace qelgui
