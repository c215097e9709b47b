/*
 * Encodes, decodes and sends entries of the switch's indirectly addressed tables.
 * ind_tab_entry_read and ind_tab_entry_write build a request of table id, little-endian index and
 * length and pass it to send_req. The static MAC and VLAN functions check their index against
 * kIndirectTables and pack their fields into wire bytes for those two calls. The store functions
 * pack the same bytes into one switch table record instead of sending them. VLANs are changed by
 * read-modify-write of their group of four. The MAC text part reads user text strictly or box text
 * leniently, and prints bytes back, all in wire order.
 */
#include "device/switchlib/tables.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "device/switchlib/request.h"

// SmacTable and VlanTable take entries 0 and 1 of this array, so its order matters.
const IndirectTableDesc kIndirectTables[kIndirectTableCount] = {
    {"smac", kTableSmac, 8, 32},
    {"vlan", kTableVlan, 7, 1024},
    {"dmac", kTableDmac, 9, 1024},
    {"mib", kTableMib, 4, 272},
};

namespace {

constexpr uint8_t kCmdTableRead = 4;
constexpr uint8_t kCmdTableWrite = 5;
// Every write sends all 13 bytes whatever the entry length; bytes past the data stay zero from the
// aggregate initialiser.
constexpr size_t kWriteRequestSize = 4 + kMaxEntrySize;  // id, index, length, 9 data bytes

const IndirectTableDesc& SmacTable() { return kIndirectTables[0]; }
const IndirectTableDesc& VlanTable() { return kIndirectTables[1]; }

// Lets callers with different failure values (0 for reads, -1 for raw writes) share the EINVAL
// path.
int Refuse(int result) {
  errno = EINVAL;
  return result;
}

bool IsHex(char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; }

// Callers check IsHex first; any character that is not a digit or a lowercase letter is taken as
// an uppercase letter.
unsigned HexValue(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  return static_cast<unsigned>(c - 'A' + 10);
}

}  // namespace

// ---- Generic entry access ----

int ind_tab_entry_read(uint8_t tableId, uint16_t index, uint8_t entrySize, uint8_t answer[kTableAnswerSize]) {
  if (entrySize > kTableAnswerSize || answer == nullptr) return Refuse(0);
  // The index goes low byte first: index 0x0123 is sent as 0x23, 0x01.
  const uint8_t request[4] = {tableId, static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8),
                              entrySize};
  uint8_t received[kTableAnswerSize] = {};
  // Only a send_req result of 1 counts as success; the caller's answer is filled only then, so a
  // failed read leaves it untouched.
  if (send_req(kCmdTableRead, kTableTimeoutSeconds, request, sizeof request, received, sizeof received) != 1) {
    return 0;
  }
  // All 9 bytes are copied whatever entrySize is; callers use only the first entrySize.
  std::memcpy(answer, received, sizeof received);
  return 1;
}

int ind_tab_entry_write(uint8_t tableId, uint16_t index, const uint8_t* data, uint8_t length) {
  // The request carries at most 9 data bytes: a longer entry would not fit.
  if (length > kMaxEntrySize || (data == nullptr && length > 0)) return Refuse(-1);
  uint8_t request[kWriteRequestSize] = {tableId, static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8),
                                        length};
  if (length > 0) std::memcpy(request + 4, data, length);
  uint8_t answer = 0;  // not looked at
  // Maps send_req's 1 to 0 and anything else to -1, the reverse of the 1/0 convention used by the
  // read.
  return send_req(kCmdTableWrite, kTableTimeoutSeconds, request, sizeof request, &answer, 1) == 1 ? 0 : -1;
}

// ---- Static MAC table ----

void smac_encode(const StaticMacFields& f, uint8_t wire[kStaticMacEntrySize]) {
  std::memcpy(wire, f.mac, 6);
  // Byte 6: bit 7 useFid, bit 6 stOverride, bit 5 valid, bits 4..1 ports, bit 0 zero. For example,
  // ports 0x5 (ports 1 and 3) with valid set give 0x20 | 0x0A = 0x2A.
  wire[6] = static_cast<uint8_t>((f.useFid & 1) << 7 | (f.stOverride & 1) << 6 | (f.valid & 1) << 5 |
                                 (f.ports & 0x0F) << 1);
  wire[7] = static_cast<uint8_t>(f.fid & 0x7F);
}

// Mirrors smac_encode; bit 0 of byte 6 and bit 7 of byte 7 are dropped.
StaticMacFields smac_decode(const uint8_t wire[kStaticMacEntrySize]) {
  StaticMacFields f;
  std::memcpy(f.mac, wire, 6);
  f.ports = (wire[6] >> 1) & 0x0F;
  f.valid = (wire[6] >> 5) & 1;
  f.stOverride = (wire[6] >> 6) & 1;
  f.useFid = (wire[6] >> 7) & 1;
  f.fid = wire[7] & 0x7F;
  return f;
}

int smac_tab_entry_read(uint16_t index, StaticMacFields* fields) {
  const IndirectTableDesc& t = SmacTable();
  if (index >= t.entryCount || fields == nullptr) return Refuse(0);
  uint8_t answer[kTableAnswerSize] = {};
  // The answer carries 9 bytes, and smac_decode uses its first 8.
  if (ind_tab_entry_read(t.tableId, index, t.entrySize, answer) != 1) return 0;
  *fields = smac_decode(answer);
  return 1;
}

int smac_tab_entry_write(uint16_t index, const StaticMacFields& fields) {
  const IndirectTableDesc& t = SmacTable();
  if (index >= t.entryCount) return Refuse(0);
  uint8_t wire[kStaticMacEntrySize];
  smac_encode(fields, wire);
  // Turns the raw write's 0/-1 into this layer's 1/0.
  return ind_tab_entry_write(t.tableId, index, wire, t.entrySize) == 0 ? 1 : 0;
}

namespace {

// The tab's row as the fields the wire carries; the MAC text is read only
// within its buffer, terminated or not.
StaticMacFields FieldsOfEntry(const StaticMacEntry& e) {
  StaticMacFields f;
  // The FID keeps only 7 bits: 200 (0xC8) is written as 0x48, that is 72.
  f.fid = static_cast<uint8_t>(e.fid & 0x7F);
  f.useFid = e.useFid != 0;
  f.stOverride = e.stOverride != 0;
  f.valid = e.valid != 0;
  f.ports = static_cast<uint8_t>((e.fwdP1 != 0) | (e.fwdP2 != 0) << 1 | (e.fwdP3 != 0) << 2 | (e.fwdP4 != 0) << 3);
  // Box-side lenient parse, bounded by the mac buffer even when the text is not terminated.
  mac_str_to_bytes(e.mac, sizeof e.mac, f.mac);
  return f;
}

}  // namespace

StaticMacEntry smac_unread_entry() {
  StaticMacEntry entry{};
  // Every other field stays zero; only the text marks the row as unread.
  std::snprintf(entry.mac, sizeof entry.mac, "invalid");
  return entry;
}

bool smac_tab_entry_get(uint16_t index, StaticMacEntry* entry) {
  // A null entry gets errno EINVAL and nothing is read.
  if (entry == nullptr) {
    errno = EINVAL;
    return false;
  }
  StaticMacFields f;
  if (smac_tab_entry_read(index, &f) != 1) {
    *entry = smac_unread_entry();
    return false;
  }
  *entry = StaticMacEntry{};
  entry->fid = f.fid;
  entry->useFid = f.useFid;
  entry->stOverride = f.stOverride;
  entry->valid = f.valid;
  entry->fwdP1 = f.ports & 1;
  entry->fwdP2 = (f.ports >> 1) & 1;
  entry->fwdP3 = (f.ports >> 2) & 1;
  entry->fwdP4 = (f.ports >> 3) & 1;
  // Wire byte 5 comes out first, giving the text's first octet.
  mac_bytes_to_str(f.mac, entry->mac);
  return true;
}

bool smac_tab_entry_set(uint16_t index, const StaticMacEntry& entry) {
  // The text is not checked here; mac_str_to_bytes zero-fills whatever it cannot read. The index
  // is checked by smac_tab_entry_write.
  return smac_tab_entry_write(index, FieldsOfEntry(entry)) == 1;
}

std::unique_ptr<RegisterRecordLists> smac_tab_entry_store(int index, const StaticMacEntry& entry) {
  const IndirectTableDesc& t = SmacTable();
  if (index < 0 || index >= t.entryCount) {
    errno = EINVAL;
    return nullptr;
  }
  uint8_t wire[kStaticMacEntrySize];
  smac_encode(FieldsOfEntry(entry), wire);
  auto lists = std::make_unique<RegisterRecordLists>();
  // Only switchRecords gets a record; the two PHY lists stay empty.
  lists->switchRecords.push_back(MakeTableRecord(t.tableId, static_cast<uint16_t>(index), wire, t.entrySize));
  return lists;
}

// ---- VLAN table ----

void vlan_group_encode(const VlanEntry entries[4], uint8_t wire[kVlanGroupSize]) {
  // Each VLAN takes 13 bits: bit 12 valid, bits 11..8 ports, bits 6..0 FID, bit 7 zero. Slot k
  // sits at bit 13k, so four slots fill 52 of the 56 bits and the top 4 stay zero.
  uint64_t g = 0;
  for (int k = 0; k < 4; ++k) {
    const VlanEntry& e = entries[k];
    const uint64_t bits = static_cast<uint64_t>((e.valid & 1) << 12 | (e.ports & 0x0F) << 8 | (e.fid & 0x7F));
    g |= bits << (13 * k);
  }
  // Little-endian: byte i holds bits 8i to 8i+7 of the group.
  for (size_t i = 0; i < kVlanGroupSize; ++i) wire[i] = static_cast<uint8_t>(g >> (8 * i));
}

void vlan_group_decode(uint16_t group, const uint8_t wire[kVlanGroupSize], VlanEntry entries[4]) {
  uint64_t g = 0;
  for (size_t i = 0; i < kVlanGroupSize; ++i) g |= static_cast<uint64_t>(wire[i]) << (8 * i);
  for (int k = 0; k < 4; ++k) {
    const unsigned e = static_cast<unsigned>(g >> (13 * k)) & 0x1FFF;
    entries[k].fid = e & 0x7F;
    entries[k].ports = (e >> 8) & 0x0F;
    entries[k].valid = (e >> 12) & 1;
    // For example, group 10, slot 2 is VID 42.
    entries[k].vid = static_cast<uint16_t>(4 * group + k);
  }
}

int vlan_tab_entry_read(uint16_t group, VlanEntry entries[4]) {
  const IndirectTableDesc& t = VlanTable();
  if (group >= t.entryCount || entries == nullptr) return Refuse(0);
  uint8_t answer[kTableAnswerSize] = {};
  if (ind_tab_entry_read(t.tableId, group, t.entrySize, answer) != 1) return 0;
  vlan_group_decode(group, answer, entries);
  return 1;
}

int vlan_tab_entry_write(uint16_t group, const VlanEntry entries[4]) {
  const IndirectTableDesc& t = VlanTable();
  if (group >= t.entryCount || entries == nullptr) return Refuse(0);
  uint8_t wire[kVlanGroupSize];
  vlan_group_encode(entries, wire);
  return ind_tab_entry_write(t.tableId, group, wire, t.entrySize) == 0 ? 1 : 0;
}

int vlan_entry_set(const VlanEntry& entry) {
  // For example, VID 42 gives group 10, and vid & 3 gives slot 2.
  const uint16_t group = static_cast<uint16_t>(entry.vid >> 2);
  VlanEntry entries[4];
  // Reading first keeps the other three VLANs of the group as the box holds them; if the read
  // fails, nothing is written.
  if (vlan_tab_entry_read(group, entries) != 1) return 0;  // refuses a VID above 4095
  // The whole entry is copied, but its vid is not encoded; the slot alone gives the VID.
  entries[entry.vid & 3] = entry;
  return vlan_tab_entry_write(group, entries);
}

int vlan_entry_clear(uint32_t vid) {
  // Checked before the cast to 16 bits, which would otherwise turn 65541 into VID 5.
  if (vid > kVlanMaxVid) return Refuse(0);
  // A default VlanEntry is not valid, has no ports and has FID 0.
  VlanEntry cleared;
  cleared.vid = static_cast<uint16_t>(vid);
  return vlan_entry_set(cleared);
}

// Nothing is read from the box here, so the caller supplies all four VLANs of the group.
std::unique_ptr<RegisterRecordLists> vlan_tab_entry_store(int group, const VlanEntry entries[4]) {
  const IndirectTableDesc& t = VlanTable();
  if (group < 0 || group >= t.entryCount || entries == nullptr) {
    errno = EINVAL;
    return nullptr;
  }
  uint8_t wire[kVlanGroupSize];
  vlan_group_encode(entries, wire);
  auto lists = std::make_unique<RegisterRecordLists>();
  lists->switchRecords.push_back(MakeTableRecord(t.tableId, static_cast<uint16_t>(group), wire, t.entrySize));
  return lists;
}

// ---- MAC text ----

const MacTextForm kMacTextTyped = {":-_ \t,.#", true};
const MacTextForm kMacTextColons = {":", false};

namespace {

// strchr finds the terminator when asked for '\0', so NUL is excluded explicitly; otherwise it
// would count as a separator.
bool IsMacSeparator(char c, const MacTextForm& form) {
  return c != '\0' && std::strchr(form.separators, c) != nullptr;
}

// One piece of MAC text as an octet; false when it is not a hexadecimal
// number or its value is above FF. wide tells whether it has more than two
// digits after its "0x".
bool ReadMacOctet(const char* piece, size_t length, uint8_t* octet, bool* wide) {
  size_t pos = 0;
  // The prefix is taken only when digits follow it, so a lone "0x" is read as digits and fails at
  // the 'x'.
  if (length > 2 && piece[0] == '0' && (piece[1] == 'x' || piece[1] == 'X')) pos = 2;
  if (pos == length) return false;
  *wide = length - pos > 2;
  unsigned value = 0;
  for (; pos < length; ++pos) {
    if (!IsHex(piece[pos])) return false;
    value = (value << 4) | HexValue(piece[pos]);
    if (value > 0xFF) return false;  // refused long before the value could overflow
  }
  *octet = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

bool mac_text_read(const char* text, size_t length, const MacTextForm& form, uint8_t bytes[6]) {
  // Null text is read as empty text.
  if (text == nullptr) length = 0;
  uint8_t octets[6] = {};
  size_t count = 0;
  bool anyWide = false;  // a piece with more than two digits
  // Each pass takes the piece from pos up to the next separator or the end; stop == pos means the
  // piece is empty.
  for (size_t pos = 0;; ++pos) {
    size_t stop = pos;
    while (stop < length && !IsMacSeparator(text[stop], form)) ++stop;
    if (stop > pos) {
      bool wide = false;
      // Octets collect in a local array, so bytes changes only after the whole text is accepted.
      if (count == 6 || !ReadMacOctet(text + pos, stop - pos, &octets[count], &wide)) return false;
      anyWide = anyWide || wide;
      ++count;
    } else if (!form.emptyPiecesSkipped) {
      return false;
    }
    if (stop == length) break;
    pos = stop;
  }
  // With fewer than six pieces, a wide one is likely a group of octets
  // ("0000.0000.00ff"): its zeros would push the octets after it to the
  // wrong places. Six pieces leave no doubt where each octet stands.
  if (anyWide && count < 6) return false;
  // The first piece goes to bytes[5], the wire order used throughout this file.
  for (int i = 0; i < 6; ++i) bytes[i] = octets[5 - i];
  return true;
}

void mac_str_to_bytes(const char* text, size_t maxLength, uint8_t bytes[6]) {
  uint8_t fields[6] = {};
  if (text != nullptr) {
    // Characters past maxLength read as the end of the text; the scan moves
    // one character at a time and never past a NUL.
    auto at = [&](size_t i) -> char { return i < maxLength ? text[i] : '\0'; };
    size_t pos = 0;
    for (int f = 0; f < 6; ++f) {
      if (f > 0) {
        // Only ':' separates fields, with no blank before it; blanks are skipped only at the start
        // of a field.
        if (at(pos) != ':') break;
        ++pos;
      }
      while (at(pos) != '\0' && std::isspace(static_cast<unsigned char>(at(pos)))) ++pos;
      // The prefix is skipped only before a hex digit: "0x" alone reads as field 0, and scanning
      // then stops at the 'x'.
      if (at(pos) == '0' && (at(pos + 1) == 'x' || at(pos + 1) == 'X') && IsHex(at(pos + 2))) pos += 2;
      if (!IsHex(at(pos))) break;
      unsigned value = 0;
      while (IsHex(at(pos))) {
        // "1234" becomes 0x01, 0x12, 0x23 and then 0x34.
        value = ((value << 4) | HexValue(at(pos))) & 0xFF;  // only the low 8 bits count
        ++pos;
      }
      fields[f] = static_cast<uint8_t>(value);
    }
  }
  for (int i = 0; i < 6; ++i) bytes[i] = fields[5 - i];
}

void mac_str_to_bytes(const char* text, uint8_t bytes[6]) {
  // The largest size_t acts as no bound, so only a NUL or a mismatch ends the scan.
  mac_str_to_bytes(text, static_cast<size_t>(-1), bytes);
}

void mac_bytes_to_str(const uint8_t b[6], char text[18]) {
  // 17 characters and the NUL fill the 18 bytes exactly.
  std::snprintf(text, 18, "%02x:%02x:%02x:%02x:%02x:%02x", b[5], b[4], b[3], b[2], b[1], b[0]);
}
