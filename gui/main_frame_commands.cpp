// The main window's commands: leaving the program, and the handlers of the
// commands whose windows and actions are built in their own changes.
#include <wx/listbook.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>
#include <wx/utils.h>

#include "device/update_guard.h"
#include "device/zolt_device.h"
#include "gui/can_settings_panel.h"
#include "gui/firmware_page_slot.h"
#include "gui/main_frame.h"
#include "gui/message_box.h"
#include "gui/request_batch.h"

namespace qelgui {

bool MainFrame::ConfirmQuitWithoutStore() {
  return ShowMessageBox("The modified settings have not been saved...\n Sure you want to quit without store to device?",
                        "Exclamation", wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, nullptr) == wxYES;
}

// A firmware update uses the device object and the firmware page until its
// end: the window is not closed under it.
bool MainFrame::RefuseCloseDuringUpdate() {
  if (!zolt::FirmwareUpdateGuard::Running()) return false;
  ShowMessageBox(kUpdateRunningMessage, "Info", wxOK | wxICON_INFORMATION, this);
  return true;
}

bool MainFrame::HoldsUnsentLifeCycleValues() const {
  // Without a box there is nothing to send them to; the next connect reads
  // the box over them anyway.
  if (zolt::ZOLTDevice::GetInstance().GetState() != zolt::kStateConnected) return false;
  if (!canPage->modified) return false;
  return pageBook->GetCurrentPage() == canPage || canPage->HoldsLoadedSettings();
}

// File, Exit closes the window as its close box does: the close handler
// asks what is to be asked.
void MainFrame::OnExit(wxCommandEvent&) { Close(); }

void MainFrame::OnClose(wxCloseEvent& event) {
  RequestBatch batch;  // what leaving asks the box
  if (event.CanVeto() && RefuseCloseDuringUpdate()) {
    event.Veto();
    return;
  }
  // Leaving the program leaves the Life Cycle Settings page: its unsent
  // values are asked about first. Sending them lights the store controls, so
  // the unsaved-settings question follows; a send the box did not take keeps
  // the program open with them, as the message says. A close that cannot be
  // refused (the session ends) asks nothing.
  if (event.CanVeto() && HoldsUnsentLifeCycleValues() && !AskToSendLifeCycleChanges(Leaving::Program)) {
    event.Veto();
    return;
  }
  if (event.CanVeto() && storeLabel->IsEnabled() && !ConfirmQuitWithoutStore()) {
    event.Veto();
    return;
  }
  // A close that cannot be refused stops the update where it may still be
  // stopped (the wait for the boot loader), then waits for its end: record
  // lines once begun are sent to the end. The update never waits for this
  // thread.
  if (zolt::FirmwareUpdateGuard::Running()) CancelFirmwareUpdate(firmwarePage);
  while (zolt::FirmwareUpdateGuard::Running()) wxMilliSleep(10);
  DestroyCanTraceWindow();
  // The receive thread is stopped before the converter is closed, and both
  // before the windows go.
  zolt::ZOLTDevice::GetInstance().Disconnect();
  Destroy();
}

// Storing is in store_settings.cpp; files, web links, About and reset in
// main_frame_file.cpp; help in main_frame_help.cpp; the console in
// main_frame_console.cpp.

}  // namespace qelgui
