#include "gui/xml_config.h"

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <optional>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/file_dialog.h"
#include "gui/message_box.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/port_config_panel.h"
#include "gui/sniffing_panel.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/xml_config_dialog.h"
#include "gui/xml_config_forms.h"
#include "gui/xml_config_io.h"

namespace qelgui {

using xmlconfig::Section;

wxString NoPanelToLoadMessage() { return wxString::FromUTF8("You didn\xC2\xB4t specify any panel to load XML Config "); }

wxString NoPanelToSaveMessage() { return wxString::FromUTF8("You didn\xC2\xB4t specify any panel to save XML Config"); }

wxString SaveFailedMessage(const wxString& path, const wxString& reason) {
  return wxString::Format("The configuration could not be saved to\n%s\n\n%s\n\nAn existing file there is unchanged.",
                          path, reason);
}

ConfigManager::ConfigManager(PortConfigPanel* portConfig, SniffingPanel* sniffing, PortBasedVlanTab* portBasedVlan,
                             StaticMacAdressTab* staticMac, VlanTab* vlanTable, CanSettingsPanel* can, VlanPanel* vlan)
    : portConfigPage(portConfig),
      sniffingPage(sniffing),
      portBasedVlanTab(portBasedVlan),
      staticMacTab(staticMac),
      vlanTab(vlanTable),
      canPage(can),
      vlanPage(vlan) {}

ConfigManager::~ConfigManager() = default;

bool ConfigManager::ChoosePages(const wxString& title, const wxString& noPanelMessage) {
  dialog = std::make_unique<XmlConfigDialog>(title);
  dialog->SetBackgroundColour(wxColour(255, 255, 255));
  dialog->ShowModal();
  if (!dialog->accepted) return false;
  if (!dialog->portConfigCheck->IsChecked() && !dialog->sniffingCheck->IsChecked() &&
      !dialog->vlanCheck->IsChecked() && !dialog->lifeCycleCheck->IsChecked()) {
    ShowMessageBox(noPanelMessage, "Info", wxOK | wxICON_INFORMATION, dialog.get());
    return false;
  }
  return true;
}

void ConfigManager::SaveXmlConfig() {
  if (!ChoosePages("Save XML Config", NoPanelToSaveMessage())) return;
  // A name typed without an extension gets ".xml", so that loading lists it.
  const wxString path = ChooseFile({dialog.get(), "Save XML file", "XML files (*.xml)|*.xml",
                                    wxFD_SAVE | wxFD_OVERWRITE_PROMPT, FileKind::kConfiguration, "xml"});
  if (path.empty()) return;
  WriteXml(path);
}

void ConfigManager::OpenXmlConfig() {
  if (!ChoosePages("Open XML Config", NoPanelToLoadMessage())) return;
  // A name typed in is taken as it stands, whether the file exists or not.
  const wxString path =
      ChooseFile({dialog.get(), "Choose a file to open", "*.xml", wxFD_OPEN, FileKind::kConfiguration});
  if (path.empty()) return;
  LoadXml(path);
}

void ConfigManager::WriteXml(const wxString& path) {
  if (!dialog) return;
  std::vector<Section> sections;
  if (dialog->portConfigCheck->IsChecked() && portConfigPage) {
    portConfigPage->RefreshAllRegisters();
    sections.push_back(xmlconfig::PortConfigLayout());
    writePortConfig(sections.back(), *portConfigPage);
  }
  if (dialog->sniffingCheck->IsChecked() && sniffingPage) {
    sniffingPage->RefreshAllRegisters();
    sections.push_back(xmlconfig::SniffingLayout());
    writeSniffing(sections.back(), *sniffingPage);
  }
  if (dialog->vlanCheck->IsChecked() && HasVlanTabs()) {
    RefreshVlanTabs();
    sections.push_back(VlanLayoutOf(*staticMacTab, *vlanTab));
    writeVlan(sections.back(), *portBasedVlanTab, *staticMacTab, *vlanTab);
  }
  if (dialog->lifeCycleCheck->IsChecked() && canPage) {
    // The file gets the box's settings: the page reads the box, which
    // replaces changes not yet sent. Settings loaded from a file and not yet
    // sent are the exception: the page shows them again afterwards.
    std::optional<Section> loaded;
    if (canPage->HoldsLoadedSettings()) {
      loaded = xmlconfig::LifeCycleLayout();
      writeLifeCycle(*loaded, *canPage);
    }
    canPage->RefreshAllRegisters();
    sections.push_back(xmlconfig::LifeCycleLayout());
    writeLifeCycle(sections.back(), *canPage);
    if (loaded) PutLoadedLifeCycle(*loaded);
  }

  std::string reason;
  const std::string target(path.fn_str());
  if (target.empty()) {
    reason = "The file name cannot be used.";
  } else if (xmlconfig::ReplaceFile(target, xmlconfig::PrintConfig(sections), &reason)) {
    return;
  }
  ShowMessageBox(SaveFailedMessage(path, FromFileText(reason)), "Error", wxOK | wxICON_ERROR, dialog.get());
}

void ConfigManager::LoadXml(const wxString& path) {
  if (!dialog) return;
  std::string bytes;
  const std::string source(path.fn_str());
  if (!source.empty()) xmlconfig::ReadFileBytes(source, &bytes);  // unreadable: nothing to read
  const xmlconfig::ConfigDocument document(bytes);

  if (dialog->portConfigCheck->IsChecked() && portConfigPage) {
    portConfigPage->RefreshAllRegisters();
    Section section = xmlconfig::PortConfigLayout();
    if (document.ReadSection(section)) readPortConfig(section, *portConfigPage);
    portConfigPage->ApplyAllRegisters();
    portConfigPage->Invalidate();  // the greying follows the loaded auto-negotiation
  }
  if (dialog->sniffingCheck->IsChecked() && sniffingPage) {
    sniffingPage->RefreshAllRegisters();
    Section section = xmlconfig::SniffingLayout();
    if (document.ReadSection(section)) readSniffing(section, *sniffingPage);
    sniffingPage->ApplyAllRegisters();
  }
  if (dialog->vlanCheck->IsChecked() && HasVlanTabs()) {
    RefreshVlanTabs();
    Section section = VlanLayoutOf(*staticMacTab, *vlanTab);
    const bool loaded = document.ReadSection(section);
    if (loaded) readVlan(section, *portBasedVlanTab, *staticMacTab, *vlanTab);
    // The matrix goes to the box as if a box had changed, which also marks
    // the settings modified. The table tabs hold no register-bound controls:
    // their loaded rows stay in the grids until the tabs write them. A matrix
    // neither read from the box nor loaded is the boxes as built: writing it
    // would cut every port off from the others.
    if (loaded || !portBasedVlanTab->needsRefresh) {
      wxCommandEvent changed(wxEVT_CHECKBOX);
      portBasedVlanTab->OnCheckBox(changed);
    }
    staticMacTab->ApplyAllRegisters();
    vlanTab->ApplyAllRegisters();
  }
  if (dialog->lifeCycleCheck->IsChecked() && canPage) {
    canPage->RefreshAllRegisters();
    Section section = xmlconfig::LifeCycleLayout();
    if (document.ReadSection(section)) PutLoadedLifeCycle(section);
    // Writes nothing: the loaded values stay on the page until it is sent.
    canPage->ApplyAllRegisters();
  }
}

void ConfigManager::PutLoadedLifeCycle(const Section& section) {
  readLifeCycle(section, *canPage);
  // The loader's choices and buttons raised no events: the page takes them
  // over, so that what it sends later is what it shows.
  canPage->TakeOverShownSettings();
  // Turning to the page must not read them away again.
  canPage->HoldLoadedSettings();
}

void ConfigManager::RefreshVlanTabs() {
  staticMacTab->RefreshAllRegisters();
  vlanTab->RefreshAllRegisters();
  portBasedVlanTab->RefreshAllRegisters();
}

}  // namespace qelgui
