#include "gui/mac_text.h"

#include <cstdint>
#include <cstdio>

#include "device/switchlib/tables.h"

namespace qelgui {

namespace {

// The text in the tables' form; false, text untouched, when it does not read.
bool Normalize(std::string& text) {
  uint8_t wire[6];
  if (!mac_text_read(text.data(), text.size(), kMacTextTyped, wire)) return false;
  char out[18];
  std::snprintf(out, sizeof out, "%02X:%02X:%02X:%02X:%02X:%02X", wire[5], wire[4], wire[3], wire[2], wire[1],
                wire[0]);
  text = out;
  return true;
}

// Characters outside ASCII are not hexadecimal digits either way; they stay
// as something that is not one.
std::string Narrow(const wxString& text) {
  std::string narrow;
  for (wxUniChar c : text) narrow += c.IsAscii() ? static_cast<char>(c.GetValue()) : '?';
  return narrow;
}

}  // namespace

void normalizeMacText(std::string& text) {
  if (!Normalize(text)) text.clear();
}

void normalizeMacText(wxString& text) {
  std::string narrow = Narrow(text);
  normalizeMacText(narrow);
  text = wxString::FromAscii(narrow.c_str());
}

bool ReadMacText(const wxString& text, wxString* shown) {
  std::string narrow = Narrow(text);
  if (!Normalize(narrow)) return false;
  if (shown) *shown = wxString::FromAscii(narrow.c_str());
  return true;
}

}  // namespace qelgui
