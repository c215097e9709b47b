// The main window's console tool: the first use makes the management
// console and places its window on the main window's bottom-right corner;
// later uses hide and show it.
#include <wx/toolbar.h>

#include <memory>

#include "console/tqlx_console.h"
#include "gui/main_frame.h"
#include "gui/message_box.h"

namespace qelgui {

namespace {

// Where the console window is placed; computed once, at its first opening.
wxPoint consolePosition(-1, -1);

}  // namespace

void MainFrame::ToggleConsole(wxCommandEvent&) {
  if (console == nullptr) {
    auto made = std::make_unique<cli::TQLXConsole>("ZOLT Quillon Command Line Interface");
    if (!made->OpenConsoleWindow()) {
      // Nothing was made: no window, no thread, and the streams as they were.
      ShowMessageBox("The management console could not be opened.", "Error", wxOK | wxICON_ERROR, this);
      if (toolBar != nullptr) toolBar->ToggleTool(ID_CONSOLE, false);
      return;
    }
    // Kept until the process ends, like the thread that uses the streams.
    console = made.release();
    wxFrame* window = console->consoleWindow;
    const bool first = consolePosition == wxPoint(-1, -1);
    auto corner = [this](const wxSize& own) {
      const wxPoint at = GetPosition();
      const wxSize size = GetSize();
      return wxPoint(at.x + size.x - own.x, at.y + size.y - own.y);
    };
    if (first) consolePosition = corner(window->GetSize());
    window->Move(consolePosition);
    window->Show();
    // The text controls may take their natural height only once shown: the
    // corner is placed with the size the window really has.
    if (first && corner(window->GetSize()) != consolePosition) {
      consolePosition = corner(window->GetSize());
      window->Move(consolePosition);
    }
    window->Raise();
    console->Run();
    if (toolBar != nullptr) toolBar->ToggleTool(ID_CONSOLE, true);
    return;
  }
  wxFrame* window = console->consoleWindow;
  if (window == nullptr) return;
  window->Show(!window->IsShown());
  if (window->IsShown()) window->Raise();
  if (toolBar != nullptr) toolBar->ToggleTool(ID_CONSOLE, window->IsShown());
}

}  // namespace qelgui
