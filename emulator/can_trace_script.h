// CAN trace messages (6F 4D) as the box's CAN controller reports them, for
// the trace scripts that tests hand to Box::SetTraceScript.
#pragma once

#include <cstdint>
#include <vector>

namespace qelgui::emu {

// A received CAN frame: a standard (11-bit) or extended (29-bit) identifier
// in the controller's SIDH, SIDL, EID8 and EID0 bytes, the data length code
// and the data bytes (at most 8 are sent; dlc may say more, up to 15).
std::vector<uint8_t> CanFrameTrace(int32_t timestampMs, uint32_t id, bool extended,
                                   const std::vector<uint8_t>& data, int dlc = -1);
// A message error (kind 1).
std::vector<uint8_t> MessageErrorTrace(int32_t timestampMs);
// A CAN error (kind 2): the error code goes into byte 6, which is also the
// time stamp's high byte.
std::vector<uint8_t> CanErrorTrace(int32_t timestampMs, uint8_t errorCode);

}  // namespace qelgui::emu
