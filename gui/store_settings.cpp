// "Store Settings on device": collects the register-patch records of every
// register-bound page into the three lists (switch, PHY 0x18, PHY 0x19),
// checks that each fits its E2P area and writes them, then the CAN and
// life-cycle area from the CAN page, while a progress dialog stands and the
// program's windows are disabled.
//
// The store refuses to run without a connected box, writes nothing when a
// list does not fit, a page could not read all it stores (the lists in the
// box would lose that page's settings) or a page holds a value it cannot
// store (the message then names it), and says so, as it does when a write
// fails: the store controls then stay enabled, so that leaving the program
// still asks about the unstored settings. A write the box does not take ends
// the store there; each area is then left as it was or holding nothing the
// box runs at its start, and the message says which, area by area.
#include "gui/store_settings.h"

#include <wx/app.h>
#include <wx/progdlg.h>
#include <wx/listbook.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <utility>

#include "device/switchlib/e2p_cfg.h"
#include "device/switchlib/store_lists.h"
#include "device/zolt_device.h"
#include "gui/can_settings_panel.h"
#include "gui/control_frame.h"
#include "gui/main_frame.h"
#include "gui/message_box.h"

namespace qelgui {

const char* const kStoreNoDeviceMessage = "No device connected: settings not stored.";
const char* const kStoreLinkLostMessage = "The connection to the device was lost: settings not stored.";
const char* const kStoreFailedMessage = "Storing the settings on the device failed.";

wxString StoreTooLargeMessage(int list) {
  // The page labels port 3 (PHY 0x18) "ZOLT2" and port 4 (PHY 0x19) "ZOLT1".
  static const char* const kAreas[3] = {"switch", "ZOLT2 port", "ZOLT1 port"};
  const char* area = list >= 0 && list < 3 ? kAreas[list] : "switch";
  return wxString::Format("Too many settings for the %s area of the device's memory: nothing was stored.", area);
}

wxString StoreFailedMessage(const std::array<AreaWrite, 4>& areas) {
  // The page labels port 3 (PHY 0x18) "ZOLT2" and port 4 (PHY 0x19) "ZOLT1".
  static const char* const kNames[4] = {"the switch", "the ZOLT2 port (PHY 0x18)", "the ZOLT1 port (PHY 0x19)",
                                        "the CAN and life-cycle settings"};
  wxString message = wxString(kStoreFailedMessage) + "\n\nUntil a store succeeds, the device starts with:";
  for (size_t i = 0; i < areas.size(); ++i) {
    message += wxString("\n- ") + kNames[i] + ": ";
    switch (areas[i]) {
      case AreaWrite::Written:
        message += "the settings just stored";
        break;
      case AreaWrite::Cut:
        // The list's head (or the CAN area's check value) is written last:
        // an area cut short holds nothing the box takes.
        message += i < 3 ? "no stored settings, as the store was cut short there; the device starts it with its "
                           "own start-up values"
                         : "no stored settings, as the store was cut short there; the device starts them with its "
                           "defaults";
        break;
      case AreaWrite::Refused:
      case AreaWrite::Unchanged:
        message += "the settings stored before";
        break;
    }
  }
  return message;
}

namespace {

StoreStepHook& StepHook() {
  static StoreStepHook hook;
  return hook;
}

// The first reason a page gave for refusing the running store (GUI thread only).
wxString& Refusal() {
  static wxString reason;
  return reason;
}

constexpr double kDialogPlacement = 0.6;  // of the position the dialog is created at

void EnableStoreControls(MainFrame& frame, bool enable) {
  frame.toolBar->EnableTool(ID_STORE, enable);
  frame.storeLabel->Enable(enable);
  frame.networkMenu->Enable(ID_STORE, enable);
}

// The progress dialog of one store, and the end of each step.
class StoreProgress {
 public:
  StoreProgress(MainFrame* parent, int range)
      : dialog_("Wait...", "Please wait while storing switch settings ...", range, parent,
                wxPD_APP_MODAL | wxPD_AUTO_HIDE) {
    createdAt_ = dialog_.GetPosition();
    dialog_.Move(static_cast<int>(createdAt_.x * kDialogPlacement), static_cast<int>(createdAt_.y * kDialogPlacement));
  }

  // The bar shows activity, then the events waiting in the queue are handled.
  void StepEnds() {
    dialog_.Pulse();
    wxTheApp->Yield(true);
    ++step_;
    if (StepHook()) StepHook()(StoreStep{&dialog_, createdAt_, step_});
  }

 private:
  wxGenericProgressDialog dialog_;
  wxPoint createdAt_;
  int step_ = 0;
};

enum class Outcome { Stored, LinkLost, Refused, TooLarge, WriteFailed };

}  // namespace

void SetStoreStepHookForTesting(StoreStepHook hook) { StepHook() = std::move(hook); }

void RefuseStore(const wxString& reason) {
  if (Refusal().empty()) Refusal() = reason;
}

void MainFrame::StoreSettingsOnDevice(wxCommandEvent&) {
  // The queued events handled between steps must not start a second store.
  static bool storing = false;
  if (storing) return;

  auto& device = zolt::ZOLTDevice::GetInstance();
  if (device.GetState() != zolt::kStateConnected) {
    ShowMessageBox(kStoreNoDeviceMessage, "Error", wxOK | wxICON_ERROR, this);
    return;
  }
  // Events handled between the steps may close the link or put another box
  // on it; the records go only to the box they were collected for.
  const std::string serial = device.GetDeviceEntry().serialNumber;

  storing = true;
  Refusal().clear();
  Outcome outcome = Outcome::Stored;
  int overfull = -1;
  // What each area holds after the store: switch, PHY 0x18, PHY 0x19, CAN.
  std::array<AreaWrite, 4> areas;
  areas.fill(AreaWrite::Unchanged);
  {
    wxWindowDisabler disabler;
    wxBusyCursor busy;
    const int pages = static_cast<int>(pageBook->GetPageCount());
    StoreProgress progress(this, pages + 3);
    progress.StepEnds();

    EnableStoreControls(*this, false);
    StoreLists lists = store_lists_begin();
    progress.StepEnds();

    bool complete = true;
    for (int i = 0; i < pages; ++i) {
      if (auto* page = controls::AsControlFrame(pageBook->GetPage(i))) {
        complete = page->StoreAllRegisters(lists.switchList, lists.phy1List, lists.phy2List) && complete;
      }
      progress.StepEnds();
    }
    store_lists_end(lists);

    overfull = store_lists_overfull(lists);
    if (device.GetState() != zolt::kStateConnected || device.GetDeviceEntry().serialNumber != serial) {
      outcome = Outcome::LinkLost;
    } else if (!complete) {
      // A page that holds a value it cannot store says which; one that could
      // not read the box gives no reason.
      outcome = Refusal().empty() ? Outcome::WriteFailed : Outcome::Refused;
    } else if (overfull >= 0) {
      outcome = Outcome::TooLarge;
    } else {
      // Stops at the first write the box does not take; the CAN and
      // life-cycle area is then not written either.
      const StoreWrite written = store_lists_write(lists);
      std::copy(std::begin(written.areas), std::end(written.areas), areas.begin());
      if (written.result != StoreResult::Ok) outcome = Outcome::WriteFailed;
    }
    // The CAN page shown sends what it shows before its area is written;
    // the store keeps it, so the store controls stay off.
    if (outcome == Outcome::Stored && pageBook->GetCurrentPage() == canPage) {
      canPage->SendSettings();
    } else if (outcome == Outcome::Stored && canPage->HoldsLoadedSettings()) {
      // Settings loaded from a file are stored as the page shows them, text
      // fields too; they still reach the running box only when applied.
      canPage->ReadShownValues();
    }
    progress.StepEnds();

    if (outcome == Outcome::Stored) {
      if (device.GetState() != zolt::kStateConnected || device.GetDeviceEntry().serialNumber != serial) {
        // The lists are in the box already: say what it holds, not that
        // nothing was stored.
        outcome = Outcome::WriteFailed;
      } else if (e2p_lc_cfg_write(canPage->bitTiming, canPage->filterBlock, canPage->LifeCycle(), &areas[3]) != 0) {
        outcome = Outcome::WriteFailed;
      }
    }
    progress.StepEnds();
  }
  storing = false;

  if (outcome == Outcome::Stored) return;
  // Not stored: the settings stay marked as unsaved.
  settingsModified = true;
  EnableStoreControls(*this, true);
  const wxString message = outcome == Outcome::LinkLost   ? wxString(kStoreLinkLostMessage)
                           : outcome == Outcome::Refused  ? Refusal()
                           : outcome == Outcome::TooLarge ? StoreTooLargeMessage(overfull)
                                                          : StoreFailedMessage(areas);
  ShowMessageBox(message, "Error", wxOK | wxICON_ERROR, this);
}

}  // namespace qelgui
