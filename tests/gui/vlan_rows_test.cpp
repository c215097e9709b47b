// The VLAN page's conversions without windows: the membership mask of the
// port-based matrix, the number parser of the VID, FID and PVID cells, a VLAN
// row's cells to and from a VlanEntry, the grouping a store writes, and the
// key filter of the table grids.
#include <gtest/gtest.h>
#include <wx/defs.h>

#include <array>
#include <vector>

#include "gui/port_based_vlan_tab.h"
#include "gui/table_grid.h"
#include "gui/vlan_table_tab_rows.h"

namespace qelgui {
namespace {

TEST(VlanRows, MembershipMaskTakesBox4RPlusCAsItsBit) {
  struct Case {
    std::vector<std::pair<int, int>> checked;  // (row, col)
    uint16_t mask;
  };
  // Each case ticks boxes by (row, col) and expects bit 4*row+col set. For example, (2,1) is bit
  // 9, giving 0x0200, and (0,3) with (3,0) are bits 3 and 12, giving 0x1008.
  const Case cases[] = {
      {{}, 0x0000},
      {{{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 0x8421},  // each port only in its own group
      {{{2, 1}}, 0x0200},                          // ZOLT2 (port 3) may forward to 100BTX (port 2)
      {{{1, 2}}, 0x0040},
      {{{0, 3}, {3, 0}}, 0x1008},                  // USB <-> ZOLT1
      {{{3, 3}}, 0x8000},
  };
  for (const Case& c : cases) {
    // The boxes start all false. The box index is also the mask bit, so MembershipMask sets bit i
    // exactly when box i is ticked.
    std::array<bool, kMatrixBoxes> boxes{};
    for (auto [row, col] : c.checked) boxes[static_cast<size_t>(MatrixBit(row, col))] = true;
    EXPECT_EQ(MembershipMask(boxes), c.mask);
  }
  std::array<bool, kMatrixBoxes> all;
  all.fill(true);
  EXPECT_EQ(MembershipMask(all), 0xFFFF);
  int diagonal = 0;
  // The boxes IsDiagonal picks must be 0, 5, 10 and 15, the same boxes as the own-group case.
  for (int i = 0; i < kMatrixBoxes; ++i) diagonal += IsDiagonal(i) ? 1 << i : 0;
  EXPECT_EQ(diagonal, 0x8421);
}

TEST(VlanRows, NumbersReadWithTheBaseOfTheirPrefixWithinTheirRange) {
  struct Case {
    const char* text;
    bool vid;  // reads as a VID (and PVID)
    long vidValue;
    bool fid;
  };
  // A 0x or 0X prefix reads hexadecimal and a leading 0 reads octal, so "010" is 8 and "08" fails.
  // Spaces around a number pass but not inside it. VIDs take 0 to 4095 and FIDs 0 to 127. A sign,
  // empty text, trailing letters or any value past the range fails, including one that overflows a
  // long.
  const Case cases[] = {
      {"0", true, 0, true},          {"5", true, 5, true},
      {"   7", true, 7, true},       {"  1 ", true, 1, true},
      {"127", true, 127, true},      {"128", true, 128, false},
      {"4095", true, 4095, false},   {"4096", false, 0, false},
      {"0x10", true, 16, true},      {"0XfFf", true, 4095, false},
      {"010", true, 8, true},        {"08", false, 0, false},
      {"-1", false, 0, false},       {"", false, 0, false},
      {"   ", false, 0, false},      {"abc", false, 0, false},
      {"5a", false, 0, false},       {"0x", false, 0, false},
      {"1 2", false, 0, false},      {"99999999999999999999", false, 0, false},
      {"-9223372036854775808", false, 0, false},
      {"9999", false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The output is checked only when the parse succeeds, so what a failed parse leaves there is
    // not tested.
    uint16_t vid = 0xBEEF;
    EXPECT_EQ(ParseVid(c.text, &vid), c.vid);
    if (c.vid) { EXPECT_EQ(vid, c.vidValue); }
    uint16_t pvid = 0;
    // PVIDs accept exactly the text VIDs accept.
    EXPECT_EQ(ParsePvid(c.text, &pvid), c.vid);
    uint8_t fid = 0;
    EXPECT_EQ(ParseFid(c.text, &fid), c.fid);
    // Every accepted FID has the same value as the VID, so vidValue serves both.
    if (c.fid) { EXPECT_EQ(fid, c.vidValue); }
  }
}

// Lists a row's cells in column order: valid flag, VID, FID, then four port ticks.
VlanRowCells Cells(const char* valid, const char* vid, const char* fid, const char* z1, const char* z2,
                   const char* tx, const char* usb) {
  return {valid, vid, fid, z1, z2, tx, usb};
}

TEST(VlanRows, CellsAndEntriesConvertBothWays) {
  struct Case {
    VlanRowCells cells;
    bool reads;
    VlanEntry entry;  // ports, valid, fid, vid
  };
  // Port ticks are bits 0 to 3 in column order, so the first and fourth give 0x9. A row reads only
  // when both VID and FID parse within range.
  const Case cases[] = {
      {Cells("1", "5", "77", "1", "", "", "1"), true, {0x9, 1, 77, 5}},
      {Cells("", "4095", "0", "", "1", "1", ""), true, {0x6, 0, 0, 4095}},
      {Cells("1", "0x10", "010", "1", "1", "1", "1"), true, {0xF, 1, 8, 16}},
      {Cells("x", "1", "1", "yes", "", "", ""), true, {0x0, 0, 1, 1}},  // only "1" ticks
      {Cells("1", "", "1", "", "", "", ""), false, {}},
      {Cells("1", "1", "", "", "", "", ""), false, {}},
      {Cells("1", "4096", "1", "", "", "", ""), false, {}},
      {Cells("1", "1", "128", "", "", "", ""), false, {}},
      {Cells("1", "abc", "1", "", "", "", ""), false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells[kVlanColVid] + "/" + c.cells[kVlanColFid]);
    // These values match no case, so a failed read is seen to leave the entry as it was.
    VlanEntry entry{0xA, 1, 99, 999};
    ASSERT_EQ(CellsToEntry(c.cells, &entry), c.reads);
    if (!c.reads) {
      EXPECT_EQ(entry.vid, 999);  // untouched
      continue;
    }
    EXPECT_EQ(entry.ports, c.entry.ports);
    EXPECT_EQ(entry.valid, c.entry.valid);
    EXPECT_EQ(entry.fid, c.entry.fid);
    EXPECT_EQ(entry.vid, c.entry.vid);
  }

  // The VID is right-aligned to four characters and the FID to three. Flags show as "1" or stay
  // empty.
  EXPECT_EQ(EntryToCells({0x9, 1, 77, 5}), Cells("1", "   5", " 77", "1", "", "", "1"));
  EXPECT_EQ(EntryToCells({0x6, 0, 0, 4095}), Cells("", "4095", "  0", "", "1", "1", ""));
  EXPECT_EQ(EntryToCells({0xF, 1, 127, 16}), Cells("1", "  16", "127", "1", "1", "1", "1"));
  // What a refresh shows reads back as the same entry.
  for (const VlanEntry& e : {VlanEntry{0x9, 1, 77, 5}, VlanEntry{0x0, 0, 1, 4095}, VlanEntry{0xF, 1, 0, 0}}) {
    // The padded numbers read back because the parser accepts leading spaces.
    VlanEntry back;
    ASSERT_TRUE(CellsToEntry(EntryToCells(e), &back));
    EXPECT_EQ(back.ports, e.ports);
    EXPECT_EQ(back.valid, e.valid);
    EXPECT_EQ(back.fid, e.fid);
    EXPECT_EQ(back.vid, e.vid);
  }
}

TEST(VlanRows, OnlyVlansWithAFlagAFidOrPortsTakeARow) {
  // A VID alone gives no row; any of ports, valid flag or FID shows it.
  EXPECT_FALSE(EntryIsShown({0, 0, 0, 7}));
  EXPECT_TRUE(EntryIsShown({0, 1, 0, 7}));
  EXPECT_TRUE(EntryIsShown({0, 0, 3, 7}));
  EXPECT_TRUE(EntryIsShown({2, 0, 0, 7}));
}

TEST(VlanRows, StoredVlansArePlacedInTheirGroupsAtTheirSlots) {
  // The group is VID/4 and the slot VID%4. So 4 goes to group 1 slot 0, 6 to group 1 slot 2, 4095
  // to group 1023 slot 3, and 0 to group 0 slot 0: three groups.
  const auto groups = PlaceInGroups({{0x1, 1, 10, 4}, {0x8, 1, 11, 6}, {0xF, 1, 12, 4095}, {0x2, 1, 13, 0}});
  ASSERT_EQ(groups.size(), 3u);
  const auto& g1 = groups.at(1);
  EXPECT_EQ(g1[0].vid, 4);
  EXPECT_EQ(g1[0].fid, 10);
  EXPECT_EQ(g1[1].valid, 0);  // not filled: all zero
  EXPECT_EQ(g1[1].vid, 0);
  EXPECT_EQ(g1[2].vid, 6);
  EXPECT_EQ(g1[3].valid, 0);
  EXPECT_EQ(groups.at(1023)[3].ports, 0xF);
  EXPECT_EQ(groups.at(0)[0].fid, 13);
  EXPECT_EQ(groups.begin()->first, 0);  // ascending groups
}

TEST(VlanRows, KeysReachTheGridOnlyInItsTypingColumns) {
  // In any other column no key passes, not even Return or a digit.
  const std::vector<int> typing = {1, 2};
  struct Case {
    int key;
    int col;
    bool goesOn;
  };
  const Case cases[] = {
      {'5', 1, true},        {WXK_UP, 1, true},     {WXK_DOWN, 2, true},     {WXK_RETURN, 2, true},
      {WXK_BACK, 1, true},   {WXK_F2, 1, true},     {WXK_TAB, 1, false},     {WXK_LEFT, 2, false},
      {WXK_RIGHT, 1, false}, {WXK_NUMPAD_LEFT, 1, false}, {'5', 0, false}, {WXK_UP, 3, false},
      {WXK_SPACE, 6, false}, {WXK_RETURN, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " in column " << c.col);
    // In a typing column, digits, Up, Down, Return, Backspace and F2 go on. Tab, Left and Right,
    // numpad included, are kept back.
    EXPECT_EQ(tablegrid::KeyGoesToGrid(c.key, c.col, typing), c.goesOn);
  }
}

}  // namespace
}  // namespace qelgui
