// Register bindings of the "Port Config" page: for each value a read, a write
// (read-modify-write) and a store function over the switch (MDIO 0x06) and
// the BroadR-Reach PHYs (0x18 port 3, 0x19 port 4).
//
// Port words count as the command layer does: ZOLT1 is port 3 (PHY 0x18),
// ZOLT2 is port 4 (PHY 0x19), BaseTx port 2, USB port 1. The user interface
// labels them the other way round; its "ZOLT1" group holds the ZOLT2_ triples.
#pragma once

#include <cstdint>
#include <memory>

#include "device/switchlib/binding_types.h"

// Devices on the MDIO bus.
constexpr uint8_t kMdioSwitch = 0x06;
constexpr uint8_t kMdioPhy1 = 0x18;  // port 3
constexpr uint8_t kMdioPhy2 = 0x19;  // port 4

// Role of a BroadR-Reach port: 0 master, 1 slave. Shown only: the set and
// store functions are stubs that write a debug text and do nothing.
bool ZOLT1_role_get(uint32_t* value);
bool ZOLT1_role_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT1_role_store(uint32_t value);
bool ZOLT2_role_get(uint32_t* value);
bool ZOLT2_role_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT2_role_store(uint32_t value);

// Flow control: 0 auto, 1 force.
bool ZOLT1_flowctrl_get(uint32_t* value);
bool ZOLT1_flowctrl_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT1_flowctrl_store(uint32_t value);
bool ZOLT2_flowctrl_get(uint32_t* value);
bool ZOLT2_flowctrl_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT2_flowctrl_store(uint32_t value);

// Speed: 0 10 Mb/s, 1 100 Mb/s; a switch bit and PHY register 0x00 bit 9 that
// disagree give no value.
bool ZOLT1_speed_get(uint32_t* value);
bool ZOLT1_speed_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT1_speed_store(uint32_t value);
bool ZOLT2_speed_get(uint32_t* value);
bool ZOLT2_speed_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT2_speed_store(uint32_t value);

// 100BaseTX port. Auto-negotiation: 0 on, 1 off (switch register 0x3C bit 7).
bool BaseTx_autoneg_get(uint32_t* value);
bool BaseTx_autoneg_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> BaseTx_autoneg_store(uint32_t value);
// Duplex: 0 full, 1 half.
bool BaseTx_duplex_get(uint32_t* value);
bool BaseTx_duplex_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> BaseTx_duplex_store(uint32_t value);
bool BaseTx_flowctrl_get(uint32_t* value);
bool BaseTx_flowctrl_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> BaseTx_flowctrl_store(uint32_t value);
bool BaseTx_speed_get(uint32_t* value);
bool BaseTx_speed_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> BaseTx_speed_store(uint32_t value);

// USB port: read from status register 0x29, written to 0x2C and 0x22.
// Flow control reads as 0 none, 1 rx, 2 tx, 3 rx/tx.
bool USB_duplex_get(uint32_t* value);
bool USB_duplex_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> USB_duplex_store(uint32_t value);
bool USB_flowctrl_get(uint32_t* value);
bool USB_flowctrl_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> USB_flowctrl_store(uint32_t value);
bool USB_speed_get(uint32_t* value);
bool USB_speed_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> USB_speed_store(uint32_t value);

// Shared pieces of the triples above.
// Register 0x3C bit 7 (1 sets it: auto-negotiation off); value 0 then
// restarts auto-negotiation (register 0x3D bit 5).
bool BaseTx_autoneg_write(uint32_t value);
std::unique_ptr<RegisterRecordLists> BaseTx_autoneg_records(uint32_t value);
// One switch record on register port * 16 + 0x1C (ports 1 and 2; else null).
std::unique_ptr<RegisterRecordLists> port_speed_records(uint32_t port, uint32_t value);
std::unique_ptr<RegisterRecordLists> port_duplex_records(uint32_t port, uint32_t value);
// One switch record on register port * 16 + 0x12 (ports 1 to 4; else null).
std::unique_ptr<RegisterRecordLists> port_flowctrl_records(uint32_t port, uint32_t value);
