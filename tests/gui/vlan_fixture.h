// What the VLAN page's tests share: a connected box with the main window, the
// VLAN page and its tabs, a user's actions on the tabs' grids (clicks, edits
// through the grid's own editor, the pop-up menu answered by the test), and
// the link messages the tabs make, spelled as the box receives them.
#pragma once

#include <wx/aui/auibook.h>
#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/textctrl.h>

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "device/switchlib/e2p_cfg.h"
#include "device/switchlib/tables.h"
#include "gui/control_frame.h"
#include "gui/table_grid.h"
#include "gui/vlan_panel.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"

namespace qelgui::testing {

// The table read of one VLAN group.
inline Message VlanGroupRead(uint16_t group) {
  return {0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x01, static_cast<uint8_t>(group & 0xFF), static_cast<uint8_t>(group >> 8),
          0x07};
}
// The table write of one VLAN group: its 7 bytes, then two zero bytes.
inline Message VlanGroupWrite(uint16_t group, const std::vector<uint8_t>& bytes) {
  Message m = {0xF2, 0x05, 0x0D, 0x00, 0x01, 0x00, 0x01, static_cast<uint8_t>(group & 0xFF),
               static_cast<uint8_t>(group >> 8), 0x07};
  m.insert(m.end(), bytes.begin(), bytes.end());
  m.push_back(0x00);
  m.push_back(0x00);
  return m;
}
// A fault that leaves the read of one VLAN group unanswered.
inline emu::Fault DropGroupRead(uint16_t group, int times = 1) {
  emu::Fault f;
  f.kind = emu::Fault::Drop;
  f.type = 0xF2;
  f.command = 0x04;
  f.data = {0x01, static_cast<uint8_t>(group & 0xFF), static_cast<uint8_t>(group >> 8)};
  f.dataOffset = 4;
  f.times = times;
  return f;
}
// A fault that leaves the MDIO read (command 2) or write (1) of one switch
// register unanswered (and, for a write, not done).
inline emu::Fault DropRegister(uint8_t command, uint8_t reg, int times = 1) {
  emu::Fault f;
  f.kind = emu::Fault::Drop;
  f.type = 0xF0;
  f.command = command;
  f.data = {0x06, reg};
  f.times = times;
  return f;
}

// A group's 7 bytes, packed by the table functions' own encoder (their
// packing is checked against literal bytes in the switch-table tests).
inline std::vector<uint8_t> GroupBytes(std::vector<VlanEntry> entries) {
  entries.resize(4);
  uint8_t wire[kVlanGroupSize];
  vlan_group_encode(entries.data(), wire);
  return std::vector<uint8_t>(wire, wire + kVlanGroupSize);
}

inline std::vector<uint8_t> Bytes5(const RegisterRecord& r) { return std::vector<uint8_t>(r.bytes, r.bytes + 5); }
inline std::vector<uint8_t> Bytes13(const RegisterRecord& r) { return std::vector<uint8_t>(r.bytes, r.bytes + 13); }

// The switch area's records as the E2P holds them, head to end. Read from the
// bytes as the box does (length in the low nibble, an end record's operation
// 1), independently of the list reader.
inline std::vector<std::vector<uint8_t>> SwitchAreaRecords(const std::vector<uint8_t>& e2p) {
  std::vector<std::vector<uint8_t>> out;
  for (size_t at = 0x200; at < 0x620;) {
    const size_t length = e2p[at] & 0x0F;
    if (length == 0) break;
    out.emplace_back(e2p.begin() + static_cast<long>(at), e2p.begin() + static_cast<long>(at + length));
    if (e2p[at] >> 4 == 1) break;  // end record
    at += length;
  }
  return out;
}

class VlanFixture : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    tablegrid::SetPopupMenuHookForTesting([this](wxMenu& menu, const wxPoint&) {
      std::vector<wxString> items;
      for (const wxMenuItem* item : menu.GetMenuItems()) {
        items.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabel());
      }
      menus.push_back(items);
      if (menuAnswers.empty()) return static_cast<int>(wxID_NONE);
      const int id = menuAnswers.front();
      menuAnswers.pop_front();
      return id;
    });
  }
  void TearDown() override {
    tablegrid::SetPopupMenuHookForTesting(nullptr);
    GuiFixture::TearDown();
  }

  // A box, connected; the main window shows its first page.
  void Connect(const emu::BoxConfig& config = {}) {
    box = &driver_->AddBox(config);
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
    page = frame->vlanPage;
  }
  // Selects a tab of the VLAN page (the notebook shows it).
  void SelectTab(wxWindow* tab) {
    page->notebook->SetSelection(static_cast<size_t>(page->notebook->GetPageIndex(tab)));
    Pump();
  }
  void ShowVlanPageWith(wxWindow* tab) {
    SelectTab(tab);
    TurnToPage(kVlanPage);
  }
  // 802.1Q on in the box.
  void VlanHandlingOn(bool on = true) { box->Switch().SetRegister(0x06, 0x05, on ? 0x80 : 0x00); }

  // Grid events, as the grid sends them for a click.
  static bool SendGridEvent(wxGrid* grid, wxEventType type, int row, int col) {
    wxGridEvent event(grid->GetId(), type, grid, row, col);
    const bool handled = grid->GetEventHandler()->ProcessEvent(event);
    Pump();
    return handled;
  }
  static void LeftClick(wxGrid* grid, int row, int col) { SendGridEvent(grid, wxEVT_GRID_CELL_LEFT_CLICK, row, col); }
  static void RightClick(wxGrid* grid, int row, int col) {
    SendGridEvent(grid, wxEVT_GRID_CELL_RIGHT_CLICK, row, col);
  }
  // Types text into a cell through the grid's own editor and leaves it.
  static void Type(wxGrid* grid, int row, int col, const wxString& text) {
    grid->SetGridCursor(row, col);
    grid->EnableCellEditControl();
    ASSERT_TRUE(grid->IsCellEditControlEnabled()) << "cell " << row << "," << col << " is not editable";
    wxGridCellEditor* editor = grid->GetCellEditor(row, col);
    auto* control = dynamic_cast<wxTextCtrl*>(editor->GetControl());
    editor->DecRef();
    ASSERT_NE(control, nullptr);
    control->SetValue(text);
    grid->DisableCellEditControl();
    Pump();
  }
  // The pop-up menu's choice for the next right click.
  void AnswerMenu(int id) { menuAnswers.push_back(id); }

  // What the box received since the last call, without the CAN trace stop
  // that the main window sends on every page change.
  std::vector<Message> TakeReceived() {
    std::vector<Message> out;
    for (Message& m : Received(*box)) {
      if (m != Message{0xF0, 0x4A}) out.push_back(std::move(m));
    }
    box->ClearReceived();
    return out;
  }

  emu::Box* box = nullptr;
  VlanPanel* page = nullptr;
  std::vector<std::vector<wxString>> menus;  // items of each menu shown
  std::deque<int> menuAnswers;
};

}  // namespace qelgui::testing
