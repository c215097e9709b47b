// The management console's window: a monospace view of what the process
// writes on standard output and error (a line wider than the view wraps; a
// very long one is laid out in pieces of whole rows), and an input line whose
// lines go to standard input. It has no close box and cannot be closed on its
// own; the main window's console tool hides and shows it.
#pragma once

#include <wx/frame.h>
#include <wx/timer.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "console/std_pipes.h"

class wxEventLoopSource;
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
  // Test seam: how long the output reader waits for the rest of a character
  // split between two writes before it shows the bytes it has (0: the usual
  // second).
  static void SetSplitCharacterWaitForTesting(int milliseconds);
  // Test seam: how many bytes of output wait for the window.
  size_t WaitingForTesting();

 private:
  void OnEnter(wxCommandEvent& event);
  void OnCharHook(wxKeyEvent& event);
  void OnClose(wxCloseEvent& event);
  class Watch;
  void ReadOutput();                            // the output reader thread
  void HandOver(const std::string& bytes);      // reader thread: bytes for the view
  void TakeOutput();                            // GUI thread, woken by the reader
  void ShowOutput(const std::string& bytes);    // GUI thread
  wxString FitLongLines(const wxString& text);  // GUI thread
  void Wake();                                  // reader or GUI thread: the main loop is to take output
  void NextBatch();                             // GUI thread: more waits than one batch
  void OnNextBatchTimer(wxTimerEvent& event);
  void WriteInput();                            // GUI thread: as much of the typed input as the pipe takes
  bool OthersKeepProgramAlive() const;

  wxTextCtrl* output_ = nullptr;
  wxTextCtrl* input_ = nullptr;
  std::unique_ptr<StdPipes> pipes_;
  int charWidth_ = 8;           // of the view's font, in pixels
  size_t lineLength_ = 0;       // characters in the view's last line so far
  size_t sinceBlank_ = 0;       // characters of it after its last blank
  bool blankInPiece_ = false;   // whether its piece so far holds a blank
  std::string unsentInput_;     // typed lines the input pipe has not taken yet
  int stopPipe_[2] = {-1, -1};  // written once to stop the reader thread
  // The reader hands bytes over under the lock and, when the GUI thread is
  // not already due to take some, writes one byte on the wake pipe. The
  // toolkit's main loop (and every modal or nested loop) watches that pipe
  // itself, so a hand-over wakes it whatever it is doing; it takes the
  // output only after input, layout and drawing, so that during a flood of
  // output it still draws and answers the user. It takes a batch of bounded
  // size at a time, and the reader waits while much more than that waits for
  // the window (writers then wait, as they do for a terminal).
  std::mutex handOverLock_;
  std::condition_variable handOverRoom_;
  std::string handedOver_;  // under handOverLock_
  bool wakeSent_ = false;   // under handOverLock_
  bool stopping_ = false;   // under handOverLock_
  int wakePipe_[2] = {-1, -1};
  std::unique_ptr<Watch> outputWatch_;
  std::unique_ptr<Watch> inputWatch_;
  wxEventLoopSource* outputSource_ = nullptr;
  wxEventLoopSource* inputSource_ = nullptr;  // only while typed input waits
  wxTimer nextBatchTimer_;           // GUI thread: runs the queued calls, then wakes for the next batch
  bool runningQueuedCalls_ = false;  // GUI thread: inside the timer's call
  std::thread reader_;                        // joined in the destructor
};

}  // namespace qelgui::cli
