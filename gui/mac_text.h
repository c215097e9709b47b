// MAC address text as the user types it, turned into the form the tables
// show: six upper-case two-digit octets joined by ":".
#pragma once

#include <wx/string.h>

#include <string>

namespace qelgui {

// Splits the text at ":", "-", "_", blank, tab, ",", "." and "#" (empty
// pieces skipped) and reads the first six pieces as hexadecimal numbers (an
// optional "0x", any number of digits), keeping the low 8 bits of each. The
// text becomes "%02X:%02X:%02X:%02X:%02X:%02X" of them, the first piece
// first, with 00 for the octets that had no piece; pieces past the sixth are
// ignored. When one of the six is not a hexadecimal number the text becomes
// empty.
void normalizeMacText(std::string& text);
void normalizeMacText(wxString& text);

// Whether the text reads as an address by the rule above; with shown, the
// address in the tables' form. Text of separators only reads as
// 00:00:00:00:00:00; text with a piece that is not hexadecimal does not read.
bool ReadMacText(const wxString& text, wxString* shown = nullptr);

}  // namespace qelgui
