// The console tool and the console window in this process: placing, hiding
// and showing the window, typed lines reaching the command loop, the control
// keys, lines wider than the window, and a console that cannot be made; the
// console window alone: output reaching the view with nothing else to wake
// the window, very long lines, characters split between writes, and typed
// input longer than the input pipe holds.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/evtloop.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "app/application.h"
#include "console/command_loop.h"
#include "console/console_window.h"
#include "console/std_pipes.h"
#include "console/tqlx_console.h"
#include "gui/app_context.h"
#include "tests/console/gui_console_helpers.h"
#include "tests/gui/gui_fixture.h"

namespace qelgui::testing {
namespace {

class ConsoleWindowTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ConnectBox();
    AppContext::consoleEnabled = true;
    OpenMainWindow();
  }
  void TearDown() override {
    // Closing the window gives the process its streams back and ends the
    // loop's input.
    if (frame && frame->console != nullptr && frame->console->consoleWindow) {
      delete frame->console->consoleWindow.get();
    }
    GuiFixture::TearDown();
  }

  cli::ConsoleWindow* Window() const {
    return frame->console == nullptr ? nullptr : dynamic_cast<cli::ConsoleWindow*>(frame->console->consoleWindow.get());
  }
  bool Shows(const wxString& text) const { return Window()->OutputView()->GetValue().Contains(text); }
};

TEST_F(ConsoleWindowTest, ToolOpensPlacesHidesAndShows) {
  const int threads = cli::ConsoleThreadsStarted();
  RunCommand(ID_CONSOLE);
  ASSERT_NE(Window(), nullptr);
  cli::ConsoleWindow* w = Window();
  EXPECT_EQ(cli::ConsoleThreadsStarted(), threads + 1);
  EXPECT_TRUE(w->IsShown());
  EXPECT_TRUE(frame->toolBar->GetToolState(ID_CONSOLE));
  EXPECT_EQ(w->GetTitle(), "ZOLT Quillon Command Line Interface");
  EXPECT_FALSE(w->HasFlag(wxCLOSE_BOX));
  const wxRect main = frame->GetRect();
  const wxRect console = w->GetRect();
  EXPECT_EQ(console.GetRight(), main.GetRight());
  EXPECT_EQ(console.GetBottom(), main.GetBottom());

  ASSERT_TRUE(PumpUntil([&] { return Shows("# "); }));
  w->EnterLine("version");
  EXPECT_TRUE(PumpUntil([&] { return Shows("# version\nFirmware 0.0.9.80 \n# "); })) << w->OutputView()->GetValue();

  // Ctrl+C and Ctrl+\ raise the control events; the window stays.
  for (int key : {'C', '\\'}) {
    wxKeyEvent press(wxEVT_CHAR_HOOK);
    press.m_keyCode = key;
    press.m_controlDown = true;
    press.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(press);
  }
  EXPECT_TRUE(PumpUntil([&] { return Shows("ConsoleHandler called (00000000)\nConsoleHandler called (00000001)\n"); }))
      << w->OutputView()->GetValue();
  // It cannot be closed on its own.
  EXPECT_FALSE(w->Close());
  Pump();
  ASSERT_EQ(Window(), w);
  EXPECT_TRUE(w->IsShown());

  RunCommand(ID_CONSOLE);
  EXPECT_FALSE(w->IsShown());
  EXPECT_FALSE(frame->toolBar->GetToolState(ID_CONSOLE));
  RunCommand(ID_CONSOLE);
  EXPECT_TRUE(w->IsShown());
  EXPECT_TRUE(frame->toolBar->GetToolState(ID_CONSOLE));
  EXPECT_EQ(w->GetRect(), console) << "shown again where it was";
  EXPECT_EQ(cli::ConsoleThreadsStarted(), threads + 1) << "one thread for the console's life";

  w->EnterLine("mreg 0x1801");
  EXPECT_TRUE(PumpUntil([&] { return Shows("register (01): "); })) << w->OutputView()->GetValue();
}

// Whether the line's last character ends inside the view, as it does when
// the line can be read whole.
bool EndsInside(wxTextCtrl* view, const ShownLine& line) {
  const wxPoint at = view->PositionToCoords(line.last);
  return at != wxDefaultPosition && at.x >= 0 &&
         at.x + view->GetTextExtent(line.text.Last()).x <= view->GetClientSize().x;
}

TEST_F(ConsoleWindowTest, LinesWiderThanTheWindowReadWhole) {
  RunCommand(ID_CONSOLE);
  ASSERT_NE(Window(), nullptr);
  wxTextCtrl* view = Window()->OutputView();
  ASSERT_TRUE(PumpUntil([&] { return Shows("# "); }));
  Window()->EnterLine("help");
  ASSERT_TRUE(PumpUntil([&] { return Shows("   test mdio : perform mdio resd/write tests with all mdio nodes\n# "); }))
      << view->GetValue();
  // The help lines of tab, smac and vlan are wider than the window.
  const char* const wide[] = {
      "tab <smac|vlan|dmac|mib> [<entry number>[-<end entry number>] [<entry data_0>..<entry_data_n>]]: set or get "
      "entries of indirectly addressable tables",
      "   tab vlan 4-7 : lists the fith to eighth entry of the VLAN table (one entry comprises 4 VLANs, each has 13 "
      "bits)",
      "smac [<entry number>[-<end entry number>] [<fid> <use_fid> <st_override> <valid> <forward ports> <mac "
      "address>] : get/set Static MAC Table entry",
  };
  const std::vector<ShownLine> lines = ShownLines(view);
  for (const char* text : wide) {
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const ShownLine& l) { return l.text == text; })) << text;
    EXPECT_GT(view->GetTextExtent(text).x, view->GetClientSize().x) << text;
  }
  // The view lays its text out in its own time.
  auto allInside = [&] {
    return std::all_of(lines.begin(), lines.end(), [&](const ShownLine& l) { return EndsInside(view, l); });
  };
  PumpUntil(allInside);
  for (const ShownLine& line : lines) EXPECT_TRUE(EndsInside(view, line)) << "cut: " << line.text;
}

TEST_F(ConsoleWindowTest, ConsoleThatCannotBeMadeShowsAnError) {
  const int threads = cli::ConsoleThreadsStarted();
  cli::StdPipes::FailNextOpenForTesting();
  frame->toolBar->ToggleTool(ID_CONSOLE, true);  // the click pressed it
  RunCommand(ID_CONSOLE);
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].caption, "Error");
  EXPECT_EQ(frame->console, nullptr);
  EXPECT_FALSE(frame->toolBar->GetToolState(ID_CONSOLE));
  EXPECT_EQ(cli::ConsoleThreadsStarted(), threads);
  // The next click makes it.
  RunCommand(ID_CONSOLE);
  EXPECT_NE(Window(), nullptr);
}

// The console alone, as quiet as a window no one touches: no main window, no
// other window with its own events.
class ConsoleAloneTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    ConnectBox();
    ASSERT_TRUE(console.OpenConsoleWindow());
    console.consoleWindow->Show();
    console.Run();
    ASSERT_TRUE(PumpUntil([&] { return View()->GetValue().EndsWith("# "); })) << View()->GetValue();
  }
  void TearDown() override {
    delete console.consoleWindow.get();  // gives the process its streams back
    // Reported once standard output is the test's own again.
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    GuiFixture::TearDown();
  }
  cli::ConsoleWindow* Window() { return dynamic_cast<cli::ConsoleWindow*>(console.consoleWindow.get()); }
  wxTextCtrl* View() { return Window()->OutputView(); }

  cli::TQLXConsole console{"console"};
  // Reported after the window is gone: until then the test's own output
  // would go into the window.
  std::vector<std::string> failures;
};

TEST_F(ConsoleAloneTest, EveryAnswerAndPromptArriveWithoutAnotherEvent) {
  wxTextCtrl* view = View();
  InsideMainLoop([&] {
    // Answers of one line and of several lines, each of 200 commands entered
    // once the last prompt has come.
    for (int i = 0; i < 200; ++i) {
      const int entry = i % 31;
      const wxString line = i % 2 == 0 ? wxString("version") : wxString::Format("smac %d-%d", entry, entry + 1);
      Window()->EnterLine(line);
      const wxString asked = "# " + line + "\n";
      auto answered = [&] {
        const wxString all = view->GetValue();
        const size_t at = all.rfind(asked);
        if (at == wxString::npos || !all.EndsWith("\n# ")) return false;
        const wxString answer = all.Mid(at + asked.length());
        if (i % 2 == 0) return answer == "Firmware 0.0.9.80 \n# ";
        return answer.StartsWith(wxString::Format("%2d fid(", entry)) &&
               answer.Contains(wxString::Format("\n%2d fid(", entry + 1)) && answer.Freq('\n') == 2;
      };
      if (!WaitInMainLoop(answered)) {
        failures.push_back(
            wxString::Format("command %d (%s) shows:\n%s", i, line, view->GetValue().Right(400)).utf8_string());
        return;
      }
    }
  });
}

// Every yield of the program first looks for pending events, and the toolkit
// then drops the idle call that an event queued by another thread had asked
// for; it comes back only with the next input or size event. Text that
// another thread prints (the box's debug text comes from the receive thread)
// must show all the same, with nothing else happening in the window.
TEST_F(ConsoleAloneTest, TextOfAnotherThreadArrivesAfterTheLoopLookedForEvents) {
  wxTextCtrl* view = View();
  InsideMainLoop([&] {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    for (int i = 0; i < 5; ++i) {
      // The window settles: it has nothing left to do, and the display
      // server has nothing more to tell it.
      do {
        while (loop->Pending()) loop->Dispatch();
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } while (loop->Pending());
      const wxString text = wxString::Format("text of another thread %d\n", i);
      std::thread([&] {
        std::fputs(text.utf8_string().c_str(), stdout);
        std::fflush(stdout);
      }).join();
      // Time for the text to be read from the console's output (when that
      // takes longer, this round shows less, but does not fail).
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      loop->Pending();
      if (!WaitInMainLoop([&] { return view->GetValue().EndsWith(text); })) {
        failures.push_back(wxString::Format("round %d shows:\n%s", i, view->GetValue().Right(400)).utf8_string());
        return;
      }
    }
  });
}

// A line of 100,000 characters (half without a blank, then words with a
// two-byte character among them),
// typed into the input line or printed by the console in many writes: the
// view shows it whole, every row of it within the view's width.
TEST_F(ConsoleAloneTest, VeryLongLinesReadWholeAndIntact) {
  // Pasted data without a blank, then words.
  wxString line(wxString("0123456789ABCDEF").Pad(50000 - 16, 'x'));
  for (int i = 0; line.length() < 100000; ++i) line += wxString::Format(i % 7 == 0 ? L"w%d\u00e9 " : L"w%d-", i);
  const std::string utf8 = line.utf8_string();
  struct Case {
    const char* name;
    std::function<void()> give;
  };
  const Case cases[] = {
      {"typed", [&] { Window()->EnterLine(line); }},
      {"printed",
       [&] {
         // In writes of 999 bytes: lines and characters continue across them.
         std::thread([&] {
           for (size_t at = 0; at < utf8.size(); at += 999) {
             std::fwrite(utf8.data() + at, 1, std::min<size_t>(999, utf8.size() - at), stdout);
             std::fflush(stdout);
           }
           std::fputs("\nend of the long answer\n", stdout);
           std::fflush(stdout);
         }).join();
       }},
  };
  wxTextCtrl* view = View();
  for (const Case& c : cases) {
    view->Clear();
    c.give();
    // The typed line's pieces go to the command loop as lines of its own
    // length, each answered by a prompt.
    const wxString last = c.name == std::string("typed") ? "# # " : "end of the long answer\n";
    if (!PumpUntil([&] { return view->GetValue().EndsWith(last); }, std::chrono::seconds(60))) {
      failures.push_back(std::string(c.name) + ": ends with " + view->GetValue().Right(200).utf8_string());
      continue;
    }
    wxString all = view->GetValue();
    all.Replace("\n", "");
    if (!all.Contains(line)) failures.push_back(std::string(c.name) + ": content changed");
    const std::vector<ShownLine> lines = ShownLines(view);
    size_t longest = 0;
    for (const ShownLine& l : lines) longest = std::max(longest, l.text.length());
    if (longest > 1000) {
      failures.push_back(std::string(c.name) + ": a paragraph of " + std::to_string(longest) + " characters");
    }
    auto allInside = [&] {
      return std::all_of(lines.begin(), lines.end(), [&](const ShownLine& l) { return EndsInside(view, l); });
    };
    PumpUntil(allInside);
    SaveScreenshot(Window(), std::string("console_long_line_") + c.name);
    for (const ShownLine& l : lines) {
      if (!EndsInside(view, l)) {
        failures.push_back(std::string(c.name) + ": cut: " + l.text.Left(80).utf8_string());
        break;
      }
    }
  }
}

// A character split between two writes shows whole: the reader holds its
// first byte until the rest comes (here it may hold it as long as a crowded
// machine keeps the writer from its second write).
TEST_F(ConsoleAloneTest, ASplitCharacterShowsWhole) {
  wxTextCtrl* view = View();
  cli::ConsoleWindow::SetSplitCharacterWaitForTesting(120000);
  InsideMainLoop([&] {
    // The window runs while the writes come, so that it would show the
    // first alone (as a rule: the hold makes the test pass however late the
    // second comes).
    std::thread writer([] {
      std::fputs("split \xC3", stdout);
      std::fflush(stdout);
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      std::fputs("\xA9 joined\n", stdout);
      std::fflush(stdout);
    });
    const bool shown = WaitInMainLoop([&] { return view->GetValue().Contains("joined\n"); });
    writer.join();
    if (!shown) {
      failures.push_back("shows: " + view->GetValue().Right(100).utf8_string());
    } else if (!view->GetValue().Contains(wxString::FromUTF8("split \xC3\xA9 joined\n"))) {
      failures.push_back("not joined: " + view->GetValue().Right(100).utf8_string());
    }
  });
  cli::ConsoleWindow::SetSplitCharacterWaitForTesting(0);
}

// A lead byte whose rest never comes shows after a while, as its Latin-1
// character, instead of waiting for the next output.
TEST_F(ConsoleAloneTest, AStrayByteShows) {
  wxTextCtrl* view = View();
  InsideMainLoop([&] {
    std::thread([] {
      std::fputs("stray \xC3", stdout);
      std::fflush(stdout);
    }).join();
    const wxString stray = wxString("stray ") + wxUniChar(0xC3);
    if (!WaitInMainLoop([&] { return view->GetValue().EndsWith(stray); })) {
      failures.push_back("shows: " + view->GetValue().Right(100).utf8_string());
    }
  });
}

// A typed line longer than the input pipe holds, while nothing reads the
// input yet (a command still running): the window goes on answering, and the
// line reaches the input whole and in order once it is read.
class ConsoleInputTest : public GuiFixture {
 protected:
  void TearDown() override {
    delete window;  // gives the process its streams back
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    GuiFixture::TearDown();
  }
  cli::ConsoleWindow* window = nullptr;
  std::vector<std::string> failures;
};

TEST_F(ConsoleInputTest, LineLongerThanThePipeHoldsNeverBlocksTheWindow) {
  auto pipes = std::make_unique<cli::StdPipes>();
  ASSERT_TRUE(pipes->Open());
  window = new cli::ConsoleWindow("console", std::move(pipes));
  window->Show();
  wxString line;
  for (int i = 0; line.length() < 300000; ++i) line += wxString::Format("%d,", i);
  // Returns although no one reads the input.
  window->EnterLine(line);
  window->EnterLine("next");
  const std::string expected = line.utf8_string() + "\nnext\n";
  InsideMainLoop([&] {
    std::string got;
    std::thread reader([&] {
      char buffer[8192];
      while (got.size() < expected.size()) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n <= 0) break;
        got.append(buffer, static_cast<size_t>(n));
      }
      // Wakes the window's loop: the test then looks.
      std::fputs("all read\n", stdout);
      std::fflush(stdout);
    });
    if (!WaitInMainLoop([&] { return window->OutputView()->GetValue().EndsWith("all read\n"); })) {
      failures.push_back("the input was not read to its end");
    }
    reader.join();
    if (got != expected) {
      failures.push_back("input of " + std::to_string(got.size()) + " bytes, not the " +
                         std::to_string(expected.size()) + " typed");
    }
  });
}

}  // namespace
}  // namespace qelgui::testing
