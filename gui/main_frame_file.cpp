// The main window's commands for configuration files, the maker's web pages,
// the About box and resetting the box.
#include <wx/aboutdlg.h>
#include <wx/icon.h>
#include <wx/intl.h>
#include <wx/listbook.h>
#include <wx/utils.h>

#include "device/update_guard.h"
#include "device/zolt_device.h"
#include "gui/app_context.h"
#include "gui/bitmap_cache.h"
#include "gui/control_frame.h"
#include "gui/main_frame.h"
#include "gui/vlan_panel.h"
#include "gui/web_links.h"
#include "gui/xml_config.h"
#include "gui/request_batch.h"

namespace qelgui {

namespace {

// A manager over the main window's pages, for one command.
ConfigManager ManagerFor(MainFrame& frame) {
  VlanPanel* vlan = frame.vlanPage;
  return ConfigManager(frame.portConfigPage, frame.sniffingPage, vlan->portBasedVlanTab, vlan->staticMacTab,
                       vlan->vlanTab, frame.canPage, vlan);
}

}  // namespace

void MainFrame::OnLoadConfiguration(wxCommandEvent&) { ManagerFor(*this).OpenXmlConfig(); }

void MainFrame::OnSaveConfiguration(wxCommandEvent&) { ManagerFor(*this).SaveXmlConfig(); }

void MainFrame::OnWebsite(wxCommandEvent&) { OpenWebLink(kWebsiteAddress); }

void MainFrame::OnDownloads(wxCommandEvent&) { OpenWebLink(kDownloadsAddress); }

void MainFrame::OnFaq(wxCommandEvent&) { OpenWebLink(kFaqAddress); }

void MainFrame::OnManual(wxCommandEvent&) { OpenWebLink(kManualAddress); }

wxAboutDialogInfo AboutInfo() {
  wxAboutDialogInfo info;
  wxIcon icon;
  icon.CopyFromBitmap(BitmapCache().GetBitmap("LOGO"));
  info.SetIcon(icon);
  info.SetName(_("ZOLT Quillon"));
  info.SetVersion(kProgramVersion);
  info.SetCopyright(kMakerContactBlock);
  return info;
}

// On this toolkit the About box is the desktop's own, and modeless.
void MainFrame::OnAbout(wxCommandEvent&) { wxAboutBox(AboutInfo(), nullptr); }

void MainFrame::ResetDevice(wxCommandEvent&) {
  // The flashing thread owns the link while an update runs.
  if (zolt::FirmwareUpdateGuard::Running()) return;
  wxWindowDisabler disabler;
  wxBusyCursor busy;
  zolt::ZOLTDevice::GetInstance().HardReset();  // a failed reset shows in the reads that follow
  RequestBatch batch;  // the pages' reads, as after a connect
  for (size_t i = 0; i < pageBook->GetPageCount(); ++i) {
    if (auto* page = controls::AsControlFrame(pageBook->GetPage(i))) {
      page->RefreshAllRegisters();
      page->Invalidate();
    }
  }
}

}  // namespace qelgui
