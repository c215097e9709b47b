/*
 * Makes the console window at most once while it lives: the standard streams are moved into pipes
 * before the window is made, and the pipes are handed to the window by move. If either step fails,
 * the call returns false.
 */
#include "console/tqlx_console.h"

#include <memory>

#include "console/command_loop.h"
#include "console/console_window.h"
#include "console/std_pipes.h"

namespace qelgui::cli {

TQLXConsole::TQLXConsole(const std::string& title) : title_(title) {}

bool TQLXConsole::OpenConsoleWindow() {
  if (consoleWindow) return true;
  auto pipes = std::make_unique<StdPipes>();
  if (!pipes->Open()) return false;
  auto* window = new ConsoleWindow(wxString::FromUTF8(title_.c_str()), std::move(pipes));
  if (!window->Ready()) {
    delete window;  // gives the streams back
    return false;
  }
  consoleWindow = window;
  return true;
}

void TQLXConsole::Run() { StartConsoleThread(); }

}  // namespace qelgui::cli
