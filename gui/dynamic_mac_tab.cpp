/*
 * Builds the tab's group box, Refresh button, non-editable grid and help window, then binds the
 * button, show and grid-key events. Reading happens only in RefreshAllRegisters and only while
 * needsRefresh is set. The Refresh button sets it itself, while a show reads only when something
 * else has set it. Each read clears the cell values and fills row i from entry i until the library
 * reports no entry. Ctrl+C in the grid copies the selected cells as tab- and line-separated text.
 */
#include "gui/dynamic_mac_tab.h"

#include <wx/button.h>
#include <wx/clipbrd.h>
#include <wx/grid.h>
#include <wx/html/htmlwin.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

#include <algorithm>

#include "device/switchlib/dmac_mib.h"
#include "gui/page_help.h"
#include "gui/table_grid.h"
#include "gui/vlan_panel.h"

namespace qelgui {

const char* const kDynamicMacHelpPage =
    "<html><body><h3>How to use the Dynamic MAC Address Table</h3>"
    "<p>For every frame it receives, the switch notes the frame's source address and the port the frame came "
    "in on. This is called MAC address learning: later frames for that address are sent to that port only. "
    "The table above shows what the switch has learned so far, up to 1024 addresses.</p>"
    "<h4>Columns</h4><dl>"
    "<dt><b>Port</b></dt><dd>The port on which the address was seen.</dd>"
    "<dt><b>FID</b></dt><dd>The filter id under which the address was learned.</dd>"
    "<dt><b>MAC Address</b></dt><dd>The learned source address.</dd></dl>"
    "<p>The list is read when this tab is first shown after connecting and does not change by itself: press "
    "<i>Refresh</i> to read it again.</p>"
    "<p>To pin an address to its port, select its cell, copy it with Ctrl+C and paste it into a row of the "
    "Static MAC Address Table.</p></body></html>";

namespace {

const wxColour kTextBlue(0, 0, 255);
// At least the widths the tab was drawn with; wider where the title or the
// text needs it.
constexpr int kMinColumnWidths[DynamicMacAddressTab::kColumnCount] = {50, 40, 120};
const char* const kColumnLabels[DynamicMacAddressTab::kColumnCount] = {"Port", "FID", "MAC Address"};
// Upper-case hexadecimal: "D" is among the widest digits.
const char* const kWidestTexts[DynamicMacAddressTab::kColumnCount] = {" Reserved ", " FID ", "  DD:DD:DD:DD:DD:DD  "};

}  // namespace

DynamicMacAddressTab::DynamicMacAddressTab(wxWindow* parent) : controls::ZOLTControlFrame(parent) {
  // Starts unmarked: a show reads nothing until the page is marked, through Invalidate or the
  // Refresh button.
  needsRefresh = false;
  auto* box = new wxStaticBox(this, wxID_ANY, "Dynamic MAC Address Table", wxDefaultPosition, wxDefaultSize, 0,
                              "groupBox");
  refreshButton = new wxButton(this, kRefreshButtonId, "Refresh", wxDefaultPosition, wxSize(120, 30), 0,
                               wxDefaultValidator, "button");
  grid = new wxGrid(this, wxID_ANY, wxDefaultPosition, wxSize(294, 320), wxWANTS_CHARS, "grid");
  grid->CreateGrid(kInitialRows, kColumnCount);
  grid->EnableEditing(false);
  grid->SetDefaultCellAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  grid->SetDefaultCellTextColour(kTextBlue);
  // Row numbers up to the table's 1024 entries, in the labels' bold font.
  const wxFont bold = grid->GetLabelFont();
  int labelWidth = 0;
  GetTextExtent(" 1024 ", &labelWidth, nullptr, nullptr, nullptr, &bold);
  // Width of " 1024 " in the bold label font, plus one character's width on each side.
  grid->SetRowLabelSize(labelWidth + 2 * GetCharWidth());
  for (int col = 0; col < kColumnCount; ++col) {
    grid->SetColLabelValue(col, kColumnLabels[col]);
    // For example, the MAC column gets the width of the padded sample address, or 120 pixels if
    // that text measures less.
    grid->SetColSize(col, std::max(kMinColumnWidths[col], GetTextExtent(kWidestTexts[col]).GetWidth()));
  }
  grid->SetMinSize(wxSize(std::max(294, tablegrid::FullWidth(grid)), 320));

  helpWindow = CreatePageHelp(this, wxSize(350, 300), kDynamicMacHelpPage);

  auto* boxSizer = new wxStaticBoxSizer(box, wxVERTICAL);
  boxSizer->Add(refreshButton, 0, wxALL, 5);
  boxSizer->Add(grid, 0, wxALL, 5);
  boxSizer->Add(helpWindow, 0, wxALL, 5);
  auto* top = new wxBoxSizer(wxVERTICAL);
  top->Add(boxSizer, 0, wxALL, 5);
  SetSizer(top);

  Bind(wxEVT_BUTTON, &DynamicMacAddressTab::OnRefresh, this, kRefreshButtonId);
  // OnShow is virtual, so this member pointer calls the tab's override.
  Bind(wxEVT_SHOW, &ZOLTControlFrame::OnShow, this);
  grid->Bind(wxEVT_KEY_DOWN, &DynamicMacAddressTab::OnGridKey, this);
}

void DynamicMacAddressTab::OnShow(wxShowEvent& event) {
  // Only a tab the user can see reads: the notebook shows and hides its pages
  // while the VLAN page itself may be hidden.
  if (event.IsShown() && IsShownOnScreen()) RefreshAllRegisters();
  event.Skip();
}

void DynamicMacAddressTab::OnRefresh(wxCommandEvent&) {
  needsRefresh = true;
  RefreshAllRegisters();
}

void DynamicMacAddressTab::RefreshAllRegisters() {
  // Returns without clearing the mark when nothing is marked, a read is already running, or
  // VlanTabsMayRead() says no, so a later show or Refresh can still read.
  if (!needsRefresh || refreshing_ || !VlanTabsMayRead()) return;
  refreshing_ = true;
  {
    // Repainting is held off until the inner block ends. ClearGrid empties cells but keeps rows,
    // so rows past the last entry stay blank.
    wxGridUpdateLocker noRepaint(grid);
    grid->ClearGrid();
    char port[kDmacTextSize], fid[kDmacTextSize], mac[kDmacTextSize];
    // The library names source ports 5 to 7, which have no name of their
    // own, "Reserved"; it never reads past its name table.
    for (int i = 0; i < kDmacEntryCount && dmac_tab_entry_format(i, port, fid, mac); ++i) {
      // With the 15 initial rows, entry 15 appends one row (15 + 1 - 15).
      if (i >= grid->GetNumberRows()) grid->AppendRows(i + 1 - grid->GetNumberRows());
      grid->SetCellValue(i, kPortColumn, wxString::FromAscii(port));
      grid->SetCellValue(i, kFidColumn, wxString::FromAscii(fid));
      grid->SetCellValue(i, kMacColumn, wxString::FromAscii(mac).Upper());
    }
  }
  // The mark is cleared after the loop, however many entries were read.
  needsRefresh = false;
  refreshing_ = false;
}

void DynamicMacAddressTab::OnGridKey(wxKeyEvent& event) {
  // Ctrl+C or Ctrl+Insert copies; every other key is skipped on to the grid's own handling.
  if (!event.ControlDown() || (event.GetKeyCode() != 'C' && event.GetKeyCode() != WXK_INSERT)) {
    event.Skip();
    return;
  }
  // The selected block, or the cell under the cursor: cells by tabs, rows by
  // line ends.
  wxString text;
  const wxGridBlocks blocks = grid->GetSelectedBlocks();
  // Only the first selected block is copied.
  auto it = blocks.begin();
  if (it != blocks.end()) {
    const wxGridBlockCoords block = *it;
    for (int row = block.GetTopRow(); row <= block.GetBottomRow(); ++row) {
      if (row > block.GetTopRow()) text += "\n";
      for (int col = block.GetLeftCol(); col <= block.GetRightCol(); ++col) {
        if (col > block.GetLeftCol()) text += "\t";
        text += grid->GetCellValue(row, col);
      }
    }
  } else {
    text = grid->GetCellValue(grid->GetGridCursorRow(), grid->GetGridCursorCol());
  }
  // Trims whitespace at both ends, such as the tabs and line ends that empty trailing cells leave.
  text.Trim(true).Trim(false);
  // If the clipboard cannot be opened, nothing is copied and no message is shown.
  if (wxTheClipboard->Open()) {
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
  }
}

}  // namespace qelgui
