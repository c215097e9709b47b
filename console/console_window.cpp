#include "console/console_window.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/font.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>

#include "console/command_loop.h"
#include "platform/utf8.h"

namespace qelgui::cli {

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 30;
// The view keeps about this much text; older lines go.
constexpr long kMaxShown = 1 << 20;
// A line longer than this is laid out in pieces, each its own paragraph of
// whole rows of the view: the view wraps a paragraph in time that grows with
// the square of its length, and one of a hundred thousand characters would
// hold the window for many seconds.
constexpr size_t kLongLine = 1000;
// How long the reader waits for the rest of a character split between two
// writes before it hands over what it has (a stray byte then shows as it is
// instead of waiting for the next output).
constexpr int kSplitCharacterWaitMs = 1000;
std::atomic<int> splitCharacterWaitMs{kSplitCharacterWaitMs};
// The most output the window shows at once; more waits for the next turn of
// the main loop, after what the user does and after drawing.
constexpr size_t kBatch = 256 * 1024;
// The most output that waits for the window before the reader waits too.
constexpr size_t kMaxWaiting = 4 * 1024 * 1024;
// The priority of the main loop's watch on the wake pipe: just below
// drawing (GDK_PRIORITY_REDRAW), after input and layout.
constexpr int kOutputPriority = 120 + 1;
// Shown for a NUL byte, which the view cannot hold: the symbol for null.
const wxUniChar kNulMark(0x2400);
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

// The text shown for bytes of output: each whole UTF-8 character as itself,
// a byte that starts none (a stray byte, or one of another encoding) as its
// Latin-1 character, and a NUL as kNulMark; nothing is dropped.
wxString ShownText(const std::string& bytes) {
  wxString shown;
  shown.reserve(bytes.size());
  const size_t n = bytes.size();
  for (size_t i = 0; i < n;) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead == 0) {
      shown += kNulMark;
      ++i;
      continue;
    }
    uint32_t code = 0;
    const size_t length = platform::Utf8CharacterAt(bytes.data() + i, n - i, &code);
    if (length == 0) {
      shown += wxUniChar(static_cast<unsigned>(lead));  // its Latin-1 character
      ++i;
      continue;
    }
    shown += wxUniChar(static_cast<unsigned>(code));
    i += length;
  }
  return shown;
}

// Sets the priority of the main loop's source that watches for handler
// (the toolkit's main loop is GLib's, reached through its own symbols).
void SetWatchPriority(wxEventLoopSourceHandler* handler, int priority) {
  using FindSource = void* (*)(void*, void*);
  using SetPriority = void (*)(void*, int);
  auto find = reinterpret_cast<FindSource>(dlsym(RTLD_DEFAULT, "g_main_context_find_source_by_user_data"));
  auto set = reinterpret_cast<SetPriority>(dlsym(RTLD_DEFAULT, "g_source_set_priority"));
  if (find == nullptr || set == nullptr) return;
  if (void* source = find(nullptr, handler)) set(source, priority);
}

void SetNonBlocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags | O_NONBLOCK);
}

}  // namespace

void ConsoleWindow::SetSplitCharacterWaitForTesting(int milliseconds) {
  splitCharacterWaitMs = milliseconds > 0 ? milliseconds : kSplitCharacterWaitMs;
}

size_t ConsoleWindow::WaitingForTesting() {
  std::lock_guard<std::mutex> lock(handOverLock_);
  return handedOver_.size();
}

// Calls back on the GUI thread when the main loop sees a descriptor ready.
class ConsoleWindow::Watch : public wxEventLoopSourceHandler {
 public:
  Watch(ConsoleWindow* window, void (ConsoleWindow::*ready)()) : window_(window), ready_(ready) {}
  void OnReadWaiting() override { (window_->*ready_)(); }
  void OnWriteWaiting() override { (window_->*ready_)(); }
  void OnExceptionWaiting() override { (window_->*ready_)(); }

 private:
  ConsoleWindow* window_;
  void (ConsoleWindow::*ready_)();
};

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
  // The input line is a text view of one row, not an entry: an entry holds
  // at most 64 kB and would drop the rest of a longer paste without a word.
  // It does not wrap (a long paste scrolls sideways), and Enter sends it.
  input_ = new wxTextCtrl(this, wxID_ANY, "", wxDefaultPosition, wxDefaultSize,
                          wxTE_MULTILINE | wxTE_DONTWRAP | wxTE_PROCESS_ENTER, wxDefaultValidator, "input");
  output_->SetFont(mono);
  input_->SetFont(mono);
  output_->SetBackgroundColour(*wxBLACK);
  output_->SetForegroundColour(wxColour(220, 220, 220));

  const wxSize cell = output_->GetTextExtent("M");
  if (cell.x > 0) charWidth_ = cell.x;
  output_->SetInitialSize(wxSize(cell.x * kColumns + 24, cell.y * kRows + 8));
  input_->SetInitialSize(wxSize(-1, cell.y + 12));
  auto* sizer = new wxBoxSizer(wxVERTICAL);
  sizer->Add(output_, 1, wxEXPAND);
  sizer->Add(input_, 0, wxEXPAND | wxTOP, 2);
  SetSizerAndFit(sizer);

  input_->Bind(wxEVT_TEXT_ENTER, &ConsoleWindow::OnEnter, this);
  Bind(wxEVT_CHAR_HOOK, &ConsoleWindow::OnCharHook, this);
  Bind(wxEVT_CLOSE_WINDOW, &ConsoleWindow::OnClose, this);
  input_->SetFocus();

  if (pipes_ && pipes_->InputWriter() >= 0) SetNonBlocking(pipes_->InputWriter());
  if (pipe2(wakePipe_, O_CLOEXEC | O_NONBLOCK) != 0) return;
  nextBatchTimer_.Bind(wxEVT_TIMER, &ConsoleWindow::OnNextBatchTimer, this);
  outputWatch_ = std::make_unique<Watch>(this, &ConsoleWindow::TakeOutput);
  inputWatch_ = std::make_unique<Watch>(this, &ConsoleWindow::WriteInput);
  outputSource_ = wxEventLoopBase::AddSourceForFD(wakePipe_[0], outputWatch_.get(), wxEVENT_SOURCE_INPUT);
  SetWatchPriority(outputWatch_.get(), kOutputPriority);
  if (outputSource_ != nullptr && pipe2(stopPipe_, O_CLOEXEC) == 0) reader_ = std::thread([this] { ReadOutput(); });
}

ConsoleWindow::~ConsoleWindow() {
  nextBatchTimer_.Stop();
  {
    std::lock_guard<std::mutex> lock(handOverLock_);
    stopping_ = true;
  }
  handOverRoom_.notify_all();
  // Later output goes where it went before the console. The reader reads on
  // until then: a writer waiting inside the output pipe (holding its
  // stream's lock, which putting the streams back takes) gets through.
  if (pipes_) pipes_->PutStreamsBack();
  if (reader_.joinable()) {
    const char stop = 1;
    while (write(stopPipe_[1], &stop, 1) < 0 && errno == EINTR) {
    }
    reader_.join();
  }
  delete outputSource_;  // the main loop no longer watches the pipes
  delete inputSource_;
  for (int* pipe : {stopPipe_, wakePipe_}) {
    for (int i = 0; i < 2; ++i) {
      if (pipe[i] >= 0) close(pipe[i]);
      pipe[i] = -1;
    }
  }
  // The command loop sees the end of its input and parks.
  if (pipes_) pipes_->Restore();
}

void ConsoleWindow::ReadOutput() {
  pollfd fds[2] = {{pipes_->OutputReader(), POLLIN, 0}, {stopPipe_[0], POLLIN, 0}};
  char buffer[4096];
  // The start of a character whose other bytes have not come yet.
  std::string split;
  for (;;) {
    const int ready = poll(fds, 2, split.empty() ? -1 : splitCharacterWaitMs.load());
    if (ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (ready == 0) {
      // The rest never came: the bytes are shown as they are.
      HandOver(split);
      split.clear();
      continue;
    }
    if (fds[1].revents != 0) return;
    if (fds[0].revents == 0) continue;
    const ssize_t n = read(fds[0].fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    std::string bytes = split + std::string(buffer, static_cast<size_t>(n));
    const size_t whole = CompleteUtf8(bytes);
    split = bytes.substr(whole);
    bytes.resize(whole);
    if (!bytes.empty()) HandOver(bytes);
  }
}

void ConsoleWindow::HandOver(const std::string& bytes) {
  bool wake = false;
  {
    std::unique_lock<std::mutex> lock(handOverLock_);
    handOverRoom_.wait(lock, [this] { return handedOver_.size() < kMaxWaiting || stopping_; });
    if (stopping_) return;  // the window goes: no one will show it
    handedOver_ += bytes;
    wake = !wakeSent_;
    wakeSent_ = true;
  }
  if (wake) Wake();
}

void ConsoleWindow::Wake() {
  const char one = 1;
  // The pipe holds far more than the one byte that is ever in it.
  while (write(wakePipe_[1], &one, 1) < 0 && errno == EINTR) {
  }
}

void ConsoleWindow::TakeOutput() {
  char drain[16];
  while (read(wakePipe_[0], drain, sizeof drain) > 0) {
  }
  std::string bytes;
  bool more = false;
  {
    std::lock_guard<std::mutex> lock(handOverLock_);
    if (handedOver_.size() <= kBatch) {
      bytes.swap(handedOver_);
    } else {
      // A batch ends between two characters.
      size_t end = kBatch;
      while (end > kBatch - 3 && (static_cast<unsigned char>(handedOver_[end]) & 0xC0) == 0x80) --end;
      bytes = handedOver_.substr(0, end);
      handedOver_.erase(0, end);
    }
    more = !handedOver_.empty();
    wakeSent_ = more;
  }
  handOverRoom_.notify_all();
  if (!bytes.empty()) ShowOutput(bytes);
  if (more) NextBatch();
}

void ConsoleWindow::NextBatch() {
  // The calls queued for the main loop (CallAfter, the device notices of
  // other threads) run before the next batch. The loop itself delivers them
  // only in its idle work, which waits for every busier source: during a
  // flood the view's layout of each batch is always due, and queued calls
  // would wait for the flood's end. They run from a timer of their own, not
  // from this watch: one of them may run a loop of its own (a dialog), and
  // the watch must then go on showing output, as it does inside one.
  if (runningQueuedCalls_) {
    Wake();
    return;
  }
  nextBatchTimer_.StartOnce(1);
}

void ConsoleWindow::OnNextBatchTimer(wxTimerEvent&) {
  // The rest comes on the loop's next turn for it, or in a loop a queued
  // call runs.
  Wake();
  wxWeakRef<wxWindow> alive(this);
  runningQueuedCalls_ = true;
  if (wxTheApp != nullptr) wxTheApp->ProcessPendingEvents();
  if (alive) runningQueuedCalls_ = false;
}

void ConsoleWindow::ShowOutput(const std::string& bytes) {
  output_->AppendText(FitLongLines(ShownText(bytes)));
  const long length = output_->GetLastPosition();
  if (length > kMaxShown) output_->Remove(0, length - kMaxShown / 2);
}

wxString ConsoleWindow::FitLongLines(const wxString& text) {
  // A piece ends after the last blank in its last row, as the view would
  // wrap it (that blank may have come with earlier output and be shown
  // already), or else fills whole rows of the view as it is now, so that a
  // long line reads on as if the view had wrapped it. Pieces are counted in
  // characters, as the view shows them.
  const int width = output_->GetClientSize().x - 2 * charWidth_;
  const size_t columns = std::max<size_t>(20, width > 0 ? static_cast<size_t>(width / charWidth_) : 0);
  const size_t piece = std::max<size_t>(1, kLongLine / columns) * columns;
  wxString fitted;
  fitted.reserve(text.length() + text.length() / (piece - columns + 1) + 1);
  for (const wxUniChar c : text) {
    if (c == '\n') {
      lineLength_ = 0;
      blankInPiece_ = false;
    } else {
      if (lineLength_ >= piece) {
        if (blankInPiece_ && sinceBlank_ < columns) {
          const size_t lastBreak = fitted.rfind('\n');
          const size_t inFitted = lastBreak == wxString::npos ? fitted.length() : fitted.length() - lastBreak - 1;
          if (sinceBlank_ <= inFitted) {
            fitted.insert(fitted.length() - sinceBlank_, 1, '\n');
          } else {
            const long at = output_->GetLastPosition() - static_cast<long>(sinceBlank_ - inFitted);
            output_->Replace(at, at, "\n");
          }
          lineLength_ = sinceBlank_;
        } else {
          fitted += '\n';
          lineLength_ = 0;
        }
        blankInPiece_ = false;
      }
      ++lineLength_;
      if (c == ' ') {
        sinceBlank_ = 0;
        blankInPiece_ = true;
      } else {
        ++sinceBlank_;
      }
    }
    fitted += c;
  }
  return fitted;
}

void ConsoleWindow::EnterLine(const wxString& line) {
  // The typed line stands after the prompt, as in a terminal.
  output_->AppendText(FitLongLines(line + "\n"));
  unsentInput_ += (line + "\n").utf8_string();
  WriteInput();
}

void ConsoleWindow::WriteInput() {
  // The pipe is not blocking: a pasted line longer than it holds goes in as
  // the command loop reads it, while the window goes on answering.
  size_t sent = 0;
  bool broken = !pipes_ || pipes_->InputWriter() < 0;
  while (!broken && sent < unsentInput_.size()) {
    const ssize_t n = write(pipes_->InputWriter(), unsentInput_.data() + sent, unsentInput_.size() - sent);
    if (n < 0) {
      if (errno == EINTR) continue;
      broken = errno != EAGAIN;
      break;
    }
    sent += static_cast<size_t>(n);
  }
  unsentInput_.erase(0, sent);
  if (broken) unsentInput_.clear();
  if (unsentInput_.empty()) {
    delete inputSource_;
    inputSource_ = nullptr;
  } else if (inputSource_ == nullptr) {
    inputSource_ = wxEventLoopBase::AddSourceForFD(pipes_->InputWriter(), inputWatch_.get(), wxEVENT_SOURCE_OUTPUT);
    if (inputSource_ == nullptr) unsentInput_.clear();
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
