// The management console's window: a monospace view of what the process
// writes on standard output and error (a line wider than the view wraps),
// and an input line whose lines go to standard input. It has no close box and cannot be closed on its own; the
// main window's console tool hides and shows it.
#pragma once

#include <wx/frame.h>

#include <memory>
#include <string>
#include <thread>

#include "console/std_pipes.h"

class wxKeyEvent;
class wxTextCtrl;

namespace qelgui::cli {

class ConsoleWindow : public wxFrame {
 public:
  // Takes over the open pipes of the process's standard streams.
  ConsoleWindow(const wxString& title, std::unique_ptr<StdPipes> pipes);
  ~ConsoleWindow() override;

  // The window does not keep the program running once the main window is gone.
  bool ShouldPreventAppExit() const override { return false; }

  wxTextCtrl* OutputView() const { return output_; }
  wxTextCtrl* InputLine() const { return input_; }
  // False when its output reader could not start (it would show nothing).
  bool Ready() const { return reader_.joinable(); }
  // Sends one line to standard input as if typed and entered.
  void EnterLine(const wxString& line);

 private:
  void OnEnter(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  void ReadOutput();               // the output reader thread
  void ShowOutput(const std::string& bytes);  // GUI thread
  bool OthersKeepProgramAlive() const;

  wxTextCtrl* output_ = nullptr;
  wxTextCtrl* input_ = nullptr;
  std::unique_ptr<StdPipes> pipes_;
  std::string pendingUtf8_;  // GUI thread: an incomplete UTF-8 sequence at the end of the last chunk
  int stopPipe_[2] = {-1, -1};  // written once to stop the reader thread
  std::thread reader_;          // joined in the destructor
};

}  // namespace qelgui::cli
