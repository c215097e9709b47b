// Each port's VLAN registers in the switch (MDIO device 0x06): port-based VLAN
// membership, PVID, tag insertion and removal and the two filters, and their
// store records. Port p (1..4) owns registers p * 16 + 0x10 .. p * 16 + 0x14.
//
// Results: 0 success, -1 failure unless noted; a bad argument sets errno to 22
// (EINVAL) and sends nothing.
#pragma once

#include <cstdint>
#include <memory>

#include "device/switchlib/e2p_cfg.h"

// The membership nibble of one port (bit 0 = port 1 .. bit 3 = port 4), or -1.
int pvlan_get(uint8_t port);
// Writes bits 4..1 of register p * 16 + 0x11, keeping bits 7..5 and 0.
int pvlan_set(uint8_t port, uint8_t nibble);
// Membership mask: port 1's nibble in bits 3..0 .. port 4's in bits 15..12.
// 1 when all four read, -1 at the first failed read.
int pvlan_read_all(uint16_t* mask);
// Writes all four nibbles, going on after a failure; true when all succeeded.
bool pvlan_write_all(uint16_t mask);
// Two switch records per port (AND 0xFFE0, OR nibble << 1), ports 1..4.
std::unique_ptr<RegisterRecordLists> pvlan_store(uint16_t mask);

// The PVID (0..4095), or -1.
int port_pvid_get(uint8_t port);
// Writes the PVID (0..4095); -1 at the first failed access.
int port_pvid_set(uint8_t port, uint16_t vid);

// One flag per call: set when on is 1, cleared for any other value. A failed
// read gives -1, otherwise the write's result (0, or its non-zero code).
int port_insert_tag_set(uint32_t port, uint32_t on);     // p * 16 + 0x10 bit 2
int port_remove_tag_set(uint32_t port, uint32_t on);     // p * 16 + 0x10 bit 1
int port_vtable_filter_set(uint32_t port, uint32_t on);  // p * 16 + 0x12 bit 6
int port_pvid_filter_set(uint32_t port, uint32_t on);    // p * 16 + 0x12 bit 5

// Four switch records: the PVID's low byte written, its high nibble and the
// flags ORed in. Null (errno 22) for a port outside 1..4 or a PVID above 4095.
std::unique_ptr<RegisterRecordLists> vlan_port_cfg_store(uint32_t port, uint32_t pvid, uint32_t insertTag,
                                                         uint32_t removeTag, uint32_t vtableFilter,
                                                         uint32_t pvidFilter);
