// Port mirroring: bits 7..5 of each port's sniff register (switch register
// (port - 1) * 16 + 0x21, reached over SMI), and the binding triples of the
// "Sniffing" page's per-port mirror-mode choices.
//
// Mirror modes: 0 off, 1 this port is the sniffer port, 2 receive only,
// 3 transmit only, 4 transmit and receive.
#pragma once

#include <cstdint>
#include <memory>

#include "device/switchlib/binding_types.h"

constexpr uint32_t kMirrorOff = 0;
constexpr uint32_t kMirrorSniffer = 1;
constexpr uint32_t kMirrorRx = 2;
constexpr uint32_t kMirrorTx = 3;
constexpr uint32_t kMirrorRxTx = 4;

// Register bits 7..5 of a mode (0x00, 0x80, 0x40, 0x20, 0x60); 0xFF for none.
uint8_t sniff_mode_bits(uint32_t mode);

// Ports 1..4. False for a bad port, a failed read or a bit pattern without mode.
bool sniff_mode_get(int port, uint32_t* mode);
// True only when every write succeeded. Mode 1 makes the port the sniffer
// port: clears its own receive and transmit bits and the sniffer bit of every
// other port (keeping their receive and transmit bits).
bool sniff_mode_set(int port, uint32_t mode);
// Modes 1..4: one switch OR record of the mode's bits; null otherwise.
std::unique_ptr<RegisterRecordLists> sniff_mode_store(int port, uint32_t mode);
// Read-modify-write of bits 7..5 (bits 4..0 kept). 0, or -1 when the read or
// the write failed or the port lies outside 1..4 (errno 22, nothing sent).
int sniff_reg_write(int port, uint8_t bits);

// ZOLT1 is port 3, ZOLT2 port 4, BaseTx port 2, USB port 1.
bool ZOLT1_sniff_get(uint32_t* value);
bool ZOLT1_sniff_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT1_sniff_store(uint32_t value);
bool ZOLT2_sniff_get(uint32_t* value);
bool ZOLT2_sniff_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> ZOLT2_sniff_store(uint32_t value);
bool BaseTx_sniff_get(uint32_t* value);
bool BaseTx_sniff_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> BaseTx_sniff_store(uint32_t value);
bool USB_sniff_get(uint32_t* value);
bool USB_sniff_set(uint32_t value);
std::unique_ptr<RegisterRecordLists> USB_sniff_store(uint32_t value);
