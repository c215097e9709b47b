// MAC address text as the user types it, turned into the form the tables
// show: six upper-case two-digit octets joined by ":".
#pragma once

#include <wx/string.h>

#include <string>

namespace qelgui {

// Reads the text as mac_text_read does with kMacTextTyped: split at ":",
// "-", "_", blank, tab, ",", "." and "#" (empty pieces skipped), at most six
// pieces, each a hexadecimal number (an optional "0x", any number of digits)
// of at most FF. The text becomes "%02X:%02X:%02X:%02X:%02X:%02X" of them,
// the first piece first, with 00 for the octets that had no piece. When a
// piece is not such a number, there is a seventh, or fewer than six pieces
// hold one of more than two digits, the text becomes empty: an address cut
// or shifted to fit would be another address.
void normalizeMacText(std::string& text);
void normalizeMacText(wxString& text);

// Whether the text reads as an address by the rule above; with shown, the
// address in the tables' form. Text of separators only reads as
// 00:00:00:00:00:00; text that becomes empty above does not read.
bool ReadMacText(const wxString& text, wxString* shown = nullptr);

}  // namespace qelgui
