// CAN and life-cycle commands that send without a request context.
#pragma once

// Sends the ETH_ON wake-up pulse trigger (the wake-up command 50 30 with
// sub-command 2) as one frame and returns at once; the box's answer is not
// waited for.
void wup_pulse_send();
