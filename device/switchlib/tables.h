// The switch's indirectly addressed tables through the generic table request:
// the table list, the generic entry read (command 4) and write (command 5),
// the static MAC table (32 entries of 8 bytes) and the VLAN table (4096 VLANs
// in 1024 groups of four, 7 bytes a group), their store records and the MAC
// text parser.
//
// Results: 1 success, 0 failure unless noted; a bad argument sets errno to 22
// (EINVAL) and sends nothing.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "device/switchlib/e2p_cfg.h"

struct IndirectTableDesc {
  const char* name;
  uint8_t tableId;
  uint8_t entrySize;
  uint16_t entryCount;
};
constexpr size_t kIndirectTableCount = 4;
// "smac" 0/8/32, "vlan" 1/7/1024, "dmac" 2/9/1024, "mib" 3/4/272.
extern const IndirectTableDesc kIndirectTables[kIndirectTableCount];

constexpr uint8_t kTableSmac = 0;
constexpr uint8_t kTableVlan = 1;
constexpr uint8_t kTableDmac = 2;
constexpr uint8_t kTableMib = 3;
constexpr size_t kTableAnswerSize = 9;  // bytes an entry read answers
constexpr size_t kMaxEntrySize = 9;     // data bytes an entry write carries
constexpr int kTableTimeoutSeconds = 3;

// Reads one entry: the first entrySize bytes of answer (9 bytes) are the
// entry. An entry size above 9 is refused.
int ind_tab_entry_read(uint8_t tableId, uint16_t index, uint8_t entrySize, uint8_t answer[kTableAnswerSize]);
// Writes one entry of length bytes (at most 9). 0 on success, -1 on failure or
// a refused length.
int ind_tab_entry_write(uint8_t tableId, uint16_t index, const uint8_t* data, uint8_t length);

// ---- Static MAC table ----

// The decoded entry: mac in wire order (byte 0 is the last octet of the text
// form), ports bit 0 = port 1 .. bit 3 = port 4.
struct StaticMacFields {
  uint8_t mac[6] = {};
  uint8_t ports = 0;
  uint8_t valid = 0;
  uint8_t stOverride = 0;
  uint8_t useFid = 0;
  uint8_t fid = 0;
};

// The row of the Static MAC Address tab; mac is "xx:xx:xx:xx:xx:xx", first
// octet first, or "invalid".
struct StaticMacEntry {
  uint32_t fid = 0;
  uint8_t useFid = 0;
  uint8_t stOverride = 0;
  uint8_t valid = 0;
  uint8_t fwdP1 = 0;
  uint8_t fwdP2 = 0;
  uint8_t fwdP3 = 0;
  uint8_t fwdP4 = 0;
  char mac[18] = {};
};

constexpr size_t kStaticMacEntrySize = 8;
void smac_encode(const StaticMacFields& fields, uint8_t wire[kStaticMacEntrySize]);
StaticMacFields smac_decode(const uint8_t wire[kStaticMacEntrySize]);

int smac_tab_entry_read(uint16_t index, StaticMacFields* fields);
int smac_tab_entry_write(uint16_t index, const StaticMacFields& fields);
// On failure the entry is cleared and its text becomes "invalid".
bool smac_tab_entry_get(uint16_t index, StaticMacEntry* entry);
// The entry of a row not read: cleared, its text "invalid".
StaticMacEntry smac_unread_entry();
bool smac_tab_entry_set(uint16_t index, const StaticMacEntry& entry);
// The table-write record of one entry; null (errno 22) for an index outside 0..31.
std::unique_ptr<RegisterRecordLists> smac_tab_entry_store(int index, const StaticMacEntry& entry);

// ---- VLAN table ----

// One VLAN: ports bit 0 = port 1 .. bit 3 = port 4.
struct VlanEntry {
  uint8_t ports = 0;
  uint8_t valid = 0;
  uint8_t fid = 0;
  uint16_t vid = 0;
};

constexpr size_t kVlanGroupSize = 7;
constexpr uint16_t kVlanMaxVid = 4095;
// The group's 7 wire bytes; the vid fields are not used.
void vlan_group_encode(const VlanEntry entries[4], uint8_t wire[kVlanGroupSize]);
// Decodes group's bytes; the vids become 4 * group + slot.
void vlan_group_decode(uint16_t group, const uint8_t wire[kVlanGroupSize], VlanEntry entries[4]);

int vlan_tab_entry_read(uint16_t group, VlanEntry entries[4]);
int vlan_tab_entry_write(uint16_t group, const VlanEntry entries[4]);
// Writes one VLAN (read-modify-write of its group).
int vlan_entry_set(const VlanEntry& entry);
// Writes VLAN vid as not valid, no ports, FID 0.
int vlan_entry_clear(uint32_t vid);
// The table-write record of one group; null (errno 22) for a group outside 0..1023.
std::unique_ptr<RegisterRecordLists> vlan_tab_entry_store(int group, const VlanEntry entries[4]);

// ---- MAC text ----

// How MAC text the user types splits into its octets: the characters that
// stand between them, and whether empty pieces (two separators in a row, one
// at either end, no text at all) are passed over or make the text unreadable.
struct MacTextForm {
  const char* separators;
  bool emptyPiecesSkipped;
};
// The Static MAC Address tab and configuration files: ":", "-", "_", blank,
// tab, ",", "." and "#"; empty pieces passed over.
extern const MacTextForm kMacTextTyped;
// The console's smac: ":" between every two octets, no empty piece.
extern const MacTextForm kMacTextColons;

// Reads typed MAC text: one piece per octet, the first piece the first
// octet, at most six; octets without a piece are 00 (text of separators only
// reads as 00:00:00:00:00:00 where empty pieces are passed over). Each piece
// is a hexadecimal number, an optional "0x" and any number of digits, whose
// value is at most FF ("000A" is 0A). A piece that is no such number, a
// seventh piece, or a piece of more than two digits (after "0x") in a text of
// fewer than six pieces ("0000.0000.00ff": groups of octets) makes the text
// unreadable: the result is false and bytes are left as they were. On success bytes hold the address in wire order, as
// mac_str_to_bytes gives it. Exactly length characters are read; a NUL among
// them is neither a digit nor a separator.
bool mac_text_read(const char* text, size_t length, const MacTextForm& form, uint8_t bytes[6]);

// Six hexadecimal fields separated by ":", each with an optional "0x" and any
// number of digits, keeping its low 8 bits; scanning stops at the first field
// that does not match and the fields not read are 0. The sixth field goes to
// byte 0 (wire order). A null text gives six zero bytes. This is how the box
// side takes an entry's text; what a user typed is checked with
// mac_text_read first.
void mac_str_to_bytes(const char* text, uint8_t bytes[6]);
// The same, reading at most maxLength characters of text.
void mac_str_to_bytes(const char* text, size_t maxLength, uint8_t bytes[6]);
// "%02x:%02x:%02x:%02x:%02x:%02x" of wire bytes 5 down to 0; text holds 18.
void mac_bytes_to_str(const uint8_t bytes[6], char text[18]);
