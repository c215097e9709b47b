// The sniffer port as one value, for the "Sniffing" page's "Sniff on Port:"
// choice: 0 no sniffer port ("Disabled"), 1 to 4 the ports as the page names
// them, value v standing for port 5 - v ("ZOLT1" port 4, "ZOLT2" port 3,
// "100BaseTX" port 2, "USB" port 1). Built on the mirroring functions.
#pragma once

#include <cstdint>
#include <memory>

#include "device/switchlib/binding_types.h"

// Asks ports 4, 3, 2 and 1 in turn; a port whose bits 7..5 read 100 is the
// sniffer port, and when several are, the last asked (the lowest port) wins.
// No sniffer port leaves *value as the caller set it. False when a read
// failed: the box's sniffer port is then unknown, and showing "Disabled"
// would make a later store drop the box's mirroring.
bool sniff_port_get(uint32_t* value);
// 0 clears bits 7..5 of ports 3, 4, 2 and 1, in that order; 1 to 4 make the
// port the sniffer port (its own receive and transmit bits and the other
// ports' sniffer bits cleared). True when every write succeeded; any other
// value writes nothing and gives false.
bool sniff_port_set(uint32_t value);
// 1 to 4: one switch OR record 0x0080 on the port's sniff register; any other
// value, "Disabled" included, has no record.
std::unique_ptr<RegisterRecordLists> sniff_port_store(uint32_t value);
