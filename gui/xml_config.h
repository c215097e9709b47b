// Configuration files: the settings of up to four pages (Port Config,
// Sniffing, VLAN with three of its tabs, Life Cycle Settings) saved to an
// XML file and loaded back. One manager serves one load or one save; the
// main window creates it over its pages for each command. The file format
// itself is in xml_config_format.h.
#pragma once

#include <wx/string.h>

#include <memory>
#include <vector>

#include "gui/xml_config_format.h"

namespace qelgui {

class CanSettingsPanel;
class PortBasedVlanTab;
class PortConfigPanel;
class SniffingPanel;
class StaticMacAdressTab;
class VlanPanel;
class VlanTab;
class XmlConfigDialog;

// The texts the manager shows.
wxString NoPanelToLoadMessage();  // ends with a blank, as it always has
wxString NoPanelToSaveMessage();
wxString SaveFailedMessage(const wxString& path, const wxString& reason);
// A load that took nothing from the file, and one that took only part of it.
wxString LoadFailedMessage(const wxString& path, const wxString& reason);
wxString LoadPartlyMessage(const wxString& path, const wxString& reason);

// What a load found in its file, beyond the values it put on the pages.
struct LoadOutcome {
  wxString unreadable;                // why the file could not be read or was refused; empty when it was read
  bool empty = false;                 // the file holds nothing
  bool wellFormed = true;             // the XML reader read it whole
  int faultLine = 0;                  // where it stopped, when it did (0: not known)
  bool nestedTooDeep = false;         // it stopped at an element nested deeper than it reads
  std::vector<wxString> chosenPages;  // the pages chosen, as the selection dialog names them
  std::vector<wxString> loadedPages;  // those whose section the file has, named alike
  size_t vlanRowsInFile = 0;          // the file's VLAN rows, when more than the grid holds
  wxString lastVlanRow;               // the name of the file's highest VLAN row, as the file has it
  std::vector<wxString> notTaken;     // loaded settings the box did not take, each named in a few words
  std::vector<wxString> unsent;       // pages whose loaded settings were not all sent: the box stopped answering
  xmlconfig::UnreadRows unreadStaticMacRows, unreadVlanRows;  // rows of the file not read
};
// The "Error" message a load ends with: the file could not be read, was
// refused unread (an element crowded with attributes, UTF-32 or broken
// UTF-16 text), is empty, is not well-formed XML, is nested too deep or
// holds none of the chosen pages' sections (LoadFailedMessage), or only part
// of it was taken (LoadPartlyMessage: the sections after a fault or an
// element nested too deep, the message naming the pages that were loaded;
// VLAN rows past what the grid holds, naming the file's highest row however
// many digits it has; static MAC or VLAN rows of names the tab has no row
// of, or given a second time, named; settings the box did not take, by
// name; pages whose settings were not all sent because the box stopped
// answering, by name). Empty when the load took what the file holds.
wxString LoadProblemMessage(const wxString& path, const LoadOutcome& outcome);

class ConfigManager {
 public:
  // The pages are the main window's and are not owned; a page that is null
  // is left out of loads and saves.
  ConfigManager(PortConfigPanel* portConfig, SniffingPanel* sniffing, PortBasedVlanTab* portBasedVlan,
                StaticMacAdressTab* staticMac, VlanTab* vlanTable, CanSettingsPanel* can, VlanPanel* vlan);
  virtual ~ConfigManager();

  // The load command: which pages, which file, then LoadXml.
  void OpenXmlConfig();
  // The save command: which pages, which file, then WriteXml.
  void SaveXmlConfig();
  // Reads the file and feeds the sections ticked in the dialog into their
  // pages: each page whose section the file has is re-read from the box, set
  // from its section and applied, which lights the store controls; a page
  // whose section the file lacks is left as it is. The VLAN Table tab's grid
  // takes the file's VLAN rows, as many as the file has (at least the
  // built-in rows, at most kMaxVlanGridRows), none of an earlier load's. A
  // file that cannot be read, is not well-formed XML with no whole section
  // before the fault or holds none of the ticked sections is reported
  // (caption "Error"; LoadProblemMessage) and changes nothing: no page, no
  // write to the box, no store control. A part left out (sections after a
  // fault, VLAN rows past what the grid holds) is reported after the load.
  // A loaded Life Cycle section stays on its page until the page is sent:
  // turning to the page does not read the box over it, and the store
  // controls light when "Apply Settings" sends it.
  void LoadXml(const wxString& path);
  // Re-reads each ticked page from the box and writes what it shows to the
  // file, replacing it only once the whole file is written; a failure is
  // shown (caption "Error") and leaves the old file as it was. Life Cycle
  // settings loaded and not yet sent are shown again after the re-read.
  void WriteXml(const wxString& path);

  PortConfigPanel* portConfigPage;
  SniffingPanel* sniffingPage;
  PortBasedVlanTab* portBasedVlanTab;
  StaticMacAdressTab* staticMacTab;
  VlanTab* vlanTab;
  CanSettingsPanel* canPage;
  VlanPanel* vlanPage;
  // The page-selection dialog of the current use; none until a command
  // creates it.
  std::unique_ptr<XmlConfigDialog> dialog;

 private:
  // Shows the selection dialog; true when left by "OK" with a page ticked.
  bool ChoosePages(const wxString& title, const wxString& noPanelMessage);
  bool HasVlanTabs() const { return portBasedVlanTab && staticMacTab && vlanTab; }
  // The VLAN tabs re-read (each reads only while marked for re-reading).
  void RefreshVlanTabs();
  // Sets the Life Cycle Settings page from a section and has the page keep
  // it until it is sent.
  void PutLoadedLifeCycle(const xmlconfig::Section& section);
};

// The VLAN section laid out for the grids as they are now: one Static_Mac
// row per static MAC grid row (named by its label), one Vlan_Tabelle2 row
// per VLAN grid row.
xmlconfig::Section VlanLayoutOf(const StaticMacAdressTab& staticMac, const VlanTab& vlan);
// Whether a VLAN section laid out so (VlanLayoutOf) sets the 802.1Q tick.
bool VlanSwitchLoaded(const xmlconfig::Section& section, const StaticMacAdressTab& staticMac, const VlanTab& vlan);
// The part of a load's message that names the loaded settings the box did
// not take; empty when there are none.
wxString NotTakenReason(const std::vector<wxString>& notTaken);
// The part that names the pages whose loaded settings were not all sent, the
// box having stopped answering; empty when there are none.
wxString UnsentReason(const std::vector<wxString>& pages);

// Section writers: set the section's texts from what the page shows.
void writePortConfig(xmlconfig::Section& section, const PortConfigPanel& page);
void writeSniffing(xmlconfig::Section& section, const SniffingPanel& page);
void writeVlan(xmlconfig::Section& section, const PortBasedVlanTab& portBased, const StaticMacAdressTab& staticMac,
               const VlanTab& vlan);
void writeLifeCycle(xmlconfig::Section& section, const CanSettingsPanel& page);

// Section readers: set every control whose element the file has. A loaded
// MAC address is put in the form the tab gives a typed one. The VLAN tabs
// keep every value the file gives as known, so that a store stores it as
// shown instead of reading the box over it.
void readPortConfig(const xmlconfig::Section& section, PortConfigPanel& page);
void readSniffing(const xmlconfig::Section& section, SniffingPanel& page);
void readVlan(const xmlconfig::Section& section, PortBasedVlanTab& portBased, StaticMacAdressTab& staticMac, VlanTab& vlan);
void readLifeCycle(const xmlconfig::Section& section, CanSettingsPanel& page);

}  // namespace qelgui
