// The "Static MAC Address Table" tab: the MAC text normaliser, the FID
// reader, rows to entries and back, and the tab against the emulated box
// (reads when shown, what a click or an edit writes, the check cells the
// grid's editor cannot toggle, the clear from the pop-up menu, the stored
// records).
#include <gtest/gtest.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/menu.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <array>
#include <string>
#include <vector>

#include "device/switchlib/tables.h"
#include "gui/mac_text.h"
#include "gui/static_mac_tab.h"
#include "gui/table_grid.h"
#include "tests/device/switchlib/mac_text_cases.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"
#include "tests/gui/static_mac_fixture.h"

namespace qelgui::testing {
namespace {

using Tab = StaticMacAdressTab;
using Wire = std::array<uint8_t, 8>;

// An entry's wire bytes from its fields: the MAC in text order, the flags
// and the forward-port mask (bit 0 = port 1).
Wire Entry(std::array<uint8_t, 6> mac, bool useFid, bool override, bool valid, uint8_t ports, uint8_t fid) {
  Wire w{};
  for (int i = 0; i < 6; ++i) w[i] = mac[5 - i];
  w[6] = static_cast<uint8_t>((useFid ? 0x80 : 0) | (override ? 0x40 : 0) | (valid ? 0x20 : 0) | ports << 1);
  w[7] = fid;
  return w;
}
const Wire kEmpty{};

// ---- without a window

TEST(StaticMacText, NormalizeMacText) {
  struct Case {
    const char* in;
    const char* out;
  };
  std::vector<Case> cases = {
      {"", "00:00:00:00:00:00"},
      {" ,-", "00:00:00:00:00:00"},  // separators only
  };
  for (const MacTextCase& c : kMacTextCases) cases.push_back({c.text, c.address ? c.address : ""});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    std::string narrow = c.in;
    normalizeMacText(narrow);
    EXPECT_EQ(narrow, c.out);
    wxString wide = c.in;
    normalizeMacText(wide);
    EXPECT_EQ(wide, c.out);
    // The check the tab makes before it takes a text: the same rule, the
    // text left as it was when it does not read.
    wxString shown = "before";
    const bool reads = *c.out != '\0';
    EXPECT_EQ(ReadMacText(c.in, &shown), reads);
    EXPECT_EQ(shown, reads ? wxString(c.out) : wxString("before"));
  }
  wxString nonAscii = wxString::FromUTF8("00:1\xC3\xA9");
  normalizeMacText(nonAscii);
  EXPECT_EQ(nonAscii, "");
}

TEST(StaticMacText, OneFidReaderForTheCheckAndTheRow) {
  struct Case {
    const char* text;
    bool ok;
    uint32_t fid;
  };
  const Case cases[] = {
      {"0", true, 0},       {"10", true, 10},      {"127", true, 127},   {" 42 ", true, 42},
      {"0x10", true, 16},   {"0X7f", true, 127},   {"010", true, 8},     {"128", false, 0},
      {"0x80", false, 0},   {"abc", false, 0},     {"", false, 0},       {"  ", false, 0},
      {"-1", false, 0},     {"+5", false, 0},      {"5x", false, 0},     {"0x", false, 0},
      {"1 2", false, 0},    {"08", false, 0},      {"18446744073709551617", false, 0},
      {"4294967306", false, 0},  // 2^32 + 10: no wrap to 10
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    uint32_t fid = 999;
    EXPECT_EQ(ParseStaticMacFid(c.text, &fid), c.ok);
    if (c.ok) { EXPECT_EQ(fid, c.fid); }
  }
}

TEST(StaticMacRows, RowToEntry) {
  struct Case {
    const char* name;
    Tab::RowTexts row;
    StaticMacEntry want;
  };
  auto entry = [](uint32_t fid, uint8_t useFid, uint8_t st, uint8_t valid, uint8_t p1, uint8_t p2, uint8_t p3,
                  uint8_t p4, const char* mac) {
    StaticMacEntry e;
    e.fid = fid;
    e.useFid = useFid;
    e.stOverride = st;
    e.valid = valid;
    e.fwdP1 = p1;
    e.fwdP2 = p2;
    e.fwdP3 = p3;
    e.fwdP4 = p4;
    std::snprintf(e.mac, sizeof e.mac, "%s", mac);
    return e;
  };
  const Case cases[] = {
      {"empty row", Row({"", "", "", "", "", "", "", "", ""}), entry(0, 0, 0, 0, 0, 0, 0, 0, "")},
      {"all set", Row({"1", "77", "1", "1", "1", "1", "1", "1", "80:01:02:03:04:05"}),
       entry(77, 1, 1, 1, 1, 1, 1, 1, "80:01:02:03:04:05")},
      // Columns 4..7 are ports 4, 3, 2, 1.
      {"ZOLT1 and USB", Row({"1", "", "", "", "1", "", "", "1", "AA:BB:CC:DD:EE:FF"}),
       entry(0, 0, 0, 1, 1, 0, 0, 1, "AA:BB:CC:DD:EE:FF")},
      {"hexadecimal FID", Row({"", "0x10", "1", "", "", "", "", "", ""}), entry(16, 1, 0, 0, 0, 0, 0, 0, "")},
      {"FID without use-FID", Row({"", "5", "", "", "", "", "", "", ""}), entry(5, 0, 0, 0, 0, 0, 0, 0, "")},
      {"FID out of range", Row({"", "200", "1", "", "", "", "", "", ""}), entry(0, 0, 0, 0, 0, 0, 0, 0, "")},
      {"FID not a number", Row({"", "x", "1", "", "", "", "", "", ""}), entry(0, 0, 0, 0, 0, 0, 0, 0, "")},
      {"a check cell is set by 1 only", Row({"yes", "", "", "0", "", "", "", "", ""}),
       entry(0, 0, 0, 0, 0, 0, 0, 0, "")},
      {"long MAC text cut to 17", Row({"", "", "", "", "", "", "", "", "11:22:33:44:55:66:77"}),
       entry(0, 0, 0, 0, 0, 0, 0, 0, "11:22:33:44:55:66")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StaticMacEntry got;
    std::snprintf(got.mac, sizeof got.mac, "junk");
    Tab::RowToEntry(c.row, &got);
    EXPECT_EQ(got.fid, c.want.fid);
    EXPECT_EQ(got.useFid, c.want.useFid);
    EXPECT_EQ(got.stOverride, c.want.stOverride);
    EXPECT_EQ(got.valid, c.want.valid);
    EXPECT_EQ((std::array<uint8_t, 4>{got.fwdP1, got.fwdP2, got.fwdP3, got.fwdP4}),
              (std::array<uint8_t, 4>{c.want.fwdP1, c.want.fwdP2, c.want.fwdP3, c.want.fwdP4}));
    EXPECT_STREQ(got.mac, c.want.mac);
  }
}

TEST(StaticMacRows, EntryToRowAndBack) {
  StaticMacEntry e;
  e.fid = 100;
  e.useFid = 1;
  e.valid = 1;
  e.fwdP2 = 1;
  e.fwdP4 = 1;
  std::snprintf(e.mac, sizeof e.mac, "0a:bc:de:f0:12:34");
  Tab::RowTexts row;
  Tab::EntryToRow(e, &row);
  EXPECT_EQ(row, Row({"1", "100", "1", "", "1", "", "1", "", "0A:BC:DE:F0:12:34"}));
  StaticMacEntry back;
  Tab::RowToEntry(row, &back);
  EXPECT_EQ(back.fid, 100u);
  EXPECT_EQ(back.useFid, 1);
  EXPECT_EQ(back.fwdP2, 1);
  EXPECT_EQ(back.fwdP4, 1);
  EXPECT_EQ(back.fwdP1 + back.fwdP3 + back.stOverride, 0);
  uint8_t wire[6], again[6];
  mac_str_to_bytes(e.mac, wire);
  mac_str_to_bytes(back.mac, again);
  EXPECT_EQ(std::vector<uint8_t>(wire, wire + 6), std::vector<uint8_t>(again, again + 6));

  // No FID in use: the FID cell stays empty whatever the entry holds.
  StaticMacEntry noFid;
  noFid.fid = 9;
  noFid.stOverride = 1;
  std::snprintf(noFid.mac, sizeof noFid.mac, "invalid");
  Tab::EntryToRow(noFid, &row);
  EXPECT_EQ(row, Row({"", "", "", "1", "", "", "", "", "INVALID"}));
}

// ---- the tab against the box

TEST_F(StaticMacTabTest, GridHasTheTablesColumns) {
  EXPECT_EQ(grid->GetId(), 6000);
  EXPECT_EQ(grid->GetName(), "grid");
  EXPECT_EQ(grid->GetParent(), tab);  // the key filter sees its keys
  ASSERT_EQ(grid->GetNumberRows(), 32);
  ASSERT_EQ(grid->GetNumberCols(), 9);
  const char* labels[] = {"Valid", "FID", "Use FID", "ST Ovrd", "Fwd P4\nZOLT1", "Fwd P3\nZOLT2",
                          "Fwd P2\n100BTX", "Fwd P1\nUSB", "MAC Address"};
  for (int col = 0; col < 9; ++col) {
    SCOPED_TRACE(col);
    EXPECT_EQ(grid->GetColLabelValue(col), labels[col]);
    const bool check = col != Tab::kFidColumn && col != Tab::kMacColumn;
    EXPECT_EQ(grid->IsReadOnly(5, col), check);
    if (col == Tab::kUseFidColumn || col == Tab::kStOverrideColumn) {
      EXPECT_EQ(grid->GetColSize(col), 0);
      EXPECT_FALSE(grid->CanDragColSize(col));
      continue;
    }
    // Every visible column is as wide as the widest line of its title.
    wxArrayString lines = wxSplit(labels[col], '\n');
    for (const wxString& line : lines) EXPECT_GE(grid->GetColSize(col), grid->GetTextExtent(line).GetWidth());
  }
  EXPECT_GE(grid->GetColSize(Tab::kMacColumn), tab->GetTextExtent(" 00:00:00:00:00:00 ").GetWidth());
  EXPECT_TRUE(tab->helpWindow->ToText().Contains("How to use the Static MAC Address Table"));
}

TEST_F(StaticMacTabTest, ShowingReadsEveryEntryOnceUntilTheNextConnect) {
  box->Switch().SetStaticMacEntry(0, {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A});
  box->Switch().SetStaticMacEntry(31, {0x66, 0x55, 0x44, 0x33, 0x22, 0x11, 0x7E, 0x05});
  box->ClearReceived();
  host->ShowTab();  // not marked yet: nothing read
  EXPECT_TRUE(Received(*box).empty());
  host->ShowBlank();

  ConnectAndShow();
  std::vector<Message> reads;
  for (int i = 0; i < 32; ++i) reads.push_back(SmacRead(static_cast<uint8_t>(i)));
  EXPECT_EQ(Received(*box), reads);
  EXPECT_EQ(Shown(0), Row({"1", "10", "1", "", "1", "", "", "1", "80:01:02:03:04:05"}));
  // FID 5 without use-FID shows no FID; static override is carried hidden.
  EXPECT_EQ(Shown(31), Row({"1", "", "", "1", "1", "1", "1", "1", "11:22:33:44:55:66"}));
  EXPECT_EQ(Shown(1), Row({"", "", "", "", "", "", "", "", "00:00:00:00:00:00"}));
  EXPECT_FALSE(tab->needsRefresh);

  box->ClearReceived();
  host->ShowBlank();
  host->ShowTab();
  EXPECT_TRUE(Received(*box).empty());

  ConnectAndShow();  // already shown: the page hands it a show event
  wxShowEvent shown(tab->GetId(), true);
  tab->OnShow(shown);
  EXPECT_EQ(Received(*box), reads);
}

TEST_F(StaticMacTabTest, AnEntryThatCannotBeReadShowsInvalidAndTheReadGoesOn) {
  SetEntry(3, Entry({1, 2, 3, 4, 5, 6}, false, false, true, 0x0F, 0));
  SetEntry(4, Entry({1, 2, 3, 4, 5, 7}, false, false, true, 0x01, 0));
  box->AddFault(DropTableRequest(0x04, kTableDataOffset, {0x00, 0x03, 0x00}));
  box->ClearReceived();
  ConnectAndShow();
  const auto log = Received(*box);
  EXPECT_EQ(WithoutPings(log).size(), 32u);
  ASSERT_EQ(log.size(), 33u);
  EXPECT_TRUE(IsPing(log[4]));  // the link resynchronises after the lost answer
  EXPECT_EQ(Shown(3), Row({"", "", "", "", "", "", "", "", "INVALID"}));
  EXPECT_EQ(Shown(4), Row({"1", "", "", "", "", "", "", "1", "01:02:03:04:05:07"}));
  EXPECT_FALSE(tab->needsRefresh);

  // A store reads the table again: while entry 3 does not read, the tab adds
  // nothing (its INVALID row is no empty entry); once it reads, it is stored.
  box->AddFault(DropTableRequest(0x04, kTableDataOffset, {0x00, 0x03, 0x00}, -1));
  std::vector<RegisterRecord> sw, phy1, phy2;
  EXPECT_FALSE(tab->StoreAllRegisters(sw, phy1, phy2));
  EXPECT_TRUE(sw.empty());
  box->ClearFaults();
  EXPECT_TRUE(tab->StoreAllRegisters(sw, phy1, phy2));
  ASSERT_EQ(sw.size(), 2u);
  EXPECT_EQ(sw[0].bytes[2], 3);
  EXPECT_EQ(sw[1].bytes[2], 4);
  EXPECT_EQ(Shown(3), Row({"1", "", "", "", "1", "1", "1", "1", "01:02:03:04:05:06"}));
}

TEST_F(StaticMacTabTest, ClickingACheckCellTogglesItAndWritesTheRow) {
  ConnectAndShow();
  struct Case {
    const char* name;
    int row, col;
    Wire written;
  };
  const std::array<uint8_t, 6> zero{};
  const Case cases[] = {
      {"valid on", 2, Tab::kValidColumn, Entry(zero, false, false, true, 0, 0)},
      {"ZOLT1 on", 2, Tab::kFwdP4Column, Entry(zero, false, false, true, 0x08, 0)},
      {"USB on", 2, Tab::kFwdP1Column, Entry(zero, false, false, true, 0x09, 0)},
      {"100BTX on", 2, Tab::kFwdP2Column, Entry(zero, false, false, true, 0x0B, 0)},
      {"ZOLT2 on", 2, Tab::kFwdP3Column, Entry(zero, false, false, true, 0x0F, 0)},
      {"valid off", 2, Tab::kValidColumn, Entry(zero, false, false, false, 0x0F, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ClearStoreControls();
    box->ClearReceived();
    const int cursorRow = grid->GetGridCursorRow();
    EXPECT_TRUE(SendGridEvent(wxEVT_GRID_CELL_LEFT_CLICK, c.row, c.col));  // consumed
    EXPECT_EQ(Received(*box), (std::vector<Message>{SmacWrite(static_cast<uint8_t>(c.row), c.written)}));
    EXPECT_EQ(grid->GetGridCursorRow(), cursorRow);
    EXPECT_TRUE(StoreControlsEnabled());
  }
  EXPECT_EQ(box->Switch().StaticMacEntry(2), std::vector<uint8_t>(cases[5].written.begin(), cases[5].written.end()));

  // FID and MAC cells are the grid's to select and edit.
  box->ClearReceived();
  EXPECT_FALSE(SendGridEvent(wxEVT_GRID_CELL_LEFT_CLICK, 2, Tab::kMacColumn));
  EXPECT_TRUE(Received(*box).empty());
}

TEST_F(StaticMacTabTest, TheGridsEditorCannotToggleACheckCell) {
  ConnectAndShow();
  box->ClearReceived();
  // A double click on the cell under the cursor would open the grid's own
  // bool editor, which toggles the cell without a write.
  grid->SetGridCursor(6, Tab::kValidColumn);
  SendGridEvent(wxEVT_GRID_CELL_LEFT_DCLICK, 6, Tab::kValidColumn);
  Pump();
  EXPECT_FALSE(grid->CanEnableCellControl());
  EXPECT_FALSE(grid->IsCellEditControlEnabled());
  EXPECT_EQ(grid->GetCellValue(6, Tab::kValidColumn), "");
  EXPECT_TRUE(Received(*box).empty());
}

TEST_F(StaticMacTabTest, AFidIsCheckedAndWrittenByTheSameReader) {
  ConnectAndShow();
  grid->SetCellValue(5, Tab::kMacColumn, "80:01:02:03:04:05");
  const std::array<uint8_t, 6> mac = {0x80, 1, 2, 3, 4, 5};
  struct Case {
    const char* typed;
    const char* shown;
    bool written;
    Wire entry;
  };
  const Case cases[] = {
      {"10", "10", true, Entry(mac, true, false, false, 0, 10)},
      {"0x10", "16", true, Entry(mac, true, false, false, 0, 16)},  // was written as no FID
      {"010", "8", true, Entry(mac, true, false, false, 0, 8)},
      {"127", "127", true, Entry(mac, true, false, false, 0, 127)},
      {"128", "127", false, {}},
      {"abc", "127", false, {}},
      {"0x80", "127", false, {}},
      {"-1", "127", false, {}},
      {"4294967306", "127", false, {}},
      {"", "", true, Entry(mac, false, false, false, 0, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ClearStoreControls();
    box->ClearReceived();
    Type(5, Tab::kFidColumn, c.typed);
    EXPECT_EQ(grid->GetCellValue(5, Tab::kFidColumn), c.shown);
    if (c.written) {
      EXPECT_EQ(Received(*box), (std::vector<Message>{SmacWrite(5, c.entry)}));
    } else {
      EXPECT_TRUE(Received(*box).empty());
    }
    EXPECT_EQ(StoreControlsEnabled(), c.written);
  }
}

// The shared table's texts typed into the address of a valid row: taken,
// the cell shows the address and the row goes to the box with it; refused,
// the cell gets its old text back and nothing is sent. A piece above FF or a
// seventh piece was cut to fit and the cut address written at once.
TEST_F(StaticMacTabTest, TypedMacTextIsWrittenWholeOrRefused) {
  const Wire entry = Entry({0x02, 0, 0, 0, 0, 0x09}, false, false, true, 0x05, 0);
  SetEntry(9, entry);
  ConnectAndShow();
  ASSERT_EQ(grid->GetCellValue(9, Tab::kMacColumn), "02:00:00:00:00:09");
  for (const MacTextCase& c : kMacTextCases) {
    SCOPED_TRACE(c.text);
    SetEntry(9, entry);
    grid->SetCellValue(9, Tab::kMacColumn, "02:00:00:00:00:09");
    ClearStoreControls();
    box->ClearReceived();
    Type(9, Tab::kMacColumn, c.text);
    if (!c.address) {
      EXPECT_EQ(grid->GetCellValue(9, Tab::kMacColumn), "02:00:00:00:00:09");
      EXPECT_TRUE(Received(*box).empty());
      EXPECT_FALSE(StoreControlsEnabled());
      EXPECT_EQ(box->Switch().StaticMacEntry(9), std::vector<uint8_t>(entry.begin(), entry.end()));
      continue;
    }
    const Wire written = Entry(MacOctets(c.address), false, false, true, 0x05, 0);
    EXPECT_EQ(grid->GetCellValue(9, Tab::kMacColumn), c.address);
    EXPECT_EQ(Received(*box), (std::vector<Message>{SmacWrite(9, written)}));
    EXPECT_TRUE(StoreControlsEnabled());
    EXPECT_EQ(box->Switch().StaticMacEntry(9), std::vector<uint8_t>(written.begin(), written.end()));
  }
  // No text at all is the address 00:00:00:00:00:00: the cell shows what
  // went to the box, and a store keeps that same entry instead of refusing
  // a valid row that looks empty.
  box->ClearReceived();
  Type(9, Tab::kMacColumn, "");
  const Wire zero = Entry({}, false, false, true, 0x05, 0);
  EXPECT_EQ(grid->GetCellValue(9, Tab::kMacColumn), "00:00:00:00:00:00");
  EXPECT_EQ(Received(*box), (std::vector<Message>{SmacWrite(9, zero)}));
  EXPECT_EQ(grid->GetCellBackgroundColour(9, Tab::kMacColumn), wxColour(255, 255, 255));
  std::vector<RegisterRecord> sw, phy1, phy2;
  ASSERT_TRUE(tab->StoreAllRegisters(sw, phy1, phy2));
  ASSERT_EQ(sw.size(), 1u);
  EXPECT_EQ(sw[0].bytes[2], 9);
  EXPECT_TRUE(std::equal(zero.begin(), zero.end(), sw[0].bytes + 4));
}

TEST_F(StaticMacTabTest, AnAddressWithATypoIsRefusedAndTheEntryKeptAsItWas) {
  const Wire entry = Entry({0x02, 0, 0, 0, 0, 0x09}, false, false, true, 0x05, 0);
  SetEntry(9, entry);
  ConnectAndShow();
  ASSERT_EQ(grid->GetCellValue(9, Tab::kMacColumn), "02:00:00:00:00:09");
  ClearStoreControls();
  box->ClearReceived();
  for (const char* typo : {"00:zz", "zz", "02:00:00:00:00:0g", "0x", "02 00 00 00 00 9h"}) {
    SCOPED_TRACE(typo);
    Type(9, Tab::kMacColumn, typo);
    // The old text is back, nothing went to the box, nothing counts as changed.
    EXPECT_EQ(grid->GetCellValue(9, Tab::kMacColumn), "02:00:00:00:00:09");
    EXPECT_TRUE(Received(*box).empty());
    EXPECT_FALSE(StoreControlsEnabled());
  }
  EXPECT_EQ(box->Switch().StaticMacEntry(9), std::vector<uint8_t>(entry.begin(), entry.end()));
  EXPECT_EQ(grid->GetCellBackgroundColour(9, Tab::kMacColumn), wxColour(255, 255, 255));
}

// A valid row whose address cell is empty (as Clear Table leaves it) would be
// written for 00:00:00:00:00:00: it is marked, written by no click or FID
// edit, and refuses the store. Not valid, it writes as before.
TEST_F(StaticMacTabTest, AValidRowWithoutAnAddressIsMarkedAndNeitherWrittenNorStored) {
  const Wire entry = Entry({0x02, 0, 0, 0, 0, 0x09}, false, false, false, 0x05, 0);
  SetEntry(4, entry);
  ConnectAndShow();
  grid->SetCellValue(4, Tab::kMacColumn, "");
  box->ClearReceived();
  EXPECT_TRUE(SendGridEvent(wxEVT_GRID_CELL_LEFT_CLICK, 4, Tab::kFwdP4Column));  // not valid: written
  EXPECT_EQ(Received(*box).size(), 1u);
  EXPECT_EQ(grid->GetCellBackgroundColour(4, Tab::kMacColumn), wxColour(255, 255, 255));

  box->ClearReceived();
  EXPECT_TRUE(SendGridEvent(wxEVT_GRID_CELL_LEFT_CLICK, 4, Tab::kValidColumn));
  Type(4, Tab::kFidColumn, "5");
  EXPECT_TRUE(Received(*box).empty());
  EXPECT_EQ(grid->GetCellBackgroundColour(4, Tab::kMacColumn), wxColour(255, 0, 0));
  EXPECT_EQ(grid->GetCellValue(4, Tab::kMacColumn), "");
  std::vector<RegisterRecord> sw, phy1, phy2;
  EXPECT_FALSE(tab->StoreAllRegisters(sw, phy1, phy2));
  EXPECT_TRUE(sw.empty());

  Type(4, Tab::kMacColumn, "02:00:00:00:00:0a");  // put right: written
  EXPECT_EQ(Received(*box).size(), 1u);
  EXPECT_EQ(grid->GetCellBackgroundColour(4, Tab::kMacColumn), wxColour(255, 255, 255));
  EXPECT_TRUE(tab->StoreAllRegisters(sw, phy1, phy2));
  EXPECT_EQ(sw.size(), 1u);
}

TEST_F(StaticMacTabTest, ClearTableFromThePopUpMenuClearsEveryEntry) {
  for (size_t i = 0; i < 32; ++i) {
    SetEntry(i, Entry({0x02, 0, 0, 0, 0, static_cast<uint8_t>(i)}, true, true, true, 0x0F, 3));
  }
  ConnectAndShow();
  ASSERT_EQ(grid->GetCellValue(31, Tab::kMacColumn), "02:00:00:00:00:1F");

  std::vector<wxString> items;
  int answer = Tab::kMenuCancel;
  tablegrid::SetPopupMenuHookForTesting([&](wxMenu& menu, const wxPoint&) {
    items.clear();
    for (wxMenuItem* item : menu.GetMenuItems()) items.push_back(item->IsSeparator() ? "-" : item->GetItemLabel());
    return answer;
  });

  // "Cancel" changes nothing and goes no further than the tab.
  ClearStoreControls();
  box->ClearReceived();
  SendGridEvent(wxEVT_GRID_CELL_RIGHT_CLICK, 4, Tab::kMacColumn);
  EXPECT_EQ(items, (std::vector<wxString>{"&Clear Table", "-", "C&ancel"}));
  EXPECT_EQ(grid->GetGridCursorRow(), 4);  // the right click moved the cursor
  EXPECT_EQ(grid->GetGridCursorCol(), Tab::kMacColumn);
  EXPECT_TRUE(Received(*box).empty());
  EXPECT_FALSE(StoreControlsEnabled());

  answer = Tab::kMenuClearTable;
  DebugCapture debug;
  SendGridEvent(wxEVT_GRID_CELL_RIGHT_CLICK, 10, Tab::kValidColumn);
  std::vector<Message> writes;
  for (int i = 0; i < 32; ++i) writes.push_back(SmacWrite(static_cast<uint8_t>(i), kEmpty));
  EXPECT_EQ(Received(*box), writes);
  for (int row = 0; row < 32; ++row) {
    EXPECT_EQ(Shown(row), Row({"", "", "", "", "", "", "", "", ""})) << row;
    EXPECT_EQ(box->Switch().StaticMacEntry(row), std::vector<uint8_t>(8, 0)) << row;
  }
  EXPECT_TRUE(StoreControlsEnabled());
  EXPECT_EQ(debug.Lines(), (std::vector<std::string>{"qelgui::StaticMacAdressTab::OnMacTableClear\n"}));
  EXPECT_TRUE(host->menuEventsPassedOn.empty());
}

TEST_F(StaticMacTabTest, StoringReadsAMarkedTabThenGivesTheValidRows) {
  const Wire row0 = Entry({0x80, 1, 2, 3, 4, 5}, true, false, true, 0x09, 10);
  const Wire row3 = Entry({9, 9, 9, 9, 9, 9}, false, false, false, 0x0F, 0);  // not valid: not stored
  const Wire row7 = Entry({0x00, 0x1B, 0x21, 0, 0, 1}, false, true, true, 0x02, 0);
  box->Switch().SetStaticMacEntry(0, {row0.begin(), row0.end()});
  box->Switch().SetStaticMacEntry(3, {row3.begin(), row3.end()});
  box->Switch().SetStaticMacEntry(7, {row7.begin(), row7.end()});
  tab->Invalidate();  // connected, never shown
  box->ClearReceived();

  auto record = [](uint8_t index, const Wire& w) {
    std::vector<uint8_t> r = {0x6D, 0x00, index, 0x00};
    r.insert(r.end(), w.begin(), w.end());
    r.push_back(0x00);
    return r;
  };
  std::vector<RegisterRecord> sw(1), phy1, phy2;  // a record already there stays first
  sw[0].bytes[0] = 0x42;
  tab->StoreAllRegisters(sw, phy1, phy2);
  EXPECT_EQ(Received(*box).size(), 32u);  // read first
  ASSERT_EQ(sw.size(), 3u);
  EXPECT_EQ(sw[0].bytes[0], 0x42);
  EXPECT_EQ(std::vector<uint8_t>(sw[1].bytes, sw[1].bytes + 13), record(0, row0));
  EXPECT_EQ(std::vector<uint8_t>(sw[2].bytes, sw[2].bytes + 13), record(7, row7));
  EXPECT_TRUE(phy1.empty());
  EXPECT_TRUE(phy2.empty());

  // Read once: the next store takes the grid as it stands.
  box->ClearReceived();
  grid->SetCellValue(7, Tab::kValidColumn, "");
  sw.clear();
  tab->StoreAllRegisters(sw, phy1, phy2);
  EXPECT_TRUE(Received(*box).empty());
  ASSERT_EQ(sw.size(), 1u);
  EXPECT_EQ(std::vector<uint8_t>(sw[0].bytes, sw[0].bytes + 13), record(0, row0));
}

TEST_F(StaticMacTabTest, KeysReachTheGridOnlyInTheTypingColumns) {
  ConnectAndShow();
  grid->SetFocus();
  if (!PumpUntil([&] { return tablegrid::FocusedGrid({grid}) != nullptr; }, std::chrono::milliseconds(2000))) {
    GTEST_SKIP() << "the display gives no keyboard focus";
  }
  auto press = [&](int keyCode) {
    wxKeyEvent key(wxEVT_KEY_DOWN);
    key.m_keyCode = keyCode;
    key.SetEventObject(tab);
    return tab->GetEventHandler()->ProcessEvent(key);  // true: swallowed
  };
  grid->SetGridCursor(3, Tab::kFidColumn);
  EXPECT_FALSE(press(WXK_DOWN));
  EXPECT_FALSE(press('5'));
  EXPECT_TRUE(press(WXK_RIGHT));
  EXPECT_TRUE(press(WXK_TAB));
  grid->SetGridCursor(3, Tab::kMacColumn);
  EXPECT_FALSE(press(WXK_UP));
  EXPECT_TRUE(press(WXK_LEFT));
  grid->SetGridCursor(3, Tab::kValidColumn);
  EXPECT_TRUE(press(WXK_DOWN));
  EXPECT_TRUE(press(WXK_SPACE));
}

TEST_F(StaticMacTabTest, Screenshot) {
  box->Switch().SetStaticMacEntry(0, {0x05, 0x04, 0x03, 0x02, 0x01, 0x80, 0xB2, 0x0A});
  ConnectAndShow();
  SaveScreenshot(host->frame, "static_mac_tab");
  // An address too long for its octets, refused: the row as it was.
  Type(0, Tab::kMacColumn, "001122334455");
  EXPECT_EQ(grid->GetCellValue(0, Tab::kMacColumn), "80:01:02:03:04:05");
  SaveScreenshot(host->frame, "static_mac_tab_refused");
}

}  // namespace
}  // namespace qelgui::testing
