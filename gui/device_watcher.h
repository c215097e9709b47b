// Device-change notifications: the stand-in for the system's "device nodes
// changed" message. Whoever sees converters come and go (the emulated
// driver's plug listener; later the system's device monitor) calls
// NotifyNodesChanged from any thread; the registered window receives
// EVT_DEVICE_NODES_CHANGED through its event queue.
#pragma once

class wxEvtHandler;

namespace qelgui {

class DeviceWatcher {
 public:
  // Any thread; never blocks on the GUI.
  static void NotifyNodesChanged();
  // GUI thread: the window that receives the notifications, or null.
  static void SetTarget(wxEvtHandler* target);
  // Unregisters target if it is the registered one.
  static void ClearTarget(wxEvtHandler* target);
};

}  // namespace qelgui
