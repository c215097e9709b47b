// How the device layer reaches the user interface without knowing it: the
// main window implements DeviceEventSink, the CAN trace window CanTraceSink,
// each by queueing an event to the GUI thread. Every call may come from any
// thread and must not block.
#pragma once

#include <string>

namespace qelgui::zolt {

class DeviceEventSink {
 public:
  virtual ~DeviceEventSink() = default;
  virtual void PostDeviceDisconnected() = 0;  // EVT_DEVICE_DISCONNECTED
  virtual void PostDeviceStatus() = 0;        // EVT_DEVICE_STATUS
  virtual void PostDeviceConnected() {}       // EVT_DEVICE_CONNECTED
  virtual void PostDeviceListChanged() {}     // EVT_DEVICE_LIST_CHANGED
};

class CanTraceSink {
 public:
  virtual ~CanTraceSink() = default;
  virtual void PostTrace(const std::string& line) = 0;  // EVT_CAN_TRACE
};

}  // namespace qelgui::zolt
