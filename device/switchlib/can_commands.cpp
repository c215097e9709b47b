/*
 * Sends the three-byte wake-up trigger 50 30 kWupTrigger as one frame through hdlc_tx_frame.
 */
#include "device/switchlib/can_commands.h"

#include <cstdint>

#include "device/switchlib/can_types.h"
#include "device/switchlib/hdlc.h"

void wup_pulse_send() {
  const uint8_t message[3] = {0x50, 0x30, kWupTrigger};
  hdlc_tx_frame(message, sizeof message);
}
