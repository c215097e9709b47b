#include "gui/xml_config_format.h"

#include <tinyxml2.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <unordered_map>
#include <utility>

#include "gui/xml_config_text.h"

namespace qelgui::xmlconfig {

// The reader stops at an element that lies inside one more than this many
// others: its limit counts the document's level and the element's content
// besides the elements around it.
static_assert(TINYXML2_MAX_ELEMENT_DEPTH - 3 == kMostEnclosingElements);

const char* const kPortConfigSection = "Port_config";
const char* const kSniffingSection = "Sniffing";
const char* const kVlanSection = "VLAN";
const char* const kLifeCycleSection = "LifeCycle";

namespace {

using Names = std::initializer_list<const char*>;

Value At(Names path) {
  Value value;
  for (const char* name : path) value.path.emplace_back(name);
  return value;
}

// Ports in the order of the matrix rows and columns.
const char* const kMatrixInputs[kMatrixPorts] = {"USB_Input", "BaseTx_Input", "ZOLT2_Input", "ZOLT1_Input"};
const char* const kMatrixOutputs[kMatrixPorts] = {"USB_Output", "BaseTx_Output", "ZOLT2_Output", "ZOLT1_Output"};
const char* const kStaticMacNames[kStaticMacFields] = {"Valid",       "Fwd_ZOLT1", "Fwd_ZOLT2",
                                                       "Fwd_100BTX",  "Fwd_USB",   "MAC_Address",
                                                       "Entry_Valid", "FID",       "Use_FID"};
const char* const kTablePortNames[kTablePorts] = {"ZOLT1", "ZOLT2", "Ethernet_100BTX", "USB"};
const char* const kPortNames[kPortFields] = {"PVID", "Insert_Tag", "Remove_Tag", "PVID_Filter", "VTable_Filter"};
const char* const kVlanRowNames[kVlanRowFields] = {"Valid", "VID", "FID", "ZOLT1", "ZOLT2", "ET_100BTX", "USB"};

const char* const kLifeCycleNames[kLifeCycleValues] = {
    "CANMode",         "BaudRate",        "PhaseSeg1",       "PhaseSeg2",         "BRP",
    "SyncJump",        "UseLargerPhase1", "UseLargerPhase2", "UseMultipleBit",    "bWakeUpFilter",
    "PropagationDelay", "WakeupMode",     "TrafficTime",     "Ethernetwakeup",    "EthernetThreshold",
    "Traffic",         "Selective",       "StandardPuffer1", "ExtendedPuffer1",   "Filter1",
    "Filter2",         "Mask"};

// The first child element of that name, or null.
const tinyxml2::XMLElement* Child(const tinyxml2::XMLNode* parent, const std::string& name) {
  return parent ? parent->FirstChildElement(name.c_str()) : nullptr;
}

// The elements a section's values sit at, found in one walk down from the
// section element: the paths of the values make a tree of names, and each
// element of the file is looked at once, by a lookup of its name among the
// names its parent's node has (the first element of a name counts). A VLAN
// table of thousands of rows, or a file of a million row elements, is so
// read in time that grows with its size alone.
class PathTree {
 public:
  explicit PathTree(const Section& section) : nodes_(1) {
    for (size_t i = 0; i < section.values.size(); ++i) {
      const Value& value = section.values[i];
      if (value.emptyGroup) continue;
      size_t node = 0;
      for (const std::string& name : value.path) {
        const auto found = nodes_[node].children.find(name);
        if (found != nodes_[node].children.end()) {
          node = found->second;
        } else {
          nodes_.emplace_back();
          nodes_[node].children.emplace(name, nodes_.size() - 1);
          node = nodes_.size() - 1;
        }
      }
      nodes_[node].values.push_back(i);
    }
  }

  // The element of each value, null where the file has none.
  std::vector<const tinyxml2::XMLElement*> Find(const tinyxml2::XMLElement* sectionElement, size_t values) const {
    std::vector<const tinyxml2::XMLElement*> atNode(nodes_.size(), nullptr);
    atNode[0] = sectionElement;
    std::vector<size_t> open = {0};
    while (!open.empty()) {
      const size_t node = open.back();
      open.pop_back();
      const auto& children = nodes_[node].children;
      if (children.empty()) continue;
      for (const tinyxml2::XMLElement* child = atNode[node]->FirstChildElement(); child;
           child = child->NextSiblingElement()) {
        const auto found = children.find(std::string_view(child->Name()));
        if (found == children.end() || atNode[found->second]) continue;
        atNode[found->second] = child;
        open.push_back(found->second);
      }
    }
    std::vector<const tinyxml2::XMLElement*> elements(values, nullptr);
    for (size_t node = 0; node < nodes_.size(); ++node) {
      for (size_t value : nodes_[node].values) elements[value] = atNode[node];
    }
    return elements;
  }

 private:
  struct Node {
    std::unordered_map<std::string_view, size_t> children;  // names from the section's paths
    std::vector<size_t> values;                              // the values whose path ends here
  };
  std::vector<Node> nodes_;
};

// An element's own text, as the XML reader's reading gives it: its first
// child, when that is text; empty when it has none.
std::string TextOf(const tinyxml2::XMLElement* element) {
  const tinyxml2::XMLNode* first = element->FirstChild();
  const tinyxml2::XMLText* text = first ? first->ToText() : nullptr;
  if (!text) return std::string();
  const char* raw = text->Value();
  return ValueText(raw, std::strlen(raw), text->CData());
}

// Whether an element is named as vlanRowName names a row: "V" and the index
// in decimal, without sign or leading zero.
bool IsVlanRowName(const char* name) {
  if (name[0] != 'V' || name[1] < '0' || name[1] > '9') return false;
  if (name[1] == '0' && name[2] != '\0') return false;
  for (const char* digit = name + 1; *digit; ++digit) {
    if (*digit < '0' || *digit > '9') return false;
  }
  return true;
}

// The index of a row element named as vlanRowName names it; false for any
// other name. An index at or above the limit reads as the limit.
bool VlanRowIndex(const char* name, size_t limit, size_t* index) {
  if (!IsVlanRowName(name)) return false;
  size_t value = 0;
  for (const char* digit = name + 1; *digit && value < limit; ++digit) {
    value = value * 10 + static_cast<size_t>(*digit - '0');
  }
  *index = value < limit ? value : limit;
  return true;
}

// An element that carries more attributes than the XML reader is given.
struct CrowdedElement {
  std::string name;
  size_t attributes = 0;
  int line = 0;
};

// Looks for an element with more than kMaxAttributesPerElement attributes,
// and counts the nodes the XML reader would make up to kMaxNodes, in one
// pass over the bytes (which hold no NUL), which it reads as that reader
// does: comments, CDATA sections, declarations and other "<!" nodes skipped
// whole, one node each; an attribute's value up to its closing quote; an
// end tag read like a start tag (the reader takes attributes there too, but
// makes no element of it); text that is not all white space one node. Where
// the reader would stop at a fault, the scan goes on at the next "<", so it
// never counts fewer than the reader would parse. The line is that of the
// element's "<", counted as the reader counts lines. True, with *found or
// *tooMany, when the file is to be refused.
bool FindCrowdedElement(std::string_view bytes, CrowdedElement* found, bool* tooMany) {
  size_t nodes = 0;
  auto count = [&](size_t more) {
    nodes += more;
    if (nodes <= kMaxNodes) return false;
    *tooMany = true;
    return true;
  };
  const char* p = bytes.data();
  const char* const end = p + bytes.size();
  auto startsWith = [&](const char* text) {
    const size_t length = std::strlen(text);
    return static_cast<size_t>(end - p) >= length && std::memcmp(p, text, length) == 0;
  };
  auto skipPast = [&](const char* text) {
    const size_t length = std::strlen(text);
    const char* at = std::search(p, end, text, text + length);
    p = at == end ? end : at + length;
  };
  // The reader's white space: the C locale's, ASCII only.
  auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  auto skipBlanks = [&] {
    while (p < end && isBlank(*p)) ++p;
  };
  auto skipName = [&] {
    while (p < end && !isBlank(*p) && *p != '/' && *p != '>' && *p != '=' && *p != '<') ++p;
  };
  while (p < end) {
    // The text before the next "<": a node unless it is all white space.
    const char* text = p;
    p = static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
    const char* const textEnd = p ? p : end;
    while (text < textEnd && isBlank(*text)) ++text;
    if (text < textEnd && count(1)) return true;
    if (!p) return false;
    if (!startsWith("</") && count(1)) return true;
    if (startsWith("<!--")) {
      skipPast("-->");
    } else if (startsWith("<![CDATA[")) {
      skipPast("]]>");
    } else if (startsWith("<?")) {
      skipPast("?>");
    } else if (startsWith("<!")) {
      skipPast(">");
    } else {
      const char* const tag = p++;
      skipBlanks();
      const bool endTag = p < end && *p == '/';
      if (endTag) ++p;
      const char* const name = p;
      skipName();
      const char* const nameEnd = p;
      size_t attributes = 0;
      for (;;) {
        skipBlanks();
        if (p == end || *p == '>' || *p == '/' || *p == '<') break;
        ++attributes;
        skipName();
        skipBlanks();
        if (p == end || *p != '=') break;
        ++p;
        skipBlanks();
        if (p == end || (*p != '"' && *p != '\'')) break;
        const char quote[2] = {*p++, '\0'};
        skipPast(quote);
      }
      // Past the tag's end: what follows it is text.
      if (p < end && *p == '/') ++p;
      if (p < end && *p == '>') ++p;
      if (attributes > kMaxAttributesPerElement) {
        const int line = 1 + static_cast<int>(std::count(bytes.data(), tag, '\n'));
        *found = {std::string(name, nameEnd), attributes, line};
        return true;
      }
      if (count(attributes)) return true;
    }
  }
  return false;
}

}  // namespace

Section PortConfigLayout() {
  return {kPortConfigSection,
          {At({"ZOLT1", "Flow_control"}), At({"ZOLT1", "Speed"}), At({"ZOLT2", "Flow_control"}),
           At({"ZOLT2", "Speed"}), At({"BaseTx", "Auto_negotiation"}), At({"BaseTx", "Duplex_model"}),
           At({"BaseTx", "Flow_control"}), At({"BaseTx", "Speed"})}};
}

Section SniffingLayout() {
  return {kSniffingSection, {At({"Sniffing_on_port"}), At({"ZOLT1"}), At({"ZOLT2"}), At({"BaseTx"}), At({"USB"})}};
}

Section LifeCycleLayout() {
  Section section{kLifeCycleSection, {}};
  for (const char* name : kLifeCycleNames) section.values.push_back(At({name}));
  return section;
}

Section VlanLayout(const std::vector<std::string>& staticMacLabels, size_t vlanRows) {
  Section section{kVlanSection, {}};
  auto& values = section.values;
  for (const char* input : kMatrixInputs) {
    for (const char* output : kMatrixOutputs) values.push_back(At({"Port_Based_Vlan", input, output}));
  }
  for (const std::string& label : staticMacLabels) {
    const std::string row = staticMacRowName(label);
    for (const char* field : kStaticMacNames) values.push_back(At({"Static_Mac", row.c_str(), field}));
  }
  if (staticMacLabels.empty()) {
    values.push_back(At({"Static_Mac"}));
    values.back().emptyGroup = true;
  }
  values.push_back(At({"Vlan_802.1Q"}));
  for (const char* port : kTablePortNames) {
    for (const char* field : kPortNames) values.push_back(At({"Vlan_Tabelle1", port, field}));
  }
  for (size_t r = 0; r < vlanRows; ++r) {
    const std::string row = vlanRowName(r);
    for (const char* field : kVlanRowNames) values.push_back(At({"Vlan_Tabelle2", row.c_str(), field}));
  }
  if (vlanRows == 0) {
    values.push_back(At({"Vlan_Tabelle2"}));
    values.back().emptyGroup = true;
  }
  return section;
}

std::string staticMacRowName(const std::string& rowLabel) { return "T" + rowLabel; }

std::string vlanRowName(size_t rowIndex) { return "V" + std::to_string(rowIndex); }

std::string PrintConfig(const std::vector<Section>& sections) {
  tinyxml2::XMLDocument doc;
  // The library's default declaration names an encoding; the file has none.
  doc.InsertEndChild(doc.NewDeclaration("xml version=\"1.0\" "));
  for (const Section& section : sections) {
    tinyxml2::XMLElement* sectionElement = doc.NewElement(section.name.c_str());
    doc.InsertEndChild(sectionElement);
    // The group elements the previous value sat in, outermost first.
    std::vector<std::pair<std::string, tinyxml2::XMLElement*>> open;
    for (const Value& value : section.values) {
      if (value.path.empty()) continue;
      const size_t groups = value.emptyGroup ? value.path.size() : value.path.size() - 1;
      size_t shared = 0;
      while (shared < open.size() && shared < groups && open[shared].first == value.path[shared]) ++shared;
      open.resize(shared);
      for (size_t i = shared; i < groups; ++i) {
        tinyxml2::XMLElement* group = doc.NewElement(value.path[i].c_str());
        (open.empty() ? sectionElement : open.back().second)->InsertEndChild(group);
        open.emplace_back(value.path[i], group);
      }
      if (value.emptyGroup) continue;
      tinyxml2::XMLElement* element = doc.NewElement(value.path.back().c_str());
      (open.empty() ? sectionElement : open.back().second)->InsertEndChild(element);
      // Always a text child, so that an empty value prints as <X></X>.
      element->InsertEndChild(doc.NewText(value.text ? value.text->c_str() : ""));
    }
  }
  // Each top-level node printed on its own: the library's printer puts a
  // blank line between top-level elements, which the file does not have.
  std::string out;
  for (const tinyxml2::XMLNode* node = doc.FirstChild(); node; node = node->NextSibling()) {
    tinyxml2::XMLPrinter printer;
    node->Accept(&printer);
    out += printer.CStr();
    if (out.empty() || out.back() != '\n') out += '\n';
  }
  return out;
}

// The reader resolves no references and keeps white space: ValueText does
// both as the reader's own reading would, which takes time that grows with
// the square of a text of "&#".
ConfigDocument::ConfigDocument(const std::string& bytes)
    : doc_(std::make_unique<tinyxml2::XMLDocument>(false, tinyxml2::PRESERVE_WHITESPACE)) {
  if (bytes.empty()) return;
  const Encoding encoding = EncodingOf(bytes);
  std::string converted;
  if (encoding == Encoding::kUtf32Le || encoding == Encoding::kUtf32Be) {
    refusal_ = "It is UTF-32 text. Configuration files are read as UTF-8 or UTF-16 text: save it as UTF-8.";
    return;
  }
  if (encoding == Encoding::kUtf16Le || encoding == Encoding::kUtf16Be) {
    int line = 0;
    if (!Utf16ToUtf8(bytes, encoding == Encoding::kUtf16Be, &converted, &line)) {
      refusal_ = "It is UTF-16 text, but a character on line " + std::to_string(line) +
                 " is broken (half of a pair, or a last byte alone).";
      return;
    }
  }
  std::string_view text = encoding == Encoding::kEightBit ? std::string_view(bytes) : std::string_view(converted);
  // The reader ends the file at a NUL byte as if it ended there: the rest
  // would be lost without a word. It is a fault where it stands.
  const size_t nul = text.find('\0');
  const int nulLine =
      nul == std::string_view::npos ? 0 : 1 + static_cast<int>(std::count(text.begin(), text.begin() + nul, '\n'));
  text = text.substr(0, nul);
  if (text.empty()) {
    faultLine_ = nulLine;
    return;
  }
  CrowdedElement crowded;
  bool tooMany = false;
  if (FindCrowdedElement(text, &crowded, &tooMany)) {
    if (tooMany) {
      refusal_ = "It holds more than " + std::to_string(kMaxNodes) +
                 " XML nodes (elements, attributes, texts, comments). Configuration files hold some 62000, and a "
                 "file with more than " +
                 std::to_string(kMaxNodes) + " is not read.";
    } else {
      refusal_ = "Its element <" + ShownName(crowded.name) + "> on line " + std::to_string(crowded.line) +
                 " carries " + std::to_string(crowded.attributes) +
                 " attributes. Configuration files carry none, and a file with more than " +
                 std::to_string(kMaxAttributesPerElement) + " on one element is not read.";
    }
    return;
  }
  // Loading from a stream keeps the top-level elements finished before a
  // fault (parsing from memory would drop everything), as the files' first
  // reader did.
  FILE* stream = fmemopen(const_cast<char*>(text.data()), text.size(), "rb");
  if (!stream) return;
  const tinyxml2::XMLError error = doc_->LoadFile(stream);
  std::fclose(stream);
  nestedTooDeep_ = error == tinyxml2::XML_ELEMENT_DEPTH_EXCEEDED;
  wellFormed_ = error == tinyxml2::XML_SUCCESS && nulLine == 0;
  // Bytes before a NUL that hold nothing: the fault is the NUL.
  if (error == tinyxml2::XML_SUCCESS || error == tinyxml2::XML_ERROR_EMPTY_DOCUMENT) {
    faultLine_ = nulLine;
  } else {
    faultLine_ = std::max(doc_->ErrorLineNum(), 0);
  }
}

ConfigDocument::~ConfigDocument() = default;

bool ConfigDocument::HasSection(const std::string& name) const { return Child(doc_.get(), name) != nullptr; }

bool ConfigDocument::ReadSection(Section& section) const {
  const tinyxml2::XMLElement* sectionElement = Child(doc_.get(), section.name);
  if (!sectionElement) return false;
  const std::vector<const tinyxml2::XMLElement*> elements =
      PathTree(section).Find(sectionElement, section.values.size());
  for (size_t i = 0; i < section.values.size(); ++i) {
    Value& value = section.values[i];
    if (value.emptyGroup) continue;
    if (elements[i]) {
      value.text = TextOf(elements[i]);
    } else {
      value.text.reset();
    }
  }
  return true;
}

size_t ConfigDocument::VlanRows() const {
  const tinyxml2::XMLElement* rows = Child(Child(doc_.get(), kVlanSection), "Vlan_Tabelle2");
  size_t count = 0;
  for (const tinyxml2::XMLElement* row = rows ? rows->FirstChildElement() : nullptr; row;
       row = row->NextSiblingElement()) {
    size_t index = 0;
    if (VlanRowIndex(row->Name(), kMaxCountedVlanRows - 1, &index)) count = std::max(count, index + 1);
  }
  return count;
}

std::string ConfigDocument::LastVlanRowName() const {
  const tinyxml2::XMLElement* rows = Child(Child(doc_.get(), kVlanSection), "Vlan_Tabelle2");
  const char* last = nullptr;
  size_t lastLength = 0;
  for (const tinyxml2::XMLElement* row = rows ? rows->FirstChildElement() : nullptr; row;
       row = row->NextSiblingElement()) {
    const char* name = row->Name();
    if (!IsVlanRowName(name)) continue;
    // Without leading zeros, more digits make a higher index.
    const size_t length = std::strlen(name);
    if (!last || length > lastLength || (length == lastLength && std::strcmp(name, last) > 0)) {
      last = name;
      lastLength = length;
    }
  }
  return last ? std::string(last) : std::string();
}

UnreadRows ConfigDocument::UnreadStaticMacRows(const Section& layout) const {
  return UnreadRowsOf(layout, "Static_Mac", 0);
}

UnreadRows ConfigDocument::UnreadVlanRows(const Section& layout, size_t tableRows) const {
  return UnreadRowsOf(layout, "Vlan_Tabelle2", tableRows);
}

UnreadRows ConfigDocument::UnreadRowsOf(const Section& layout, const char* group, size_t vlanTableRows) const {
  UnreadRows unread;
  // The rows the layout reads, by name, and whether the file has given one.
  std::unordered_map<std::string_view, bool> given;
  for (const Value& value : layout.values) {
    if (value.path.size() < 3 || value.path[0] != group) continue;
    if (given.emplace(value.path[1], false).second) {
      if (unread.firstRow.empty()) unread.firstRow = value.path[1];
      unread.lastRow = value.path[1];
    }
  }
  const tinyxml2::XMLElement* rows = Child(Child(doc_.get(), kVlanSection), group);
  for (const tinyxml2::XMLElement* row = rows ? rows->FirstChildElement() : nullptr; row;
       row = row->NextSiblingElement()) {
    const char* name = row->Name();
    const auto found = given.find(std::string_view(name));
    bool again = false;
    if (found != given.end()) {
      if (!found->second) {
        found->second = true;
        continue;
      }
      again = true;
    } else if (vlanTableRows > 0) {
      size_t index = 0;
      if (VlanRowIndex(name, kMaxCountedVlanRows - 1, &index) && index >= vlanTableRows) continue;
    }
    if (unread.shown.size() < kShownUnreadRows) {
      unread.shown.push_back(ShownName(name) + (again ? " (a second time)" : ""));
    }
    ++unread.count;
  }
  return unread;
}

}  // namespace qelgui::xmlconfig
