// Static MAC rows of a configuration file whose values the tab cannot
// take, against the real tab and the emulated box: shown as the file has
// them, marked, kept by a save, refused by a store until put right.
#include <gtest/gtest.h>
#include <wx/grid.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "gui/static_mac_tab.h"
#include "tests/gui/vlan_fixture.h"
#include "tests/gui/xml_config_actions.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

// Static MAC rows whose FID or entry tick the tab cannot take, from a file:
// each cell shows the file's text (not the box's value it replaces), the row
// is marked, a click in it writes nothing, a save keeps the text, and a store
// is refused naming the row, the E2P and the box's table untouched, until
// the user has put every one right; then the rows stored are the file's.
TEST_F(XmlConfigVlanTest, LoadedStaticMacValuesTheTabCannotTakeAreShownMarkedAndNotStored) {
  using Bytes = std::vector<uint8_t>;
  // Entry 3: 80:01:02:03:04:05, use FID, FID 10, valid, ports 1 and 4.
  const Bytes entry3 = {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A};
  // Entry 5: 02:11:22:33:44:55, valid, static override, port 2, no FID.
  const Bytes entry5 = {0x55, 0x44, 0x33, 0x22, 0x11, 0x02, 0x64, 0x00};
  ConnectWithVlanHandling();
  box->Switch().SetStaticMacEntry(3, entry3);
  box->Switch().SetStaticMacEntry(5, entry5);
  ShowVlanPageWith(staticMac);
  wxGrid* grid = staticMac->grid;
  ASSERT_EQ(grid->GetCellValue(3, StaticMacAdressTab::kFidColumn), "10");

  auto row = [](int label, const char* usb, const char* mac, const char* valid, const char* fid, const char* useFid) {
    const std::string name = "T" + std::to_string(label);
    return "<" + name + "><Valid>false</Valid><Fwd_ZOLT1>false</Fwd_ZOLT1><Fwd_ZOLT2>false</Fwd_ZOLT2>" +
           "<Fwd_100BTX>false</Fwd_100BTX><Fwd_USB>" + usb + "</Fwd_USB><MAC_Address>" + mac +
           "</MAC_Address><Entry_Valid>" + valid + "</Entry_Valid><FID>" + fid + "</FID><Use_FID>" + useFid +
           "</Use_FID></" + name + ">";
  };
  WriteVlan("cells.xml", "<Static_Mac>" + row(4, "true", "00:11:22:33:44:66", "true", "200", "true") +
                             row(6, "false", "02:00:00:00:00:06", "true", "abc", "true") +
                             row(8, "true", "02:00:00:00:00:08", "TRUE", "", "false") +
                             row(9, "true", "02:00:00:00:00:09", "false", "7", "yes") + "</Static_Mac>");
  const Bytes e2pBefore = box->E2p();
  Load("cells.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());

  struct Shown {
    int row, col;
    const char* text;
  };
  const Shown shown[] = {{3, StaticMacAdressTab::kFidColumn, "200"},
                         {3, StaticMacAdressTab::kMacColumn, "00:11:22:33:44:66"},
                         {5, StaticMacAdressTab::kFidColumn, "abc"},
                         {5, StaticMacAdressTab::kMacColumn, "02:00:00:00:00:06"},
                         {7, StaticMacAdressTab::kValidColumn, "TRUE"},
                         {8, StaticMacAdressTab::kUseFidColumn, "yes"},
                         {8, StaticMacAdressTab::kFidColumn, "7"}};
  for (const Shown& s : shown) EXPECT_EQ(grid->GetCellValue(s.row, s.col), s.text) << s.row << "," << s.col;
  const wxColour red(255, 0, 0), white(255, 255, 255);
  for (int r = 0; r < 32; ++r) {
    const bool marked = r == 3 || r == 5 || r == 7 || r == 8;
    EXPECT_EQ(grid->GetCellBackgroundColour(r, StaticMacAdressTab::kFidColumn), marked ? red : white) << r;
  }
  SaveScreenshot(frame, "static_mac_untakeable");

  // A click in a marked row writes nothing to the box.
  TakeReceived();
  LeftClick(grid, 3, StaticMacAdressTab::kFwdP3Column);
  EXPECT_TRUE(TableWrites().empty());
  LeftClick(grid, 3, StaticMacAdressTab::kFwdP3Column);

  // Saved again, the file keeps the texts the tab did not take.
  Save("again.xml", kVlanOnly);
  const std::string again = ReadAll(dir + "/again.xml");
  for (const char* kept : {"<FID>200</FID>", "<FID>abc</FID>", "<Entry_Valid>TRUE</Entry_Valid>",
                           "<Use_FID>yes</Use_FID>"}) {
    EXPECT_NE(again.find(kept), std::string::npos) << kept;
  }

  struct Step {
    std::function<void()> putRight;  // what the user does before the store
    const char* message;             // the store's message; none: stored
  };
  const Step steps[] = {
      {[] {}, "Static MAC Address Table, row 4: the FID \"200\" is not a number from 0 to 127. Nothing was stored."},
      {[&] { Type(grid, 3, StaticMacAdressTab::kFidColumn, "20"); },
       "Static MAC Address Table, row 6: the FID \"abc\" is not a number from 0 to 127. Nothing was stored."},
      {[&] { Type(grid, 5, StaticMacAdressTab::kFidColumn, ""); },
       "Static MAC Address Table, row 8: the Valid tick \"TRUE\" is neither true nor false. Nothing was stored."},
      {[&] { LeftClick(grid, 7, StaticMacAdressTab::kValidColumn); },
       "Static MAC Address Table, row 9: the Use FID tick \"yes\" is neither true nor false. Nothing was stored."},
      {[&] { Type(grid, 8, StaticMacAdressTab::kFidColumn, "8"); }, nullptr},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.message ? step.message : "stored");
    step.putRight();
    messages.clear();
    RunCommand(ID_STORE);
    if (!step.message) break;
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, step.message);
    EXPECT_EQ(box->E2p(), e2pBefore);
    if (&step == &steps[0]) {
      // Nothing was typed yet: the box still holds its own entries.
      EXPECT_EQ(box->Switch().StaticMacEntry(3), entry3);
      EXPECT_EQ(box->Switch().StaticMacEntry(5), entry5);
    }
  }
  EXPECT_TRUE(messages.empty());
  for (int r = 0; r < 32; ++r) EXPECT_EQ(grid->GetCellBackgroundColour(r, StaticMacAdressTab::kFidColumn), white) << r;

  // Stored: the file's rows with the FIDs typed, nothing of entries 3 and 5
  // as the box held them.
  std::vector<Bytes> macRecords;
  for (const Bytes& record : SwitchAreaRecords(box->E2p())) {
    if (record.size() > 1 && record[0] == 0x6D && record[1] == 0x00) macRecords.push_back(record);
  }
  const std::vector<Bytes> expected = {
      // 00:11:22:33:44:66, use FID, valid, port 1; FID 20.
      {0x6D, 0x00, 0x03, 0x00, 0x66, 0x44, 0x33, 0x22, 0x11, 0x00, 0xA2, 0x14, 0x00},
      // 02:00:00:00:00:06, valid, no port, no FID.
      {0x6D, 0x00, 0x05, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x02, 0x20, 0x00, 0x00},
      // 02:00:00:00:00:08, valid, port 1.
      {0x6D, 0x00, 0x07, 0x00, 0x08, 0x00, 0x00, 0x00, 0x00, 0x02, 0x22, 0x00, 0x00}};
  EXPECT_EQ(macRecords, expected);
}

}  // namespace
}  // namespace qelgui::testing
