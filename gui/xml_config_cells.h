// What the cells of the VLAN page's grids take from a configuration file,
// without the toolkit: each loaded value element's text turned into the text
// its cell gets, whether the tab can take it, why a static MAC row cannot be
// written, and whether a file's rows replace a tab's rows whole.
//
// A value a tab cannot take is never replaced by what the cell held before
// nor by some value near it: the cell gets the text as the file has it, and
// the tab marks its row and refuses to store it until it is put right.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "gui/xml_config_format.h"

namespace qelgui::xmlcells {

// A loaded text longer than this (in bytes) is not shown whole in a grid
// cell: the toolkit copies and converts a cell's text each time it is read,
// and a single value of megabytes would hold the window for seconds. A
// number a cell takes from such a text shows in decimal.
constexpr size_t kLongCellTextBytes = 256;

// A loaded cell: its text, and whether the tab can take it (false: the text
// is the file's, unchanged, and the cell's row cannot be written).
struct Cell {
  std::string text;
  bool taken = true;

  bool operator==(const Cell& other) const { return text == other.text && taken == other.taken; }
};

// The text of a ticked check cell; an unticked one is empty.
extern const char* const kTicked;

// ---- Numbers

// A static MAC FID: decimal, "0x" hexadecimal or octal with a leading 0, with
// white space around it; no sign. True with the value when it is 0..127.
bool ParseStaticMacFid(const std::string& text, uint32_t* fid);
// An integer whose base follows its prefix (decimal; "0x": hexadecimal; a
// leading 0: octal), blanks and tabs around it allowed. False for empty
// text, anything after the number, a number out of the range of long, or one
// outside min..max.
bool ParseNumber(const std::string& text, long min, long max, long* value);

// ---- One loaded value

// A tick of the files' first writer (the static MAC rows' first five values,
// the port grid's and the VLAN grid's ticks): ticked exactly when the text
// is "true"; any other text, or none, unticks it. Always taken.
Cell FlagCell(const std::string& text);
// A static MAC entry's own Valid and Use FID ticks, which only this program
// writes: "true" or "1" ticks, "false", "0" or an empty text unticks; any
// other text ("TRUE", "yes") says something the tick cannot show, and is not
// taken.
Cell EntryFlagCell(const std::string& text);
// A static MAC FID: an empty text empties the cell; a FID shows in decimal,
// as the box gives it back; anything else is not taken.
Cell StaticMacFidCell(const std::string& text);
// A static MAC address: an empty text empties the cell; an address that
// reads as a typed one does shows in the table's form
// (six upper-case octets joined by ":"); anything else is not taken.
Cell MacAddressCell(const std::string& text);
// The VLAN grid's VID (0..4095) and FID (0..127), the port grid's PVID
// (0..4095): the cell shows the text as the file has it; taken when it reads
// as a number in range (a text longer than kLongCellTextBytes that does,
// with blanks or zeros before the number, shows the number in decimal).
Cell VidCell(const std::string& text);
Cell VlanFidCell(const std::string& text);
Cell PvidCell(const std::string& text);

// The cell of each value element of a row.
Cell StaticMacCell(xmlconfig::StaticMacField field, const std::string& text);
Cell PortCell(xmlconfig::PortField field, const std::string& text);
Cell VlanRowCell(xmlconfig::VlanRowField field, const std::string& text);

// The file's text of a static MAC entry's Valid or Use FID cell: "true" when
// ticked, "false" when empty, and a text the tick did not take as it is, so
// that saving keeps what a load brought.
std::string EntryFlagText(const std::string& cell);

// ---- Rows

// The cells of a static MAC row that decide whether it can be written.
struct StaticMacRowCells {
  std::string valid;   // the entry's Valid tick
  std::string fid;
  std::string useFid;  // hidden
  std::string mac;
};
// Why the row cannot be written ("the FID "200" is not a number from 0 to
// 127"), empty when it can: a MAC text that does not read (an empty one in a
// valid row), a FID that is not one, a Valid or Use FID tick holding text
// that is neither ticked nor unticked.
std::string StaticMacRowProblem(const StaticMacRowCells& row);

}  // namespace qelgui::xmlcells
