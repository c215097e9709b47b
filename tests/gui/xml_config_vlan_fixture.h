// The fixture of the configuration-file tests for the VLAN and Life Cycle
// sections: a folder of files, loads and saves through the real commands,
// and helpers that read files and grids.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/grid.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/port_based_vlan_tab.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/support/temp_dir.h"

namespace qelgui::testing {

inline constexpr Ticks kVlanOnly = {false, false, true, false};
inline constexpr Ticks kLifeCycleOnly = {false, false, false, true};

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string Golden(const char* name = "all_sections.xml") {
  return ReadAll(std::string(ZQ_TESTS_DIR) + "/gui/xml_config_golden/" + name);
}

// The text of one top-level section of a file, start tag to end tag.
inline std::string SectionOf(const std::string& file, const std::string& name) {
  const size_t start = file.find("<" + name + ">\n");
  const std::string end = "</" + name + ">\n";
  const size_t stop = file.find(end, start);
  if (start == std::string::npos || stop == std::string::npos) return std::string();
  return file.substr(start, stop + end.size() - start);
}

// The VLAN rows of a file, Vlan_Tabelle2 start tag to end tag, without
// blanks: the reader takes a text without the blanks around it (a VID read
// from the box is saved as " 100" and loads as "100").
inline std::string TableOf(const std::string& file) {
  const size_t start = file.find("<Vlan_Tabelle2>");
  const size_t stop = file.find("</Vlan_Tabelle2>");
  if (start == std::string::npos || stop == std::string::npos) return std::string();
  std::string table = file.substr(start, stop - start);
  table.erase(std::remove(table.begin(), table.end(), ' '), table.end());
  return table;
}

inline std::vector<std::vector<wxString>> Cells(const wxGrid* grid) {
  std::vector<std::vector<wxString>> cells;
  for (int r = 0; r < grid->GetNumberRows(); ++r) {
    cells.emplace_back();
    for (int c = 0; c < grid->GetNumberCols(); ++c) cells.back().push_back(grid->GetCellValue(r, c));
  }
  return cells;
}

class XmlConfigVlanTest : public VlanFixture {
 protected:
  void SetUp() override {
    VlanFixture::SetUp();
    ASSERT_FALSE(dir.empty());
  }
  void TearDown() override {
    VlanFixture::TearDown();
  }
  void ConnectWithVlanHandling() {
    Connect();
    VlanHandlingOn();
    staticMac = page->staticMacTab;
    vlanTab = page->vlanTab;
    portBased = page->portBasedVlanTab;
  }
  void Write(const std::string& name, const std::string& bytes) { std::ofstream(dir + "/" + name) << bytes; }
  void Load(const std::string& name, const Ticks& ticks) {
    ScriptedFileDialog files(dir + "/" + name);
    AnswerSelection(ticks);
    RunCommand(ID_LOAD_CONFIG);
  }
  void Save(const std::string& name, const Ticks& ticks) {
    ScriptedFileDialog files(dir + "/" + name);
    AnswerSelection(ticks);
    RunCommand(ID_SAVE_CONFIG);
  }
  // A VLAN section with these elements inside <VLAN>.
  void WriteVlan(const std::string& name, const std::string& inside) { Write(name, "<VLAN>" + inside + "</VLAN>"); }
  std::vector<Message> TableWrites() const {
    std::vector<Message> writes;
    for (const Message& m : Received(*box)) {
      if (m.size() >= 2 && m[0] == 0xF2 && m[1] == 0x05) writes.push_back(m);
    }
    return writes;
  }

  TempDir tempDir{"zq-xmlvlan"};
  const std::string dir = tempDir.path();
  StaticMacAdressTab* staticMac = nullptr;
  VlanTab* vlanTab = nullptr;
  PortBasedVlanTab* portBased = nullptr;
};

}  // namespace qelgui::testing
