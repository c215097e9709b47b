// The "Firmware Flash" page: the versions of the box to be flashed beside
// those of a loaded firmware file, the file's coloured blue or red by how
// they compare, and the firmware update with its progress dialog, abort and
// result messages.
#pragma once

#include <wx/panel.h>
#include <wx/string.h>

#include <functional>
#include <memory>
#include <string>

#include "firmware/firmware_file.h"
#include "firmware/worker_thread.h"

class wxButton;
class wxCommandEvent;
class wxGenericProgressDialog;
class wxStaticText;
class wxTextCtrl;
class wxThreadEvent;

namespace qelgui {

enum FlashPanelId : int {
  ID_FLASH = 133,
  ID_LOAD_FILE = 135,
};

// The colours of the file's values: blue where the file is as new as the
// box or newer, red where not.
extern const wxColour kFlashBlue;
extern const wxColour kFlashRed;

class FlashPanel : public wxPanel, public WorkerThreadHandler {
 public:
  explicit FlashPanel(wxWindow* parent);
  // Waits for a running update to end: its events and its handler pointer
  // must not outlive the page.
  ~FlashPanel() override;

  void OnLoadFile(wxCommandEvent& event);
  void OnFlash(wxCommandEvent& event);
  void OnWorkerProgress(wxCommandEvent& event);
  void OnWorkerDone(wxThreadEvent& event);
  void OnWorkerResult(wxThreadEvent& event);
  void OnDeviceConnected(wxThreadEvent& event);
  void OnDeviceDisconnected(wxThreadEvent& event);
  // Colours the file's values against the box's and repaints the page.
  void CompareVersions();
  // The main window goes while an update runs: stops what of the update may
  // still be stopped (false when nothing could be) and shows no result box
  // from then on, for the user is not there to answer it.
  bool StopForClose();

  const FirmwareFile& firmwareFile() const { return *firmwareFile_; }

  // Value labels, in the order target system, boot loader version, firmware
  // version, firmware date.
  wxStaticText* currentValues[4] = {};
  wxStaticText* fileValues[4] = {};
  wxTextCtrl* pathText = nullptr;
  wxButton* flashButton = nullptr;
  wxButton* loadButton = nullptr;
  wxGenericProgressDialog* progressDialog = nullptr;

  // Test hook: runs after each update of the progress dialog (a test
  // presses "Abort" there). The file dialog's hook is in gui/file_dialog.h.
  static void SetProgressHookForTesting(std::function<void(FlashPanel&)> hook);

 private:
  struct Pending;

  void ClearCurrentValues();
  // Whether the link is on the box the main window has selected, connected:
  // only that box's values are shown and compared.
  bool LinkOnSelectedBox() const;
  // Handles the worker events that have come, outside the dialog's update.
  void HandlePending();
  void ShowResult(int result, const wxString& text, int id);

  std::unique_ptr<FirmwareFile> firmwareFile_;
  std::unique_ptr<Pending> pending_;
  bool inDialogUpdate_ = false;  // the dialog's update runs (and may yield to further events)
  bool windowClosing_ = false;   // StopForClose was called: results are not shown
};

}  // namespace qelgui
