// The dynamic MAC table (learned addresses, read with table command 2) and the
// per-port MIB counters (table command 1), with the console's listings.
#pragma once

#include <cstddef>
#include <cstdint>

// ---- Dynamic MAC table ----

constexpr size_t kDmacEntrySize = 9;
constexpr uint16_t kDmacEntryCount = 1024;
constexpr size_t kDmacTextSize = 32;  // each text buffer of dmac_tab_entry_format

// "Reserved", "USB", "100BTX", "ZOLT2", "ZOLT1", indexed by the source port.
constexpr size_t kPortNameCount = 5;
extern const char* const PortNameTable[kPortNameCount];
// The name of a source port; the values without a name (5..7) read "Reserved".
const char* dmac_port_name(unsigned sourcePort);

// Decoded fields of an entry.
bool dmac_entry_empty(const uint8_t entry[kDmacEntrySize]);          // byte 8 bit 7
int dmac_entry_count(const uint8_t entry[kDmacEntrySize]);           // 0..1024 valid entries
unsigned dmac_entry_port(const uint8_t entry[kDmacEntrySize]);       // byte 7 bits 2..0
unsigned dmac_entry_fid(const uint8_t entry[kDmacEntrySize]);        // byte 6 bits 6..0

// 1 with the 9 bytes in entry, 0 for a failed request or an index above 1023
// (errno 22, nothing sent).
int dmac_tab_entry_read(uint16_t index, uint8_t entry[kDmacEntrySize]);
// One row of the Dynamic MAC Address tab: port name, FID as "%3d" and the MAC
// as "%02x:%02x:%02x:%02x:%02x:%02x", first octet first; each buffer holds 32
// characters. False for a bad index or buffer, a failed read, or an index not
// below the table's number of valid entries.
bool dmac_tab_entry_format(int index, char* portText, char* fidText, char* macText);
// Prints the whole table on standard output; 1 when the listing completed.
int dmac_tab_show();

// ---- MIB counters ----

constexpr uint32_t kMibOverflow = 0x80000000u;  // bit 31
constexpr uint32_t kMibValid = 0x40000000u;     // bit 30
constexpr uint32_t kMibCountMask = 0x3FFFFFFFu; // bits 29..0
constexpr size_t kMibCounterCount = 34;

struct MibCounterEntry {
  uint32_t value;
  uint16_t id;       // the counter id sent to the box
  const char* name;  // null ends a table
};

// One table per port of the Counter page (index port - 1) and one for the
// console; each holds the 34 counters in id order, then an entry without name.
extern MibCounterEntry portMibTables[4][kMibCounterCount + 1];
extern MibCounterEntry consoleMibTable[kMibCounterCount + 1];

// Reads every counter of the table for the port (1..4); a counter whose
// request fails keeps its value. A port outside 1..4 reads nothing (errno 22).
// Returns the number of counters read.
int mib_tab_read(uint8_t port, MibCounterEntry* table);
// Reads consoleMibTable for the port and prints each counter whose count is
// not 0 or that is not valid. 0, or -1 (errno 22, nothing printed) for a port
// outside 1..4.
int mib_tab_entry_show(uint8_t port);
