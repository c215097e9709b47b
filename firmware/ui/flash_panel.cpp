#include "firmware/ui/flash_panel.h"

#include <wx/button.h>
#include <wx/filedlg.h>
#include <wx/progdlg.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/thread.h>
#include <wx/utils.h>

#include "device/zolt_device.h"
#include "firmware/flash_thread.h"
#include "firmware/ui/worker_runner.h"
#include "gui/app_context.h"
#include "gui/device_events_wx.h"
#include "gui/file_dialog.h"
#include "gui/firmware_page_slot.h"
#include "gui/main_frame.h"
#include "gui/message_box.h"
#include "platform/file_read.h"

namespace qelgui {

const wxColour kFlashBlue(0, 0, 255);
const wxColour kFlashRed(255, 0, 0);

namespace {

constexpr const char* kFileDialogMessage = "Open iff file";
// GTK matches patterns case-sensitively: both spellings are listed.
constexpr const char* kFileWildcard = "IFF files (*.iff)|*.iff;*.IFF";
constexpr int kProgressMaximum = 101;  // one above the highest progress: the dialog never ends by itself
constexpr const char* kThreadFailedMessage = "The firmware update could not be started";

std::function<void(FlashPanel&)>& ProgressHook() {
  static std::function<void(FlashPanel&)> hook;
  return hook;
}

wxString Text(const std::string& text) { return wxString::FromUTF8(text.c_str()); }

bool SameIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

uint32_t LittleEndian(const uint8_t bytes[4]) {
  return uint32_t{bytes[0]} | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | uint32_t{bytes[3]} << 24;
}

wxString FileVersionWarning(const std::string& version) {
  return Text("The firmware in this file has version " + version + ", which this program does not accept (it accepts " +
              AcceptedFirmwareRange() +
              ").\nAfter flashing it, this program can no longer set up the box, only flash it again.");
}

wxWindow* MakeFlashPanel(wxWindow* parent) { return new FlashPanel(parent); }

bool CancelUpdateOf(wxWindow* page) {
  auto* panel = dynamic_cast<FlashPanel*>(page);
  return panel != nullptr && panel->StopForClose();
}

// The page takes its place in the main window when the program starts.
struct Registration {
  Registration() { SetFirmwarePageFactory(&MakeFlashPanel, &CancelUpdateOf); }
} registration;

}  // namespace

// Worker events that have come and wait to be handled: the progress dialog's
// update yields, and further events may arrive inside it.
struct FlashPanel::Pending {
  bool progress = false;
  int value = 0;
  wxString message;
  bool result = false;
  int code = 0;
  int id = 0;
  wxString text;
};

void FlashPanel::SetProgressHookForTesting(std::function<void(FlashPanel&)> hook) { ProgressHook() = std::move(hook); }

FlashPanel::FlashPanel(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxNO_BORDER | wxTAB_TRAVERSAL, "panel"),
      firmwareFile_(std::make_unique<FirmwareFile>()),
      pending_(std::make_unique<Pending>()) {
  auto* pageBox = new wxStaticBox(this, wxID_ANY, "Firmware Update");
  auto* pageSizer = new wxStaticBoxSizer(pageBox, wxVERTICAL);
  pageSizer->AddSpacer(20);

  // "Program Flash": the file and the two buttons.
  auto* programBox = new wxStaticBox(pageBox, wxID_ANY, "Program Flash");
  auto* programSizer = new wxStaticBoxSizer(programBox, wxVERTICAL);
  programSizer->SetMinSize(760, 120);
  auto* fileLine = new wxBoxSizer(wxHORIZONTAL);
  fileLine->AddSpacer(10);
  fileLine->Add(new wxStaticText(programBox, wxID_ANY, "File:"), 0, wxALIGN_CENTER_VERTICAL);
  fileLine->AddSpacer(50);
  pathText = new wxTextCtrl(programBox, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(500, 30), wxTE_READONLY);
  fileLine->Add(pathText, 0, wxALIGN_CENTER_VERTICAL);
  fileLine->AddSpacer(50);
  loadButton = new wxButton(programBox, ID_LOAD_FILE, "Load File", wxDefaultPosition, wxSize(160, 30));
  fileLine->Add(loadButton, 0, wxALIGN_CENTER_VERTICAL);
  fileLine->AddSpacer(80);
  programSizer->Add(fileLine);
  programSizer->AddSpacer(40);
  flashButton = new wxButton(programBox, ID_FLASH, "Flash", wxDefaultPosition, wxSize(120, 30));
  programSizer->Add(flashButton, 0, wxLEFT, 90);
  pageSizer->Add(programSizer, 0, wxLEFT, 20);
  pageSizer->AddSpacer(60);

  // The file's and the box's versions, side by side.
  auto versionGroup = [pageBox](const wxString& title, wxStaticText* (&values)[4]) {
    auto* box = new wxStaticBox(pageBox, wxID_ANY, title);
    auto* sizer = new wxStaticBoxSizer(box, wxVERTICAL);
    sizer->SetMinSize(380, 180);
    auto* grid = new wxFlexGridSizer(4, 2, 20, 20);
    const char* const names[4] = {"Target System:", "Bootloader Version:", "Firmware Version:", "Firmware Date:"};
    for (int i = 0; i < 4; ++i) {
      grid->Add(new wxStaticText(box, wxID_ANY, names[i]));
      values[i] = new wxStaticText(box, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, -1));
      grid->Add(values[i]);
    }
    sizer->Add(grid, 0, wxLEFT | wxTOP, 20);
    return sizer;
  };
  auto* versions = new wxBoxSizer(wxHORIZONTAL);
  versions->Add(versionGroup("Flash File Version", fileValues));
  versions->AddSpacer(60);
  versions->Add(versionGroup("Current Version", currentValues));
  versions->AddSpacer(40);
  pageSizer->Add(versions);

  auto* warning = new wxStaticText(pageBox, wxID_ANY, "Warning:");
  warning->SetFont(wxFont(14, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
  warning->SetForegroundColour(kFlashBlue);
  pageSizer->Add(warning, 0, wxLEFT | wxTOP, 20);
  pageSizer->Add(new wxStaticText(pageBox, wxID_ANY,
                                  "After flashing the device, you lost all GUI configuration. Please save first the "
                                  "configuration to a file."),
                 0, wxLEFT | wxTOP, 20);
  pageSizer->AddSpacer(20);

  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(pageSizer, 1, wxEXPAND | wxALL, 5);
  SetSizer(top);

  Bind(EVT_WORKER_PROGRESS, &FlashPanel::OnWorkerProgress, this);
  Bind(EVT_WORKER_DONE, &FlashPanel::OnWorkerDone, this);
  Bind(EVT_WORKER_RESULT, &FlashPanel::OnWorkerResult, this);
  Bind(wxEVT_BUTTON, &FlashPanel::OnFlash, this, ID_FLASH);
  Bind(wxEVT_BUTTON, &FlashPanel::OnLoadFile, this, ID_LOAD_FILE);
  Bind(EVT_DEVICE_CONNECTED, &FlashPanel::OnDeviceConnected, this);
  Bind(EVT_DEVICE_DISCONNECTED, &FlashPanel::OnDeviceDisconnected, this);
}

FlashPanel::~FlashPanel() {
  // The worker never waits for this thread, so it ends by itself.
  while (WorkerRunning()) wxMilliSleep(10);
  // A dialog still standing is a child of this page and goes with it.
}

void FlashPanel::ClearCurrentValues() {
  for (wxStaticText* label : currentValues) label->SetLabel(wxEmptyString);
}

bool FlashPanel::LinkOnSelectedBox() const {
  const auto& device = zolt::ZOLTDevice::GetInstance();
  if (device.GetState() != zolt::kStateConnected) return false;
  MainFrame* frame = TheMainFrame();
  const std::string selected = frame != nullptr ? frame->SelectedDevice() : std::string();
  return selected.empty() || device.GetDeviceEntry().serialNumber == selected;
}

// The page shows the file that "Flash" writes, and only that: a cancelled or
// refused choice leaves the file loaded before as it was, with its path,
// values and colours (or the page empty when none was loaded).
void FlashPanel::OnLoadFile(wxCommandEvent&) {
  const wxString path = ChooseFile(
      {this, kFileDialogMessage, kFileWildcard, wxFD_OPEN | wxFD_FILE_MUST_EXIST, FileKind::kFirmware});
  if (path.empty()) return;
  // The file is opened once, never waited on (a pipe is refused), and read
  // only when it is a regular file of a firmware file's size.
  std::string content;
  std::string reason;
  if (!platform::ReadRegularFile(path.utf8_string(), kIniMaxFileBytes, &content, &reason)) {
    ShowMessageBox(wxString::Format("Cannot open file '%s'.", path) + "\n" + Text(reason), "Error",
                   wxOK | wxICON_ERROR, this);
    return;
  }
  // A file whose program does not decode, or writes nothing, is refused
  // here, before any box is touched.
  auto file = std::make_unique<FirmwareFile>();
  if (!file->LoadText(content, path.utf8_string()) || !IsFlashableProgram(file->programText())) {
    ShowMessageBox(wxString::Format("'%s' is not a valid Corvanta Firmware File", path), "Error", wxOK | wxICON_ERROR,
                   this);
    return;
  }
  firmwareFile_ = std::move(file);
  pathText->SetValue(path);
  const wxString texts[4] = {Text(firmwareFile_->systemName().ToString()),
                             Text(firmwareFile_->bootloaderVersion().ToString()),
                             Text(firmwareFile_->firmwareVersion().ToString()),
                             Text(firmwareFile_->buildDate().ToString())};
  for (int i = 0; i < 4; ++i) {
    fileValues[i]->SetForegroundColour(kFlashBlue);
    fileValues[i]->SetLabel(texts[i]);
  }
  CompareVersions();
  // It can be flashed, but the box would then run a firmware that this
  // program does not work with: the user hears so before pressing "Flash".
  if (!firmwareFile_->firmwareVersion().InAcceptedRange()) {
    ShowMessageBox(FileVersionWarning(firmwareFile_->firmwareVersion().ToString()), "Wrong FW Version",
                   wxOK | wxICON_WARNING, this);
  }
}

void FlashPanel::CompareVersions() {
  if (firmwareFile_->valid() && LinkOnSelectedBox()) {
    const auto& device = zolt::ZOLTDevice::GetInstance();
    const FirmwareFile& file = *firmwareFile_;
    const zolt::BootloaderVersion boxBoot = device.GetBootloaderVersion();
    const zolt::FirmwareVersion boxFirmware = device.GetFirmwareVersion();
    const zolt::BuildDate boxDate = device.GetBuildDate();
    const bool blue[4] = {
        SameIgnoringAsciiCase(device.GetSystemName().ToString(), file.systemName().ToString()),
        std::equal(boxBoot.bytes, boxBoot.bytes + 4, file.bootloaderVersion().bytes),
        LittleEndian(boxFirmware.bytes) <= LittleEndian(file.firmwareVersion().bytes),
        LittleEndian(boxDate.bytes) <= LittleEndian(file.buildDate().bytes),
    };
    for (int i = 0; i < 4; ++i) fileValues[i]->SetForegroundColour(blue[i] ? kFlashBlue : kFlashRed);
  }
  Refresh(true);
}

void FlashPanel::OnFlash(wxCommandEvent&) {
  if (!firmwareFile_->valid()) {
    ShowMessageBox("Please select a Firmware File", "Error", wxOK | wxICON_INFORMATION, this);
    return;
  }
  if (WorkerRunning()) return;
  MainFrame* frame = TheMainFrame();
  const std::string serial = frame != nullptr ? frame->SelectedDevice() : std::string();

  auto sink = std::make_unique<WxWorkerEventSink>(this);
  auto flash = std::make_unique<FlashThread>(this, sink.get(), serial, firmwareFile_->programText());
  {
    std::lock_guard<std::mutex> guard(lock);
    worker = flash.get();
  }
  // A thread that cannot be made takes its worker with it (which clears the
  // pointer): the page can flash again.
  if (!RunDetachedWorker(std::move(flash), std::move(sink))) {
    ShowMessageBox(kThreadFailedMessage, "Error", wxOK | wxICON_ERROR, this);
  }
}

void FlashPanel::OnWorkerProgress(wxCommandEvent& event) {
  pending_->progress = true;
  pending_->value = event.GetInt();
  if (!event.GetString().empty()) pending_->message = event.GetString();
  HandlePending();
}

// The steps have ended, but the update has not: the flashing thread still
// starts the firmware, reconnects and writes the E2P. The dialog stays, and
// with it the windows stay disabled, until the result.
void FlashPanel::OnWorkerDone(wxThreadEvent&) {}

void FlashPanel::OnWorkerResult(wxThreadEvent& event) {
  pending_->result = true;
  pending_->code = event.GetInt();
  pending_->id = event.GetId();
  pending_->text = event.GetString();
  HandlePending();
}

void FlashPanel::HandlePending() {
  if (inDialogUpdate_) return;  // the update below picks it up when it returns
  inDialogUpdate_ = true;
  while (pending_->progress) {
    const int value = pending_->value;
    wxString message;
    message.swap(pending_->message);
    pending_->progress = false;
    if (progressDialog == nullptr) {
      progressDialog = new wxGenericProgressDialog("Progress dialog", kStatusConnecting, kProgressMaximum, this,
                                                   wxPD_CAN_ABORT | wxPD_APP_MODAL);
    }
    bool goOn = progressDialog->Update(value, message);
    if (ProgressHook()) ProgressHook()(*this);
    goOn = goOn && !progressDialog->WasCancelled();
    // Once the boot loader has answered, the flashing thread refuses the
    // cancel: the sending is never cut.
    if (!goOn && !RequestCancel()) progressDialog->Resume();
  }
  inDialogUpdate_ = false;
  if (pending_->result) {
    pending_->result = false;
    if (progressDialog != nullptr) {
      progressDialog->Destroy();
      progressDialog = nullptr;
    }
    if (!windowClosing_) ShowResult(pending_->code, pending_->text, pending_->id);
  }
}

bool FlashPanel::StopForClose() {
  windowClosing_ = true;
  return RequestCancel();
}

void FlashPanel::ShowResult(int result, const wxString& text, int id) {
  switch (result) {
    case kWorkerDone:
      if (id == kWorkerEventId && zolt::ZOLTDevice::GetInstance().GetState() == zolt::kStateConnected) {
        ShowMessageBox("Device successfully flashed", "Succeed", wxOK | wxICON_INFORMATION, this);
      }
      break;
    case kWorkerError:
      ShowMessageBox(text, "Error", wxOK | wxICON_ERROR, this);
      break;
    case kWorkerStopped:
      ShowMessageBox("Stoped by User", "Error", wxOK | wxICON_ERROR, this);
      break;
    default:
      break;
  }
}

void FlashPanel::OnDeviceConnected(wxThreadEvent&) {
  // Only the box that a flash would go to is shown.
  if (!LinkOnSelectedBox()) {
    ClearCurrentValues();
    return;
  }
  const auto& device = zolt::ZOLTDevice::GetInstance();
  const wxString texts[4] = {Text(device.GetSystemName().ToString()), Text(device.GetBootloaderVersion().ToString()),
                             Text(device.GetFirmwareVersion().ToString()), Text(device.GetBuildDate().ToString())};
  for (int i = 0; i < 4; ++i) {
    currentValues[i]->SetForegroundColour(kFlashBlue);
    currentValues[i]->SetLabel(texts[i]);
  }
  CompareVersions();
}

void FlashPanel::OnDeviceDisconnected(wxThreadEvent&) { ClearCurrentValues(); }

}  // namespace qelgui
