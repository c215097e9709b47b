/*
 * Translates the five mirror modes to and from bits 7..5 of each port's sniff register, reached
 * over SMI. Every runtime write is a read-modify-write that changes only those three bits.
 * Choosing a sniffer port walks all four ports, so on success only that port holds the sniffer
 * bit. Store builds one OR record for a saved configuration and does not touch the register.
 */
#include "device/switchlib/mirroring.h"

#include <cerrno>

#include "device/switchlib/commands.h"
#include "device/switchlib/reg_access.h"

namespace {

constexpr uint8_t kMirrorMask = 0xE0;  // bits 7..5; bits 4..0 belong to other settings

bool ValidPort(int port) { return port >= 1 && port <= 4; }

// Port 1 maps to 0x21 and each later port lies 16 higher, so port 3 gives 2 * 16 + 0x21 = 0x41.
uint8_t SniffRegister(int port) { return static_cast<uint8_t>((port - 1) * 16 + 0x21); }

}  // namespace

uint8_t sniff_mode_bits(uint32_t mode) {
  switch (mode) {
    case kMirrorOff: return 0x00;
    case kMirrorSniffer: return 0x80;
    case kMirrorRx: return 0x40;
    case kMirrorTx: return 0x20;
    case kMirrorRxTx: return 0x60;
    // sniff_mode_set and sniff_mode_store reject modes above 4 before calling this, so neither
    // passes 0xFF on.
    default: return 0xFF;
  }
}

int sniff_reg_write(int port, uint8_t bits) {
  if (!ValidPort(port)) {
    errno = EINVAL;
    return -1;
  }
  const uint8_t reg = SniffRegister(port);
  uint8_t r = 0;
  if (smi_read(reg, &r) != kReqOk) return -1;
  // Example: r = 0x5F with bits 0x80 gives (0x5F & 0x1F) | 0x80 = 0x9F; any bits below bit 5 in
  // the argument are dropped.
  const uint8_t next = static_cast<uint8_t>((r & ~kMirrorMask) | (bits & kMirrorMask));
  return smi_write(reg, next) == kReqOk ? 0 : -1;
}

bool sniff_mode_get(int port, uint32_t* mode) {
  if (!ValidPort(port) || mode == nullptr) return false;
  uint8_t r = 0;
  if (smi_read(SniffRegister(port), &r) != kReqOk) return false;
  // *mode is written only for one of the five patterns; on false it keeps the caller's value.
  switch (r & kMirrorMask) {
    case 0x00: *mode = kMirrorOff; return true;
    case 0x80: *mode = kMirrorSniffer; return true;
    case 0x40: *mode = kMirrorRx; return true;
    case 0x20: *mode = kMirrorTx; return true;
    case 0x60: *mode = kMirrorRxTx; return true;
    default: return false;  // sniffer together with rx or tx: no mode
  }
}

bool sniff_mode_set(int port, uint32_t mode) {
  if (!ValidPort(port) || mode > kMirrorRxTx) return false;
  if (mode != kMirrorSniffer) return sniff_reg_write(port, sniff_mode_bits(mode)) == 0;
  // One sniffer port: this port gets 100, every other port loses its sniffer
  // bit and keeps its receive and transmit bits. Ports written before a
  // failure stay written.
  for (int q = 1; q <= 4; ++q) {
    uint8_t r = 0;
    // This read only supplies the other ports' receive and transmit bits; sniff_reg_write reads
    // the register again before writing it.
    if (smi_read(SniffRegister(q), &r) != kReqOk) return false;
    const uint8_t bits = (q == port) ? 0x80 : static_cast<uint8_t>(r & 0x60);
    if (sniff_reg_write(q, bits) != 0) return false;
  }
  return true;
}

std::unique_ptr<RegisterRecordLists> sniff_mode_store(int port, uint32_t mode) {
  // A stored configuration only sets mirroring bits; off has no record.
  if (!ValidPort(port) || mode == kMirrorOff || mode > kMirrorRxTx) return nullptr;
  return switchlib_detail::OneSwitchRecord(kOpOr, SniffRegister(port), sniff_mode_bits(mode));
}

// A sniffer choice made through any of these setters rewrites all four ports, so it can change
// what another port's getter returns.
bool ZOLT1_sniff_get(uint32_t* value) { return sniff_mode_get(3, value); }
bool ZOLT1_sniff_set(uint32_t value) { return sniff_mode_set(3, value); }
std::unique_ptr<RegisterRecordLists> ZOLT1_sniff_store(uint32_t value) { return sniff_mode_store(3, value); }
bool ZOLT2_sniff_get(uint32_t* value) { return sniff_mode_get(4, value); }
bool ZOLT2_sniff_set(uint32_t value) { return sniff_mode_set(4, value); }
std::unique_ptr<RegisterRecordLists> ZOLT2_sniff_store(uint32_t value) { return sniff_mode_store(4, value); }
bool BaseTx_sniff_get(uint32_t* value) { return sniff_mode_get(2, value); }
bool BaseTx_sniff_set(uint32_t value) { return sniff_mode_set(2, value); }
std::unique_ptr<RegisterRecordLists> BaseTx_sniff_store(uint32_t value) { return sniff_mode_store(2, value); }
bool USB_sniff_get(uint32_t* value) { return sniff_mode_get(1, value); }
bool USB_sniff_set(uint32_t value) { return sniff_mode_set(1, value); }
std::unique_ptr<RegisterRecordLists> USB_sniff_store(uint32_t value) { return sniff_mode_store(1, value); }
