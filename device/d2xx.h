// The converter: open, configure, read what is waiting, drive the CBUS pins.
// Every driver call and every change of the handle happens under one lock,
// the innermost of the link, so that no thread ever uses a closed handle.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/event.h"
#include "platform/ftdi_driver.h"

namespace qelgui::q7t {

// USB vendor 0x0403, product 0x7F80: the converter inside a box.
constexpr uint32_t kBoxDeviceId = 0x04037F80;

// The serial numbers of the attached converters with the box's ID, in the
// driver's list order; converters of other kinds are left out.
std::vector<std::string> ListBoxConverters();

class D2XX {
 public:
  D2XX() = default;
  D2XX(const D2XX&) = delete;
  D2XX& operator=(const D2XX&) = delete;
  virtual ~D2XX();

  // Opens the converter with this serial number (the first box's converter
  // when empty) and configures it for the link. 0, or 1 on any failure.
  int Open(const std::string& serialNumber);
  void Close();
  bool IsOpen() const;
  // Everything waiting at this moment; 0, or 1 on a driver failure.
  int ReadAvailable(std::string& out);
  int SetCbusPin(int pin, int level);
  int ReadCbusPins(uint8_t* pins);
  int WriteCbusPins(uint8_t pins);

  // Driver operations on the open converter (1 when closed or on failure).
  int Write(const uint8_t* bytes, uint32_t count);
  int Purge(uint32_t mask);
  int SetBaudRate(uint32_t baud);
  int SetFlowControl(uint16_t mode, uint8_t xon, uint8_t xoff);
  int PollStatus();
  platform::AutoResetEvent* NotificationEvent() { return notification_.get(); }

 private:
  template <typename Op>
  int WithHandle(Op op);

  mutable std::mutex handleLock_;  // guards handle_ and every driver call on it
  platform::FtHandle handle_ = nullptr;
  std::unique_ptr<platform::AutoResetEvent> notification_;  // made anew by each open
};

}  // namespace qelgui::q7t
