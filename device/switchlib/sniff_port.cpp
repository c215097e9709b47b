#include "device/switchlib/sniff_port.h"

#include "device/switchlib/commands.h"
#include "device/switchlib/mirroring.h"

namespace {

constexpr uint8_t kMirrorMask = 0xE0;  // bits 7..5 of a sniff register
constexpr uint8_t kSnifferBits = 0x80;

uint8_t SniffRegister(int port) { return static_cast<uint8_t>((port - 1) * 16 + 0x21); }

int PortOf(uint32_t value) { return 5 - static_cast<int>(value); }

}  // namespace

bool sniff_port_get(uint32_t* value) {
  if (value == nullptr) return false;
  bool found = false;
  uint32_t sniffer = 0;
  for (int port = 4; port >= 1; --port) {
    // Read here rather than through sniff_mode_get, which cannot tell a
    // failed read from a register pattern without a mode.
    uint8_t r = 0;
    if (smi_read(SniffRegister(port), &r) != kReqOk) return false;
    if ((r & kMirrorMask) == kSnifferBits) {
      sniffer = static_cast<uint32_t>(5 - port);
      found = true;
    }
  }
  if (found) *value = sniffer;
  return true;
}

bool sniff_port_set(uint32_t value) {
  if (value == 0) {
    bool ok = true;
    for (int port : {3, 4, 2, 1}) ok = sniff_reg_write(port, 0x00) == 0 && ok;
    return ok;
  }
  if (value > 4) return false;
  return sniff_mode_set(PortOf(value), kMirrorSniffer);
}

std::unique_ptr<RegisterRecordLists> sniff_port_store(uint32_t value) {
  if (value < 1 || value > 4) return nullptr;
  return sniff_mode_store(PortOf(value), kMirrorSniffer);
}
