/*
 * Turns each loaded value's text into a grid cell's text plus a taken flag, and checks a static
 * MAC row before it is written. StaticMacCell, PortCell and VlanRowCell pick a converter by field.
 * Number cells go through ParseNumber with a floor of 0, FID cells through ParseStaticMacFid, and
 * tick cells through FlagCell or EntryFlagCell. StaticMacRowProblem runs a row's cells through the
 * same converters, so loading and writing agree on what reads.
 */
#include "gui/xml_config_cells.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "gui/mac_table_form.h"

namespace qelgui::xmlcells {

// Compared by content against std::string cells, so any cell holding "1" counts as ticked.
const char* const kTicked = "1";

namespace {

constexpr long kMaxVid = 4095;
constexpr long kMaxFid = 127;

// The cast stops a char above 127 from reaching isspace as a negative value, which the C library
// does not accept.
bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// A check cell holds "1" or nothing; anything else came from a file.
bool IsTickCell(const std::string& cell) { return cell == kTicked || cell.empty(); }

Cell Untaken(const std::string& text) { return {text, false}; }

// A short text is kept exactly as the file spelled it. One longer than kLongCellTextBytes is
// replaced by its value: for example, 300 bytes of zeros ending in 7 show as "7".
Cell NumberCell(const std::string& text, long max) {
  long value = 0;
  if (!ParseNumber(text, 0, max, &value)) return Untaken(text);
  if (text.size() > kLongCellTextBytes) return {std::to_string(value), true};
  return {text, true};
}

}  // namespace

bool ParseStaticMacFid(const std::string& text, uint32_t* fid) {
  size_t first = 0;
  size_t last = text.size();
  while (first < last && IsSpace(text[first])) ++first;
  while (last > first && IsSpace(text[last - 1])) --last;
  if (first == last) return false;
  const std::string trimmed = text.substr(first, last - first);
  if (!std::isdigit(static_cast<unsigned char>(trimmed[0]))) return false;  // no sign, no blanks inside
  errno = 0;
  char* end = nullptr;
  // Base 0 lets strtoull pick the base. "0x7F" gives 127 and is taken, while "0x80" gives 128 and
  // is refused by the range check below.
  const unsigned long long value = std::strtoull(trimmed.c_str(), &end, 0);
  if (errno != 0 || end != trimmed.c_str() + trimmed.size() || value > static_cast<unsigned long long>(kMaxFid)) {
    return false;
  }
  *fid = static_cast<uint32_t>(value);
  return true;
}

bool ParseNumber(const std::string& text, long min, long max, long* value) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return false;
  const size_t last = text.find_last_not_of(" \t");
  const std::string s = text.substr(first, last - first + 1);
  errno = 0;
  char* end = nullptr;
  const long long parsed = std::strtoll(s.c_str(), &end, 0);
  // An end at the start means no digits were read; a non-NUL character at the end means text
  // follows the number, as in "12ab".
  if (end == s.c_str() || *end != '\0' || errno == ERANGE) return false;
  // A NUL inside the text ends strtoll's reading early: it is text after
  // the number.
  if (static_cast<size_t>(end - s.c_str()) != s.size()) return false;
  // A text such as "-1" parses but falls below min, which NumberCell passes as 0.
  if (parsed < min || parsed > max) return false;
  *value = static_cast<long>(parsed);
  return true;
}

Cell FlagCell(const std::string& text) { return {text == "true" ? kTicked : "", true}; }

Cell EntryFlagCell(const std::string& text) {
  // "1" and "0" are what the cell itself holds for a tick: a "1" kept as the
  // file has it would read as ticked anyway.
  if (text == "true" || text == kTicked) return {kTicked, true};
  if (text == "false" || text == "0" || text.empty()) return {"", true};
  return Untaken(text);
}

Cell StaticMacFidCell(const std::string& text) {
  if (text.empty()) return {"", true};
  uint32_t fid = 0;
  if (!ParseStaticMacFid(text, &fid)) return Untaken(text);
  // Shown in decimal whatever base the file used: "0x10" becomes "16".
  return {std::to_string(fid), true};
}

Cell MacAddressCell(const std::string& text) {
  if (text.empty()) return {"", true};
  std::string shown;
  if (!MacInTableForm(text, &shown)) return Untaken(text);
  return {shown, true};
}

Cell VidCell(const std::string& text) { return NumberCell(text, kMaxVid); }
Cell VlanFidCell(const std::string& text) { return NumberCell(text, kMaxFid); }
Cell PvidCell(const std::string& text) { return NumberCell(text, kMaxVid); }

// Fields other than the address, the entry FID and the two entry ticks fall to the default and go
// through FlagCell.
Cell StaticMacCell(xmlconfig::StaticMacField field, const std::string& text) {
  switch (field) {
    case xmlconfig::kMacAddress:
      return MacAddressCell(text);
    case xmlconfig::kEntryFid:
      return StaticMacFidCell(text);
    case xmlconfig::kEntryValid:
    case xmlconfig::kEntryUseFid:
      return EntryFlagCell(text);
    default:
      return FlagCell(text);
  }
}

Cell PortCell(xmlconfig::PortField field, const std::string& text) {
  return field == xmlconfig::kPvid ? PvidCell(text) : FlagCell(text);
}

Cell VlanRowCell(xmlconfig::VlanRowField field, const std::string& text) {
  if (field == xmlconfig::kVid) return VidCell(text);
  if (field == xmlconfig::kFid) return VlanFidCell(text);
  return FlagCell(text);
}

// The inverse of EntryFlagCell for taken cells; an untaken text such as "yes" goes back to the
// file unchanged.
std::string EntryFlagText(const std::string& cell) {
  if (cell == kTicked) return "true";
  if (cell.empty()) return "false";
  return cell;
}

std::string StaticMacRowProblem(const StaticMacRowCells& row) {
  // A valid row without an address would become an entry for
  // 00:00:00:00:00:00; in a row that is not valid it writes nothing that
  // matters.
  const bool addressMissing = row.mac.empty() && row.valid == kTicked;
  // Only the first failing check is reported. An empty FID is taken, so it is never reported.
  if (addressMissing || !MacAddressCell(row.mac).taken) {
    return "the MAC address \"" + row.mac + "\" cannot be read";
  }
  if (!StaticMacFidCell(row.fid).taken) return "the FID \"" + row.fid + "\" is not a number from 0 to 127";
  if (!IsTickCell(row.valid)) return "the Valid tick \"" + row.valid + "\" is neither true nor false";
  if (!IsTickCell(row.useFid)) return "the Use FID tick \"" + row.useFid + "\" is neither true nor false";
  return std::string();
}

}  // namespace qelgui::xmlcells
