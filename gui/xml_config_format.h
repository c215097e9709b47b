// The XML configuration file without the toolkit: the layout of its four
// sections, printing a file from section texts and reading section texts
// back from file bytes. The pages' controls and what each value form means
// for them are in xml_config.cpp; this layer only moves texts.
//
// A file starts with the declaration <?xml version="1.0" ?> and holds, at the
// top level and without a common root, the section elements Port_config,
// Sniffing, VLAN and LifeCycle in this order, each only when it was chosen.
// Printed as TinyXML printed it: one element per line, four blanks per level,
// a text-only element on one line (<X></X> for an empty text), a line end
// after every top-level node and no blank lines.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tinyxml2 {
class XMLDocument;
}

namespace qelgui::xmlconfig {

// A value element's text. On reading, none when the element is missing; an
// element without text reads as an empty text. On writing, none prints as
// an empty text.
using Text = std::optional<std::string>;

// One value element: the names of the elements from below the section
// element down to the value element itself, and its text.
struct Value {
  std::vector<std::string> path;
  Text text;
  // A group element that has no values (a grid without rows): printed as an
  // empty element, never read.
  bool emptyGroup = false;
};

// A section: its element's name and its value elements in file order.
// Consecutive values that share the first names of their paths share those
// elements in the file.
struct Section {
  std::string name;
  std::vector<Value> values;
};

// The section element names.
extern const char* const kPortConfigSection;
extern const char* const kSniffingSection;
extern const char* const kVlanSection;
extern const char* const kLifeCycleSection;

// Value indices of the "Port_config" section.
enum PortConfigValue : size_t {
  kZolt1Flow,
  kZolt1Speed,
  kZolt2Flow,
  kZolt2Speed,
  kAutoNegotiation,
  kBaseTxDuplex,
  kBaseTxFlow,
  kBaseTxSpeed,
  kPortConfigValues
};

// Value indices of the "Sniffing" section.
enum SniffingValue : size_t { kSniffPort, kZolt1Mirror, kZolt2Mirror, kBaseTxMirror, kUsbMirror, kSniffingValues };

// Value indices of the "LifeCycle" section, in file order.
enum LifeCycleValue : size_t {
  kCanMode,
  kBaudRate,
  kPhaseSeg1,
  kPhaseSeg2,
  kBrp,
  kSyncJump,
  kUseLargerPhase1,
  kUseLargerPhase2,
  kUseMultipleBit,
  kWakeUpFilter,
  kPropagationDelay,
  kWakeupMode,
  kTrafficTime,
  kEthernetWakeup,
  kEthernetThreshold,
  kTraffic,
  kSelective,
  kStandardPuffer1,
  kExtendedPuffer1,
  kFilter1,
  kFilter2,
  kMask,
  kLifeCycleValues
};

// Columns of one "Static_Mac" row element, in file order. The first six are
// those of the files' first writer ("Valid" carries the static-override tick);
// the entry's own "Valid" tick, its FID and its "Use FID" tick follow them,
// so that a file restores each row whole. A file without the last three
// leaves those cells as they are.
enum StaticMacField : size_t {
  kMacValid,
  kFwdZolt1,
  kFwdZolt2,
  kFwd100Btx,
  kFwdUsb,
  kMacAddress,
  kEntryValid,
  kEntryFid,
  kEntryUseFid,
  kStaticMacFields
};
// Columns of one "Vlan_Tabelle1" port element.
enum PortField : size_t { kPvid, kInsertTag, kRemoveTag, kPvidFilter, kVTableFilter, kPortFields };
// Columns of one "Vlan_Tabelle2" row element.
enum VlanRowField : size_t { kVlanValid, kVid, kFid, kVlanZolt1, kVlanZolt2, kVlan100Btx, kVlanUsb, kVlanRowFields };

constexpr size_t kMatrixPorts = 4;  // Port_Based_Vlan: 4 inputs x 4 outputs
constexpr size_t kTablePorts = 4;   // Vlan_Tabelle1 rows

// The sections with every text none, values in file order.
Section PortConfigLayout();
Section SniffingLayout();
Section LifeCycleLayout();
// The VLAN section for grids of these shapes: one Static_Mac row per label
// ("T" + label), one Vlan_Tabelle2 row per index ("V" + index).
Section VlanLayout(const std::vector<std::string>& staticMacLabels, size_t vlanRows);

// Where the values of a VLAN section of a given shape sit.
struct VlanIndex {
  size_t staticMacRows;
  size_t vlanRows;

  // Output element c (0..3) of input element r (0..3): matrix box 4r + c.
  size_t Matrix(size_t r, size_t c) const { return r * kMatrixPorts + c; }
  size_t StaticMac(size_t row, StaticMacField field) const {
    return kMatrixPorts * kMatrixPorts + row * kStaticMacFields + field;
  }
  // A table without rows still has its (empty) group in the layout.
  size_t Vlan8021Q() const {
    return kMatrixPorts * kMatrixPorts + staticMacRows * kStaticMacFields + (staticMacRows == 0 ? 1 : 0);
  }
  size_t Port(size_t row, PortField field) const { return Vlan8021Q() + 1 + row * kPortFields + field; }
  size_t VlanRow(size_t row, VlanRowField field) const {
    return Port(kTablePorts, kPvid) + row * kVlanRowFields + field;
  }
  size_t Count() const { return VlanRow(vlanRows, kVlanValid) + (vlanRows == 0 ? 1 : 0); }
};

// Names of the row elements.
std::string staticMacRowName(const std::string& rowLabel);  // "T" + label
std::string vlanRowName(size_t rowIndex);                   // "V" + index in decimal

// The file's text for these sections, in the order given.
std::string PrintConfig(const std::vector<Section>& sections);

// Attributes one element may carry before a file is refused unread. The
// program's own files carry none, and the reader ignores those a file has;
// but the XML reader checks each attribute of an element against all the
// earlier ones, so that its time grows with the square of their number (a
// hundred thousand on one element take half a minute).
constexpr size_t kMaxAttributesPerElement = 64;

// XML nodes (elements, attributes, texts, comments, declarations) a file
// may hold in all before it is refused unread: the XML reader makes an
// object of each, and a file of millions (16 MB of "<a/>" are four million)
// would keep it busy for seconds. The program's files hold some 62,000 (at
// most 4096 VLAN rows of eight elements, seven of them with a text); a VLAN
// table of a million empty rows is read.
constexpr size_t kMaxNodes = size_t{1} << 20;

// How many elements an element may lie inside: the XML reader reads no
// deeper (the program's files nest 4 deep). An element that lies inside one
// more ends the reading there, as a fault does.
constexpr int kMostEnclosingElements = 97;

// Row elements of a table group that a reading does not take: the first
// few, as a message names them (a name given a second time marked so), and
// how many there are in all.
struct UnreadRows {
  std::vector<std::string> shown;
  size_t count = 0;
  // The first and the last of the rows the reading takes (its layout's).
  std::string firstRow, lastRow;
};
// How many unread rows UnreadRows::shown names.
constexpr size_t kShownUnreadRows = 10;

// A parsed file: whatever the XML reader made of the bytes. Bytes that are
// empty or not well-formed give the top-level elements finished before the
// fault (none for an empty file); WellFormed and FaultLine tell which. A NUL
// byte is such a fault (the reader would end the file there without a
// word). UTF-16 text is read as the same text in UTF-8. Bytes that are
// UTF-32 or broken UTF-16 text, have an element of more than
// kMaxAttributesPerElement attributes, or more than kMaxNodes nodes in all,
// are not handed to the XML reader at all: the document is empty, and
// Refusal says why.
class ConfigDocument {
 public:
  explicit ConfigDocument(const std::string& bytes);
  ~ConfigDocument();
  ConfigDocument(const ConfigDocument&) = delete;
  ConfigDocument& operator=(const ConfigDocument&) = delete;

  // Why the bytes were not handed to the XML reader, one or two sentences;
  // empty when they were.
  const std::string& Refusal() const { return refusal_; }

  // Whether the bytes were read whole as XML; empty bytes are not.
  bool WellFormed() const { return wellFormed_; }
  // The line on which the XML reader found the fault; 0 when it found none
  // (or the bytes were empty).
  int FaultLine() const { return faultLine_; }
  // Whether the fault is an element that lies inside more than
  // kMostEnclosingElements others (the element on FaultLine).
  bool NestedTooDeep() const { return nestedTooDeep_; }

  // Whether the file has the section among its top-level elements.
  bool HasSection(const std::string& name) const;

  // Looks the section up among the top-level elements (the first of its name
  // counts) and sets every value's text from the element at its path: none
  // where an element is missing. False, with the texts untouched, when the
  // file lacks the section. A text is the element's first child when that is
  // text, its references resolved and its white space collapsed as the XML
  // reader does (ValueText), in time that grows with its length alone.
  bool ReadSection(Section& section) const;

  // The rows of the VLAN section's Vlan_Tabelle2 (the VLAN grid's rows) that
  // the file has: one more than the highest index among its row elements
  // named as vlanRowName names them, 0 when there is none. The count stops
  // at kMaxCountedVlanRows, however high an index the file names.
  size_t VlanRows() const;

  // The name of the row element with the highest index among those VlanRows
  // counts, as the file spells it, however many digits it has; empty when
  // there is none.
  std::string LastVlanRowName() const;

  // The row elements of the VLAN section's Static_Mac (Vlan_Tabelle2) that a
  // reading of the section laid out as `layout` (VlanLayout) does not take:
  // those of a name no row of the layout has ("T33", "V00", "Vx"), and those
  // of a name given a second time (the first counts). Rows named as
  // vlanRowName names them whose index is `tableRows` or more are left out:
  // VlanRows counts them.
  UnreadRows UnreadStaticMacRows(const Section& layout) const;
  UnreadRows UnreadVlanRows(const Section& layout, size_t tableRows) const;

 private:
  UnreadRows UnreadRowsOf(const Section& layout, const char* group, size_t vlanTableRows) const;

  std::unique_ptr<tinyxml2::XMLDocument> doc_;
  bool wellFormed_ = false;
  int faultLine_ = 0;
  bool nestedTooDeep_ = false;
  std::string refusal_;
};

// Where VlanRows stops counting: far above any grid's rows.
constexpr size_t kMaxCountedVlanRows = 1000000;

}  // namespace qelgui::xmlconfig
