// libFuzzer target for the configuration-file reader: file bytes in, the
// four sections' texts out, as the pages would take them. The texts read are
// printed again and must read back the same.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include <tinyxml2.h>

#include "gui/xml_config_format.h"

namespace xc = qelgui::xmlconfig;

namespace {

// The most attributes the XML reader itself keeps on one element of a
// well-formed file (a malformed one it empties).
size_t MostAttributes(const std::string& bytes) {
  tinyxml2::XMLDocument doc;
  doc.Parse(bytes.data(), bytes.size());
  size_t most = 0;
  std::vector<const tinyxml2::XMLElement*> open;
  for (const tinyxml2::XMLElement* e = doc.FirstChildElement(); e; e = e->NextSiblingElement()) open.push_back(e);
  while (!open.empty()) {
    const tinyxml2::XMLElement* e = open.back();
    open.pop_back();
    size_t count = 0;
    for (const tinyxml2::XMLAttribute* a = e->FirstAttribute(); a; a = a->Next()) ++count;
    if (count > most) most = count;
    for (const tinyxml2::XMLElement* c = e->FirstChildElement(); c; c = c->NextSiblingElement()) open.push_back(c);
  }
  return most;
}

std::vector<xc::Section> Layouts(size_t staticRows, size_t vlanRows) {
  std::vector<std::string> labels;
  for (size_t r = 1; r <= staticRows; ++r) labels.push_back(std::to_string(r));
  return {xc::PortConfigLayout(), xc::SniffingLayout(), xc::VlanLayout(labels, vlanRows), xc::LifeCycleLayout()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  // The grids as the pages have them (32 rows each), or smaller.
  const size_t vlanRows = size > 0 && data[0] < 8 ? data[0] : 32;
  std::vector<xc::Section> sections = Layouts(32, vlanRows);
  std::vector<xc::Section> found;
  {
    const xc::ConfigDocument document(bytes);
    // The VLAN rows a load grows the grid to: bounded whatever the names say.
    if (document.VlanRows() > xc::kMaxCountedVlanRows) __builtin_trap();
    // The highest row's name is there exactly when rows are counted.
    if (document.LastVlanRowName().empty() != (document.VlanRows() == 0)) __builtin_trap();
    // A file refused for its attributes is not read at all; one that is
    // read has no element with more than the limit, as the reader sees it.
    if (!document.Refusal().empty()) {
      if (document.WellFormed() || document.HasSection(xc::kVlanSection)) __builtin_trap();
    } else if (MostAttributes(bytes) > xc::kMaxAttributesPerElement) {
      __builtin_trap();
    }
    for (xc::Section& section : sections) {
      if (document.ReadSection(section)) found.push_back(section);
    }
  }
  // What was read, written and read again, is what was read (a missing
  // element prints as an empty one).
  const xc::ConfigDocument again(xc::PrintConfig(found));
  for (const xc::Section& section : found) {
    xc::Section reread = section;
    if (!again.ReadSection(reread)) __builtin_trap();
    for (size_t i = 0; i < section.values.size(); ++i) {
      const xc::Text& before = section.values[i].text;
      const std::string expected = before ? *before : std::string();
      if (reread.values[i].text != xc::Text(expected)) __builtin_trap();
    }
  }
  return 0;
}
