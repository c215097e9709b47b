#include "gui/mac_text.h"

#include "gui/mac_table_form.h"

namespace qelgui {

namespace {

// The text in the tables' form; false, text untouched, when it does not read.
bool Normalize(std::string& text) { return MacInTableForm(text, &text); }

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
