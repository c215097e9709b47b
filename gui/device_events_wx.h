// The toolkit's event types for what happens on the link. The device layer
// reaches the main window through zolt::DeviceEventSink; the main window
// turns each call into one of these events, queued to the GUI thread.
#pragma once

#include <wx/event.h>

namespace qelgui {

// Thread events with id -1 and no payload.
wxDECLARE_EVENT(EVT_DEVICE_CONNECTED, wxThreadEvent);
wxDECLARE_EVENT(EVT_DEVICE_DISCONNECTED, wxThreadEvent);
wxDECLARE_EVENT(EVT_DEVICE_LIST_CHANGED, wxThreadEvent);
// Command events with id 0; EVT_CAN_TRACE carries one trace line as its string.
wxDECLARE_EVENT(EVT_DEVICE_STATUS, wxCommandEvent);
wxDECLARE_EVENT(EVT_CAN_TRACE, wxCommandEvent);
// The system's device nodes changed (a converter was plugged or unplugged).
wxDECLARE_EVENT(EVT_DEVICE_NODES_CHANGED, wxThreadEvent);

}  // namespace qelgui
