/*
 * Reads the switch's learned MAC table and per-port MIB counters through send_req, one entry per
 * request, and decodes and prints them. The MAC listing takes the table's entry count from entry 0
 * before reading the rest. The MIB tables are static arrays that mib_tab_read updates in place, up
 * to the entry without a name.
 */
#include "device/switchlib/dmac_mib.h"

#include <cerrno>
#include <cstdio>

#include "device/switchlib/request.h"
#include "device/switchlib/tables.h"
#include "platform/std_output.h"

using qelgui::platform::StdOut;
using qelgui::platform::StdPrintf;
using qelgui::platform::StdStream;

namespace {

constexpr uint8_t kCmdMibRead = 1;
constexpr uint8_t kCmdDmacRead = 2;

// The six address bytes are stored last octet first, so byte 5 is printed first.
void FormatMac(const uint8_t e[kDmacEntrySize], char* text, size_t size) {
  std::snprintf(text, size, "%02x:%02x:%02x:%02x:%02x:%02x", e[5], e[4], e[3], e[2], e[1], e[0]);
}

void PrintEntry(const uint8_t e[kDmacEntrySize]) {
  char mac[18];
  FormatMac(e, mac, sizeof mac);
  StdPrintf(StdStream::Out, "%s on port %u\n", mac, dmac_entry_port(e));
}

}  // namespace

// ---- Dynamic MAC table ----

const char* const PortNameTable[kPortNameCount] = {"Reserved", "USB", "100BTX", "ZOLT2", "ZOLT1"};

const char* dmac_port_name(unsigned sourcePort) {
  return sourcePort < kPortNameCount ? PortNameTable[sourcePort] : PortNameTable[0];
}

bool dmac_entry_empty(const uint8_t e[kDmacEntrySize]) { return (e[8] & 0x80) != 0; }

int dmac_entry_count(const uint8_t e[kDmacEntrySize]) {
  if (dmac_entry_empty(e)) return 0;
  // The count is a 10-bit field, byte 8 bits 6..0 above byte 7 bits 7..5, plus one: e[8] = 0x01
  // and e[7] = 0x40 give (8 | 2) + 1 = 11, and the largest field gives 1024.
  return ((e[8] & 0x7F) << 3 | e[7] >> 5) + 1;
}

unsigned dmac_entry_port(const uint8_t e[kDmacEntrySize]) { return e[7] & 0x07; }

unsigned dmac_entry_fid(const uint8_t e[kDmacEntrySize]) { return e[6] & 0x7F; }

int dmac_tab_entry_read(uint16_t index, uint8_t entry[kDmacEntrySize]) {
  if (index >= kDmacEntryCount || entry == nullptr) {
    errno = EINVAL;
    return 0;
  }
  // The index goes out low byte first; the answer starts zeroed and is copied to the caller only
  // after a successful request, so entry is untouched on failure.
  const uint8_t request[2] = {static_cast<uint8_t>(index & 0xFF), static_cast<uint8_t>(index >> 8)};
  uint8_t answer[kDmacEntrySize] = {};
  if (send_req(kCmdDmacRead, kTableTimeoutSeconds, request, sizeof request, answer, sizeof answer) != 1) return 0;
  for (size_t i = 0; i < kDmacEntrySize; ++i) entry[i] = answer[i];
  return 1;
}

bool dmac_tab_entry_format(int index, char* portText, char* fidText, char* macText) {
  if (index < 0 || index >= kDmacEntryCount || portText == nullptr || fidText == nullptr || macText == nullptr) {
    return false;
  }
  uint8_t e[kDmacEntrySize];
  if (dmac_tab_entry_read(static_cast<uint16_t>(index), e) != 1) return false;
  // The count is taken from the entry just read; an index at or beyond it lies outside the valid
  // part of the table, and no text is written.
  if (index >= dmac_entry_count(e)) return false;
  FormatMac(e, macText, kDmacTextSize);
  std::snprintf(portText, kDmacTextSize, "%s", dmac_port_name(dmac_entry_port(e)));
  std::snprintf(fidText, kDmacTextSize, "%3u", dmac_entry_fid(e));
  return true;
}

int dmac_tab_show() {
  uint8_t e[kDmacEntrySize];
  if (dmac_tab_entry_read(0, e) != 1) return 0;  // send_req has printed its own text
  if (dmac_entry_empty(e)) {
    StdOut("Dynamic MAC address table is empty\n");
    return 1;
  }
  // Entry 0 carries the count for the whole table and entries 1 to count - 1 follow; the first
  // failed read stops the listing, leaves the lines already printed and returns 0.
  const int count = dmac_entry_count(e);
  StdPrintf(StdStream::Out, "Dynamic MAC address table has %d entries.\n", count);
  PrintEntry(e);
  int result = 1;
  for (int i = 1; i < count; ++i) {
    if (dmac_tab_entry_read(static_cast<uint16_t>(i), e) != 1) {
      result = 0;
      break;
    }
    PrintEntry(e);
  }
  return result;
}

// ---- MIB counters ----

namespace {

// The 34 counters in id order; every table starts as this list with all
// values 0 and ends with an entry without name. Built as constant data so
// that no start-up code has to fill the tables.
#define ZQ_MIB_COUNTERS                                                                                  \
  {0, 0x000, "RxLoPriorityByte"}, {0, 0x001, "RxHiPriorityByte"}, {0, 0x002, "RxUndersizePkt"},           \
      {0, 0x003, "RxFragments"}, {0, 0x004, "RxOversize"}, {0, 0x005, "RxJabbers"},                       \
      {0, 0x006, "RxSymbolError"}, {0, 0x007, "RxCRCerror"}, {0, 0x008, "RxAlignmentError"},              \
      {0, 0x009, "RxControl8808Pkts"}, {0, 0x00A, "RxPausePkts"}, {0, 0x00B, "RxBroadcast"},              \
      {0, 0x00C, "RxMulticast"}, {0, 0x00D, "RxUnicast"}, {0, 0x00E, "Rx64Octets"},                       \
      {0, 0x00F, "Rx65to127Octets"}, {0, 0x010, "Rx128to255Octets"}, {0, 0x011, "Rx256to511Octets"},     \
      {0, 0x012, "Rx512to1023Octets"}, {0, 0x013, "Rx1024to1522Octets"}, {0, 0x014, "TxLoPriorityByte"},  \
      {0, 0x015, "TxHiPriorityByte"}, {0, 0x016, "TxLateCollision"}, {0, 0x017, "TxPausePkts"},           \
      {0, 0x018, "TxBroadcastPkts"}, {0, 0x019, "TxMulticastPkts"}, {0, 0x01A, "TxUnicastPkts"},          \
      {0, 0x01B, "TxDeferred"}, {0, 0x01C, "TxTotalCollision"}, {0, 0x01D, "TxExcessiveCollision"},       \
      {0, 0x01E, "TxSingleCollision"}, {0, 0x01F, "TxMultipleCollision"}, {0, 0x100, "TxDropPackets"},    \
      {0, 0x105, "RxDropPackets"}, {0, 0, nullptr}

bool ValidPort(uint8_t port) { return port >= 1 && port <= 4; }

}  // namespace

// Each port's table and the console's table are separate copies of the same list, so reading one
// port never overwrites another's values.
MibCounterEntry portMibTables[4][kMibCounterCount + 1] = {
    {ZQ_MIB_COUNTERS}, {ZQ_MIB_COUNTERS}, {ZQ_MIB_COUNTERS}, {ZQ_MIB_COUNTERS}};
MibCounterEntry consoleMibTable[kMibCounterCount + 1] = {ZQ_MIB_COUNTERS};
#undef ZQ_MIB_COUNTERS

int mib_tab_read(uint8_t port, MibCounterEntry* table) {
  if (!ValidPort(port) || table == nullptr) {
    errno = EINVAL;
    return 0;
  }
  int read = 0;
  for (MibCounterEntry* e = table; e->name != nullptr; ++e) {
    // The request is the port, then the 16-bit id low byte first, so 0x105 goes out as 05 01; the
    // four answer bytes form the value least significant first.
    const uint8_t request[3] = {port, static_cast<uint8_t>(e->id & 0xFF), static_cast<uint8_t>(e->id >> 8)};
    uint8_t answer[4] = {};
    // A failed counter is skipped and not counted, keeping its earlier value.
    if (send_req(kCmdMibRead, kTableTimeoutSeconds, request, sizeof request, answer, sizeof answer) != 1) continue;
    e->value = static_cast<uint32_t>(answer[0]) | static_cast<uint32_t>(answer[1]) << 8 |
               static_cast<uint32_t>(answer[2]) << 16 | static_cast<uint32_t>(answer[3]) << 24;
    ++read;
  }
  return read;
}

int mib_tab_entry_show(uint8_t port) {
  // Without a read the table's values belong to no port; printing them under
  // this port's number would show counts that were never read.
  if (!ValidPort(port)) {
    errno = EINVAL;
    return -1;
  }
  // The read's result is not checked; counters it could not read print their previous values.
  mib_tab_read(port, consoleMibTable);
  for (const MibCounterEntry* e = consoleMibTable; e->name != nullptr; ++e) {
    // Bits 29..0 are the count, bit 30 valid, bit 31 overflow: 0x40000000 (valid, count 0) is
    // skipped, while 0x80000005 prints count 5 marked o and !.
    const uint32_t count = e->value & kMibCountMask;
    const bool valid = (e->value & kMibValid) != 0;
    if (count == 0 && valid) continue;
    StdPrintf(StdStream::Out, "MIB: P%d (%s)(%s) %s(%d)\n", port, (e->value & kMibOverflow) ? "o" : " ",
              valid ? " " : "!", e->name, static_cast<int>(count));
  }
  return 0;
}
