// Small helpers shared by the register bindings, the mirroring functions and
// the port VLAN registers: register access as yes/no and record lists of one
// kind.
#pragma once

#include <cstdint>
#include <memory>

#include "device/switchlib/commands.h"
#include "device/switchlib/e2p_cfg.h"

namespace switchlib_detail {

inline bool ReadMdio(uint8_t device, uint8_t reg, uint16_t* value) {
  return mdio_read(device, reg, value) == kReqOk;
}

inline bool WriteMdio(uint8_t device, uint8_t reg, uint16_t value) {
  return mdio_write(device, reg, value) == kReqOk;
}

// Lists with one switch record.
inline std::unique_ptr<RegisterRecordLists> OneSwitchRecord(RecordOp op, uint8_t reg, uint16_t operand) {
  auto lists = std::make_unique<RegisterRecordLists>();
  lists->switchRecords.push_back(MakeRegisterRecord(op, 0x06, reg, operand));
  return lists;
}

}  // namespace switchlib_detail
