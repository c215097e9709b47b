// libFuzzer target for the configuration-file reader: file bytes in, the
// four sections' texts out, as the pages would take them. The texts read are
// printed again and must read back the same; a small file's texts are those
// the XML library's own reading gives (where that reading is sound: every
// "&" starts a reference), and the same file as UTF-16 text reads the same.
// Every value of the VLAN section (and the input bytes themselves, as any
// one value) then goes through what the VLAN page's cells take from a file:
// a value taken is in range, keeps its meaning and loads back the same after
// a save; a value not taken is kept as the file has it and marks its row.
#include <tinyxml2.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "device/switchlib/tables.h"
#include "gui/xml_config_cells.h"
#include "gui/xml_config_format.h"
#include "gui/xml_config_text.h"
#include "tests/support/xml_attributes.h"

namespace xc = qelgui::xmlconfig;
namespace cells = qelgui::xmlcells;

namespace {

void Check(bool holds) {
  if (!holds) __builtin_trap();
}

std::vector<xc::Section> Layouts(size_t staticRows, size_t vlanRows) {
  std::vector<std::string> labels;
  for (size_t r = 1; r <= staticRows; ++r) labels.push_back(std::to_string(r));
  return {xc::PortConfigLayout(), xc::SniffingLayout(), xc::VlanLayout(labels, vlanRows), xc::LifeCycleLayout()};
}

std::string TickText(const std::string& cell) { return cell == cells::kTicked ? "true" : "false"; }

bool IsUpperHex(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// A number the tab shows: taken exactly when it reads in 0..max, and the
// cell keeps the file's text either way, except that a very long text taken
// shows its number in decimal.
void CheckNumber(const std::string& text, const cells::Cell& cell, long max) {
  long value = -1;
  const bool reads = cells::ParseNumber(text, 0, max, &value);
  Check(reads == cell.taken);
  if (reads) Check(value >= 0 && value <= max);
  Check(cell.text == (reads && text.size() > cells::kLongCellTextBytes ? std::to_string(value) : text));
}

// One static MAC value and the cell it gives.
void CheckStaticMac(xc::StaticMacField field, const std::string& text) {
  const cells::Cell cell = cells::StaticMacCell(field, text);
  if (!cell.taken) Check(cell.text == text);  // never replaced by something near it
  std::string saved;                          // what a save writes for the cell
  switch (field) {
    case xc::kMacAddress: {
      saved = cell.text;
      if (cell.taken && !text.empty()) {
        // Six upper-case octets joined by ":", the address the file meant.
        Check(cell.text.size() == 17);
        for (size_t i = 0; i < 17; ++i) Check(i % 3 == 2 ? cell.text[i] == ':' : IsUpperHex(cell.text[i]));
        uint8_t meant[6], shown[6];
        Check(mac_text_read(text.data(), text.size(), kMacTextTyped, meant));
        Check(mac_text_read(cell.text.data(), cell.text.size(), kMacTextTyped, shown));
        for (int i = 0; i < 6; ++i) Check(meant[i] == shown[i]);
      }
      if (cell.taken && text.empty()) Check(cell.text.empty());
      break;
    }
    case xc::kEntryFid: {
      saved = cell.text;
      uint32_t meant = 0;
      const bool reads = cells::ParseStaticMacFid(text, &meant);
      Check(cell.taken == (reads || text.empty()));
      if (reads) {
        Check(meant <= 127);
        Check(cell.text == std::to_string(meant));
      }
      break;
    }
    case xc::kEntryValid:
    case xc::kEntryUseFid:
      saved = cells::EntryFlagText(cell.text);
      if (cell.taken) Check(cell.text.empty() || cell.text == cells::kTicked);
      if (text == "true") Check(cell.text == cells::kTicked);
      if (text == "false") Check(cell.taken && cell.text.empty());
      break;
    default:
      saved = TickText(cell.text);
      Check(cell.taken && cell.text == (text == "true" ? cells::kTicked : ""));
      break;
  }
  // Saved and loaded again, the cell is the same.
  Check(cells::StaticMacCell(field, saved) == cell);
}

void CheckVlanRowValue(xc::VlanRowField field, const std::string& text) {
  const cells::Cell cell = cells::VlanRowCell(field, text);
  if (field == xc::kVid) {
    CheckNumber(text, cell, 4095);
  } else if (field == xc::kFid) {
    CheckNumber(text, cell, 127);
  } else {
    Check(cell.taken && cell.text == (text == "true" ? cells::kTicked : ""));
    Check(cells::VlanRowCell(field, TickText(cell.text)) == cell);
  }
}

void CheckPortValue(xc::PortField field, const std::string& text) {
  const cells::Cell cell = cells::PortCell(field, text);
  if (field == xc::kPvid) {
    CheckNumber(text, cell, 4095);
  } else {
    Check(cell.taken && cell.text == (text == "true" ? cells::kTicked : ""));
  }
}

// Every value of a VLAN section read for grids of this shape, put into rows
// that could be written before the load.
void CheckVlanSection(const xc::Section& section, const xc::VlanIndex& at) {
  Check(section.values.size() == at.Count());
  const auto& v = section.values;
  for (size_t row = 0; row < at.staticMacRows; ++row) {
    cells::StaticMacRowCells cellsOfRow{cells::kTicked, "5", cells::kTicked, "02:00:00:00:00:01"};
    bool anyUntaken = false;
    for (size_t f = 0; f < xc::kStaticMacFields; ++f) {
      const auto field = xc::StaticMacField(f);
      const xc::Text& text = v[at.StaticMac(row, field)].text;
      if (!text) continue;
      CheckStaticMac(field, *text);
      const cells::Cell cell = cells::StaticMacCell(field, *text);
      anyUntaken = anyUntaken || !cell.taken;
      if (field == xc::kEntryValid) cellsOfRow.valid = cell.text;
      if (field == xc::kEntryFid) cellsOfRow.fid = cell.text;
      if (field == xc::kEntryUseFid) cellsOfRow.useFid = cell.text;
      if (field == xc::kMacAddress) cellsOfRow.mac = cell.text;
    }
    // A value the tab did not take always marks its row; a row of values
    // taken is marked only when it is valid without an address.
    const std::string problem = cells::StaticMacRowProblem(cellsOfRow);
    if (anyUntaken) Check(!problem.empty());
    if (!anyUntaken) Check(problem.empty() == !(cellsOfRow.valid == cells::kTicked && cellsOfRow.mac.empty()));
  }

  for (size_t row = 0; row < xc::kTablePorts; ++row) {
    for (size_t f = 0; f < xc::kPortFields; ++f) {
      const xc::Text& text = v[at.Port(row, xc::PortField(f))].text;
      if (text) CheckPortValue(xc::PortField(f), *text);
    }
  }
  for (size_t row = 0; row < at.vlanRows; ++row) {
    for (size_t f = 0; f < xc::kVlanRowFields; ++f) {
      const xc::Text& text = v[at.VlanRow(row, xc::VlanRowField(f))].text;
      if (text) CheckVlanRowValue(xc::VlanRowField(f), *text);
    }
  }
}

// The bytes as the text of every kind of value.
void CheckEveryValueOf(const std::string& text) {
  for (size_t f = 0; f < xc::kStaticMacFields; ++f) CheckStaticMac(xc::StaticMacField(f), text);
  for (size_t f = 0; f < xc::kVlanRowFields; ++f) CheckVlanRowValue(xc::VlanRowField(f), text);
  for (size_t f = 0; f < xc::kPortFields; ++f) CheckPortValue(xc::PortField(f), text);
}

// Whether every "&" of the bytes starts "&#" or one of the five named
// references: the XML library's own reading of any other "&" is unsound
// (it can leave a byte of the text as it stood before in its place).
bool EveryAmpersandStartsAReference(const std::string& bytes) {
  static const char* const kNamed[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&apos;"};
  for (size_t at = bytes.find('&'); at != std::string::npos; at = bytes.find('&', at + 1)) {
    bool starts = bytes.compare(at, 2, "&#") == 0;
    for (const char* named : kNamed) starts = starts || bytes.compare(at, std::strlen(named), named) == 0;
    if (!starts) return false;
  }
  return true;
}

// The sections' texts as the XML library's own reading gives them (entities
// processed, white space collapsed; the first element of a name counts), for
// bytes small enough that its reading's time does not matter.
void CheckAgainstTheLibrary(const std::string& bytes, const std::vector<xc::Section>& read,
                            const std::vector<xc::Section>& layouts) {
  tinyxml2::XMLDocument doc(true, tinyxml2::COLLAPSE_WHITESPACE);
  FILE* stream = fmemopen(const_cast<char*>(bytes.data()), bytes.size(), "rb");
  if (!stream) return;
  doc.LoadFile(stream);
  std::fclose(stream);
  size_t found = 0;
  for (const xc::Section& layout : layouts) {
    const tinyxml2::XMLElement* section = doc.FirstChildElement(layout.name.c_str());
    if (!section) continue;
    const xc::Section& mine = read[found++];
    Check(mine.name == layout.name);
    for (size_t i = 0; i < layout.values.size(); ++i) {
      if (layout.values[i].emptyGroup) continue;
      const tinyxml2::XMLElement* element = section;
      for (const std::string& name : layout.values[i].path) {
        element = element ? element->FirstChildElement(name.c_str()) : nullptr;
      }
      if (!element) {
        Check(!mine.values[i].text);
        continue;
      }
      const char* text = element->GetText();
      Check(mine.values[i].text == xc::Text(text ? text : ""));
    }
  }
  Check(found == read.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (size <= 64) CheckEveryValueOf(bytes);
  // The grids as the pages have them (32 rows each), or smaller.
  const size_t vlanRows = size > 0 && data[0] < 8 ? data[0] : 32;
  const size_t staticRows = 32;
  std::vector<xc::Section> sections = Layouts(staticRows, vlanRows);
  std::vector<xc::Section> found;
  {
    const xc::ConfigDocument document(bytes);
    // The VLAN rows a load grows the grid to: bounded whatever the names say.
    Check(document.VlanRows() <= xc::kMaxCountedVlanRows);
    // The highest row's name is there exactly when rows are counted.
    Check(document.LastVlanRowName().empty() == (document.VlanRows() == 0));
    // A file refused for its attributes is not read at all; one that is
    // read has no element with more than the limit, as the reader sees it.
    if (!document.Refusal().empty()) {
      Check(!document.WellFormed() && !document.HasSection(xc::kVlanSection));
    } else {
      Check(qelgui::testing::MostAttributesParsed(bytes) <= xc::kMaxAttributesPerElement);
    }
    for (xc::Section& section : sections) {
      if (document.ReadSection(section)) found.push_back(section);
    }
    // The rows a reading of the VLAN section does not take: counted, the
    // first few named.
    const xc::Section& vlanLayout = sections[2];
    for (const xc::UnreadRows& unread :
         {document.UnreadStaticMacRows(vlanLayout), document.UnreadVlanRows(vlanLayout, 4096)}) {
      Check(unread.shown.size() == std::min(unread.count, xc::kShownUnreadRows));
    }
  }
  const bool eightBit = xc::EncodingOf(bytes) == xc::Encoding::kEightBit;
  const bool noNul = bytes.find('\0') == std::string::npos;
  if (size <= 4096 && eightBit && noNul && EveryAmpersandStartsAReference(bytes)) {
    const xc::ConfigDocument document(bytes);
    if (document.Refusal().empty()) CheckAgainstTheLibrary(bytes, found, Layouts(staticRows, vlanRows));
  }
  // The same text as UTF-16 with its byte-order mark reads as the UTF-8
  // text with its mark (ASCII: the same bytes once converted).
  bool ascii = size <= 4096 && noNul;
  for (unsigned char c : bytes) ascii = ascii && c < 0x80;
  if (ascii) {
    std::string utf16 = "\xFF\xFE";
    for (char c : bytes) utf16 += std::string{c, '\0'};
    const xc::ConfigDocument plain("\xEF\xBB\xBF" + bytes), wide(utf16);
    Check(plain.Refusal() == wide.Refusal() && plain.WellFormed() == wide.WellFormed() &&
          plain.FaultLine() == wide.FaultLine() && plain.NestedTooDeep() == wide.NestedTooDeep());
    for (const xc::Section& layout : Layouts(staticRows, vlanRows)) {
      xc::Section a = layout, b = layout;
      Check(plain.ReadSection(a) == wide.ReadSection(b));
      for (size_t i = 0; i < a.values.size(); ++i) Check(a.values[i].text == b.values[i].text);
    }
  }
  for (const xc::Section& section : found) {
    if (section.name == xc::kVlanSection) CheckVlanSection(section, xc::VlanIndex{staticRows, vlanRows});
  }
  // What was read, written and read again, is what was read (a missing
  // element prints as an empty one).
  const xc::ConfigDocument again(xc::PrintConfig(found));
  for (const xc::Section& section : found) {
    xc::Section reread = section;
    Check(again.ReadSection(reread));
    for (size_t i = 0; i < section.values.size(); ++i) {
      const xc::Text& before = section.values[i].text;
      const std::string expected = before ? *before : std::string();
      Check(reread.values[i].text == xc::Text(expected));
    }
  }
  return 0;
}
