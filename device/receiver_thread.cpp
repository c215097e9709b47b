/*
 * Wraps one std::thread that runs the device's receive loop; the destructor joins it, so the owner
 * sets the stop event before the object goes.
 */
#include "device/receiver_thread.h"

#include <system_error>

#include "device/zolt_device.h"

namespace qelgui::zolt {

ZOLTReceiverThread::~ZOLTReceiverThread() { Wait(); }

bool ZOLTReceiverThread::Run() {
  try {
    thread_ = std::thread([this] { Entry(); });
  } catch (const std::system_error&) {
    return false;
  }
  return true;
}

void ZOLTReceiverThread::Wait() {
  if (thread_.joinable()) thread_.join();
}

int ZOLTReceiverThread::Entry() {
  device_.ReceiveLoop();
  return 0;
}

}  // namespace qelgui::zolt
