// Console commands on the switch: port mirroring, MIB counters, the dynamic
// MAC table, the indirectly addressed tables, the port-based VLAN membership
// and the static MAC and VLAN tables.
#include <cstring>
#include <string>

#include "console/commands.h"
#include "device/switchlib/commands.h"
#include "device/switchlib/debug.h"
#include "device/switchlib/dmac_mib.h"
#include "device/switchlib/mirroring.h"
#include "device/switchlib/port_vlan.h"
#include "device/switchlib/tables.h"

namespace qelgui::cli {

namespace {

// A range of entries: a start and, after one separator character, an end.
enum class RangeResult { Ok, Invalid };

// Parses a start alone, making end equal to start, or a start, one separator character of any
// kind, and an end: "3-7" gives 3 to 7, and "5" gives 5 to 5. A start above the end is not refused
// here; the callers' listing loops then print nothing.
RangeResult ParseRange(const char* piece, const char* who, uint32_t* start, uint32_t* end, const ConsoleIo& io) {
  const char* stop = nullptr;
  if (!ParseNumber(piece, start, &stop)) {
    std::fprintf(io.err, "%s: invalid entry_idx %s\n", who, piece);
    return RangeResult::Invalid;
  }
  if (*stop == '\0') {
    *end = *start;
    return RangeResult::Ok;
  }
  if (!ParseNumber(stop + 1, end)) {
    std::fprintf(io.err, "%s: invalid end_entry_idx %s\n", who, stop + 1);
    return RangeResult::Invalid;
  }
  return RangeResult::Ok;
}

// Writes the four low bits of mask as text, highest first: 0x5 gives "0101". Bits above bit 3 are
// not shown.
void PortBits(uint32_t mask, char text[5]) {
  for (int i = 0; i < 4; ++i) text[i] = (mask >> (3 - i)) & 1 ? '1' : '0';
  text[4] = '\0';
}

// Only the first character counts: "yes", "Y" and "ya" mean yes, and anything else, including "1",
// means no.
bool Yes(const char* piece) { return piece[0] == 'y' || piece[0] == 'Y'; }

// Matches with SamePrefix and a minimum of 2, as FindCommand does for command words; the first
// match in kIndirectTables order wins.
const IndirectTableDesc* FindTable(const char* name) {
  for (const IndirectTableDesc& t : kIndirectTables) {
    if (SamePrefix(name, t.name, 2)) return &t;
  }
  return nullptr;
}

constexpr const char* kTabWho = "process_cmd_ind_tab";
constexpr const char* kSmacWho = "process_cmd_smac";
constexpr const char* kVlanWho = "process_cmd_vlan";
// Entry indexes travel in 16 bits.
constexpr uint32_t kMaxTableIndex = 0xFFFF;

}  // namespace

// Needs a port from 1 to 4. A port alone reads its mode; a port and a mode write it. "mirror" and
// "off" accept prefixes of two or more letters, while rxtx, rx and tx must match in full.
int process_cmd_sniff(const char* arg, const ConsoleIo& io) {
  std::string text = arg != nullptr ? arg : "";
  char* cursor = text.data();
  const char* portText = NextPiece(&cursor, "= \t");
  uint32_t port = 0;
  if (!ParseNumber(portText, &port)) {
    std::fputs("invalid port", io.err);
    return -1;
  }
  // Ports outside 1-4 give -1 without a message.
  if (port < 1 || port > 4) return -1;
  const long p = static_cast<long>(port);
  const char* mode = NextPiece(&cursor, "= \t");
  if (mode == nullptr) {
    uint8_t value = 0;
    // Port n's register is 0x21 + 16 * (n - 1): port 1 is at 0x21 and port 4 at 0x51. Only the top
    // three bits, mask 0xE0, are shown.
    if (smi_read(static_cast<uint8_t>((port - 1) * 16 + 0x21), &value) != 0) {
      std::fprintf(io.err, "getting sniff mode for port(%ld) failed\n", p);
      return -1;
    }
    std::fprintf(io.out, "sniff mode(%02X) on port(%ld)\n", value & 0xE0, p);
    std::fflush(io.out);
    return 0;
  }
  uint8_t bits;
  if (SameText(mode, "rxtx")) {
    bits = 0x60;
  } else if (SameText(mode, "rx")) {
    bits = 0x40;
  } else if (SameText(mode, "tx")) {
    bits = 0x20;
  } else if (SamePrefix(mode, "mirror", 2)) {
    bits = 0x80;
  } else if (SamePrefix(mode, "off", 2)) {
    bits = 0x00;
  } else {
    return -1;
  }
  // Printed before the write, so the mode shows even when the write fails.
  std::fprintf(io.out, "sniff mode(%02X) on port(%ld)\n", bits, p);
  std::fflush(io.out);
  const int rc = sniff_reg_write(static_cast<int>(port), bits);
  if (rc != 0) std::fprintf(io.err, "setting sniff mode for port(%ld) failed\n", p);
  return rc;
}

namespace {

// A counter whose read fails must show as invalid, not with the value an
// earlier port left in the table.
void ShowMib(uint8_t port) {
  // The table ends at the entry whose name is null; all values are cleared before each port.
  for (MibCounterEntry* e = consoleMibTable; e->name != nullptr; ++e) e->value = 0;
  mib_tab_entry_show(port);
}

}  // namespace

// A port from 1 to 4 shows that port. No argument shows all four, with a blank line after each.
int process_cmd_mib(const char* arg, const ConsoleIo& io) {
  if (arg != nullptr) {
    uint32_t port = 0;
    if (!ParseNumber(arg, &port) || port < 1 || port > 4) {
      std::fputs("invalid port", io.err);
      return -1;
    }
    std::fflush(io.out);
    ShowMib(static_cast<uint8_t>(port));
    return 0;
  }
  for (uint8_t port = 1; port <= 4; ++port) {
    std::fflush(io.out);
    ShowMib(port);
    std::fputs("\n", io.out);
    std::fflush(io.out);
  }
  return 0;
}

// The argument is ignored. dmac_tab_show takes no stream, so io.out is flushed first to keep
// earlier output ahead of it.
int process_cmd_mac(const char*, const ConsoleIo& io) {
  std::fflush(io.out);
  dmac_tab_show();
  return 0;
}

// Takes a table name, then an optional entry or range, then optional data bytes. Without data,
// each entry in the range is read and printed as hex. With data, exactly the table's entry size in
// bytes is written to the start entry. The dmac table is only read.
int process_cmd_ind_tab(const char* arg, const ConsoleIo& io) {
  std::string text = arg != nullptr ? arg : "";
  char* cursor = text.data();
  const char* name = NextPiece(&cursor, " =\t(");
  if (name == nullptr) {
    std::fprintf(io.err, "table name required\n");
    return -1;
  }
  const IndirectTableDesc* table = FindTable(name);
  if (table == nullptr) {
    std::fprintf(io.err, "invalid table %s\n", name);
    return -1;
  }
  uint32_t start = 0;
  uint32_t end = table->entryCount - 1u;
  const char* entry = NextPiece(&cursor, ",. =\t(");
  // Any piece starting with a or A keeps the full range.
  if (entry != nullptr && entry[0] != 'a' && entry[0] != 'A') {
    if (ParseRange(entry, kTabWho, &start, &end, io) != RangeResult::Ok) return -1;
    // The read index is cast to 16 bits, so end may not exceed 0xFFFF.
    if (end > kMaxTableIndex) {
      std::fprintf(io.err, "%s: invalid end_entry_idx %lu\n", kTabWho, static_cast<unsigned long>(end));
      return -1;
    }
  }
  const char* first = NextPiece(&cursor, " ,\t.)");
  if (first == nullptr) {
    // The second bound keeps every index within the 16-bit cast for the default range too.
    for (uint32_t i = start; i <= end && i <= kMaxTableIndex; ++i) {
      uint8_t answer[kTableAnswerSize] = {};
      // Success is a result of 1. The first failing entry ends the command, after the entries
      // before it were printed.
      if (ind_tab_entry_read(table->tableId, static_cast<uint16_t>(i), table->entrySize, answer) != 1) {
        std::fprintf(io.err, "failed to read entry from %s table\n", table->name);
        return -1;
      }
      for (uint8_t b = 0; b < table->entrySize; ++b) std::fprintf(io.out, b == 0 ? "%02X" : " %02X", answer[b]);
      std::fputs("\n", io.out);
      std::fflush(io.out);
    }
    return 0;
  }
  if (table->tableId == kTableDmac) {
    std::fprintf(io.err, "%s: %s-table is read-only\n", kTabWho, table->name);
    return -1;
  }
  // start needs its own check: with "70000-5" the end passed but the start does not fit 16 bits.
  if (start > kMaxTableIndex) {
    std::fprintf(io.err, "%s: invalid entry_idx %lu\n", kTabWho, static_cast<unsigned long>(start));
    return -1;
  }
  uint8_t data[kMaxEntrySize];
  int count = 0;
  // Stops at kMaxEntrySize, the size of data; each value keeps its low byte.
  for (const char* piece = first; piece != nullptr && count < static_cast<int>(kMaxEntrySize);
       piece = NextPiece(&cursor, " ,\t.)")) {
    uint32_t v = 0;
    if (!ParseNumber(piece, &v)) {
      std::fprintf(io.err, "%s: invalid data %s\n", kTabWho, piece);
      return -1;
    }
    data[count++] = static_cast<uint8_t>(v & 0xFF);
  }
  // The byte count must equal the entry size exactly, so a partial entry is never written.
  if (count != table->entrySize) {
    std::fprintf(io.err, "%s: number of data bytes (%d) does not match entry size (%d)", kTabWho, count,
                 static_cast<int>(table->entrySize));
    return -1;
  }
  // ind_tab_entry_write's code is returned unchanged.
  return ind_tab_entry_write(table->tableId, static_cast<uint16_t>(start), data, static_cast<uint8_t>(count));
}

// No argument, or a prefix of "show", lists ports 1 to 4. A port alone reads its membership, and a
// port with a binary mask sets it: "2 1011" sets port 2 to 0xB, which is listed as "1011".
int process_cmd_pvlan(const char* arg, const ConsoleIo& io) {
  if (arg == nullptr || SamePrefix(arg, "show", 2)) {
    for (unsigned long port = 1; port <= 4; ++port) {
      // A failed read shows as -1: eight F digits and all four bits set.
      const uint32_t membership = static_cast<uint32_t>(pvlan_get(static_cast<uint8_t>(port)));
      char bits[5];
      PortBits(membership, bits);
      std::fprintf(io.out, "port(%lu) %s (%02lX)\n", port, bits, static_cast<unsigned long>(membership));
    }
    std::fflush(io.out);
    return 0;
  }
  std::string text = arg;
  char* cursor = text.data();
  const char* portText = NextPiece(&cursor, "= \t");
  uint32_t port = 0;
  if (!ParseNumber(portText, &port)) {
    std::fputs("invalid port", io.err);
    return -1;
  }
  // The library takes an 8-bit port: a larger number must not wrap onto a real one.
  const uint8_t p = port <= 0xFF ? static_cast<uint8_t>(port) : 0;
  const char* membershipText = NextPiece(&cursor, "= \t");
  if (membershipText == nullptr) {
    const int membership = pvlan_get(p);
    if (membership < 0) {
      std::fprintf(io.err, "failed to get port vlan membership\n");
      return -1;
    }
    std::fprintf(io.out, "port(%lu) %02lX\n", static_cast<unsigned long>(port), static_cast<unsigned long>(membership));
    return 0;
  }
  uint32_t membership = 0;
  // Four ports make four bits: a fifth would land in the register's next field.
  if (!ParseBinary(membershipText, &membership) || membership > 0xF) {
    std::fprintf(io.err, "invalid membership %s (four ports: 0000 to 1111)\n", membershipText);
    return -1;
  }
  // Printed before the write, so the request shows even when pvlan_set fails.
  std::fprintf(io.out, "setting port(%lu) membership(%02lX)\n", static_cast<unsigned long>(port),
               static_cast<unsigned long>(membership));
  std::fflush(io.out);
  if (pvlan_set(p, static_cast<uint8_t>(membership & 0x1F)) != 0) {
    std::fprintf(io.err, "failed to set port vlan membership\n");
    return -1;
  }
  return 0;
}

// Takes an entry or range, then fid, use_fid, st_ovrd and valid (y or Y for yes), binary forward
// ports and a MAC address. Without a fid, the range is listed. With one, the start entry is
// written.
int process_cmd_smac(const char* arg, const ConsoleIo& io) {
  std::string text = arg != nullptr ? arg : "";
  char* cursor = text.data();
  // Both start and end must stay below this count.
  const uint32_t count = kIndirectTables[kTableSmac].entryCount;  // 32 entries
  uint32_t start = 0;
  uint32_t end = count - 1;
  if (const char* entry = NextPiece(&cursor, ",. =\t(")) {
    if (ParseRange(entry, kSmacWho, &start, &end, io) != RangeResult::Ok) return -1;
    // A range reaching past the table is refused whole: "30-40" is not read up to 31.
    if (start >= count || end >= count) {
      std::fprintf(io.err, "%s: invalid start index (%d) or end index (%d)\n", kSmacWho, static_cast<int>(start),
                   static_cast<int>(end));
      return -1;
    }
  }
  const char* fidText = NextPiece(&cursor, " \t,.");
  if (fidText == nullptr) {
    for (uint32_t i = start; i <= end; ++i) {
      StaticMacFields f;
      // Entries whose read does not return 1 are skipped without a message.
      if (smac_tab_entry_read(static_cast<uint16_t>(i), &f) != 1) continue;
      char ports[5];
      PortBits(f.ports, ports);
      char mac[18];
      mac_bytes_to_str(f.mac, mac);
      // The index is padded to width 2 so that indexes 0 to 31 line up.
      std::fprintf(io.out, "%2d ", static_cast<int>(i));
      std::fprintf(io.out, "fid(%02X) use_fid(%c) st_ovrd(%c) valid(%c) ports(%s) MAC(%s)\n", f.fid,
                   f.useFid ? 'x' : '-', f.stOverride ? 'x' : '-', f.valid ? 'x' : '-', ports, mac);
    }
    std::fflush(io.out);
    return -1;
  }
  StaticMacFields f;
  uint32_t fid = 0;
  if (!ParseNumber(fidText, &fid)) {
    std::fprintf(io.err, "%s: invalid FID %s\n", kSmacWho, fidText);
    return -1;
  }
  const char* useFid = NextPiece(&cursor, " \t,.");
  const char* stOverride = NextPiece(&cursor, " \t,.");
  const char* valid = NextPiece(&cursor, " \t,.");
  const char* portsText = NextPiece(&cursor, " \t,.");
  uint32_t ports = 0;
  // Ports are parsed before the completeness check, so a bad ports piece is reported even when the
  // address is missing.
  if (portsText != nullptr && !ParseBinary(portsText, &ports)) {
    std::fputs("invalid forward ports", io.err);
    return -1;
  }
  const char* macText = NextPiece(&cursor, " \t,.");
  // Every field after the fid must be present; none has a default.
  if (useFid == nullptr || stOverride == nullptr || valid == nullptr || portsText == nullptr || macText == nullptr) {
    std::fprintf(io.err, "%s: incomplete static Mac table entry\n", kSmacWho);
    return -1;
  }
  // The address ends the line. A piece after it is what the line's own
  // separators cut off it ("0011.2233.4455" arrives as "0011" and two more):
  // the address as typed is refused, not its first piece written.
  const bool cut = NextPiece(&cursor, " \t,.") != nullptr;
  if (cut || !mac_text_read(macText, std::strlen(macText), kMacTextColons, f.mac)) {
    // For a cut address the message shows the line from the address on. It is taken from arg at
    // the address's offset in the copy, since text is a copy of arg and its own separators are now
    // cut.
    std::fprintf(io.err, "%s: invalid MAC address %s\n", kSmacWho, cut ? arg + (macText - text.data()) : macText);
    return -1;
  }
  // Only the low 7 bits of fid are kept (0x85 becomes 0x05), and the low 4 bits of ports.
  f.fid = static_cast<uint8_t>(fid & 0x7F);
  f.useFid = Yes(useFid);
  f.stOverride = Yes(stOverride);
  f.valid = Yes(valid);
  f.ports = static_cast<uint8_t>(ports & 0x0F);
  std::fflush(io.out);
  // Shows the parsed address bytes before the write.
  hex_print("process_cmd_smac ", f.mac, 6, 80, " ");
  // Success is a result of 1. Only the start entry is written; the end of a range is not used.
  return smac_tab_entry_write(static_cast<uint16_t>(start), f) == 1 ? 0 : -1;
}

namespace {

// vid is padded to four digits and fid to three, e.g. "vid(0100) fid(001) valid(x) ports(0011)".
void PrintVlan(const VlanEntry& e, const ConsoleIo& io) {
  char ports[5];
  PortBits(e.ports, ports);
  std::fprintf(io.out, "vid(%04u) fid(%03u) valid(%c) ports(%s)\n", static_cast<unsigned>(e.vid),
               static_cast<unsigned>(e.fid), e.valid ? 'x' : '-', ports);
}

}  // namespace

// Takes a vid or vid range, then a fid, valid (y or Y) and binary ports. Without a fid, the range
// is listed, by default every vid up to kVlanMaxVid. With one, the start vid is set.
int process_cmd_vlan(const char* arg, const ConsoleIo& io) {
  std::string text = arg != nullptr ? arg : "";
  char* cursor = text.data();
  uint32_t start = 0;
  uint32_t end = kVlanMaxVid;
  if (const char* entry = NextPiece(&cursor, ",. =\t(")) {
    if (ParseRange(entry, kVlanWho, &start, &end, io) != RangeResult::Ok) return -1;
    if (start > kVlanMaxVid || end > kVlanMaxVid) {
      std::fprintf(io.err, "%s: invalid start index (%d) or end index (%d)\n", kVlanWho, static_cast<int>(start),
                   static_cast<int>(end));
      return -1;
    }
  }
  const char* fidText = NextPiece(&cursor, " \t,.");
  if (fidText == nullptr) {
    for (uint32_t vid = start; vid <= end; ++vid) {
      VlanEntry entries[4];
      // Each table entry holds four VLANs: vid >> 2 picks the entry and vid & 3 the slot, so vid
      // 10 is slot 2 of entry 2. An entry is thus read once for each of its vids in the range.
      if (vlan_tab_entry_read(static_cast<uint16_t>(vid >> 2), entries) != 1) continue;
      PrintVlan(entries[vid & 3], io);
    }
    std::fflush(io.out);
    return -1;
  }
  uint32_t fid = 0;
  if (!ParseNumber(fidText, &fid)) {
    std::fprintf(io.err, "%s: invalid FID %s\n", kVlanWho, fidText);
    return -1;
  }
  const char* valid = NextPiece(&cursor, " \t,.");
  const char* portsText = NextPiece(&cursor, " \t,.");
  uint32_t ports = 0;
  if (portsText != nullptr && !ParseBinary(portsText, &ports)) {
    std::fputs("invalid forward ports", io.err);
    return -1;
  }
  if (valid == nullptr || portsText == nullptr) {
    std::fprintf(io.err, "%s: incomplete static Mac table entry\n", kVlanWho);
    return -1;
  }
  VlanEntry e;
  // Only the start of a range is set; its end is not used on this path.
  e.vid = static_cast<uint16_t>(start);
  e.fid = static_cast<uint8_t>(fid & 0x7F);
  e.valid = Yes(valid);
  e.ports = static_cast<uint8_t>(ports & 0x0F);
  PrintVlan(e, io);
  std::fflush(io.out);
  // Success is a result of 1; any other result gives -1.
  return vlan_entry_set(e) == 1 ? 0 : -1;
}

}  // namespace qelgui::cli
