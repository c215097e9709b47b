// The console window loses no byte and keeps answering: a paste longer than
// a toolkit entry holds reaches standard input whole; output holding a NUL
// or bytes that are no UTF-8 shows with all its text; a very long line is
// cut into pieces of as many characters whatever their bytes, each piece
// ending after a blank where it has one; and the window draws during a
// flood of output.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "console/console_window.h"
#include "console/std_pipes.h"
#include "tests/console/gui_console_helpers.h"
#include "tests/gui/gui_fixture.h"

namespace qelgui::testing {
namespace {

// The console window alone on the process's standard streams, with no
// command loop: the test reads standard input itself, and what it prints
// goes to the window.
class ConsoleBytesTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    auto pipes = std::make_unique<cli::StdPipes>();
    ASSERT_TRUE(pipes->Open());
    window = new cli::ConsoleWindow("console", std::move(pipes));
    window->Show();
    window->Raise();
    Pump();
  }
  void TearDown() override {
    delete window;  // gives the process its streams back; a reader of the input sees its end
    if (reader.joinable()) reader.join();
    // Reported once standard output is the test's own again.
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    GuiFixture::TearDown();
  }
  wxTextCtrl* View() const { return window->OutputView(); }

  // Prints bytes on standard output from another thread, as the command
  // loop and the receive thread do.
  static void Print(const std::string& bytes, size_t writeSize = 4096) {
    std::thread([&] {
      for (size_t at = 0; at < bytes.size(); at += writeSize) {
        std::fwrite(bytes.data() + at, 1, std::min(writeSize, bytes.size() - at), stdout);
        std::fflush(stdout);
      }
    }).join();
  }
  // Waits in the main loop until the view ends with text; false, noted as a
  // failure, when it does not come.
  bool WaitForEnd(const wxString& text) {
    if (WaitInMainLoop([&] { return View()->GetValue().EndsWith(text); })) return true;
    failures.push_back("the view ends with " + View()->GetValue().Right(200).utf8_string());
    return false;
  }

  cli::ConsoleWindow* window = nullptr;
  std::thread reader;
  std::vector<std::string> failures;
};

// A line of 150,000 characters, blanks and two- and three-byte characters
// among them, ending in a mark.
wxString LongPaste() {
  wxString line;
  for (int i = 0; line.length() < 150000; ++i) line += wxString::Format(L"%d\u00e9\u20ac%s", i, i % 5 ? "," : " ");
  return line + "END";
}

// The line goes through the input line as the user's paste does (from the
// clipboard into the control), and Enter is a key press; standard input
// gets all of it.
TEST_F(ConsoleBytesTest, LongPasteReachesTheInputWhole) {
  const wxString line = LongPaste();
  wxTextCtrl* input = window->InputLine();
  if (!wxTheClipboard->Open()) {
    failures.push_back("no clipboard");
    return;
  }
  wxTheClipboard->SetData(new wxTextDataObject(line));
  wxTheClipboard->Close();
  input->SetFocus();
  input->Paste();
  // The text comes from the clipboard in one piece (all of it, or as much
  // as the control holds).
  if (!PumpUntil([&] { return !input->IsEmpty(); }, std::chrono::minutes(2))) {
    failures.push_back("nothing was pasted");
    return;
  }

  std::string got;
  std::atomic<bool> lineRead{false};
  reader = std::thread([&] {
    // Up to the first line end: the line holds none.
    char c = 0;
    for (;;) {
      const ssize_t n = read(0, &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1) break;
      got += c;
      if (c == '\n') break;
    }
    lineRead = true;
    // Wakes the window's loop: the test then looks.
    std::fputs("line read\n", stdout);
    std::fflush(stdout);
  });
  InsideMainLoop([&] {
    const wxRect at = input->GetScreenRect();
    wxUIActionSimulator user;
    user.MouseMove(at.GetLeft() + at.GetWidth() / 2, at.GetTop() + at.GetHeight() / 2);
    user.Char(WXK_RETURN);
    if (!WaitInMainLoop([&] { return lineRead.load(); })) failures.push_back("Enter sent no line");
  });
  if (!lineRead) return;
  reader.join();
  const std::string expected = line.utf8_string() + "\n";
  if (got != expected) {
    failures.push_back("standard input got " + std::to_string(got.size()) + " bytes of the " +
                       std::to_string(expected.size()) + " pasted, ending with " +
                       got.substr(got.size() - std::min<size_t>(got.size(), 40)));
  }
  if (!input->IsEmpty()) {
    failures.push_back("the input line keeps " + std::to_string(input->GetLastPosition()) + " characters");
  }
}

// Each printed in one write, so that the text around the odd bytes comes in
// the same batch.
TEST_F(ConsoleBytesTest, OutputWithANulOrBytesOfNoCharacterShowsAllItsText) {
  struct Case {
    const char* name;
    std::string bytes;
    wxString shown;
  };
  const Case cases[] = {
      {"a NUL", std::string("line before\nbefore\0after\nline after\n", 36),
       wxString(L"line before\nbefore\u2400after\nline after\n")},
      {"a byte that starts no character among whole ones", "caf\xC3\xA9 \xFF caf\xC3\xA9\n",
       L"caf\u00e9 \u00ff caf\u00e9\n"},
      {"an encoded surrogate", "\xED\xA0\x80 surrogate\n", L"\u00ed\u00a0\u0080 surrogate\n"},
      {"an overlong form", "\xC0\xAF overlong\n", L"\u00c0\u00af overlong\n"},
  };
  InsideMainLoop([&] {
    for (const Case& c : cases) {
      View()->Clear();
      Print(c.bytes + "end\n");
      if (!WaitForEnd("end\n")) return;
      if (View()->GetValue() != c.shown + "end\n") {
        failures.push_back(std::string(c.name) + ": shows " + View()->GetValue().utf8_string());
      }
    }
  });
}

// The pieces a long line of the view is shown in, from the view's text.
std::vector<wxString> Pieces(wxTextCtrl* view) {
  std::vector<wxString> pieces;
  for (const ShownLine& line : ShownLines(view)) pieces.push_back(line.text);
  return pieces;
}

wxString Joined(const std::vector<wxString>& pieces) {
  wxString all;
  for (const wxString& piece : pieces) all += piece;
  return all;
}

// A line without a blank of one-byte characters and one of characters of
// one to four bytes, printed in writes that split characters: both are cut
// into pieces of the same numbers of characters, and no character is cut.
TEST_F(ConsoleBytesTest, LongLinePiecesCountCharactersNotBytes) {
  const wxString ascii(wxUniChar('x'), 5000);
  wxString mixed;
  const unsigned characters[] = {'x', 0xE9, 0x20AC, 0x1D11E};  // one to four bytes
  for (int i = 0; mixed.length() < 5000; ++i) mixed += wxUniChar(characters[i % 4]);
  InsideMainLoop([&] {
    std::vector<size_t> lengths[2];
    const wxString* lines[2] = {&ascii, &mixed};
    for (int k = 0; k < 2; ++k) {
      View()->Clear();
      Print(lines[k]->utf8_string() + "\n", 777);
      if (!WaitForEnd(lines[k]->Right(20) + "\n")) return;
      const std::vector<wxString> pieces = Pieces(View());
      if (Joined(pieces) != *lines[k]) failures.push_back("line " + std::to_string(k) + " changed");
      for (const wxString& piece : pieces) lengths[k].push_back(piece.length());
    }
    if (lengths[0].size() < 2 || lengths[0] != lengths[1]) {
      std::string text;
      for (int k = 0; k < 2; ++k) {
        text += k == 0 ? "pieces of one-byte characters:" : "; of longer ones:";
        for (size_t n : lengths[k]) text += " " + std::to_string(n);
      }
      failures.push_back(text);
    }
  });
}

// A line of words: every piece but the last ends after a blank and holds
// as many whole words as the pieces of a line without blanks hold
// characters. Printed in one go, and in parts of a few rows that the
// window shows one by one (a piece's last blank then came with an earlier
// part).
TEST_F(ConsoleBytesTest, LongLinePiecesEndAfterABlank) {
  wxString words;
  for (int i = 0; words.length() < 20000; ++i) {
    words += wxString(static_cast<wxUniChar>('a' + i % 26), static_cast<size_t>(1 + (i * 7) % 13)) + " ";
  }
  words += "end";
  InsideMainLoop([&] {
    // How many characters the pieces of a line without blanks hold.
    View()->Clear();
    Print(std::string(3000, 'x') + "\n");
    if (!WaitForEnd("x\n")) return;
    const size_t full = Pieces(View()).front().length();

    const std::string utf8 = words.utf8_string() + "\n";
    for (const size_t part : {utf8.size(), size_t{333}}) {
      View()->Clear();
      for (size_t at = 0; at < utf8.size(); at += part) {
        const std::string bytes = utf8.substr(at, part);
        Print(bytes);
        wxString sent = wxString::FromUTF8(utf8.substr(0, at + bytes.size()));
        sent.Replace("\n", "");
        const bool arrived = WaitInMainLoop([&] {
          wxString all = View()->GetValue();
          all.Replace("\n", "");
          return all == sent;
        });
        if (!arrived) {
          failures.push_back("part at " + std::to_string(at) + ": " + View()->GetValue().Right(200).utf8_string());
          return;
        }
      }
      const std::vector<wxString> pieces = Pieces(View());
      const std::string how = part == utf8.size() ? "in one go: " : "in parts: ";
      if (Joined(pieces) != words) failures.push_back(how + "changed");
      for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        const wxString& piece = pieces[i];
        const size_t nextWord = pieces[i + 1].find(' ') + 1;
        if (!piece.EndsWith(" ") || piece.length() > full || piece.length() + nextWord <= full) {
          failures.push_back(how + "piece " + std::to_string(i) + " of " + std::to_string(piece.length()) +
                             " characters (whole rows: " + std::to_string(full) + ") ends with \"" +
                             piece.Right(20).utf8_string() + "\", the next starts with \"" +
                             pieces[i + 1].Left(20).utf8_string() + "\"");
          break;
        }
      }
    }
  });
}

template <typename F>
F Symbol(const char* name) {
  return reinterpret_cast<F>(dlsym(RTLD_DEFAULT, name));
}

// Counts the times the toolkit draws the view with other text than it drew
// last (the "draw" signal of its widget).
class NewTextDraws {
 public:
  explicit NewTextDraws(wxTextCtrl* view) : view_(view) {
    using Connect = unsigned long (*)(void*, const char*, void (*)(), void*, void*, int);
    auto connect = Symbol<Connect>("g_signal_connect_data");
    if (connect != nullptr) {
      handler_ =
          connect(view->GetHandle(), "draw", reinterpret_cast<void (*)()>(&NewTextDraws::OnDraw), this, nullptr, 0);
    }
  }
  ~NewTextDraws() {
    auto disconnect = Symbol<void (*)(void*, unsigned long)>("g_signal_handler_disconnect");
    if (handler_ != 0 && disconnect != nullptr) disconnect(view_->GetHandle(), handler_);
  }
  NewTextDraws(const NewTextDraws&) = delete;
  NewTextDraws& operator=(const NewTextDraws&) = delete;
  int Count() const { return count_.load(); }

 private:
  static int OnDraw(void*, void*, void* self) {
    auto* counter = static_cast<NewTextDraws*>(self);
    const long length = counter->view_->GetLastPosition();
    if (length != counter->drawnLength_) ++counter->count_;
    counter->drawnLength_ = length;
    return 0;  // the view draws itself as usual
  }
  wxTextCtrl* view_;
  unsigned long handler_ = 0;
  long drawnLength_ = -1;  // GUI thread
  std::atomic<int> count_{0};
};

// Output written as fast as the window takes it: the window shows it as it
// comes, drawing new text again and again while the flood goes on, instead
// of once at its end. The flood stops once the window has drawn ten times,
// or fails when far more output came than ten batches hold.
TEST_F(ConsoleBytesTest, WindowDrawsDuringAFlood) {
  wxTextCtrl* view = View();
  NewTextDraws draws(view);
  InsideMainLoop([&] {
    std::atomic<long long> written{0};
    const int before = draws.Count();
    std::thread writer([&] {
      std::string chunk;
      for (int i = 0; chunk.size() < 4000; ++i) chunk += "flood of output, line " + std::to_string(i) + "\n";
      while (draws.Count() < before + 10 && written < (64LL << 20)) {
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fflush(stdout);
        written += static_cast<long long>(chunk.size());
      }
      std::fputs("flood over\n", stdout);
      std::fflush(stdout);
    });
    const bool over = WaitInMainLoop([&] { return view->GetValue().EndsWith("flood over\n"); });
    const int during = draws.Count() - before;
    writer.join();
    if (!over) failures.push_back("the end of the flood did not show");
    if (written >= (64LL << 20)) {
      failures.push_back("the window drew new text " + std::to_string(during) + " times in " +
                         std::to_string(written.load() >> 20) + " MB of output");
    }
  });
}

// Output written while the window cannot take it (its thread busy with
// something else): once a few megabytes wait for the window, the writer
// waits too, as it would for a terminal, instead of the output piling up
// without end; all of it shows once the window runs again.
TEST_F(ConsoleBytesTest, AWriterWaitsWhileMuchOutputWaitsForTheWindow) {
  const long long total = 32LL << 20;
  std::atomic<long long> written{0};
  std::thread writer([&] {
    std::string chunk;
    for (int i = 0; chunk.size() < 4000; ++i) chunk += "waiting output, line " + std::to_string(i) + "\n";
    while (written < total) {
      std::fwrite(chunk.data(), 1, chunk.size(), stdout);
      std::fflush(stdout);
      written += static_cast<long long>(chunk.size());
    }
    std::fputs("all written\n", stdout);
    std::fflush(stdout);
  });
  // This thread runs no loop until the writer has stopped writing, or has
  // written everything.
  long long seen = -1;
  while (written != seen && written < total) {
    seen = written;
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
  }
  const long long beforeTheWindowRan = written;
  InsideMainLoop([&] { WaitForEnd("all written\n"); });
  writer.join();
  if (beforeTheWindowRan >= total) failures.push_back("the writer never waited for the window");
}

}  // namespace
}  // namespace qelgui::testing
