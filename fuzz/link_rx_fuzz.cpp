// The frame receiver fed arbitrary bytes from the wire: every frame it
// delivers fits the link's 62-byte messages and passes its check, and the
// receiver's state never runs past its buffer. Every delivered message then
// goes through the receive dispatch, as on the receive thread.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "device/switchlib/hdlc.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"
#include "platform/debug_sink.h"

namespace {

void CheckAndDispatch(const uint8_t* message, uint8_t length) {
  if (length > kMaxMessage) std::abort();
  // Read every byte the receiver hands over (the sanitizer checks the reads).
  uint8_t copy[kMaxMessage];
  if (length > 0) std::memcpy(copy, message, length);
  qelgui::zolt::ZOLTDevice::DispatchFrame(copy, length);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    qelgui::platform::SetDebugSinkForTesting([](const std::string&) {});
    qelgui::zolt::ZOLTDevice::GetInstance();  // installs its hooks; ours replaces the frame sink
    hdlc_frame_in = &CheckAndDispatch;
    return true;
  }();
  (void)ready;
  // A receiver of its own, checked frame by frame, and the process-wide one.
  HdlcReceiver receiver;
  for (size_t i = 0; i < size; ++i) {
    receiver.Feed(
        data[i],
        [](void*, const uint8_t* message, uint8_t length) {
          if (length > kMaxMessage) std::abort();
          // A delivered frame passed its check: its FCS over message and FCS bytes is good.
          if (fcs16_update(kFcsInit, message, static_cast<uint16_t>(length + 2)) != kFcsGood) std::abort();
        },
        nullptr);
    hdlc_rx_byte(data[i]);
  }
  hdlc_rx_byte(kHdlcFlag);  // close what is held, so the next input starts clean
  return 0;
}
