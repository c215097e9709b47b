// The main window's device list and its two forms: connected and not
// connected.
#include <wx/choice.h>
#include <wx/listbook.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>

#include "device/zolt_device.h"
#include "gui/can_settings_panel.h"
#include "gui/control_frame.h"
#include "gui/device_events_wx.h"
#include "gui/main_frame.h"
#include "gui/message_box.h"
#include "gui/request_batch.h"

namespace qelgui {

namespace {

constexpr const char* kEntryPrefix = "ZOLT Quillon - ";

void ShowWrongFirmware() {
  ShowMessageBox(WrongFirmwareMessage(), "Wrong FW Version", wxOK | wxCENTRE, nullptr);
}

}  // namespace

bool MainFrame::deviceListBusy = false;

wxString WrongFirmwareMessage() { return wxString::Format("Please update your Firmware to Version %d.%d.%d.%d", 0, 0, 9, 99); }

void MainFrame::UpdateDeviceList() {
  if (deviceListBusy) return;
  deviceListBusy = true;

  int remembered = deviceChoice->GetSelection();
  std::string rememberedSerial;
  if (remembered != wxNOT_FOUND && remembered < static_cast<int>(deviceChoice->GetCount())) {
    rememberedSerial = SelectedDevice();
  }
  deviceChoice->Clear();  // frees the serial-number copies
  deviceChoice->SetSelection(wxNOT_FOUND);

  auto& device = zolt::ZOLTDevice::GetInstance();
  const std::vector<zolt::DeviceEntry> boxes = device.EnumerateDevices(ShowWrongFirmware);

  for (const zolt::DeviceEntry& box : boxes) {
    const wxString serial = wxString::FromUTF8(box.serialNumber.c_str());
    const int index = deviceChoice->Append(kEntryPrefix + serial, new wxStringClientData(serial));
    if (!rememberedSerial.empty() && box.serialNumber == rememberedSerial) remembered = index;
  }

  if (!deviceChoice->IsEmpty()) {
    const int select = remembered == wxNOT_FOUND ? 0 : remembered;
    if (select < static_cast<int>(deviceChoice->GetCount())) deviceChoice->SetSelection(select);
    AlignLinkWithSelection();
    if (device.GetState() == zolt::kStateConnected) {
      OnConnected();
    } else {
      OnDisconnected();  // its own refresh returns at once
    }
    firmwarePage->Enable();
  } else {
    // No box: whatever link the window showed is gone with it.
    ShowNotConnected();
    firmwarePage->Disable();
  }
  deviceListBusy = false;
}

// Listing connects each box in turn and leaves the last one on the link,
// which need not be the selected entry. The user must see the box that every
// write goes to, so the selected box is put on the link, or, with no entry
// selected, the box on the link is selected.
void MainFrame::AlignLinkWithSelection() {
  auto& device = zolt::ZOLTDevice::GetInstance();
  const std::string onLink = device.GetDeviceEntry().serialNumber;
  const std::string selected = SelectedDevice();
  if (deviceChoice->GetSelection() != wxNOT_FOUND) {
    // The listing has already reported each box it could not connect.
    if (!selected.empty() && selected != onLink) device.Connect(selected);
    return;
  }
  const zolt::DeviceState state = device.GetState();
  if (state != zolt::kStateConnected && state != zolt::kStateWrongFirmware) return;
  for (unsigned int n = 0; n < deviceChoice->GetCount(); ++n) {
    auto* serial = dynamic_cast<wxStringClientData*>(deviceChoice->GetClientObject(n));
    if (serial && serial->GetData().utf8_string() == onLink) {
      deviceChoice->SetSelection(n);
      return;
    }
  }
}

void MainFrame::OnUpdateDeviceList(wxEvent&) { UpdateDeviceList(); }

void MainFrame::OnDeviceChoice(wxCommandEvent&) {
  if (deviceChoice->IsEmpty() || deviceChoice->GetSelection() == wxNOT_FOUND) return;
  if (SelectedDevice().empty()) return;
  ConnectSelected();
}

void MainFrame::ConnectSelected() {
  const int result = zolt::ZOLTDevice::GetInstance().Connect(SelectedDevice());
  if (result == zolt::kLinkOk) {
    OnConnected();
    return;
  }
  // The connect has closed the previous link: show that before reporting.
  ShowNotConnected();
  if (result == zolt::kLinkWrongFirmware) {
    ShowWrongFirmware();
  } else {
    ShowMessageBox("Cannot connect to Device", "Error", wxOK | wxICON_ERROR, this);
  }
}

void MainFrame::OnConnected() {
  auto& device = zolt::ZOLTDevice::GetInstance();
  const std::string serial = device.GetDeviceEntry().serialNumber;
  const std::string hardware = serial.empty() ? std::string("1") : serial.substr(0, 1);
  statusBar->SetStatusText("Hardware Version: " + wxString::FromUTF8(hardware.c_str()), 0);
  statusBar->SetStatusText("Firmware Version: " + wxString(device.GetFirmwareVersion().ToString()), 1);
  statusBar->SetStatusText("Connected", 2);

  BroadcastToPages(wxThreadEvent(EVT_DEVICE_CONNECTED, wxID_ANY));
  // The pages read as one batch: a box that stops answering costs a few
  // time-outs, not a few for every page.
  RequestBatch batch;
  for (size_t i = 0; i < pageBook->GetPageCount(); ++i) {
    wxWindow* page = pageBook->GetPage(i);
    page->Enable();
    if (auto* bound = controls::AsControlFrame(page)) {
      bound->RefreshAllRegisters();
      bound->Invalidate();
    }
  }
  EnableConfigFileCommands(true);
}

void MainFrame::ShowNotConnected() {
  statusBar->SetStatusText(wxEmptyString, 0);
  statusBar->SetStatusText(wxEmptyString, 1);
  statusBar->SetStatusText("Not connected", 2);
  BroadcastToPages(wxThreadEvent(EVT_DEVICE_DISCONNECTED, wxID_ANY));
  for (size_t i = 0; i < pageBook->GetPageCount(); ++i) pageBook->GetPage(i)->Disable();
  // The firmware page serves a listed box whatever the link's state.
  if (!deviceChoice->IsEmpty()) firmwarePage->Enable();
  EnableConfigFileCommands(false);
}

void MainFrame::OnDisconnected() {
  ShowNotConnected();
  UpdateDeviceList();
}

void MainFrame::EnableConfigFileCommands(bool enable) {
  toolBar->EnableTool(ID_LOAD_CONFIG, enable);
  toolBar->EnableTool(ID_SAVE_CONFIG, enable);
  loadItem->Enable(enable);
  saveItem->Enable(enable);
}

void MainFrame::OnDeviceLost(wxThreadEvent&) {
  zolt::ZOLTDevice::GetInstance().Disconnect();
  OnDisconnected();
}

void MainFrame::OnDeviceStatus(wxCommandEvent&) {
  const bool alwaysOn = zolt::ZOLTDevice::GetInstance().GetStatusFlag(3);
  canPage->ShowLifeCycleMode(lifeCycleModeChoices[alwaysOn ? 0 : 1].label);
}

void MainFrame::OnNodesChanged(wxThreadEvent&) {
  // With a link open the list stays as it is; losing the link refreshes it.
  if (zolt::ZOLTDevice::GetInstance().GetState() == zolt::kStateClosed) UpdateDeviceList();
}

}  // namespace qelgui
