// Helpers for the grids of the VLAN page's table tabs (static MAC table,
// VLAN table):
// - check columns: cells holding "1" or nothing, drawn as check marks and
//   read-only to the grid's own editor (a double click would otherwise toggle
//   a cell through the grid's bool editor without the tab writing it to the
//   box); the tab toggles them itself with ToggleCheck and writes the row;
// - the key filter: a grid offers its key presses to its parent first, so a
//   tab's EVT_KEY_DOWN handler decides which keys reach the grid (the grids
//   must be direct children of the tab for this);
// - the pop-up menu at a right-clicked cell: the grid cursor is moved to the
//   cell first (a right click does not move it), and tests answer the menu
//   through a hook.
#pragma once

#include <wx/grid.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

class wxGenericProgressDialog;
class wxMenu;

namespace qelgui::tablegrid {

// The text of a ticked check cell; an unticked one is empty.
extern const char* const kChecked;

// ---- Check columns ----

// Makes column col a check column (see above), centred.
void SetCheckColumn(wxGrid* grid, int col);
bool IsChecked(const wxGrid* grid, int row, int col);
void SetChecked(wxGrid* grid, int row, int col, bool on);
// Toggles the cell between "1" and empty; returns the new state.
bool ToggleCheck(wxGrid* grid, int row, int col);

// ---- Row colours ----

// A row the tab cannot write to the box is red; the others are white.
extern const wxColour kRowRed;
extern const wxColour kRowWhite;
// The row's background becomes the colour, and the grid is redrawn.
void SetRowColour(wxGrid* grid, int row, const wxColour& colour);

// ---- Key filter ----

// A grid and the columns in which the user types.
struct GridKeys {
  wxGrid* grid;
  std::vector<int> typingColumns;
};

// Whether a key offered by a grid goes on to it: with the cursor in a typing
// column every key but Tab, Left and Right (which would leave the cell
// sideways into a check column); with it anywhere else, none.
bool KeyGoesToGrid(int keyCode, int cursorCol, const std::vector<int>& typingColumns);
// The grid among grids that holds the keyboard focus (the grid itself or one
// of its windows), or null.
wxGrid* FocusedGrid(std::initializer_list<wxGrid*> grids);
// For a tab's EVT_KEY_DOWN handler: while one of the grids has the focus, the
// key goes on (skipped) or is swallowed as KeyGoesToGrid says; while none has
// it, every key goes on.
void FilterGridKey(wxKeyEvent& event, std::initializer_list<GridKeys> grids);

// ---- Pop-up menu ----

// One menu item; id wxID_SEPARATOR makes a separator.
struct MenuItemSpec {
  int id;
  const char* text;
};

// Moves the grid cursor to (row, col), leaving any editor first.
void MoveCursorTo(wxGrid* grid, int row, int col);
// The top-left corner of a cell on screen.
wxPoint CellScreenPosition(wxGrid* grid, int row, int col);
// Moves the cursor to the right-clicked cell, then shows a pop-up menu of
// items at that cell. The chosen item's menu event goes to owner, which must
// handle every id of the menu without passing the event on: the ids may also
// be main-window commands.
void ShowCellMenu(wxWindow* owner, wxGrid* grid, int row, int col, std::initializer_list<MenuItemSpec> items);

// Test hook: while set, no menu is shown; the hook sees the menu and its
// position on screen and returns the id to choose (wxID_NONE: dismissed), and
// that id's menu event is sent to the owner as a chosen item's would be.
using PopupMenuHook = std::function<int(wxMenu& menu, const wxPoint& screenPosition)>;
void SetPopupMenuHookForTesting(PopupMenuHook hook);

// ---- Sizes ----

// The width of text in window's font.
int TextWidth(const wxWindow* window, const wxString& text);
// The width that shows the grid's row labels, every column and a vertical
// scroll bar, so that no column hides behind the bar.
int FullWidth(const wxGrid* grid);

// ---- Progress ----

// Moves a wait dialog's bar only as often as its cost allows: a move runs a
// round through the toolkit's event loop, which can take longer than the
// work between two moves. The bar moves at most every 100 ms, and waits at
// least fifty times as long as its last move took.
class ProgressPacer {
 public:
  explicit ProgressPacer(wxGenericProgressDialog& dialog);
  // Moves the bar to value when its time has come.
  void Update(int value);

 private:
  using Clock = std::chrono::steady_clock;
  wxGenericProgressDialog& dialog_;
  Clock::time_point moved_;
  Clock::duration interval_;
};

// Call before a modal wait dialog that may open inside a mouse handler: a
// click on a notebook tab captures the mouse until the button goes up, and
// the dialog swallows that release, so the tab bar would keep every later
// click of the window (the page list stops answering).
void ReleaseMouseCapture();

}  // namespace qelgui::tablegrid
