// A configuration file whose one value element holds a text of megabytes,
// through the main window's commands with the emulated box: a grid cell that
// cannot take it shows its start, marked as shortened, its row marked and the
// store refused with a message that quotes the shortened text; a save writes
// the file's whole text again. A text field keeps what it can hold, a choice
// stays. (How long such a load takes is in the benchmarks.)
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/textctrl.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gui/can_settings_panel.h"
#include "gui/reg_controls.h"
#include "gui/vlan_table_tab_rows.h"
#include "gui/xml_config_format.h"
#include "gui/xml_config_forms.h"
#include "tests/gui/xml_config_vlan_fixture.h"

namespace qelgui::testing {
namespace {

class XmlConfigLongValueTest : public XmlConfigVlanTest {};

constexpr size_t kLongBytes = 15000000;

// 15 MB of digits with an "ä" (two bytes) where the shown start would cut
// it in two: the cell shows the 39 digits before it.
std::string LongText(size_t bytes = kLongBytes) {
  return std::string(39, '7') + "\xC3\xA4" + std::string(bytes - 41, '7');
}
const char* const kShownLong = "777777777777777777777777777777777777777\xE2\x80\xA6 (shortened: 14999999 characters)";

// The golden file with the text of the first element `open` at or after
// `anchor` replaced.
std::string WithValue(const std::string& anchor, const std::string& open, const std::string& value) {
  std::string file = Golden();
  const size_t start = file.find(open, file.find(anchor)) + open.size();
  file.replace(start, file.find('<', start) - start, value);
  return file;
}

TEST_F(XmlConfigLongValueTest, AVeryLongValueACellCannotTakeShowsShortenedAndIsSavedWhole) {
  ConnectWithVlanHandling();
  const std::string text = LongText();
  const wxString shown = wxString::FromUTF8(kShownLong);
  struct Case {
    const char* anchor;  // the row's element
    const char* open;    // the value's element
    std::function<wxGrid*()> grid;
    int row, col;
    bool marked;          // the row shows red
    const char* refusal;  // the store's message, %s the cell's text
    const char* typed;    // a value the cell takes, typed over it; none: not typed
  };
  const Case cases[] = {
      {"<T1>", "<FID>", [&] { return staticMac->grid; }, 0, StaticMacAdressTab::kFidColumn, true,
       "Static MAC Address Table, row 1: the FID \"%s\" is not a number from 0 to 127. Nothing was stored.", "5"},
      {"<T1>", "<MAC_Address>", [&] { return staticMac->grid; }, 0, StaticMacAdressTab::kMacColumn, true,
       "Static MAC Address Table, row 1: the MAC address \"%s\" cannot be read. Nothing was stored.",
       "02:00:00:00:00:01"},
      {"<T1>", "<Entry_Valid>", [&] { return staticMac->grid; }, 0, StaticMacAdressTab::kValidColumn, true,
       "Static MAC Address Table, row 1: the Valid tick \"%s\" is neither true nor false. Nothing was stored.",
       nullptr},
      {"<V0>", "<VID>", [&] { return vlanTab->vlanGrid; }, 0, kVlanColVid, true,
       "VLAN Table, row 1: the VID \"%s\" is not a number from 0 to 4095. Nothing was stored.", "300"},
      {"<V0>", "<FID>", [&] { return vlanTab->vlanGrid; }, 0, kVlanColFid, true,
       "VLAN Table, row 1: the FID \"%s\" is not a number from 0 to 127. Nothing was stored.", "9"},
      {"<Vlan_Tabelle1>", "<PVID>", [&] { return vlanTab->portGrid; }, 0, kPortColPvid, false,
       "VLAN Table, port ZOLT1: the PVID \"%s\" is not a number from 0 to 4095. Nothing was stored.", "12"},
  };
  const wxColour red(255, 0, 0), white(255, 255, 255);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.anchor) + c.open);
    wxGrid* grid = c.grid();
    ShowVlanPageWith(grid->GetParent());
    Write("long.xml", WithValue(c.anchor, c.open, text));
    messages.clear();
    Load("long.xml", kVlanOnly);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(grid->GetCellValue(c.row, c.col), shown);
    if (c.marked) {
      EXPECT_EQ(grid->GetCellBackgroundColour(c.row, c.col), red);
    }
    SaveScreenshot(frame, "long_value_" + std::string(c.open + 1, std::string(c.open).size() - 2) +
                              (grid == staticMac->grid ? "_static_mac" : ""));

    // Saved, the file has the whole text again.
    Save("again.xml", kVlanOnly);
    const std::string again = ReadAll(dir + "/again.xml");
    const std::string close = "</" + std::string(c.open + 1);
    EXPECT_NE(again.find(c.open + text + close), std::string::npos) << "the long text is not saved whole";

    messages.clear();
    RunCommand(ID_STORE);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].message, wxString::Format(c.refusal, shown));

    // Typed over, the cell's value is what a save writes.
    if (c.typed) {
      Type(grid, c.row, c.col, c.typed);
      EXPECT_EQ(grid->GetCellBackgroundColour(c.row, c.col), white);
      Save("typed.xml", kVlanOnly);
      EXPECT_EQ(ReadAll(dir + "/typed.xml").find(std::string(1000, '7')), std::string::npos);
    }

    // A file of this program's own puts the row right again.
    Write("golden.xml", Golden());
    Load("golden.xml", kVlanOnly);
    EXPECT_NE(grid->GetCellValue(c.row, c.col), shown);
    if (c.marked) {
      EXPECT_EQ(grid->GetCellBackgroundColour(c.row, c.col), white);
    }
  }

  // A long text that reads as a number the cell takes (zeros before it)
  // shows the number.
  Write("zeros.xml", WithValue("<V0>", "<VID>", std::string(kLongBytes, '0') + "7"));
  messages.clear();
  Load("zeros.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(vlanTab->vlanGrid->GetCellValue(0, kVlanColVid), "7");
  EXPECT_EQ(vlanTab->vlanGrid->GetCellBackgroundColour(0, kVlanColVid), white);
}

// Two long texts alike in their start and length (7 MB each, the file's
// size is limited) are both kept whole.
TEST_F(XmlConfigLongValueTest, TwoLongTextsAlikeInTheirStartAreSavedEachWhole) {
  ConnectWithVlanHandling();
  std::string first = LongText(7000000), second = LongText(7000000);
  first.back() = '1';
  second.back() = '2';
  std::string file = WithValue("<V0>", "<VID>", first);
  const size_t v1 = file.find("<V1>");
  const size_t start = file.find("<VID>", v1) + 5;
  file.replace(start, file.find('<', start) - start, second);
  Write("two.xml", file);
  Load("two.xml", kVlanOnly);
  const wxString a = vlanTab->vlanGrid->GetCellValue(0, kVlanColVid);
  const wxString b = vlanTab->vlanGrid->GetCellValue(1, kVlanColVid);
  const wxString shown =
      wxString::FromUTF8("777777777777777777777777777777777777777\xE2\x80\xA6 (shortened: 6999999 characters)");
  EXPECT_TRUE(a.StartsWith(shown)) << a;
  EXPECT_TRUE(b.StartsWith(shown)) << b;
  EXPECT_NE(a, b);
  Save("again.xml", kVlanOnly);
  const std::string again = ReadAll(dir + "/again.xml");
  const size_t atFirst = again.find("<VID>" + first + "</VID>");
  const size_t atSecond = again.find("<VID>" + second + "</VID>");
  EXPECT_NE(atFirst, std::string::npos);
  EXPECT_NE(atSecond, std::string::npos);
  EXPECT_LT(atFirst, atSecond);
}

// The VLAN table full of long texts alike in their start and length (4096
// rows, VID and FID each 297 bytes, the first 40 alike): each shows told
// apart from the others, the same text in two cells shows the same, and a
// save writes every row's texts whole. (How long the load takes is in the
// benchmarks.)
TEST_F(XmlConfigLongValueTest, ThousandsOfLongTextsAlikeAreToldApartAndSavedWhole) {
  ConnectWithVlanHandling();
  ShowVlanPageWith(vlanTab);
  constexpr int kRows = 4096;
  auto text = [](int n) {
    const std::string tail = std::to_string(n);
    return std::string(40, '9') + std::string(257 - tail.size(), '0') + tail;
  };
  // Row 5's FID is the text of its VID.
  auto fid = [&](int row) { return row == 5 ? text(2 * row) : text(2 * row + 1); };
  std::string rows;
  for (int r = 0; r < kRows; ++r) {
    const std::string name = xmlconfig::vlanRowName(static_cast<size_t>(r));
    rows += "<" + name + "><VID>" + text(2 * r) + "</VID><FID>" + fid(r) + "</FID></" + name + ">\n";
  }
  WriteVlan("alike.xml", "<Vlan_Tabelle2>" + rows + "</Vlan_Tabelle2>");
  messages.clear();
  Load("alike.xml", kVlanOnly);
  EXPECT_TRUE(messages.empty());
  wxGrid* grid = vlanTab->vlanGrid;
  ASSERT_EQ(grid->GetNumberRows(), kRows);
  const wxString start = wxString::FromUTF8(std::string(40, '9') + "\xE2\x80\xA6 (shortened: 297 characters)");
  std::set<wxString> shown;
  for (int r = 0; r < kRows; ++r) {
    for (int col : {kVlanColVid, kVlanColFid}) {
      const wxString cell = grid->GetCellValue(r, col);
      EXPECT_TRUE(cell.StartsWith(start)) << r;
      shown.insert(cell);
    }
  }
  EXPECT_EQ(shown.size(), static_cast<size_t>(2 * kRows - 1));
  EXPECT_EQ(grid->GetCellValue(5, kVlanColFid), grid->GetCellValue(5, kVlanColVid));

  Save("again.xml", kVlanOnly);
  const xmlconfig::ConfigDocument saved(ReadAll(dir + "/again.xml"));
  std::vector<std::string> labels;
  for (int r = 1; r <= 32; ++r) labels.push_back(std::to_string(r));
  xmlconfig::Section section = xmlconfig::VlanLayout(labels, kRows);
  ASSERT_TRUE(saved.ReadSection(section));
  const xmlconfig::VlanIndex at{labels.size(), kRows};
  int wrong = 0;
  for (int r = 0; r < kRows; ++r) {
    const bool right = section.values[at.VlanRow(r, xmlconfig::kVid)].text == xmlconfig::Text(text(2 * r)) &&
                       section.values[at.VlanRow(r, xmlconfig::kFid)].text == xmlconfig::Text(fid(r));
    if (!right && ++wrong <= 3) ADD_FAILURE() << "row " << r << " is not saved as loaded";
  }
  EXPECT_EQ(wrong, 0);
}

// A text field keeps the start of a long text, as many characters as it
// holds; a choice no item of which the text names stays as it was.
TEST_F(XmlConfigLongValueTest, ALongLifeCycleTextFillsTheFieldAndLeavesAChoice) {
  Connect();
  TurnToPage(kCanPage);
  CanSettingsPanel* can = frame->canPage;
  const int mode = can->canModeChoice->GetSelection();
  std::string file = WithValue("<LifeCycle>", "<Filter1>", LongText(7000000));
  const size_t at = file.find("<CANMode>") + 9;
  file.replace(at, file.find('<', at) - at, LongText(7000000));
  Write("long.xml", file);
  messages.clear();
  Load("long.xml", kLifeCycleOnly);
  EXPECT_TRUE(messages.empty());
  EXPECT_EQ(can->canModeChoice->GetSelection(), mode);
  const wxString filter = can->filter1Text->GetValue();
  EXPECT_GT(filter.length(), 60000u);
  EXPECT_LE(filter.length(), kMaxFieldCharacters);
  EXPECT_EQ(filter, wxString::FromUTF8(LongText(7000000).substr(0, filter.length() + 1)));

  // A text that is no UTF-8 only far past what the field holds is read as
  // Latin-1 all through, as a short one is.
  std::string latin = LongText(7000000);
  latin.back() = '\xFF';
  Write("latin.xml", WithValue("<LifeCycle>", "<Filter1>", latin));
  Load("latin.xml", kLifeCycleOnly);
  const wxString read = can->filter1Text->GetValue();
  ASSERT_GT(read.length(), 41u);
  EXPECT_EQ(read.substr(37, 5), wxString(L"77\u00C3\u00A47"));
}

}  // namespace
}  // namespace qelgui::testing
