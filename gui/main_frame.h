// The program's one top-level window: menus, tool bar with the device choice,
// status bar and the page book. It follows the link to the box (device list,
// connected and not-connected forms) and hands the device events on.
#pragma once

#include <wx/frame.h>

#include <string>

#include "device/device_events.h"

class wxAboutDialogInfo;
class wxBookCtrlEvent;
class wxChoice;
class wxListbook;
class wxMenu;
class wxMenuItem;
class wxStaticText;
class wxStatusBar;
class wxToolBar;

namespace qelgui {

namespace cli {
class TQLXConsole;
}  // namespace cli

class CanSettingsPanel;
class CounterPanel;
class PortConfigPanel;
class SniffingPanel;
class VlanPanel;

// Menu item, tool and control ids (a menu item and a tool with the same id
// run the same command).
enum MainFrameId : int {
  ID_LOAD_CONFIG = 5000,
  ID_SAVE_CONFIG = 5003,
  ID_EXIT = 5006,
  ID_ABOUT = 5014,
  ID_WEBSITE = 6003,
  ID_DOWNLOADS = 6004,
  ID_DEVICE_CHOICE = 6005,
  ID_UPDATE_DEVICE_LIST = 6007,
  ID_STORE = 6008,
  ID_STORE_LABEL = 6009,
  ID_CONSOLE = 6010,
  ID_RESET = 6011,
  ID_FAQ = 6012,
  ID_MANUAL = 6013,
  ID_HELP = 6014,
};

// The page book's pages, by index.
enum PageIndex : int {
  kPortConfigPage = 0,
  kVlanPage = 1,
  kSniffingPage = 2,
  kCounterPage = 3,
  kCanPage = 4,
  kFirmwarePage = 5,
};

class MainFrame : public wxFrame, public zolt::DeviceEventSink {
 public:
  explicit MainFrame(const wxString& title);
  ~MainFrame() override;

  // Builds the window; called once, before it is shown.
  void CreateControls();

  // Enables the three store controls when settingsModified is set, else
  // disables them.
  void UpdateStoreButton();
  // Serial number kept with the selected device entry; empty when none.
  std::string SelectedDevice() const;
  // Queues a copy of the event to every page, first to last.
  void BroadcastToPages(const wxEvent& event);

  // Device list and connection handling (main_frame_device.cpp).
  void UpdateDeviceList();
  void ConnectSelected();
  void OnConnected();
  void OnDisconnected();

  // DeviceEventSink: called from any thread, queue events to this window.
  void PostDeviceDisconnected() override;
  void PostDeviceStatus() override;
  void PostDeviceConnected() override;
  void PostDeviceListChanged() override;

  bool settingsModified = false;

  PortConfigPanel* portConfigPage = nullptr;
  VlanPanel* vlanPage = nullptr;
  SniffingPanel* sniffingPage = nullptr;
  CounterPanel* counterPage = nullptr;
  CanSettingsPanel* canPage = nullptr;
  wxWindow* firmwarePage = nullptr;

  wxListbook* pageBook = nullptr;
  wxMenu* fileMenu = nullptr;
  wxMenu* networkMenu = nullptr;
  wxMenu* helpMenu = nullptr;
  wxChoice* deviceChoice = nullptr;
  wxStaticText* storeLabel = nullptr;
  wxStatusBar* statusBar = nullptr;
  wxToolBar* toolBar = nullptr;
  wxMenuItem* loadItem = nullptr;
  wxMenuItem* saveItem = nullptr;
  // The management console, made on the first use of the console tool and
  // kept until the process ends (main_frame_console.cpp).
  cli::TQLXConsole* console = nullptr;

  // Set while UpdateDeviceList runs, so that it never runs inside itself.
  static bool deviceListBusy;

 private:
  void CreateMenus();
  void CreateToolBarAndStatus();
  void CreatePageBook();
  void BindEvents();

  // Device list and connection handling (main_frame_device.cpp).
  void OnUpdateDeviceList(wxEvent& event);
  void OnDeviceChoice(wxCommandEvent& event);
  void OnDeviceLost(wxThreadEvent& event);
  void OnDeviceStatus(wxCommandEvent& event);
  void OnNodesChanged(wxThreadEvent& event);
  void ShowNotConnected();
  void AlignLinkWithSelection();
  void EnableConfigFileCommands(bool enable);

  void OnPageChanging(wxBookCtrlEvent& event);
  // What is being left when the Life Cycle Settings page's values are asked about.
  enum class Leaving { Page, Program };
  // "Assing changes to device?": Yes sends the Life Cycle Settings page's
  // changes, which lights the store controls; No leaves them unsent. A send
  // the box does not take whole stops at the first request it does not
  // answer and says which settings it did not take; the values stay on the
  // page as not sent, and false tells the caller to stay where the user is.
  bool AskToSendLifeCycleChanges(Leaving leaving);
  // The Life Cycle Settings page holds values that leaving the program would
  // lose unsent: changed while it is the page shown (a page left has been asked
  // about), or loaded from a file (they stay while another page is shown).
  bool HoldsUnsentLifeCycleValues() const;

  // Commands (main_frame_commands.cpp).
  void OnLoadConfiguration(wxCommandEvent& event);
  void OnSaveConfiguration(wxCommandEvent& event);
  void OnExit(wxCommandEvent& event);
  void OnAbout(wxCommandEvent& event);
  void OnWebsite(wxCommandEvent& event);
  void OnDownloads(wxCommandEvent& event);
  void OnFaq(wxCommandEvent& event);
  void OnManual(wxCommandEvent& event);
  void OnHelp(wxCommandEvent& event);
  void StoreSettingsOnDevice(wxCommandEvent& event);
  void ToggleConsole(wxCommandEvent& event);
  void ResetDevice(wxCommandEvent& event);
  void OnClose(wxCloseEvent& event);
  bool ConfirmQuitWithoutStore();
  bool RefuseCloseDuringUpdate();
  // The CAN trace window at shut-down (main_frame_can.cpp).
  void DestroyCanTraceWindow();
};

// The texts the window shows for the link.
wxString WrongFirmwareMessage();
// Shown when the window is to close while a firmware update runs.
constexpr const char* kUpdateRunningMessage =
    "A firmware update is running. Please wait until it has ended before closing the program.";

// Said when the box has not taken the Life Cycle Settings sent as the page
// or the program is left: `refused` is the first request not answered (a
// SettingsSend of the page); what was being left is not left.
wxString LifeCycleNotTakenMessage(int refused, bool leavingProgram);

// The About box's fields (main_frame_file.cpp).
wxAboutDialogInfo AboutInfo();

}  // namespace qelgui
