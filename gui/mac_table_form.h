// MAC address text in the form the tables show it, without the toolkit:
// six upper-case two-digit octets joined by ":", the first octet first.
#pragma once

#include <string>

namespace qelgui {

// Reads the text as mac_text_read does with kMacTextTyped; true with the
// address in the tables' form in *shown when it reads, false (shown
// untouched) when it does not.
bool MacInTableForm(const std::string& text, std::string* shown);

}  // namespace qelgui
