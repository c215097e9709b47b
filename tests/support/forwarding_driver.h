// A converter driver that passes every call on to another one (the emulated
// driver), for tests that put something between the tool and the converter:
// override the calls to change. Install with platform::SetDriver(&forwarder)
// after the emulated driver is installed; put the inner one back before the
// forwarder goes away.
#pragma once

#include "platform/ftdi_driver.h"

namespace qelgui::testing {

class ForwardingDriver : public platform::FtdiDriver {
 public:
  explicit ForwardingDriver(platform::FtdiDriver& inner) : inner_(inner) {}
  platform::FtdiDriver& Inner() { return inner_; }

  using H = platform::FtHandle;
  using S = platform::FtStatus;
  S OpenEx(const std::string& serial, uint32_t how, H* h) override { return inner_.OpenEx(serial, how, h); }
  S Open(int index, H* h) override { return inner_.Open(index, h); }
  S Close(H h) override { return inner_.Close(h); }
  S Read(H h, uint8_t* b, uint32_t n, uint32_t* read) override { return inner_.Read(h, b, n, read); }
  S Write(H h, const uint8_t* b, uint32_t n, uint32_t* written) override { return inner_.Write(h, b, n, written); }
  S GetQueueStatus(H h, uint32_t* rx) override { return inner_.GetQueueStatus(h, rx); }
  S GetStatus(H h, uint32_t* rx, uint32_t* tx, uint32_t* ev) override { return inner_.GetStatus(h, rx, tx, ev); }
  S SetBaudRate(H h, uint32_t baud) override { return inner_.SetBaudRate(h, baud); }
  S SetDataCharacteristics(H h, uint8_t bits, uint8_t stop, uint8_t parity) override {
    return inner_.SetDataCharacteristics(h, bits, stop, parity);
  }
  S SetFlowControl(H h, uint16_t mode, uint8_t xon, uint8_t xoff) override {
    return inner_.SetFlowControl(h, mode, xon, xoff);
  }
  S SetChars(H h, uint8_t ev, uint8_t evOn, uint8_t err, uint8_t errOn) override {
    return inner_.SetChars(h, ev, evOn, err, errOn);
  }
  S SetTimeouts(H h, uint32_t r, uint32_t w) override { return inner_.SetTimeouts(h, r, w); }
  S SetLatencyTimer(H h, uint8_t ms) override { return inner_.SetLatencyTimer(h, ms); }
  S SetUSBParameters(H h, uint32_t in, uint32_t out) override { return inner_.SetUSBParameters(h, in, out); }
  S Purge(H h, uint32_t mask) override { return inner_.Purge(h, mask); }
  S SetEventNotification(H h, uint32_t mask, platform::AutoResetEvent* e) override {
    return inner_.SetEventNotification(h, mask, e);
  }
  S SetBitMode(H h, uint8_t pins, uint8_t mode) override { return inner_.SetBitMode(h, pins, mode); }
  S GetBitMode(H h, uint8_t* pins) override { return inner_.GetBitMode(h, pins); }
  S CreateDeviceInfoList(uint32_t* n) override { return inner_.CreateDeviceInfoList(n); }
  S GetDeviceInfoList(platform::FtDeviceNode* nodes, uint32_t* n) override {
    return inner_.GetDeviceInfoList(nodes, n);
  }

 private:
  platform::FtdiDriver& inner_;
};

}  // namespace qelgui::testing
