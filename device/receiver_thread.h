// The receive thread of a normal link: runs the device object's receive loop
// until the stop event is set or the link is lost.
#pragma once

#include <thread>

namespace qelgui::zolt {

class ZOLTDevice;

class ZOLTReceiverThread {
 public:
  explicit ZOLTReceiverThread(ZOLTDevice& device) : device_(device) {}
  ~ZOLTReceiverThread();  // joins
  ZOLTReceiverThread(const ZOLTReceiverThread&) = delete;
  ZOLTReceiverThread& operator=(const ZOLTReceiverThread&) = delete;

  // Starts the thread; false when it could not be created.
  bool Run();
  // Waits until the loop has returned (the owner sets the stop event first).
  void Wait();

 private:
  int Entry();

  ZOLTDevice& device_;
  std::thread thread_;
};

}  // namespace qelgui::zolt
