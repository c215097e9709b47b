#include "gui/xml_config.h"

#include <wx/checkbox.h>
#include <wx/event.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/file_dialog.h"
#include "gui/message_box.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/port_config_panel.h"
#include "gui/request_batch.h"
#include "gui/sniffing_panel.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/xml_config_dialog.h"
#include "gui/xml_config_forms.h"
#include "gui/xml_config_io.h"

namespace qelgui {

using xmlconfig::Section;

namespace {

// The file's highest VLAN row as a message names it: whole while it is
// short enough to read, else its first digits and how many there are.
wxString LastVlanRowShown(const LoadOutcome& outcome) {
  if (outcome.lastVlanRow.empty()) return wxString::Format("V%zu", outcome.vlanRowsInFile - 1);
  constexpr size_t kShownDigits = 20;
  const size_t digits = outcome.lastVlanRow.length() - 1;
  if (digits <= kShownDigits) return outcome.lastVlanRow;
  return wxString::Format("%s... (a number of %zu digits, far too large)",
                          outcome.lastVlanRow.Left(1 + kShownDigits), digits);
}

wxString Listed(const std::vector<wxString>& pages) {
  wxString list;
  for (const wxString& page : pages) list += (list.empty() ? "" : ", ") + page;
  return list;
}

// The rows a load did not read, as the file names them, the first few and
// how many more.
wxString UnreadListed(const xmlconfig::UnreadRows& rows) {
  std::vector<wxString> names;
  for (const std::string& name : rows.shown) names.push_back(FromFileText(name));
  wxString list = Listed(names);
  if (rows.count > rows.shown.size()) list += wxString::Format(" and %zu more", rows.count - rows.shown.size());
  return list;
}

}  // namespace

wxString NoPanelToLoadMessage() { return wxString::FromUTF8("You didn\xC2\xB4t specify any panel to load XML Config "); }

wxString NoPanelToSaveMessage() { return wxString::FromUTF8("You didn\xC2\xB4t specify any panel to save XML Config"); }

wxString SaveFailedMessage(const wxString& path, const wxString& reason) {
  return wxString::Format("The configuration could not be saved to\n%s\n\n%s\n\nAn existing file there is unchanged.",
                          path, reason);
}

wxString LoadFailedMessage(const wxString& path, const wxString& reason) {
  return wxString::Format("The configuration could not be loaded from\n%s\n\n%s", path, reason);
}

wxString LoadPartlyMessage(const wxString& path, const wxString& reason) {
  return wxString::Format("The configuration was loaded only in part from\n%s\n\n%s", path, reason);
}

wxString NotTakenReason(const std::vector<wxString>& notTaken) {
  if (notTaken.empty()) return wxString();
  wxString list;
  for (size_t i = 0; i < notTaken.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == notTaken.size() ? " and " : ", ") + notTaken[i];
  }
  return "The device did not take " + list + "; the pages show what it runs.";
}

wxString UnsentReason(const std::vector<wxString>& pages) {
  if (pages.empty()) return wxString();
  wxString list;
  for (size_t i = 0; i < pages.size(); ++i) {
    list += (i == 0 ? "" : i + 1 == pages.size() ? " and " : ", ") + pages[i];
  }
  return "The device stopped answering: the loaded settings of " + list +
         " were not all sent to it. The pages show them as loaded; what the device runs was not read.";
}

wxString LoadProblemMessage(const wxString& path, const LoadOutcome& outcome) {
  if (!outcome.unreadable.empty()) return LoadFailedMessage(path, outcome.unreadable);
  if (outcome.empty) return LoadFailedMessage(path, "It is empty.");
  std::vector<wxString> partly;
  if (!outcome.wellFormed) {
    wxString reason;
    if (outcome.nestedTooDeep) {
      reason = wxString::Format(
          "It is nested too deep: its element on line %d lies inside %d others, and this program reads no deeper "
          "(configuration files nest 4 deep).",
          outcome.faultLine, xmlconfig::kMostEnclosingElements + 1);
    } else if (outcome.faultLine > 0) {
      reason = wxString::Format("It is not well-formed XML: the fault is on line %d.", outcome.faultLine);
    } else {
      reason = "It is not well-formed XML.";
    }
    if (outcome.loadedPages.empty()) return LoadFailedMessage(path, reason);
    partly.push_back(reason + " The sections that end before " + (outcome.nestedTooDeep ? "it" : "the fault") +
                     " were loaded (" + Listed(outcome.loadedPages) + "), the rest was not.");
  } else if (outcome.loadedPages.empty() && !outcome.chosenPages.empty()) {
    return LoadFailedMessage(path, "It holds no section for the pages chosen (" + Listed(outcome.chosenPages) + ").");
  }
  if (!outcome.notTaken.empty()) partly.push_back(NotTakenReason(outcome.notTaken));
  if (!outcome.unsent.empty()) partly.push_back(UnsentReason(outcome.unsent));
  if (outcome.vlanRowsInFile > 0) {
    partly.push_back(wxString::Format(
        "Its VLAN table has rows up to %s; the VLAN Table tab holds %d rows at most. The rows from V%d on were "
        "not loaded.",
        LastVlanRowShown(outcome), kMaxVlanGridRows, kMaxVlanGridRows));
  }
  const xmlconfig::UnreadRows& staticMacRows = outcome.unreadStaticMacRows;
  if (staticMacRows.count > 0) {
    partly.push_back("Its static MAC table has rows that were not loaded: " + UnreadListed(staticMacRows) +
                     ". The Static MAC Address Table has the rows " + FromFileText(staticMacRows.firstRow) + " to " +
                     FromFileText(staticMacRows.lastRow) + ", each named once.");
  }
  if (outcome.unreadVlanRows.count > 0) {
    partly.push_back("Its VLAN table has rows that were not loaded: " + UnreadListed(outcome.unreadVlanRows) +
                     ". VLAN rows are named V0, V1, V2 and so on, without leading zeros, each once.");
  }
  if (partly.empty()) return wxString();
  wxString reasons;
  for (const wxString& reason : partly) reasons += (reasons.empty() ? "" : "\n\n") + reason;
  return LoadPartlyMessage(path, reasons);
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
  RequestBatch batch;  // the pages' reads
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
  std::string unreadable;  // why the file could not be read
  const std::string source(path.fn_str());
  if (source.empty()) {
    unreadable = "The file name cannot be used.";
  } else {
    xmlconfig::ReadFileBytes(source, &bytes, &unreadable);
  }
  const xmlconfig::ConfigDocument document(bytes);
  // The file is looked at before any page is touched: a page is read, set
  // and applied only when the file holds its section, and a file that holds
  // none of the chosen pages' sections changes nothing at all.
  LoadOutcome outcome;
  outcome.unreadable = FromFileText(unreadable.empty() ? document.Refusal() : unreadable);
  outcome.empty = bytes.empty();
  outcome.wellFormed = document.WellFormed();
  outcome.faultLine = document.FaultLine();
  outcome.nestedTooDeep = document.NestedTooDeep();
  outcome.lastVlanRow = FromFileText(document.LastVlanRowName());
  auto holds = [&](const wxCheckBox* check, bool page, const char* sectionName) {
    if (!check->IsChecked() || !page) return false;
    outcome.chosenPages.push_back(check->GetLabel());
    if (!document.HasSection(sectionName)) return false;
    outcome.loadedPages.push_back(check->GetLabel());
    return true;
  };
  const bool portConfig = holds(dialog->portConfigCheck, portConfigPage != nullptr, xmlconfig::kPortConfigSection);
  const bool sniffing = holds(dialog->sniffingCheck, sniffingPage != nullptr, xmlconfig::kSniffingSection);
  const bool vlan = holds(dialog->vlanCheck, HasVlanTabs(), xmlconfig::kVlanSection);
  const bool lifeCycle = holds(dialog->lifeCycleCheck, canPage != nullptr, xmlconfig::kLifeCycleSection);
  if (outcome.loadedPages.empty()) {
    const wxString message = LoadProblemMessage(path, outcome);
    if (!message.empty()) ShowMessageBox(message, "Error", wxOK | wxICON_ERROR, dialog.get());
    return;
  }

  // A Port Config, Sniffing or VLAN page applied below has sent the box
  // values that a store keeps: the store controls light. Life Cycle values
  // light them only once they are sent.
  // The pages' reads and writes are one batch: once the box has stopped
  // answering, nothing more is asked, and what was not sent is named.
  RequestBatch batch;
  if (portConfig) {
    portConfigPage->RefreshAllRegisters();
    Section section = xmlconfig::PortConfigLayout();
    document.ReadSection(section);
    readPortConfig(section, *portConfigPage);
    portConfigPage->ApplyAllRegisters();
    if (portConfigPage->applyStopped) outcome.unsent.push_back(dialog->portConfigCheck->GetLabel());
    portConfigPage->Invalidate();  // the greying follows the loaded auto-negotiation
    portConfigPage->ReportSettingsChanged();
  }
  if (sniffing) {
    sniffingPage->RefreshAllRegisters();
    Section section = xmlconfig::SniffingLayout();
    document.ReadSection(section);
    readSniffing(section, *sniffingPage);
    sniffingPage->ApplyAllRegisters();
    if (sniffingPage->applyStopped) outcome.unsent.push_back(dialog->sniffingCheck->GetLabel());
    // The greying follows the loaded sniffer port, as when the page is
    // entered: without it, rows the loaded port leaves usable stay greyed,
    // and a row that should be greyed takes a choice that then snaps back.
    sniffingPage->Invalidate();
    sniffingPage->ReportSettingsChanged();
  }
  if (vlan) {
    RefreshVlanTabs();
    // A file that holds VLAN table rows sets the whole table: the grid shows
    // exactly the file's rows, nothing of the box's or an earlier file's
    // behind them. A file without any leaves every row of the grid as it is.
    const size_t fileRows = document.VlanRows();
    if (fileRows > static_cast<size_t>(kMaxVlanGridRows)) outcome.vlanRowsInFile = fileRows;
    if (fileRows > 0) vlanTab->FitVlanGridToFile(fileRows);
    Section section = VlanLayoutOf(*staticMacTab, *vlanTab);
    document.ReadSection(section);
    outcome.unreadStaticMacRows = document.UnreadStaticMacRows(section);
    outcome.unreadVlanRows = document.UnreadVlanRows(section, kMaxVlanGridRows);
    readVlan(section, *portBasedVlanTab, *staticMacTab, *vlanTab);
    // A loaded 802.1Q tick reaches the box as a click on it does, so that
    // the tick, the box and the grids' greying agree.
    if (VlanSwitchLoaded(section, *staticMacTab, *vlanTab) && !vlanTab->ApplyLoadedVlanSwitch()) {
      outcome.notTaken.push_back("the 802.1Q tick (VLAN Table tab)");
    }
    // The matrix goes to the box as a click on a box does, which also marks
    // the settings modified; a row with a box neither read from the box nor
    // loaded is not written (it would cut its port off from the others). The
    // table tabs hold no register-bound controls: their loaded rows stay in
    // the grids until the tabs write them.
    const std::vector<wxString> rows = portBasedVlanTab->ApplyLoadedMatrix();
    if (!rows.empty()) {
      wxString names;
      for (const wxString& row : rows) names += (names.empty() ? "" : ", ") + row;
      outcome.notTaken.push_back(
          wxString::Format("the Port Based VLAN matrix's %s %s", rows.size() == 1 ? "row" : "rows", names));
    }
    staticMacTab->ApplyAllRegisters();
    vlanTab->ApplyAllRegisters();
  }
  if (lifeCycle) {
    canPage->RefreshAllRegisters();
    Section section = xmlconfig::LifeCycleLayout();
    document.ReadSection(section);
    PutLoadedLifeCycle(section);
    // Writes nothing: the loaded values stay on the page until it is sent,
    // and the store controls light when they are.
    canPage->ApplyAllRegisters();
  }

  // Said once the pages show what the load left on them.
  const wxString message = LoadProblemMessage(path, outcome);
  if (!message.empty()) ShowMessageBox(message, "Error", wxOK | wxICON_ERROR, dialog.get());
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
