// The three functions a register-bound control holds: read a value from the
// box, write one (read-modify-write), and make one persistent.
#pragma once

#include <cstdint>
#include <memory>

#include "device/switchlib/e2p_cfg.h"

// True when *value is valid (written, or left as the caller set it where the
// binding says so); false when a read failed or the registers hold no value.
using GetFnc = bool (*)(uint32_t* value);
// True when the value was written to the box.
using SetFnc = bool (*)(uint32_t value);
// The records that make the value persistent, or null when it has none.
using StoreFnc = std::unique_ptr<RegisterRecordLists> (*)(uint32_t value);
