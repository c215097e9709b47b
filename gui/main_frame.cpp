/*
 * Builds the main window in a fixed order: menus, tool bar and status bar, page book, then event
 * bindings. It makes the window the device singleton's owner and the device watcher's target.
 * Device threads reach the window only through the Post methods, which queue events that the bound
 * handlers run on the GUI thread. Page changes are checked here: leaving the Life Cycle page with
 * changes asks to send them, and entering a page while connected refreshes it inside one request
 * batch. The destructor undoes both ties, after waiting for a running firmware update to end.
 */
#include "gui/main_frame.h"

#include <wx/choice.h>
#include <wx/icon.h>
#include <wx/imaglist.h>
#include <wx/listbook.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/statusbr.h>
#include <wx/toolbar.h>
#include <wx/utils.h>

#include "gui/app_context.h"
#include "gui/bitmap_cache.h"
#include "device/switchlib/commands.h"
#include "device/update_guard.h"
#include "device/zolt_device.h"
#include "gui/can_settings_panel.h"
#include "gui/control_frame.h"
#include "gui/counter_panel.h"
#include "gui/device_events_wx.h"
#include "gui/device_watcher.h"
#include "gui/firmware_page_slot.h"
#include "gui/gtk_style.h"
#include "gui/message_box.h"
#include "gui/port_config_panel.h"
#include "gui/sniffing_panel.h"
#include "gui/vlan_panel.h"
#include "gui/request_batch.h"

namespace qelgui {

namespace {

// Given both to the toolkit and, as CSS, to GTK, where the toolkit's colour alone is not drawn.
const wxColour kToolBarColour(174, 199, 240);
const wxColour kPageListColour(174, 199, 229);
constexpr int kWindowWidth = 1150;
constexpr int kWindowHeight = 730;

wxBitmap Image(const char* name) { return BitmapCache().GetBitmap(name); }

}  // namespace

// No resize border and no maximize box, so the size that CreateControls sets at its end is the one
// the window keeps.
MainFrame::MainFrame(const wxString& title)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxSYSTEM_MENU | wxMINIMIZE_BOX | wxCLOSE_BOX | wxCLIP_CHILDREN, "frame") {}

MainFrame::~MainFrame() {
  // A running firmware update posts to this window until its end; what of
  // it may still be stopped is stopped first.
  if (zolt::FirmwareUpdateGuard::Running()) CancelFirmwareUpdate(firmwarePage);
  while (zolt::FirmwareUpdateGuard::Running()) wxMilliSleep(10);
  // Cleared only while it still points here, so a main window registered later is left alone.
  if (AppContext::mainFrame == this) AppContext::mainFrame = nullptr;
  // From here on the watcher queues nothing to this window, which is going away.
  DeviceWatcher::ClearTarget(this);
  auto& device = zolt::ZOLTDevice::GetInstance();
  // The link is dropped only when this window owns the device; another owner keeps it.
  if (device.GetOwner() == this) {
    // No receive thread may still hold this window as its target: stop it.
    device.SetOwner(nullptr);
    device.Disconnect();
  }
}

void MainFrame::CreateControls() {
  // A cache is built and dropped here, before any image is asked for below.
  BitmapCache();
  // Makes this window the device's owner, which the destructor checks before disconnecting.
  zolt::ZOLTDevice::GetInstance().SetOwner(this);

  wxIcon icon;
  icon.CopyFromBitmap(Image("LOGO"));
  SetIcon(icon);

  CreateMenus();
  CreateToolBarAndStatus();
  CreatePageBook();
  BindEvents();

  // Set only after BindEvents, so each event the watcher queues finds its handler.
  DeviceWatcher::SetTarget(this);
  // The window starts in its not-connected form, whatever the device's state; a later connected
  // event changes that.
  OnDisconnected();
  SetSize(kWindowWidth, kWindowHeight);
}

void MainFrame::CreateMenus() {
  // Must run before the first menu is made.
  gtkstyle::ShowMenuImages();
  // Returns the appended item, so loadItem and saveItem can be kept. An image the cache cannot
  // give leaves the item without one.
  auto add = [](wxMenu* menu, int id, const wxString& text, const wxString& help, const char* image) {
    auto* item = new wxMenuItem(menu, id, text, help, wxITEM_NORMAL);
    // The image must be set before the item is appended.
    const wxBitmap bitmap = Image(image);
    if (bitmap.IsOk()) item->SetBitmap(bitmap);
    menu->Append(item);
    return item;
  };

  fileMenu = new wxMenu;
  loadItem = add(fileMenu, ID_LOAD_CONFIG, "L&oad configuration file\tAlt-L", "Load configuration file", "OPENCONFIG");
  saveItem =
      add(fileMenu, ID_SAVE_CONFIG, "S&ave configuration to a file\tAlt-S", "Save configuration to file", "SAVECONFIG");
  fileMenu->AppendSeparator();
  add(fileMenu, ID_EXIT, "E&xit\tAlt-X", "Quit this program", "EXIT");

  networkMenu = new wxMenu;
  add(networkMenu, ID_STORE, "Store Settings", "Store Settings on device", "STORE_RED");
  // Starts disabled; UpdateStoreButton turns it on together with the tool and the label.
  networkMenu->Enable(ID_STORE, false);

  helpMenu = new wxMenu;
  add(helpMenu, ID_WEBSITE, "Website", "Show Velloq website", "HOME");
  add(helpMenu, ID_FAQ, "FAQs", "Show FAQs", "FAQ");
  add(helpMenu, ID_DOWNLOADS, "Downloads", "Show Downloads", "DOWNLOAD");
  add(helpMenu, ID_MANUAL, "Manual Pages", "Show Manual Pages", "GUIDE");
  add(helpMenu, ID_HELP, "Help", "Show Help..", "HELPWINDOW");
  helpMenu->AppendSeparator();
  add(helpMenu, ID_ABOUT, "&About...\tF1", "Show about dialog", "INFO");

  auto* menuBar = new wxMenuBar;
  menuBar->Append(fileMenu, "&File");
  menuBar->Append(networkMenu, "&Network");
  menuBar->Append(helpMenu, "&Help");
  SetMenuBar(menuBar);
}

void MainFrame::CreateToolBarAndStatus() {
  statusBar = CreateStatusBar(3, wxSTB_SIZEGRIP, wxID_ANY, "mainStatusBar");
  // A width of -1 for each of the three fields shares the bar's width equally among them.
  const int widths[3] = {-1, -1, -1};
  statusBar->SetStatusWidths(3, widths);
  // Field 2 is the right-most one.
  statusBar->SetStatusText("Not connected", 2);
  // The three fields show the box's state. The frame would put the help of
  // a highlighted menu item or a hovered tool into the first one, over the
  // hardware version, and not always bring it back: the help is shown
  // nowhere there (a tool names itself in its tooltip).
  SetStatusBarPane(-1);

  toolBar = CreateToolBar(wxTB_DEFAULT_STYLE, wxID_ANY, "toolbar");
  toolBar->AddSeparator();
  deviceChoice = new wxChoice(toolBar, ID_DEVICE_CHOICE, wxDefaultPosition, wxSize(300, 25), 0, nullptr, 0,
                              wxDefaultValidator, "choice");
  toolBar->AddControl(deviceChoice);
  toolBar->AddTool(ID_UPDATE_DEVICE_LIST, "update device list", Image("UPDATE"), "update device list");
  toolBar->AddSeparator();
  toolBar->AddTool(ID_LOAD_CONFIG, "load configuration file", Image("OPENCONFIG"), "Load configuration file");
  toolBar->AddTool(ID_SAVE_CONFIG, "save configuration to a file", Image("SAVECONFIG"),
                   "Save configuration to a file");
  toolBar->AddSeparator();
  toolBar->AddTool(ID_STORE, "Store", Image("STORE_RED"), "Store settings on device");
  storeLabel = new wxStaticText(toolBar, ID_STORE_LABEL, " STORE ", wxDefaultPosition, wxDefaultSize, 0, "staticText");
  toolBar->AddControl(storeLabel);
  storeLabel->SetFont(wxFont(10, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
  storeLabel->SetForegroundColour(wxColour("orange"));
  // The label's orange would otherwise stay while it is disabled.
  gtkstyle::GreyWhenDisabled(storeLabel);
  // Disabled to match the store tool and menu item until settingsModified is set.
  storeLabel->Disable();
  toolBar->EnableTool(ID_STORE, false);
  toolBar->AddSeparator();
  toolBar->AddTool(ID_ABOUT, "About..", Image("INFO"), "About..");
  toolBar->AddTool(ID_DOWNLOADS, "Downloads", Image("DOWNLOAD"), "Show Downloads");
  toolBar->AddTool(ID_WEBSITE, "Website", Image("HOME"), "Show ZOLT Quillon website");
  toolBar->AddTool(ID_HELP, "Help", Image("HELPWINDOW"), "Show Help");
  toolBar->AddSeparator();
  toolBar->AddTool(ID_RESET, "Reset", Image("RESET"), "Reset ZOLT Quillon");
  if (AppContext::IsConsoleEnabled()) {
    // The tool exists only with the console enabled; ToggleConsole is bound to its id either way.
    toolBar->AddCheckTool(ID_CONSOLE, "Console", Image("CONSOLE"), wxNullBitmap, "Management Console");
  }
  toolBar->AddSeparator();
  toolBar->AddTool(ID_EXIT, "E&xit\tAlt-X", Image("EXIT"), "Quit this program");
  toolBar->SetBackgroundColour(kToolBarColour);
  // The toolkit's colour is set first, then the CSS for GTK; Realize comes last, once every tool
  // is added.
  gtkstyle::SetToolBarBackground(toolBar, kToolBarColour);
  toolBar->Realize();
}

void MainFrame::CreatePageBook() {
  pageBook = new wxListbook(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLB_LEFT, "");
  pageBook->SetBackgroundColour(*wxWHITE);
  pageBook->GetListView()->SetBackgroundColour(kPageListColour);

  // 32x32 images with masks, added in page order. The fifth, CANSETTINGS, is image 4, which is
  // kCanPage, the image index its page is added with.
  auto* images = new wxImageList(32, 32, true);
  for (const char* name : {"PORTCONFIG", "VLAN", "SNIFFING", "COUNTER", "CANSETTINGS", "SOFTWAREUPDATE"}) {
    images->Add(Image(name));
  }
  // Assign hands ownership of the list to the book.
  pageBook->AssignImageList(images);

  portConfigPage = new PortConfigPanel(pageBook);
  vlanPage = new VlanPanel(pageBook);
  sniffingPage = new SniffingPanel(pageBook);
  counterPage = new CounterPanel(pageBook);
  canPage = new CanSettingsPanel(pageBook);
  // The firmware update's page when its factory was set, otherwise an empty panel.
  firmwarePage = CreateFirmwarePage(pageBook);

  // Only the first page is selected; each page's image index equals its PageIndex.
  pageBook->AddPage(portConfigPage, "Port Config", true, kPortConfigPage);
  pageBook->AddPage(vlanPage, "VLAN", false, kVlanPage);
  pageBook->AddPage(sniffingPage, "Sniffing", false, kSniffingPage);
  pageBook->AddPage(counterPage, "Counter", false, kCounterPage);
  pageBook->AddPage(canPage, "Life Cycle Settings", false, kCanPage);
  pageBook->AddPage(firmwarePage, "Firmware Flash", false, kFirmwarePage);
}

void MainFrame::BindEvents() {
  Bind(wxEVT_MENU, &MainFrame::OnLoadConfiguration, this, ID_LOAD_CONFIG);
  Bind(wxEVT_MENU, &MainFrame::OnSaveConfiguration, this, ID_SAVE_CONFIG);
  Bind(wxEVT_MENU, &MainFrame::OnExit, this, ID_EXIT);
  Bind(wxEVT_MENU, &MainFrame::OnAbout, this, ID_ABOUT);
  Bind(wxEVT_MENU, &MainFrame::OnWebsite, this, ID_WEBSITE);
  Bind(wxEVT_MENU, &MainFrame::OnDownloads, this, ID_DOWNLOADS);
  Bind(wxEVT_MENU, &MainFrame::OnFaq, this, ID_FAQ);
  Bind(wxEVT_MENU, &MainFrame::OnUpdateDeviceList, this, ID_UPDATE_DEVICE_LIST);
  Bind(wxEVT_MENU, &MainFrame::OnManual, this, ID_MANUAL);
  Bind(wxEVT_MENU, &MainFrame::OnHelp, this, ID_HELP);
  // Bound once the pages are in: adding them is no page change of the user's.
  pageBook->Bind(wxEVT_LISTBOOK_PAGE_CHANGING, &MainFrame::OnPageChanging, this);
  // The connected event carries nothing that is needed, so a lambda drops it.
  Bind(EVT_DEVICE_CONNECTED, [this](wxThreadEvent&) { OnConnected(); });
  Bind(EVT_DEVICE_DISCONNECTED, &MainFrame::OnDeviceLost, this);
  Bind(EVT_DEVICE_STATUS, &MainFrame::OnDeviceStatus, this);
  // Shares the handler with the update tool; OnUpdateDeviceList takes a wxEvent, so both event
  // kinds fit.
  Bind(EVT_DEVICE_LIST_CHANGED, &MainFrame::OnUpdateDeviceList, this);
  Bind(EVT_DEVICE_NODES_CHANGED, &MainFrame::OnNodesChanged, this);
  Bind(wxEVT_MENU, &MainFrame::StoreSettingsOnDevice, this, ID_STORE);
  Bind(wxEVT_MENU, &MainFrame::ToggleConsole, this, ID_CONSOLE);
  Bind(wxEVT_MENU, &MainFrame::ResetDevice, this, ID_RESET);
  Bind(wxEVT_CHOICE, &MainFrame::OnDeviceChoice, this, ID_DEVICE_CHOICE);
  Bind(wxEVT_CLOSE_WINDOW, &MainFrame::OnClose, this);
}

void MainFrame::UpdateStoreButton() {
  // Enables or disables the tool, the label and the menu item together, so the three never
  // disagree.
  const bool enable = settingsModified;
  toolBar->EnableTool(ID_STORE, enable);
  storeLabel->Enable(enable);
  networkMenu->Enable(ID_STORE, enable);
}

std::string MainFrame::SelectedDevice() const {
  const int selected = deviceChoice->GetSelection();
  // Nothing selected, or an entry without string client data, both give an empty serial.
  if (selected == wxNOT_FOUND) return std::string();
  auto* serial = dynamic_cast<wxStringClientData*>(deviceChoice->GetClientObject(selected));
  return serial ? serial->GetData().utf8_string() : std::string();
}

void MainFrame::BroadcastToPages(const wxEvent& event) {
  // wxPostEvent queues a copy for each page, so each page handles its own event later on the GUI
  // thread.
  for (size_t i = 0; i < pageBook->GetPageCount(); ++i) wxPostEvent(pageBook->GetPage(i), event);
}

void MainFrame::OnPageChanging(wxBookCtrlEvent& event) {
  const int leaving = event.GetOldSelection();
  const int entering = event.GetSelection();
  // Leaving one page and entering the next ask the box as one batch: once it
  // has stopped answering, nothing more is asked.
  RequestBatch batch;
  // A send that failed keeps the user on the page with the values it holds.
  if (leaving == kCanPage && canPage->modified && !AskToSendLifeCycleChanges(Leaving::Page)) {
    // Veto keeps the Life Cycle page shown with its unsent values.
    event.Veto();
    return;
  }
  const bool connected = zolt::ZOLTDevice::GetInstance().GetState() == zolt::kStateConnected;
  // Without a link, no page is refreshed and no trace is stopped.
  if (!connected) return;
  // These two pages re-read the box's registers and are redrawn on entry.
  if (entering == kSniffingPage || entering == kPortConfigPage) {
    auto* page = controls::AsControlFrame(pageBook->GetPage(entering));
    page->RefreshAllRegisters();
    page->Invalidate();
  }
  // Entering the Life Cycle page refreshes it. Entering any other page stops the CAN trace, unless
  // the batch has already found the box silent.
  if (entering == kCanPage) {
    canPage->RefreshOnEnter();
  } else if (!batch.BoxSilent()) {
    can_trace_stop();
  }
}

bool MainFrame::AskToSendLifeCycleChanges(Leaving leaving) {
  // Any answer but Yes counts as leaving the values unsent, and the caller goes on.
  if (ShowMessageBox("Assing changes to device?", "Changes made", wxYES_NO, this) != wxYES) return true;
  const int refused = canPage->SendSettingsUntilRefused();
  // kAllSettingsTaken means every request was answered.
  if (refused == kAllSettingsTaken) return true;
  // The message tells leaving the program apart from leaving the page, because each has its own
  // way to try again.
  ShowMessageBox(LifeCycleNotTakenMessage(refused, leaving == Leaving::Program), "Error", wxOK | wxICON_ERROR, this);
  return false;
}

wxString LifeCycleNotTakenMessage(int refused, bool leavingProgram) {
  // When refused is kSettingsSendCount - 1, the last request, the single-setting text is used. Any
  // earlier request also means that the requests after it were never sent.
  wxString message = refused + 1 < kSettingsSendCount
                         ? "The box did not take these Life Cycle Settings (it did not answer the first; "
                           "the others were not sent):\n"
                         : "The box did not take this Life Cycle setting (it did not answer):\n";
  // Names the settings from the refused request on.
  message += SettingsSentFrom(refused);
  message += "\nThey stay on the Life Cycle Settings page, not sent";
  message += leavingProgram ? ", and the program stays open. Exit again to send them again, or answer No "
                              "to leave without sending them."
                            : ". \"Apply Settings\" sends them again; leaving the page and answering No "
                              "leaves them unsent.";
  return message;
}

// Each Post method queues a new heap event, which wxQueueEvent takes over. This lets other threads
// call them.
void MainFrame::PostDeviceDisconnected() { wxQueueEvent(this, new wxThreadEvent(EVT_DEVICE_DISCONNECTED, wxID_ANY)); }

// Posted as a command event with id 0, the event type OnDeviceStatus takes.
void MainFrame::PostDeviceStatus() { wxQueueEvent(this, new wxCommandEvent(EVT_DEVICE_STATUS, 0)); }

void MainFrame::PostDeviceConnected() { wxQueueEvent(this, new wxThreadEvent(EVT_DEVICE_CONNECTED, wxID_ANY)); }

void MainFrame::PostDeviceListChanged() {
  wxQueueEvent(this, new wxThreadEvent(EVT_DEVICE_LIST_CHANGED, wxID_ANY));
}

}  // namespace qelgui
