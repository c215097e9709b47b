/*
 * Implements the Port Config get, set and store triples over MDIO registers of the switch and the
 * two BroadR-Reach PHYs. Gets read one register through ReadMdio and turn a bit into 0 or 1. Sets
 * read a register, change bits and write it back through WriteMdio. Stores only build
 * RegisterRecordLists and never touch the box. Most triples share GetBit, ModifyBits and
 * TwoWayRecord; the BroadR-Reach speed spans a switch register and a PHY register, so its helpers
 * take a BrSpeed naming both.
 */
#include "device/switchlib/bindings.h"

#include "device/switchlib/debug.h"
#include "device/switchlib/reg_access.h"

using switchlib_detail::OneSwitchRecord;
using switchlib_detail::ReadMdio;
using switchlib_detail::WriteMdio;

namespace {

// Switch registers of the ports.
constexpr uint8_t kRegPort4Ctrl = 0x06;     // port 4: bit 5 flow control, bit 4 10 Mb/s
constexpr uint8_t kRegPort3Ctrl = 0xCF;     // port 3: bit 6 flow control, bit 5 10 Mb/s
constexpr uint8_t kRegUsbStatus = 0x29;     // port 1 status: bit 1 full, bit 2 100, bits 4..3 flow
constexpr uint8_t kRegUsbCtrl = 0x2C;       // port 1: bit 6 speed, bit 5 duplex
constexpr uint8_t kRegUsbFlow = 0x22;       // port 1: bit 4 flow control
constexpr uint8_t kRegBaseTxFlow = 0x32;    // port 2: bit 4 flow control
constexpr uint8_t kRegBaseTxCtrl = 0x3C;    // port 2: bit 7 auto-neg off, bit 6 speed, bit 5 duplex
constexpr uint8_t kRegBaseTxCtrl2 = 0x3D;   // port 2: bit 5 restart auto-negotiation
constexpr uint8_t kPhyControl = 0x00;       // PHY: bit 9 100 Mb/s, bit 3 master

// value = the register bit (1 when set), or its inverse.
bool GetBit(uint8_t device, uint8_t reg, uint16_t bit, bool inverted, uint32_t* value) {
  // A null value or a failed read returns false and leaves *value as it was. The result is the bit
  // XOR inverted: with inverted true, a set bit reads 0 and a clear bit reads 1.
  uint16_t r = 0;
  if (value == nullptr || !ReadMdio(device, reg, &r)) return false;
  const bool set = (r & bit) != 0;
  *value = (set != inverted) ? 1 : 0;
  return true;
}

// Read-modify-write: r OR orMask when setIt, else r AND andMask.
bool ModifyBits(uint8_t device, uint8_t reg, bool setIt, uint16_t orMask, uint16_t andMask) {
  uint16_t r = 0;
  if (!ReadMdio(device, reg, &r)) return false;
  // Only one mask applies per call, so callers pass the bit for setting and its complement for
  // clearing; e.g. r = 0x00C5 with andMask 0xFFBF gives 0x0085. A failed read returns false before
  // anything is written.
  const uint16_t next = setIt ? static_cast<uint16_t>(r | orMask) : static_cast<uint16_t>(r & andMask);
  return WriteMdio(device, reg, next);
}

// Records for a two-valued setting: value 0 and value 1 each give one switch
// record; any other value has no persistent form.
std::unique_ptr<RegisterRecordLists> TwoWayRecord(uint32_t value, uint8_t reg, RecordOp op0, uint16_t operand0,
                                                  RecordOp op1, uint16_t operand1) {
  // Only exactly 0 or 1 selects a record; op0 and operand0 belong to value 0, so callers order the
  // pairs by value, not by set or clear.
  if (value == 0) return OneSwitchRecord(op0, reg, operand0);
  if (value == 1) return OneSwitchRecord(op1, reg, operand1);
  return nullptr;
}

// The role of a BroadR-Reach port: PHY register 0x00 bit 3 set is master (0).
bool RoleGet(uint8_t phy, uint32_t* value) { return GetBit(phy, kPhyControl, 0x0008, true, value); }

// Logs the name and returns false, so a caller of a role set sees the write as failed.
bool RoleStub(const char* name) {
  dbg_printf("** Function %s shall never be called!\n", name);
  return false;
}

// A BroadR-Reach port's speed lives in a switch bit (set: 10 Mb/s) and in its
// PHY's register 0x00 bit 9 (set: 100 Mb/s).
struct BrSpeed {
  uint8_t switchReg;
  uint16_t switchBit;
  uint8_t phy;
};
// Port 3 keeps its 10 Mb/s bit at 0x0020 of 0xCF and uses PHY 0x18; port 4 keeps it at 0x0010 of
// 0x06 and uses PHY 0x19.
constexpr BrSpeed kZolt1Speed{kRegPort3Ctrl, 0x0020, kMdioPhy1};
constexpr BrSpeed kZolt2Speed{kRegPort4Ctrl, 0x0010, kMdioPhy2};

bool BrSpeedGet(const BrSpeed& s, uint32_t* value) {
  uint16_t sw = 0;
  uint16_t phy = 0;
  // Both registers are read before either is judged, so a failure of either read, or a null value,
  // gives false with *value unchanged.
  if (value == nullptr || !ReadMdio(kMdioSwitch, s.switchReg, &sw) || !ReadMdio(s.phy, kPhyControl, &phy)) {
    return false;
  }
  const bool slow = (sw & s.switchBit) != 0;
  const bool fast = (phy & 0x0200) != 0;
  // Example: switch bit clear and PHY 0x0200 set is 100 Mb/s, value 1; switch bit set and PHY bit
  // clear is 10 Mb/s, value 0; both set or both clear fall through to false.
  if (!slow && fast) {
    *value = 1;
    return true;
  }
  if (slow && !fast) {
    *value = 0;
    return true;
  }
  return false;  // the two bits disagree: no value
}

bool BrSpeedSet(const BrSpeed& s, uint32_t value) {
  uint16_t sw = 0;
  uint16_t phy = 0;
  // Both registers are read first so that each write keeps the bits it does not own; a failed read
  // writes nothing.
  if (!ReadMdio(kMdioSwitch, s.switchReg, &sw) || !ReadMdio(s.phy, kPhyControl, &phy)) return false;
  // Only value 1 selects 100 Mb/s; any other value takes the 10 Mb/s branch, whose AND mask 0xFC3F
  // clears bits 9 to 6 of the PHY register.
  if (value == 1) {
    sw = static_cast<uint16_t>(sw & ~s.switchBit);
    phy = static_cast<uint16_t>(phy | 0x0200);
  } else {
    sw = static_cast<uint16_t>(sw | s.switchBit);
    phy = static_cast<uint16_t>(phy & 0xFC3F);
  }
  // The switch is written before the PHY; a failed PHY write returns false with the switch
  // register already changed.
  if (!WriteMdio(kMdioSwitch, s.switchReg, sw)) return false;
  return WriteMdio(s.phy, kPhyControl, phy);
}

std::unique_ptr<RegisterRecordLists> BrSpeedStore(const BrSpeed& s, uint32_t value) {
  RegisterRecord switchRecord;
  RegisterRecord phyRecord;
  if (value == 0) {
    switchRecord = MakeRegisterRecord(kOpOr, kMdioSwitch, s.switchReg, s.switchBit);
    phyRecord = MakeRegisterRecord(kOpAnd, s.phy, kPhyControl, 0xFC3F);
  } else if (value == 1) {
    // ~s.switchBit promotes to int, so the cast keeps its low 16 bits: for 0x0020 that is 0xFFDF,
    // clearing only the speed bit.
    switchRecord = MakeRegisterRecord(kOpAnd, kMdioSwitch, s.switchReg, static_cast<uint16_t>(~s.switchBit));
    phyRecord = MakeRegisterRecord(kOpOr, s.phy, kPhyControl, 0x0200);
  } else {
    return nullptr;
  }
  auto lists = std::make_unique<RegisterRecordLists>();
  lists->switchRecords.push_back(switchRecord);
  // The PHY record goes to the list of its PHY; any PHY other than kMdioPhy1 lands in phy2Records.
  if (s.phy == kMdioPhy1) {
    lists->phy1Records.push_back(phyRecord);
  } else {
    lists->phy2Records.push_back(phyRecord);
  }
  return lists;
}

}  // namespace

// ---- Role (shown only) ----

bool ZOLT1_role_get(uint32_t* value) { return RoleGet(kMdioPhy1, value); }
bool ZOLT1_role_set(uint32_t) { return RoleStub("ZOLT1_role_set"); }
std::unique_ptr<RegisterRecordLists> ZOLT1_role_store(uint32_t) {
  // The stub's false is dropped; null means the role has no persistent form.
  RoleStub("ZOLT1_role_store");
  return nullptr;
}
bool ZOLT2_role_get(uint32_t* value) { return RoleGet(kMdioPhy2, value); }
bool ZOLT2_role_set(uint32_t) { return RoleStub("ZOLT2_role_set"); }
std::unique_ptr<RegisterRecordLists> ZOLT2_role_store(uint32_t) {
  RoleStub("ZOLT2_role_store");
  return nullptr;
}

// ---- BroadR-Reach flow control (16-bit masks keep bits 15..8) ----

bool ZOLT1_flowctrl_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegPort3Ctrl, 0x0040, false, value); }
bool ZOLT1_flowctrl_set(uint32_t value) {
  // Value 1 sets bit 6; any other value clears it.
  return ModifyBits(kMdioSwitch, kRegPort3Ctrl, value == 1, 0x0040, 0xFFBF);
}
std::unique_ptr<RegisterRecordLists> ZOLT1_flowctrl_store(uint32_t value) {
  return TwoWayRecord(value, kRegPort3Ctrl, kOpAnd, 0xFFBF, kOpOr, 0x0040);
}
bool ZOLT2_flowctrl_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegPort4Ctrl, 0x0020, false, value); }
bool ZOLT2_flowctrl_set(uint32_t value) {
  return ModifyBits(kMdioSwitch, kRegPort4Ctrl, value == 1, 0x0020, 0xFFDF);
}
std::unique_ptr<RegisterRecordLists> ZOLT2_flowctrl_store(uint32_t value) {
  return TwoWayRecord(value, kRegPort4Ctrl, kOpAnd, 0xFFDF, kOpOr, 0x0020);
}

// ---- BroadR-Reach speed ----

bool ZOLT1_speed_get(uint32_t* value) { return BrSpeedGet(kZolt1Speed, value); }
bool ZOLT1_speed_set(uint32_t value) { return BrSpeedSet(kZolt1Speed, value); }
std::unique_ptr<RegisterRecordLists> ZOLT1_speed_store(uint32_t value) { return BrSpeedStore(kZolt1Speed, value); }
bool ZOLT2_speed_get(uint32_t* value) { return BrSpeedGet(kZolt2Speed, value); }
bool ZOLT2_speed_set(uint32_t value) { return BrSpeedSet(kZolt2Speed, value); }
std::unique_ptr<RegisterRecordLists> ZOLT2_speed_store(uint32_t value) { return BrSpeedStore(kZolt2Speed, value); }

// ---- 100BaseTX (8-bit masks: the written value keeps bits 7..0 only) ----

bool BaseTx_autoneg_write(uint32_t value) {
  // Value 1 sets bit 7 (auto-negotiation off); any other value clears it.
  if (!ModifyBits(kMdioSwitch, kRegBaseTxCtrl, value == 1, 0x80, 0x7F)) return false;
  // A failed first write stops before the restart. Only value 0 goes on to the restart; a value of
  // 2 or more clears bit 7 like 0 but returns here without restarting.
  if (value != 0) return true;
  // Turning auto-negotiation on restarts it.
  return ModifyBits(kMdioSwitch, kRegBaseTxCtrl2, true, 0x20, 0xFFFF);
}

std::unique_ptr<RegisterRecordLists> BaseTx_autoneg_records(uint32_t value) {
  return TwoWayRecord(value, kRegBaseTxCtrl, kOpAnd, 0x007F, kOpOr, 0x0080);
}

std::unique_ptr<RegisterRecordLists> port_speed_records(uint32_t port, uint32_t value) {
  if (port != 1 && port != 2) return nullptr;
  // Ports 1 and 2 give registers 0x2C and 0x3C, the USB and 100BaseTX control registers; value 0
  // clears and value 1 sets bit 6.
  return TwoWayRecord(value, static_cast<uint8_t>(port * 16 + 0x1C), kOpAnd, 0x00BF, kOpOr, 0x0040);
}

std::unique_ptr<RegisterRecordLists> port_duplex_records(uint32_t port, uint32_t value) {
  if (port != 1 && port != 2) return nullptr;
  // Duplex is inverted: value 0 sets bit 5 (full) and value 1 clears it, as the sets do.
  return TwoWayRecord(value, static_cast<uint8_t>(port * 16 + 0x1C), kOpOr, 0x0020, kOpAnd, 0x00DF);
}

std::unique_ptr<RegisterRecordLists> port_flowctrl_records(uint32_t port, uint32_t value) {
  if (port < 1 || port > 4) return nullptr;
  // Ports 1 to 4 give 0x22, 0x32, 0x42 and 0x52; value 0 clears and value 1 sets bit 4.
  return TwoWayRecord(value, static_cast<uint8_t>(port * 16 + 0x12), kOpAnd, 0x00EF, kOpOr, 0x0010);
}

bool BaseTx_autoneg_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegBaseTxCtrl, 0x80, false, value); }
bool BaseTx_autoneg_set(uint32_t value) { return BaseTx_autoneg_write(value); }
std::unique_ptr<RegisterRecordLists> BaseTx_autoneg_store(uint32_t value) { return BaseTx_autoneg_records(value); }

bool BaseTx_duplex_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegBaseTxCtrl, 0x20, true, value); }
// setIt is value == 0, so 0 sets bit 5 and any other value clears it.
bool BaseTx_duplex_set(uint32_t value) { return ModifyBits(kMdioSwitch, kRegBaseTxCtrl, value == 0, 0x20, 0xDF); }
std::unique_ptr<RegisterRecordLists> BaseTx_duplex_store(uint32_t value) { return port_duplex_records(2, value); }

bool BaseTx_flowctrl_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegBaseTxFlow, 0x10, false, value); }
bool BaseTx_flowctrl_set(uint32_t value) { return ModifyBits(kMdioSwitch, kRegBaseTxFlow, value == 1, 0x10, 0xEF); }
std::unique_ptr<RegisterRecordLists> BaseTx_flowctrl_store(uint32_t value) { return port_flowctrl_records(2, value); }

bool BaseTx_speed_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegBaseTxCtrl, 0x40, false, value); }
bool BaseTx_speed_set(uint32_t value) { return ModifyBits(kMdioSwitch, kRegBaseTxCtrl, value == 1, 0x40, 0xBF); }
std::unique_ptr<RegisterRecordLists> BaseTx_speed_store(uint32_t value) { return port_speed_records(2, value); }

// ---- USB: read from the status register, written to the control registers ----

bool USB_duplex_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegUsbStatus, 0x02, true, value); }
// The get reads bit 1 of status register 0x29 while this writes bit 5 of 0x2C, so the value read
// back is the reported status, not the bit written.
bool USB_duplex_set(uint32_t value) { return ModifyBits(kMdioSwitch, kRegUsbCtrl, value == 0, 0x20, 0xDF); }
std::unique_ptr<RegisterRecordLists> USB_duplex_store(uint32_t value) { return port_duplex_records(1, value); }

bool USB_flowctrl_get(uint32_t* value) {
  uint16_t r = 0;
  // Returns bits 4 and 3 as 0 to 3 (status 0x10 gives 2), while the set takes only 1 or not 1 and
  // writes bit 4 of 0x22.
  if (value == nullptr || !ReadMdio(kMdioSwitch, kRegUsbStatus, &r)) return false;
  *value = (r >> 3) & 3;
  return true;
}
bool USB_flowctrl_set(uint32_t value) { return ModifyBits(kMdioSwitch, kRegUsbFlow, value == 1, 0x10, 0xEF); }
std::unique_ptr<RegisterRecordLists> USB_flowctrl_store(uint32_t value) { return port_flowctrl_records(1, value); }

bool USB_speed_get(uint32_t* value) { return GetBit(kMdioSwitch, kRegUsbStatus, 0x04, false, value); }
bool USB_speed_set(uint32_t value) { return ModifyBits(kMdioSwitch, kRegUsbCtrl, value == 1, 0x40, 0xBF); }
std::unique_ptr<RegisterRecordLists> USB_speed_store(uint32_t value) { return port_speed_records(1, value); }
