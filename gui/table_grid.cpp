/*
 * Helpers behind the table tabs' grids. Check cells are plain text, "1" or empty, drawn by a bool
 * renderer and toggled only through these functions. Key filtering and FocusedGrid both find the
 * focused grid by walking up from the focused window. ShowCellMenu builds a menu at a cell and
 * either pops it up or, while a test hook is set, sends the hook's chosen id to the owner as a
 * menu event. ProgressPacer spaces out progress-bar moves according to how long the last move
 * took.
 */
#include "gui/table_grid.h"

#include <wx/grid.h>
#include <wx/menu.h>
#include <wx/progdlg.h>
#include <wx/settings.h>

#include <algorithm>
#include <utility>

namespace qelgui::tablegrid {

const char* const kChecked = "1";
const wxColour kRowRed(255, 0, 0);
const wxColour kRowWhite(255, 255, 255);

namespace {

// A function-local static, so ShowCellMenu and SetPopupMenuHookForTesting share one hook; an empty
// function means no hook is set.
PopupMenuHook& MenuHook() {
  static PopupMenuHook hook;
  return hook;
}

// Walks the parent chain from window upward; the window itself counts as within, and a null window
// (nothing focused) gives false.
bool IsWithin(const wxWindow* window, const wxWindow* ancestor) {
  for (; window; window = window->GetParent()) {
    if (window == ancestor) return true;
  }
  return false;
}

}  // namespace

void SetCheckColumn(wxGrid* grid, int col) {
  // The grid takes ownership of the new attribute.
  auto* attr = new wxGridCellAttr;
  attr->SetRenderer(new wxGridCellBoolRenderer);
  // Read-only only blocks the grid's own editor; SetCellValue still changes the cell, which is how
  // ToggleCheck ticks it.
  attr->SetReadOnly(true);
  attr->SetAlignment(wxALIGN_CENTRE, wxALIGN_CENTRE);
  grid->SetColAttr(col, attr);
}

// Only the exact text "1" is ticked; "0", " 1" or any other text reads as unticked.
bool IsChecked(const wxGrid* grid, int row, int col) { return grid->GetCellValue(row, col) == kChecked; }

void SetChecked(wxGrid* grid, int row, int col, bool on) { grid->SetCellValue(row, col, on ? kChecked : ""); }

bool ToggleCheck(wxGrid* grid, int row, int col) {
  const bool on = !IsChecked(grid, row, col);
  SetChecked(grid, row, col, on);
  return on;
}

void SetRowColour(wxGrid* grid, int row, const wxColour& colour) {
  // A fresh attribute replaces any earlier row attribute, so only the background is set from here
  // on.
  auto* attr = new wxGridCellAttr;
  attr->SetBackgroundColour(colour);
  grid->SetRowAttr(row, attr);
  grid->ForceRefresh();
}

// Example: cursor in a typing column and key 'A' gives true, Tab gives false; cursor in any other
// column gives false for every key.
bool KeyGoesToGrid(int keyCode, int cursorCol, const std::vector<int>& typingColumns) {
  const bool typing = std::find(typingColumns.begin(), typingColumns.end(), cursorCol) != typingColumns.end();
  if (!typing) return false;
  switch (keyCode) {
    case WXK_TAB:
    case WXK_LEFT:
    case WXK_RIGHT:
    case WXK_NUMPAD_LEFT:
    case WXK_NUMPAD_RIGHT:
    case WXK_NUMPAD_TAB:
      return false;
    default:
      return true;
  }
}

wxGrid* FocusedGrid(std::initializer_list<wxGrid*> grids) {
  const wxWindow* focus = wxWindow::FindFocus();
  for (wxGrid* grid : grids) {
    // Null entries are skipped, and the first grid in list order that holds the focus wins.
    if (grid && IsWithin(focus, grid)) return grid;
  }
  return nullptr;
}

void FilterGridKey(wxKeyEvent& event, std::initializer_list<GridKeys> grids) {
  const wxWindow* focus = wxWindow::FindFocus();
  for (const GridKeys& keys : grids) {
    if (!keys.grid || !IsWithin(focus, keys.grid)) continue;
    // Skip passes the key on to the grid; only the first focused grid decides, and leaving without
    // Skip swallows the key.
    if (KeyGoesToGrid(event.GetKeyCode(), keys.grid->GetGridCursorCol(), keys.typingColumns)) event.Skip();
    return;  // swallowed: not skipped
  }
  event.Skip();
}

void MoveCursorTo(wxGrid* grid, int row, int col) {
  // An out-of-range cell, such as row -1, leaves the cursor where it is.
  if (row < 0 || col < 0 || row >= grid->GetNumberRows() || col >= grid->GetNumberCols()) return;
  if (grid->IsCellEditControlEnabled()) grid->DisableCellEditControl();
  grid->SetGridCursor(row, col);
}

wxPoint CellScreenPosition(wxGrid* grid, int row, int col) {
  const wxRect cell = grid->CellToRect(row, col);
  // CellToRect gives unscrolled coordinates; the scrolled position is relative to the grid window,
  // which excludes the labels, so that window converts it to screen.
  const wxPoint scrolled = grid->CalcScrolledPosition(cell.GetTopLeft());
  return grid->GetGridWindow()->ClientToScreen(scrolled);
}

void ShowCellMenu(wxWindow* owner, wxGrid* grid, int row, int col, std::initializer_list<MenuItemSpec> items) {
  MoveCursorTo(grid, row, col);
  wxMenu menu;
  for (const MenuItemSpec& item : items) {
    if (item.id == wxID_SEPARATOR) {
      menu.AppendSeparator();
    } else {
      menu.Append(item.id, item.text);
    }
  }
  const wxPoint screen = CellScreenPosition(grid, row, col);
  // With a hook the menu is never shown; the chosen id is processed by owner at once, with the
  // menu as the event object, as a real pick would be.
  if (MenuHook()) {
    const int chosen = MenuHook()(menu, screen);
    if (chosen == wxID_NONE) return;
    wxCommandEvent event(wxEVT_MENU, chosen);
    event.SetEventObject(&menu);
    owner->ProcessWindowEvent(event);
    return;
  }
  // PopupMenu takes owner's client coordinates and returns once the menu is dismissed.
  owner->PopupMenu(&menu, owner->ScreenToClient(screen));
}

void SetPopupMenuHookForTesting(PopupMenuHook hook) { MenuHook() = std::move(hook); }

int TextWidth(const wxWindow* window, const wxString& text) { return window->GetTextExtent(text).GetWidth(); }

int FullWidth(const wxGrid* grid) {
  // Row labels, the vertical scroll bar's system width and a 4-pixel margin, before the columns
  // are added.
  int width = grid->GetRowLabelSize() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, grid) + 4;
  for (int col = 0; col < grid->GetNumberCols(); ++col) width += grid->GetColSize(col);
  return width;
}

namespace {

constexpr std::chrono::milliseconds kMinProgressInterval{100};
constexpr int kProgressCostShare = 50;

}  // namespace

ProgressPacer::ProgressPacer(wxGenericProgressDialog& dialog)
    : dialog_(dialog), moved_(Clock::now()), interval_(kMinProgressInterval) {}

// Example: if a dialog update took 4 ms, the next one waits max(100 ms, 4 ms × 50) = 200 ms; if it
// took 1 ms, it waits 100 ms. Values that arrive too early are dropped, so the last value passed
// may never be shown.
void ProgressPacer::Update(int value) {
  const auto now = Clock::now();
  if (now - moved_ < interval_) return;
  dialog_.Update(value);
  // Measured after the update, so the interval grows with the update's own cost.
  moved_ = Clock::now();
  interval_ = std::max<Clock::duration>(kMinProgressInterval, (moved_ - now) * kProgressCostShare);
}

// The toolkit keeps nested captures on a stack, so this loops until no window holds the mouse.
void ReleaseMouseCapture() {
  while (wxWindow* captured = wxWindow::GetCapture()) captured->ReleaseMouse();
}

}  // namespace qelgui::tablegrid
