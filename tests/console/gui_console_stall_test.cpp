// The console window behind a flood of output never holds the program for
// good: a table request of the window's thread ends while one of the
// console's waits to print its failure, the receive thread's debug text
// never keeps Disconnect waiting, a call queued for the main loop runs
// during the flood, and a batch of the flood never cuts a character.
#include <gtest/gtest.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "console/console_window.h"
#include "console/std_pipes.h"
#include "device/switchlib/commands.h"
#include "device/switchlib/tables.h"
#include "device/zolt_device.h"
#include "platform/std_output.h"
#include "tests/console/gui_console_helpers.h"
#include "tests/gui/gui_fixture.h"

namespace qelgui::testing {
namespace {

constexpr size_t kWindowBehind = 4 * 1024 * 1024;  // the window's wait for its reader

// Ends the program, saying why on the test's own standard error, when the
// body it guards has not ended within a minute: a program frozen for good
// would otherwise hold the test until ctest's time-out.
class Watchdog {
 public:
  Watchdog(int errFd, std::string what) : errFd_(errFd), what_(std::move(what)) {
    thread_ = std::thread([this] {
      std::unique_lock<std::mutex> lock(lock_);
      if (!done_cv_.wait_for(lock, std::chrono::minutes(1), [this] { return done_; })) {
        const std::string text = "frozen for good: " + what_ + " never ended\n";
        (void)!write(errFd_, text.data(), text.size());
        _exit(3);
      }
    });
  }
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> lock(lock_);
      done_ = true;
    }
    done_cv_.notify_all();
    thread_.join();
  }

 private:
  int errFd_;
  std::string what_;
  std::mutex lock_;
  std::condition_variable done_cv_;
  bool done_ = false;
  std::thread thread_;
};

// A thread of the console's side printing lines of ASCII until stopped: it
// waits for the window, as the console's command thread does.
class Flood {
 public:
  Flood() {
    thread_ = std::thread([this] {
      platform::MarkThreadMayWaitForStdStreams();
      std::string chunk;
      for (int i = 0; chunk.size() < 4000; ++i) chunk += "flood of output, line " + std::to_string(i) + "\n";
      while (!stop_) {
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fflush(stdout);
        written_ += static_cast<long long>(chunk.size());
      }
      done_ = true;
    });
  }
  // Returns once the window is behind and the flood waits for it.
  void WaitUntilItWaits(cli::ConsoleWindow* window) {
    while (window->WaitingForTesting() < kWindowBehind) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    long long seen = -1;
    while (written_ != seen) {
      seen = written_;
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
  }
  // Ends the flood once the window has let it go on; the test's main loop
  // must run meanwhile.
  void Stop() { stop_ = true; }
  bool Done() const { return done_; }
  void Join() {
    if (thread_.joinable()) thread_.join();
  }

 private:
  std::atomic<bool> stop_{false};
  std::atomic<bool> done_{false};
  std::atomic<long long> written_{0};
  std::thread thread_;
};

// The console window alone on the process's standard streams, with a box.
class ConsoleStallTest : public GuiFixture {
 protected:
  void SetUp() override {
    GuiFixture::SetUp();
    box = &ConnectBox();
    ownErr = dup(2);
    auto pipes = std::make_unique<cli::StdPipes>();
    ASSERT_TRUE(pipes->Open());
    window = new cli::ConsoleWindow("console", std::move(pipes));
    window->Show();
    Pump();
  }
  void TearDown() override {
    if (flood && window != nullptr) {
      // It ends as the window takes the rest.
      flood->Stop();
      if (!PumpUntil([&] { return flood->Done(); }, std::chrono::minutes(1))) {
        failures.push_back("the flood never ended");
      }
      flood->Join();
    }
    platform::WaitForStdOutputWritten();
    delete window;  // gives the process its streams back (if the test has not)
    if (ownErr >= 0) close(ownErr);
    // Reported once standard output is the test's own again.
    for (const std::string& failure : failures) ADD_FAILURE() << failure;
    GuiFixture::TearDown();
  }
  wxTextCtrl* View() const { return window->OutputView(); }
  int Shown(const wxString& text) const {
    const wxString all = View()->GetValue();
    int count = 0;
    for (size_t at = all.find(text); at != wxString::npos; at = all.find(text, at + 1)) ++count;
    return count;
  }
  // Whether the view ends with text (without copying all it shows).
  bool EndsWith(const wxString& text) const {
    const long last = View()->GetLastPosition();
    return View()->GetRange(std::max(0L, last - static_cast<long>(text.length())), last) == text;
  }
  size_t TableRequests() const {
    size_t n = 0;
    for (const auto& message : box->Received()) n += !message.bytes.empty() && message.bytes[0] == 0xF2;
    return n;
  }

  emu::Box* box = nullptr;
  int ownErr = -1;
  cli::ConsoleWindow* window = nullptr;
  std::unique_ptr<Flood> flood;
  std::vector<std::string> failures;
};

// The window is behind and the console's side waits to print. A table
// request of the console that the box leaves unanswered fails and prints
// its failure text; meanwhile the window's thread makes a table request of
// its own: it returns, and once the window runs again both failure texts
// show.
TEST_F(ConsoleStallTest, TableRequestsOfTheConsoleAndOfTheWindowEndWhileTheWindowIsBehind) {
  box->AddFault({emu::Fault::Drop, 0xF2, -1, -1});
  ShortSecond shortSecond;
  flood = std::make_unique<Flood>();
  flood->WaitUntilItWaits(window);
  std::atomic<bool> consoleDone{false};
  bool consoleRead = true;
  std::thread console([&] {
    platform::MarkThreadMayWaitForStdStreams();
    StaticMacEntry entry;
    consoleRead = smac_tab_entry_get(5, &entry);
    consoleDone = true;
  });
  // The console's request is out: it holds the table request until its
  // time-out and then prints.
  const bool out = WaitFor([&] { return TableRequests() >= 1; }, std::chrono::minutes(1));
  bool windowRead = true;
  {
    Watchdog dog(ownErr, "the window's table request");
    StaticMacEntry entry;
    windowRead = smac_tab_entry_get(6, &entry);
  }
  flood->Stop();
  if (!PumpUntil([&] { return consoleDone && Shown("** send_req failed\n") == 2; }, std::chrono::minutes(1))) {
    failures.push_back("shown: " + View()->GetValue().Right(300).utf8_string());
  }
  console.join();
  flood->Join();
  if (!out) failures.push_back("the console's request never went out");
  if (consoleRead || windowRead) failures.push_back("a table request of an unanswering box succeeded");
}

// The window is behind; the box sends a debug text, which the receive
// thread prints; the window's thread then disconnects, which waits for the
// receive thread to end: it returns, and the text shows once the window
// runs again.
TEST_F(ConsoleStallTest, DisconnectReturnsWhileTheReceiveThreadPrintsToAWindowBehind) {
  flood = std::make_unique<Flood>();
  flood->WaitUntilItWaits(window);
  box->SendDebugText("box is here");
  {
    // The receive thread takes the text before the ping's answer.
    uint32_t turnaround = 0;
    ping_turnaround(&turnaround);
  }
  int disconnected = -1;
  {
    Watchdog dog(ownErr, "Disconnect");
    disconnected = zolt::ZOLTDevice::GetInstance().Disconnect();
  }
  flood->Stop();
  if (!PumpUntil([&] { return Shown("DBG: box is here\n") == 1; }, std::chrono::minutes(1))) {
    failures.push_back("shown: " + View()->GetValue().Right(300).utf8_string());
  }
  flood->Join();
  if (disconnected != 0) failures.push_back("Disconnect returned " + std::to_string(disconnected));
}

// The window goes (as at the program's end) while the flood waits for it
// inside the output pipe, holding standard output's lock: closing it
// returns, the streams are the process's own again, and the flood ends.
TEST_F(ConsoleStallTest, TheWindowGoesWhileAWriterWaitsForIt) {
  flood = std::make_unique<Flood>();
  flood->WaitUntilItWaits(window);
  flood->Stop();
  {
    Watchdog dog(ownErr, "closing the window");
    delete window;
    window = nullptr;
  }
  if (!WaitFor([&] { return flood->Done(); }, std::chrono::minutes(1))) failures.push_back("the flood never ended");
  flood->Join();
  flood.reset();
}

// Another thread queues a call for the main loop early in a flood of 16 MB:
// it runs while the flood still goes on, not after it. The flood writer
// waits for the window, so what it has written when the call runs says
// when that was.
TEST_F(ConsoleStallTest, ACallQueuedDuringAFloodRunsBeforeItsEnd) {
  constexpr long long kTotal = 16LL << 20;
  constexpr long long kQueuedAt = 1LL << 20;
  std::atomic<long long> written{0};
  std::atomic<long long> whenItRan{-1};
  InsideMainLoop([&] {
    std::thread writer([&] {
      platform::MarkThreadMayWaitForStdStreams();
      std::string chunk;
      for (int i = 0; chunk.size() < 4000; ++i) chunk += "flood of output, line " + std::to_string(i) + "\n";
      bool queued = false;
      while (written < kTotal) {
        std::fwrite(chunk.data(), 1, chunk.size(), stdout);
        std::fflush(stdout);
        written += static_cast<long long>(chunk.size());
        if (!queued && written >= kQueuedAt) {
          queued = true;
          wxTheApp->CallAfter([&] { whenItRan = written.load(); });
        }
      }
      std::fputs("flood over\n", stdout);
      std::fflush(stdout);
    });
    const bool over =
        WaitInMainLoop([&] { return whenItRan >= 0 && EndsWith("flood over\n"); });
    writer.join();
    if (!over) failures.push_back("the flood's end or the queued call never came");
  });
  if (whenItRan >= kTotal) {
    failures.push_back("the queued call ran after all " + std::to_string(whenItRan >> 20) +
                       " MB of the flood were written");
  }
}

// Far more than a batch waits for the window (it was busy): lines of
// characters of two, three and four bytes, so that batch ends fall inside
// characters. The view shows each whole.
TEST_F(ConsoleStallTest, ABatchNeverEndsInsideACharacter) {
  std::string text;
  for (int line = 0; text.size() < (2 << 20); ++line) {
    text.append(static_cast<size_t>(line % 3), 'a');
    for (int i = 0; i < 7; ++i) text += "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80";  // é € 😀
    text += '\n';
  }
  text += "end\n";
  std::thread([&] {
    platform::MarkThreadMayWaitForStdStreams();
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }).join();
  // All of it waits for the window before the window runs.
  const bool waiting = WaitFor([&] { return window->WaitingForTesting() == text.size(); }, std::chrono::minutes(1));
  InsideMainLoop([&] {
    if (!WaitInMainLoop([&] { return View()->GetValue().EndsWith("end\n"); })) {
      failures.push_back("the end never showed");
    }
  });
  if (!waiting) failures.push_back("the text never all waited for the window");
  const wxString shown = View()->GetValue();
  const wxString expected = wxString::FromUTF8(text.data(), text.size());
  if (shown != expected) {
    size_t at = 0;
    while (at < shown.length() && at < expected.length() && shown[at] == expected[at]) ++at;
    failures.push_back("shown differs at character " + std::to_string(at) + ": " +
                       shown.Mid(at > 10 ? at - 10 : 0, 30).utf8_string());
  }
}

}  // namespace
}  // namespace qelgui::testing
