#include "gui/mac_text.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace qelgui {

namespace {

constexpr const char* kSeparators = ":-_ \t,.#";
constexpr size_t kOctets = 6;

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A piece as a hexadecimal number, low 8 bits; false when it is not one.
bool ReadOctet(const std::string& piece, uint8_t* octet) {
  size_t start = 0;
  if (piece.size() > 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) start = 2;
  if (start == piece.size()) return false;
  unsigned value = 0;
  for (size_t i = start; i < piece.size(); ++i) {
    const int digit = HexDigit(piece[i]);
    if (digit < 0) return false;
    value = ((value << 4) | static_cast<unsigned>(digit)) & 0xFF;  // only the low byte is kept
  }
  *octet = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

namespace {

// The text in the tables' form; false, text untouched, when it does not read.
bool Normalize(std::string& text) {
  std::vector<std::string> pieces;
  std::string piece;
  for (size_t i = 0; i <= text.size() && pieces.size() < kOctets; ++i) {
    const bool end = i == text.size() || std::strchr(kSeparators, text[i]) != nullptr || text[i] == '\0';
    if (!end) {
      piece += text[i];
    } else if (!piece.empty()) {
      pieces.push_back(piece);
      piece.clear();
    }
  }
  uint8_t octets[kOctets] = {};
  for (size_t i = 0; i < pieces.size(); ++i) {
    if (!ReadOctet(pieces[i], &octets[i])) return false;
  }
  char out[18];
  std::snprintf(out, sizeof out, "%02X:%02X:%02X:%02X:%02X:%02X", octets[0], octets[1], octets[2], octets[3],
                octets[4], octets[5]);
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
