#include "gui/device_watcher.h"

#include <mutex>

#include "gui/device_events_wx.h"

namespace qelgui {

namespace {
std::mutex targetLock;  // guards target: set on the GUI thread, read by any notifier
wxEvtHandler* target = nullptr;
}  // namespace

void DeviceWatcher::NotifyNodesChanged() {
  std::lock_guard<std::mutex> lock(targetLock);
  if (target) wxQueueEvent(target, new wxThreadEvent(EVT_DEVICE_NODES_CHANGED, wxID_ANY));
}

void DeviceWatcher::SetTarget(wxEvtHandler* newTarget) {
  std::lock_guard<std::mutex> lock(targetLock);
  target = newTarget;
}

void DeviceWatcher::ClearTarget(wxEvtHandler* oldTarget) {
  std::lock_guard<std::mutex> lock(targetLock);
  if (target == oldTarget) target = nullptr;
}

}  // namespace qelgui
