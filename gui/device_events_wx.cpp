/*
 * Defines the six event types the header declares, each with its own type value for Bind and
 * wxQueueEvent.
 */
#include "gui/device_events_wx.h"

namespace qelgui {

wxDEFINE_EVENT(EVT_DEVICE_CONNECTED, wxThreadEvent);
wxDEFINE_EVENT(EVT_DEVICE_DISCONNECTED, wxThreadEvent);
wxDEFINE_EVENT(EVT_DEVICE_LIST_CHANGED, wxThreadEvent);
wxDEFINE_EVENT(EVT_DEVICE_STATUS, wxCommandEvent);
wxDEFINE_EVENT(EVT_CAN_TRACE, wxCommandEvent);
wxDEFINE_EVENT(EVT_DEVICE_NODES_CHANGED, wxThreadEvent);

}  // namespace qelgui
