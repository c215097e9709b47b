// "Store Settings on device": the register-patch lists of every
// register-bound page written to the box's E2P. MainFrame::StoreSettingsOnDevice
// runs it; this header holds what tests need to watch it.
#pragma once

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <array>
#include <functional>

#include "device/switchlib/e2p_cfg.h"

class wxGenericProgressDialog;

namespace qelgui {

// Messages of a store that did not happen or did not complete (caption
// "Error").
extern const char* const kStoreNoDeviceMessage;
extern const char* const kStoreLinkLostMessage;
extern const char* const kStoreFailedMessage;
// The message of a store that did not complete: kStoreFailedMessage, then
// what the box starts with until a store succeeds, area by area (the switch,
// the ZOLT2 port's PHY 0x18, the ZOLT1 port's PHY 0x19, the CAN and
// life-cycle settings), each as its write left it.
wxString StoreFailedMessage(const std::array<AreaWrite, 4>& areas);
// The list that did not fit: 0 switch, 1 PHY 0x18, 2 PHY 0x19.
wxString StoreTooLargeMessage(int list);

// A page whose StoreAllRegisters gives false because it holds a value it
// cannot store (a row or port named in the reason) says so here; the store
// then shows the first reason it was given, in place of its general failure
// message. Each store starts without a reason.
void RefuseStore(const wxString& reason);

// Test hook: called after every step of a store has ended (bar pulsed,
// queued events handled), with the progress dialog, the position it had
// when created and the number of the step (1 on).
struct StoreStep {
  wxGenericProgressDialog* dialog;
  wxPoint createdAt;
  int step;
};
using StoreStepHook = std::function<void(const StoreStep&)>;
void SetStoreStepHookForTesting(StoreStepHook hook);

}  // namespace qelgui
