#include "console/console_window.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>

#include <cerrno>

#include "console/command_loop.h"

namespace qelgui::cli {

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 30;
// The view keeps about this much text; older lines go.
constexpr long kMaxShown = 1 << 20;
// Control types of the console control handler.
constexpr unsigned long kCtrlC = 0;
constexpr unsigned long kCtrlBreak = 1;

// The length of the longest prefix of bytes that ends on a whole UTF-8 sequence.
size_t CompleteUtf8(const std::string& bytes) {
  size_t n = bytes.size();
  size_t back = 0;
  while (back < 3 && back < n && (static_cast<unsigned char>(bytes[n - 1 - back]) & 0xC0) == 0x80) ++back;
  if (back < n) {
    const unsigned char lead = static_cast<unsigned char>(bytes[n - 1 - back]);
    size_t need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (need > back + 1) return n - 1 - back;
  }
  return n;
}

}  // namespace

ConsoleWindow::ConsoleWindow(const wxString& title, std::unique_ptr<StdPipes> pipes)
    : wxFrame(nullptr, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxCAPTION | wxMINIMIZE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER | wxSYSTEM_MENU | wxCLIP_CHILDREN,
              "console"),
      pipes_(std::move(pipes)) {
  wxFont mono(wxFontInfo(10).Family(wxFONTFAMILY_TELETYPE));
  // A line wider than the view wraps, as in a terminal, at a blank where it
  // can: it is read whole without scrolling sideways. The tables the commands
  // print are narrower than the view and keep their columns.
  output_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                           wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP, wxDefaultValidator, "output");
  input_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_PROCESS_ENTER,
                          wxDefaultValidator, "input");
  output_->SetFont(mono);
  input_->SetFont(mono);
  output_->SetBackgroundColour(*wxBLACK);
  output_->SetForegroundColour(wxColour(220, 220, 220));

  const wxSize cell = output_->GetTextExtent("M");
  output_->SetInitialSize(wxSize(cell.x * kColumns + 24, cell.y * kRows + 8));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(output_, 1, wxEXPAND);
  sizer->Add(input_, 0, wxEXPAND | wxTOP, 2);
  SetSizerAndFit(sizer);

  input_->Bind(wxEVT_TEXT_ENTER, &ConsoleWindow::OnEnter, this);
  Bind(wxEVT_CHAR_HOOK, &ConsoleWindow::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &ConsoleWindow::OnClose, this);
  input_->SetFocus();

  if (pipe2(stopPipe_, O_CLOEXEC) == 0) reader_ = std::thread([this] { ReadOutput(); });
}

ConsoleWindow::~ConsoleWindow() {
  if (reader_.joinable()) {
    const char stop = 1;
    while (write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    reader_.join();
  }
  for (int& fd : stopPipe_) {
    if (fd >= 0) close(fd);
    fd = -1;
  }
  // Later output goes where it went before the console; the command loop
  // sees the end of its input and parks.
  if (pipes_) pipes_->Restore();
}

void ConsoleWindow::ReadOutput() {
  pollfd fds[2] = {{pipes_->OutputReader(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  char buffer[4096];
  for (;;) {
    if (poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const ssize_t n = read(fds[0].fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::string chunk(buffer, static_cast<size_t>(n));
    CallAfter([this, chunk] { ShowOutput(chunk); });
  }
}

void ConsoleWindow::ShowOutput(const std::string& bytes) {
  std::string text = pendingUtf8_ + bytes;
  const size_t whole = CompleteUtf8(text);
  pendingUtf8_ = text.substr(whole);
  text.resize(whole);
  wxString shown = wxString::FromUTF8(text.data(), text.size());
  if (shown.empty() && !text.empty()) shown = wxString::From8BitData(text.data(), text.size());
  output_->AppendText(shown);
  const long length = output_->GetLastPosition();
  if (length > kMaxShown) output_->Remove(0, length - kMaxShown / 2);
}

void ConsoleWindow::EnterLine(const wxString& line) {
  // The typed line stands after the prompt, as in a terminal.
  output_->AppendText(line + "\n");
  const std::string utf8 = (line + "\n").utf8_string();
  const char* p = utf8.data();
  size_t left = utf8.size();
  while (left > 0 && pipes_ && pipes_->InputWriter() >= 0) {
    const ssize_t n = write(pipes_->InputWriter(), p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
}

void ConsoleWindow::OnEnter(wxCommandEvent&) {
  const wxString line = input_->GetValue();
  input_->Clear();
  EnterLine(line);
}

void ConsoleWindow::OnCharHook(wxKeyEvent& event) {
  if (event.GetModifiers() == wxMOD_CONTROL) {
    const int key = event.GetKeyCode();
    // With text selected, Ctrl+C copies it, as in a console window.
    long from = 0;
    long to = 0;
    auto* focus = dynamic_cast<wxTextCtrl*>(FindFocus());
    if (focus != nullptr) focus->GetSelection(&from, &to);
    if (key == 'C' && from == to) {
      ConsoleHandler(kCtrlC);
      return;
    }
    if (key == '\\') {
      ConsoleHandler(kCtrlBreak);
      return;
    }
  }
  event.Skip();
}

bool ConsoleWindow::OthersKeepProgramAlive() const {
  for (wxWindow* w : wxTopLevelWindows) {
    if (w == this || w->IsBeingDeleted() || wxPendingDelete.Member(w)) continue;
    if (static_cast<wxTopLevelWindow*>(w)->ShouldPreventAppExit()) return true;
  }
  return false;
}

void ConsoleWindow::OnClose(wxCloseEvent& event) {
  // Only the program's end closes the console; the user hides it with the
  // main window's console tool.
  if (event.CanVeto() && OthersKeepProgramAlive()) {
    event.Veto();
    return;
  }
  Destroy();
}

}  // namespace qelgui::cli
