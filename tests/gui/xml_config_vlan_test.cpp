// The VLAN and LifeCycle sections of configuration files against the real
// tabs and page, with the emulated box: loading the golden file, saving it
// back byte for byte, the row rules (T labels, V indices, the grids' shape),
// the matrix that goes to the box, the rows that do not, MAC addresses put in
// form, and the life-cycle values that are only shown.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/radiobut.h>
#include <wx/textctrl.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "device/switchlib/port_vlan.h"
#include "gui/can_settings_panel.h"
#include "gui/port_based_vlan_tab.h"
#include "gui/reg_controls.h"
#include "gui/static_mac_tab.h"
#include "gui/vlan_table_tab.h"
#include "gui/vlan_table_tab_rows.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/gui/xml_config_actions.h"

namespace qelgui::testing {
namespace {

constexpr Ticks kVlanOnly = {false, false, true, false};
constexpr Ticks kLifeCycleOnly = {false, false, false, true};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

std::string Golden() { return ReadAll(std::string(ZQ_TESTS_DIR) + "/gui/xml_config_golden/all_sections.xml"); }

// The text of one top-level section of a file, start tag to end tag.
std::string SectionOf(const std::string& file, const std::string& name) {
  const size_t start = file.find("<" + name + ">\n");
  const std::string end = "</" + name + ">\n";
  const size_t stop = file.find(end, start);
  if (start == std::string::npos || stop == std::string::npos) return std::string();
  return file.substr(start, stop + end.size() - start);
}

std::vector<std::vector<wxString>> Cells(const wxGrid* grid) {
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
    char pattern[] = "/tmp/zq-xmlvlan-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
  }
  void TearDown() override {
    VlanFixture::TearDown();
    std::system(("rm -rf '" + dir + "'").c_str());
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

  std::string dir;
  StaticMacAdressTab* staticMac = nullptr;
  VlanTab* vlanTab = nullptr;
  PortBasedVlanTab* portBased = nullptr;
};

TEST_F(XmlConfigVlanTest, TheGoldenVlanSectionLoadsAndSavesBackByteForByte) {
  ConnectWithVlanHandling();
  Write("golden.xml", Golden());
  box->ClearReceived();
  Load("golden.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  // Loaded rows stay in the grids: no table entry went to the box.
  EXPECT_TRUE(TableWrites().empty());
  // A few values by hand (the scheme of make_golden.py).
  EXPECT_EQ(staticMac->grid->GetCellValue(4, StaticMacAdressTab::kMacColumn), "02:00:00:00:00:04");
  EXPECT_EQ(staticMac->grid->GetCellValue(0, StaticMacAdressTab::kStOverrideColumn), "1");
  EXPECT_EQ(staticMac->grid->GetCellValue(1, StaticMacAdressTab::kStOverrideColumn), "");
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(3, kVlanColVid), "");
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(31, kVlanColVid), "131");
  EXPECT_EQ(vlanTab->portGrid->GetCellValue(2, kPortColPvid), "3");
  EXPECT_TRUE(vlanTab->vlanEnableCheckBox->IsChecked());
  // The matrix went to the box.
  uint16_t mask = 0;
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, portBased->ComposeMask());
  EXPECT_EQ(mask, 0xA5A5);  // box (r, c) ticked when r + c is even

  const auto staticCells = Cells(staticMac->grid);
  const auto portCells = Cells(vlanTab->portGrid);
  const auto vlanCells = Cells(vlanTab->vlanGrid);
  Save("saved.xml", kVlanOnly);
  const std::string saved = ReadAll(dir + "/saved.xml");
  EXPECT_EQ(saved, "<?xml version=\"1.0\" ?>\n" + SectionOf(Golden(), "VLAN"));

  // The user changes every cell and box of the three tabs (straight into
  // the grids: nothing of it goes to the box).
  for (wxGrid* grid : {staticMac->grid, vlanTab->portGrid, vlanTab->vlanGrid}) {
    for (int r = 0; r < grid->GetNumberRows(); ++r) {
      for (int c = 0; c < grid->GetNumberCols(); ++c) {
        grid->SetCellValue(r, c, grid->GetCellValue(r, c) == "1" ? "" : "7");
      }
    }
  }
  for (wxCheckBox* check : portBased->checkBoxes) check->SetValue(!check->IsChecked());
  vlanTab->vlanEnableCheckBox->SetValue(false);

  Load("saved.xml", kVlanOnly);
  // Columns 3..8 of the static MAC grid come back; "Valid", "FID" and
  // "Use FID" keep what the tab showed.
  const auto reloaded = Cells(staticMac->grid);
  for (int r = 0; r < StaticMacAdressTab::kRowCount; ++r) {
    for (int c = 0; c < StaticMacAdressTab::kColumnCount; ++c) {
      if (c < StaticMacAdressTab::kStOverrideColumn) {
        EXPECT_NE(reloaded[r][c], staticCells[r][c]) << r << "," << c;
      } else {
        EXPECT_EQ(reloaded[r][c], staticCells[r][c]) << r << "," << c;
      }
    }
  }
  EXPECT_EQ(Cells(vlanTab->portGrid), portCells);
  EXPECT_EQ(Cells(vlanTab->vlanGrid), vlanCells);
  EXPECT_TRUE(vlanTab->vlanEnableCheckBox->IsChecked());
  EXPECT_EQ(portBased->ComposeMask(), 0xA5A5);
}

TEST_F(XmlConfigVlanTest, RowsAreFoundByNameInTheGridsAsTheyAre) {
  ConnectWithVlanHandling();
  // Read the tabs once, so that the load does not read them again.
  Save("first.xml", kVlanOnly);
  wxGrid* grid = staticMac->grid;
  grid->SetCellValue(4, StaticMacAdressTab::kValidColumn, "1");
  grid->SetCellValue(4, StaticMacAdressTab::kFidColumn, "9");
  grid->SetCellValue(4, StaticMacAdressTab::kUseFidColumn, "1");
  ASSERT_TRUE(vlanTab->vlanGrid->DeleteRows(10, vlanTab->vlanGrid->GetNumberRows() - 10));
  Write("golden.xml", Golden());
  Load("golden.xml", kVlanOnly);
  // T5 is row index 4; its "Valid" element is the static-override column.
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kStOverrideColumn), "");  // (4 + 0) % 3 != 0: "false"
  EXPECT_EQ(grid->GetCellValue(3, StaticMacAdressTab::kStOverrideColumn), "1");  // T4: "true"
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kValidColumn), "1");
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kFidColumn), "9");
  EXPECT_EQ(grid->GetCellValue(4, StaticMacAdressTab::kUseFidColumn), "1");
  // A grid of 10 rows takes V0 to V9 and stays at 10 rows.
  EXPECT_EQ(vlanTab->vlanGrid->GetNumberRows(), 10);
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(9, kVlanColVid), "109");
  // And it saves 10 rows, V0 to V9.
  Save("ten.xml", kVlanOnly);
  const std::string ten = ReadAll(dir + "/ten.xml");
  EXPECT_NE(ten.find("<V9>"), std::string::npos);
  EXPECT_EQ(ten.find("<V10>"), std::string::npos);
  EXPECT_NE(ten.find("<VID></VID>"), std::string::npos);  // V3's empty VID
}

TEST_F(XmlConfigVlanTest, TheMatrixGoesToTheBoxAndMarksTheSettingsModified) {
  ConnectWithVlanHandling();
  // Row 0 as the load's re-read takes it from the box.
  ASSERT_EQ(pvlan_write_all(0x8425), true);
  const uint16_t before = 0x8425;
  // No USB_Input: row 0 stays; the diagonal of ZOLT1_Input (row 3) says
  // "false"; the other rows say "false" off the diagonal.
  std::string inputs;
  const char* ports[] = {"USB", "BaseTx", "ZOLT2", "ZOLT1"};
  for (int r = 1; r < 4; ++r) {
    inputs += std::string("<") + ports[r] + "_Input>";
    for (int c = 0; c < 4; ++c) {
      const bool on = r == c && r != 3;
      inputs += std::string("<") + ports[c] + "_Output>" + (on ? "true" : "false") + "</" + ports[c] + "_Output>";
    }
    inputs += std::string("</") + ports[r] + "_Input>";
  }
  WriteVlan("matrix.xml", "<Port_Based_Vlan>" + inputs + "</Port_Based_Vlan>");
  ASSERT_FALSE(frame->storeLabel->IsEnabled());
  Load("matrix.xml", kVlanOnly);
  const uint16_t want = (before & 0x000F) | (1u << MatrixBit(1, 1)) | (1u << MatrixBit(2, 2));
  ASSERT_NE(before & 0x000F, 0x000F);
  EXPECT_EQ(portBased->ComposeMask(), want);
  EXPECT_FALSE(portBased->checkBoxes[MatrixBit(3, 3)]->IsChecked());
  uint16_t mask = 0;
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, want);
  EXPECT_TRUE(frame->storeLabel->IsEnabled());

  // A file without the VLAN section: the unchanged matrix is written again
  // and the settings are marked modified all the same.
  frame->settingsModified = false;
  frame->UpdateStoreButton();
  Write("none.xml", "<Sniffing/>");
  box->ClearReceived();
  Load("none.xml", kVlanOnly);
  EXPECT_TRUE(frame->storeLabel->IsEnabled());
  EXPECT_EQ(portBased->ComposeMask(), want);
  EXPECT_FALSE(Received(*box).empty());
}

// A load whose re-read of the matrix fails, from a file without the VLAN
// section, must not write the boxes as built (every port cut off).
TEST_F(XmlConfigVlanTest, AMatrixNeitherReadNorLoadedIsNotWritten) {
  ConnectWithVlanHandling();
  ASSERT_EQ(pvlan_write_all(0xFFFF), true);
  Write("none.xml", "<Sniffing/>");
  box->AddFault(DropRegister(0x02, 0x41));
  Load("none.xml", kVlanOnly);
  ASSERT_TRUE(portBased->needsRefresh);
  uint16_t mask = 0;
  ASSERT_EQ(pvlan_read_all(&mask), 1);
  EXPECT_EQ(mask, 0xFFFF);
}

TEST_F(XmlConfigVlanTest, LoadedMacAddressesTakeTheTabsForm) {
  ConnectWithVlanHandling();
  Save("first.xml", kVlanOnly);  // the tabs have been read
  staticMac->grid->SetCellValue(3, StaticMacAdressTab::kMacColumn, "11:22:33:44:55:66");
  struct Case {
    const char* text;
    const char* shown;
  };
  const Case cases[] = {
      {"aa-bb-cc-dd-ee-ff", "AA:BB:CC:DD:EE:FF"},
      {"1:2:3", "01:02:03:00:00:00"},
      {"garbage", ""},  // no address: the tab's own rule empties it
      {"", ""},
      {"  02:00:00:00:00:0a  ", "02:00:00:00:00:0A"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteVlan("mac.xml", std::string("<Static_Mac><T1><MAC_Address>") + c.text +
                             "</MAC_Address></T1><T2><Valid>true</Valid></T2></Static_Mac>");
    Load("mac.xml", kVlanOnly);
    EXPECT_EQ(staticMac->grid->GetCellValue(0, StaticMacAdressTab::kMacColumn), c.shown);
    EXPECT_EQ(staticMac->grid->GetCellValue(1, StaticMacAdressTab::kStOverrideColumn), "1");
    // A row the file lacks stays.
    EXPECT_EQ(staticMac->grid->GetCellValue(3, StaticMacAdressTab::kMacColumn), "11:22:33:44:55:66");
  }
}

class XmlConfigLifeCycleTest : public XmlConfigVlanTest {};

TEST_F(XmlConfigLifeCycleTest, LoadedValuesAreShownNotSent) {
  Connect();
  CanSettingsPanel* can = frame->canPage;
  const emu::CanSettings boxBefore = box->Can();
  Write("golden.xml", Golden());
  box->ClearReceived();
  Load("golden.xml", kLifeCycleOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(can->canModeChoice->GetStringSelection(), "Listen only");
  EXPECT_EQ(can->speedChoice->GetStringSelection(), "Advanced settings");
  EXPECT_EQ(can->phaseSeg1Choice->GetStringSelection(), "5");
  EXPECT_EQ(can->phaseSeg2Choice->GetStringSelection(), "3");
  EXPECT_EQ(can->brpChoice->GetStringSelection(), "17");
  EXPECT_EQ(can->sjwChoice->GetStringSelection(), "2");
  EXPECT_FALSE(can->largerPhase1Radio->GetValue());
  EXPECT_TRUE(can->largerPhase2Radio->GetValue());
  EXPECT_TRUE(can->multipleSamplingCheck->IsChecked());
  EXPECT_FALSE(can->wakeFilterCheck->IsChecked());
  EXPECT_EQ(can->propDelayChoice->GetStringSelection(), "4");
  EXPECT_EQ(can->wakeSourceChoice->GetStringSelection(), "ETH_ON & CAN");
  EXPECT_EQ(can->timeToSleepText->GetValue(), "5000");
  EXPECT_EQ(can->pulseWidthText->GetValue(), "20");
  EXPECT_EQ(can->pulseThresholdText->GetValue(), "");
  EXPECT_FALSE(can->anyMessageRadio->GetValue());
  EXPECT_TRUE(can->specificIdsRadio->GetValue());
  EXPECT_TRUE(can->standardIdRadio->GetValue());
  EXPECT_FALSE(can->extendedIdRadio->GetValue());
  EXPECT_EQ(can->filter1Text->GetValue(), "7FF");
  EXPECT_EQ(can->filter2Text->GetValue(), "1A");
  EXPECT_EQ(can->maskText->GetValue(), "<&>");
  // The text fields mark the page as changed, so that leaving it asks; the
  // box has none of it yet.
  EXPECT_TRUE(can->modified);
  const emu::CanSettings boxAfter = box->Can();
  EXPECT_EQ(boxAfter.cfgApplies, boxBefore.cfgApplies);
  EXPECT_EQ(boxAfter.sleepTimeMs, boxBefore.sleepTimeMs);
  EXPECT_EQ(boxAfter.canMode, boxBefore.canMode);
  EXPECT_FALSE(frame->storeLabel->IsEnabled());

  // "Apply Settings" then sends what the page shows: "Listen only" and the
  // file's bit timing, not the values the page held before the load.
  wxCommandEvent apply(wxEVT_BUTTON);
  can->OnApply(apply);
  const emu::CanSettings applied = box->Can();
  EXPECT_EQ(applied.canMode, 0x60);
  using Timing = std::vector<uint8_t>;
  EXPECT_NE(Timing(applied.bitTiming, applied.bitTiming + 11), Timing(boxBefore.bitTiming, boxBefore.bitTiming + 11));
  EXPECT_EQ(Timing(applied.bitTiming, applied.bitTiming + 11), Timing(can->bitTiming.bytes, can->bitTiming.bytes + 11));
  EXPECT_EQ(can->speedChoice->GetStringSelection(), "Advanced settings");
}

TEST_F(XmlConfigLifeCycleTest, OnlyTheElementsTheFileHasAreSet) {
  Connect();
  CanSettingsPanel* can = frame->canPage;
  Write("some.xml", "<LifeCycle><bWakeUpFilter>true</bWakeUpFilter><Selective>true</Selective></LifeCycle>");
  can->RefreshAllRegisters();
  const bool multiple = can->multipleSamplingCheck->IsChecked();
  const wxString filter1 = can->filter1Text->GetValue();
  Load("some.xml", kLifeCycleOnly);
  EXPECT_TRUE(can->wakeFilterCheck->IsChecked());
  EXPECT_EQ(can->multipleSamplingCheck->IsChecked(), multiple);
  EXPECT_EQ(can->filter1Text->GetValue(), filter1);
  EXPECT_TRUE(can->specificIdsRadio->GetValue());
  EXPECT_FALSE(can->anyMessageRadio->GetValue());

  // Saving re-reads the page from the box first: what was only shown is
  // replaced by the box's values.
  Save("saved.xml", kLifeCycleOnly);
  can->RefreshAllRegisters();
  const std::string saved = ReadAll(dir + "/saved.xml");
  EXPECT_NE(saved.find(std::string("<bWakeUpFilter>") + (can->wakeFilterCheck->IsChecked() ? "true" : "false")),
            std::string::npos);
  EXPECT_NE(saved.find("<LifeCycle>\n    <CANMode>"), std::string::npos);
}

}  // namespace
}  // namespace qelgui::testing
