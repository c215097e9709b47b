// What the MAC table tab tests share: the tab hosted in a notebook of its own
// beside an empty page (as the VLAN page holds it), the table requests as the
// box receives them, a screenshot helper, and the static tab beside a
// connected main window.
#pragma once

#include <wx/aui/auibook.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/toplevel.h>
#include <wx/utils.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "gui/static_mac_tab.h"
#include "gui/table_grid.h"
#include "tests/gui/gui_fixture.h"
#include "tests/gui/page_actions.h"

namespace qelgui::testing {

// Generic table requests (type F2): command, send length, answer length, data.
inline Message TableRequest(uint8_t command, uint16_t answerLength, const std::vector<uint8_t>& data) {
  Message m = {0xF2, command, static_cast<uint8_t>(data.size()), static_cast<uint8_t>(data.size() >> 8),
               static_cast<uint8_t>(answerLength), static_cast<uint8_t>(answerLength >> 8)};
  m.insert(m.end(), data.begin(), data.end());
  return m;
}
// Static MAC entry read and write (table 0, 8-byte entries).
inline Message SmacRead(uint8_t index) { return TableRequest(0x04, 9, {0x00, index, 0x00, 0x08}); }
inline Message SmacWrite(uint8_t index, const std::array<uint8_t, 8>& entry) {
  std::vector<uint8_t> data = {0x00, index, 0x00, 0x08};
  data.insert(data.end(), entry.begin(), entry.end());
  data.push_back(0x00);
  return TableRequest(0x05, 1, data);
}
// Dynamic MAC entry read (command 2) and MIB counter read (command 1).
inline Message DmacRead(uint16_t index) {
  return TableRequest(0x02, 9, {static_cast<uint8_t>(index), static_cast<uint8_t>(index >> 8)});
}
inline Message MibRead(uint8_t port, uint16_t id) {
  return TableRequest(0x01, 4, {port, static_cast<uint8_t>(id), static_cast<uint8_t>(id >> 8)});
}

// A fault that leaves the generic table request unanswered when its data,
// from offset on, begins with data.
inline emu::Fault DropTableRequest(uint8_t command, size_t offset, std::vector<uint8_t> data, int times = 1) {
  emu::Fault fault;
  fault.kind = emu::Fault::Drop;
  fault.type = 0xF2;
  fault.command = command;
  fault.times = times;
  fault.dataOffset = offset;
  fault.data = std::move(data);
  return fault;
}
// Offset of the request data behind the two length fields.
constexpr size_t kTableDataOffset = 4;

// A window with a notebook whose first page is empty and whose second page is
// a tab of type Tab, shown or not as the user turns pages; menu events that
// reach the window are recorded.
template <typename Tab>
class TabHost {
 public:
  TabHost() {
    frame = new wxFrame(nullptr, wxID_ANY, "tab host", wxDefaultPosition, wxSize(1100, 700));
    book = new wxAuiNotebook(frame, wxID_ANY);
    blank = new wxPanel(book);
    tab = new Tab(book);
    book->AddPage(blank, "blank", true);
    book->AddPage(tab, "tab", false);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(book, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Bind(wxEVT_MENU, [this](wxCommandEvent& event) { menuEventsPassedOn.push_back(event.GetId()); });
    frame->Show();
    Pump();
  }
  ~TabHost() {
    frame->Destroy();
    Pump();
  }
  void ShowTab() {
    book->SetSelection(1);
    Pump();
  }
  void ShowBlank() {
    book->SetSelection(0);
    Pump();
  }

  wxFrame* frame;
  wxAuiNotebook* book;
  wxPanel* blank;
  Tab* tab;
  std::vector<int> menuEventsPassedOn;
};

// A connected main window with an emulated box, and the tab hosted beside it.
template <typename Tab>
class HostedTabTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    box = &driver_->AddBox({});
    OpenMainWindow();
    ASSERT_EQ(StatusText(2), "Connected");
    host = std::make_unique<TabHost<Tab>>();
    tab = host->tab;
    grid = tab->grid;
  }
  void TearDown() override {
    tablegrid::SetPopupMenuHookForTesting(nullptr);
    host.reset();
    GuiFixture::TearDown();
  }
  // As the VLAN page does after a connect, then the user shows the tab.
  void ConnectAndShow() {
    tab->Invalidate();
    host->ShowTab();
  }

  emu::Box* box = nullptr;
  std::unique_ptr<TabHost<Tab>> host;
  Tab* tab = nullptr;
  wxGrid* grid = nullptr;
};

// The static MAC tab, hosted beside the connected main window: its rows as
// shown, the user's clicks and typing, and the main window's store controls.
class StaticMacTabTest : public HostedTabTest<StaticMacAdressTab> {
 protected:
  using Tab = StaticMacAdressTab;
  void ClearStoreControls() {
    frame->settingsModified = false;
    frame->UpdateStoreButton();
  }
  bool StoreControlsEnabled() const {
    return ToolEnabled(ID_STORE) && MenuItemEnabled(ID_STORE) && frame->storeLabel->IsEnabled();
  }
  void SetEntry(size_t index, const std::array<uint8_t, 8>& w) {
    box->Switch().SetStaticMacEntry(index, {w.begin(), w.end()});
  }
  Tab::RowTexts Shown(int row) const {
    Tab::RowTexts texts;
    for (int col = 0; col < Tab::kColumnCount; ++col) texts[col] = grid->GetCellValue(row, col);
    return texts;
  }
  // A grid event as the grid sends it; true when a handler took it.
  bool SendGridEvent(wxEventType type, int row, int col) {
    wxGridEvent event(grid->GetId(), type, grid, row, col);
    return grid->GetEventHandler()->ProcessEvent(event);
  }
  // The user types text into a cell through the grid's editor.
  void Type(int row, int col, const wxString& text) {
    grid->SetGridCursor(row, col);
    grid->EnableCellEditControl();
    ASSERT_TRUE(grid->IsCellEditControlEnabled());
    wxGridCellEditor* editor = grid->GetCellEditor(row, col);
    auto* control = wxDynamicCast(editor->GetWindow(), wxTextCtrl);
    editor->DecRef();  // GetCellEditor lends a reference
    ASSERT_NE(control, nullptr);
    control->SetValue(text);
    grid->DisableCellEditControl();  // ends the edit: the grid sends "changed"
    Pump();
  }
};

// A row's texts, cell by cell.
inline StaticMacAdressTab::RowTexts Row(std::initializer_list<const char*> cells) {
  StaticMacAdressTab::RowTexts row;
  size_t i = 0;
  for (const char* cell : cells) row[i++] = cell;
  return row;
}

}  // namespace qelgui::testing
