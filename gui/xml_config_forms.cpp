#include "gui/xml_config_forms.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

#include "gui/xml_config_text.h"

namespace qelgui {

namespace {

bool IsContinuationByte(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// The first bytes of a text, at most `bytes`, cut where a UTF-8 character
// starts.
std::string StartOf(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return text;
  size_t end = bytes;
  while (end > 0 && IsContinuationByte(text[end])) --end;
  return text.substr(0, end);
}

// The first characters of a text as FromFileText reads the whole text, at
// most `bytes` of it converted.
wxString FromFileTextStart(const std::string& text, size_t bytes) {
  if (text.size() <= bytes) return FromFileText(text);
  const std::string start = StartOf(text, bytes);
  // A text that is no UTF-8 after its start is read as Latin-1 all through.
  if (!xmlconfig::IsUtf8(text.data() + start.size(), text.size() - start.size())) {
    return wxString(text.data(), wxConvISO8859_1, bytes);
  }
  return FromFileText(start);
}

// The characters of a text, counted as the UTF-8 characters starting in it.
size_t CharacterCount(const std::string& text) {
  size_t count = 0;
  for (char c : text) count += IsContinuationByte(c) ? 0 : 1;
  return count;
}

// How much of a long loaded text a cell shows.
constexpr size_t kShownStartBytes = 40;

// The whole texts of a grid's shortened cells, by what the cells show.
// Long texts alike in their start and length show alike, told apart by a
// number after them (" [2]"); a text shown before shows as it did.
class KeptTexts : public wxClientData {
 public:
  std::map<wxString, std::string> byShown;

  // What a cell shows for a long text whose start and length show as
  // `start`: the same as before for a text kept already, else `start`, or
  // `start` with the next number not in use. Each text is looked up by its
  // hash and each number is tried once, so that thousands of texts alike
  // are told apart in time that grows with their number alone.
  wxString ShownFor(const std::string& text, const wxString& start) {
    const size_t hash = std::hash<std::string>{}(text);
    for (const wxString& shown : byHash_[hash]) {
      const auto kept = byShown.find(shown);
      if (kept != byShown.end() && kept->second == text) return shown;
    }
    wxString shown = start;
    if (byShown.count(shown) > 0) {
      int& next = nextNumber_[start];
      next = std::max(next, 2);
      do {
        shown = start + wxString::Format(" [%d]", next++);
      } while (byShown.count(shown) > 0);
    }
    byShown[shown] = text;
    byHash_[hash].push_back(shown);
    return shown;
  }

  // Keeps only the texts shown.
  void KeepOnly(std::map<wxString, std::string> shown) {
    byShown = std::move(shown);
    byHash_.clear();
    for (const auto& [cell, text] : byShown) byHash_[std::hash<std::string>{}(text)].push_back(cell);
  }

 private:
  std::unordered_map<size_t, std::vector<wxString>> byHash_;  // the shown texts of the whole texts' hashes
  std::unordered_map<wxString, int> nextNumber_;               // by the shown start: the next number to try
};

KeptTexts* KeptTextsOf(const wxGrid* grid) { return dynamic_cast<KeptTexts*>(grid->GetClientObject()); }

}  // namespace

std::string boolToText(bool value) { return value ? "true" : "false"; }


std::string ToFileText(const wxString& text) {
  const wxScopedCharBuffer utf8 = text.utf8_str();
  return std::string(utf8.data(), utf8.length());
}

wxString FromFileText(const std::string& text) {
  wxString converted = wxString::FromUTF8(text.data(), text.size());
  if (converted.empty() && !text.empty()) converted = wxString(text.data(), wxConvISO8859_1, text.size());
  return converted;
}

wxString CellTextShown(const std::string& text) {
  if (text.size() <= xmlcells::kLongCellTextBytes) return FromFileText(text);
  return FromFileText(StartOf(text, kShownStartBytes)) + wxString::FromUTF8("\u2026") +
         wxString::Format(" (shortened: %zu characters)", CharacterCount(text));
}

namespace xmlform {

xmlconfig::Text Choice(const wxChoice* choice) { return ToFileText(choice->GetStringSelection()); }

xmlconfig::Text Flag(const wxCheckBox* box) { return boolToText(box->IsChecked()); }

xmlconfig::Text Flag(const wxRadioButton* button) { return boolToText(button->GetValue()); }

xmlconfig::Text Text(const wxTextCtrl* field) { return ToFileText(field->GetValue()); }

xmlconfig::Text CellFlag(const wxGrid* grid, int row, int col) {
  return boolToText(grid->GetCellValue(row, col) == "1");
}

xmlconfig::Text CellText(const wxGrid* grid, int row, int col) {
  const wxString shown = grid->GetCellValue(row, col);
  if (const KeptTexts* kept = KeptTextsOf(grid)) {
    const auto found = kept->byShown.find(shown);
    if (found != kept->byShown.end()) return found->second;
  }
  return ToFileText(shown);
}

void SetChoice(wxChoice* choice, const xmlconfig::Text& text) {
  if (!text || text->empty()) return;
  // A text of more bytes than four times the longest item's characters
  // (a UTF-8 character takes at most four) matches no item: not converted.
  size_t longest = 0;
  for (unsigned int n = 0; n < choice->GetCount(); ++n) longest = std::max(longest, choice->GetString(n).length());
  if (text->size() > 4 * longest) return;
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
  // Only what the field keeps is converted: four bytes a character at most.
  if (text) field->SetValue(FromFileTextStart(*text, 4 * kMaxFieldCharacters));
}

std::string NumberFieldText(const std::string& text, int base) {
  // Bytes, not characters: a text of no more bytes has no more characters.
  if (text.size() <= kMaxFieldCharacters) return text;
  auto isDigit = [base](char c) {
    if (c >= '0' && c <= '9') return true;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
  };
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  const size_t signStart = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (base == 16 && i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      isDigit(text[i + 2])) {
    i += 2;
  }
  std::string shown = text.substr(signStart, i - signStart);
  size_t digits = i;
  while (digits < text.size() && text[digits] == '0') ++digits;
  // A number of zeros alone keeps one.
  if (digits > i && (digits == text.size() || !isDigit(text[digits]))) --digits;
  shown.append(text, digits, std::string::npos);
  return shown;
}

void SetNumberText(wxTextCtrl* field, const xmlconfig::Text& text, int base) {
  if (text) SetText(field, NumberFieldText(*text, base));
}

void SetLoadedCellText(wxGrid* grid, int row, int col, const std::string& text) {
  wxString shown = CellTextShown(text);
  if (text.size() > xmlcells::kLongCellTextBytes) {
    KeptTexts* kept = KeptTextsOf(grid);
    if (!kept) {
      kept = new KeptTexts;
      grid->SetClientObject(kept);  // the grid owns it
    }
    // Two long texts alike in their start and length are told apart.
    shown = kept->ShownFor(text, shown);
  }
  grid->SetCellValue(row, col, shown);
}

void ForgetUnshownTexts(wxGrid* grid) {
  KeptTexts* kept = KeptTextsOf(grid);
  if (!kept || kept->byShown.empty()) return;
  std::map<wxString, std::string> shown;  // moved over from the kept texts
  for (int row = 0; row < grid->GetNumberRows(); ++row) {
    for (int col = 0; col < grid->GetNumberCols(); ++col) {
      const auto found = kept->byShown.find(grid->GetCellValue(row, col));
      if (found != kept->byShown.end()) shown.insert(kept->byShown.extract(found));
    }
  }
  kept->KeepOnly(std::move(shown));
}

}  // namespace xmlform
}  // namespace qelgui
