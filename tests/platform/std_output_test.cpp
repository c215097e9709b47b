// The program's own writes to the standard streams: in order per thread, a
// thread marked as one that may wait writes directly, and while the streams
// may make a writer wait (a console window shows them) every other thread
// goes on at once, its text bounded, the excess noted as lost.
#include "platform/std_output.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace qelgui::platform {
namespace {

// Standard output goes to fd while it lives; the streams go back to the
// test's own (and queued text to them) afterwards.
class StdoutTo {
 public:
  explicit StdoutTo(int fd) {
    std::fflush(stdout);
    saved_ = dup(1);
    dup2(fd, 1);
  }
  ~StdoutTo() { Restore(); }
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stdout);
    dup2(saved_, 1);
    close(saved_);
    saved_ = -1;
  }

 private:
  int saved_ = -1;
};

class StdOutputTest : public ::testing::Test {
 protected:
  void SetUp() override { SetStdOutputQueued(true); }
  void TearDown() override {
    WaitForStdOutputWritten();
    SetStdOutputQueued(false);
    SetStdOutputBoundForTesting(0);
  }
};

std::string ReadAll(FILE* file) {
  std::fflush(file);
  std::string text;
  char buffer[4096];
  std::rewind(file);
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
  return text;
}

// Lines of several threads, some printed in one piece and some formatted:
// each thread's lines come whole and in the order it wrote them.
TEST_F(StdOutputTest, EachThreadsTextComesWholeAndInItsOrder) {
  constexpr int kThreads = 4;
  constexpr int kLines = 3000;
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  {
    StdoutTo to(fileno(file));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
      threads.emplace_back([t] {
        for (int i = 0; i < kLines; ++i) {
          if (i % 2 == 0) {
            StdOut("thread " + std::to_string(t) + " line " + std::to_string(i) + "\n");
          } else {
            StdPrintf(StdStream::Out, "thread %d line %d\n", t, i);
          }
        }
      });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(WaitForStdOutputWritten());
  }
  const std::string text = ReadAll(file);
  std::fclose(file);
  std::vector<int> next(kThreads, 0);
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    ASSERT_NE(end, std::string::npos) << "a line without its end";
    int t = -1;
    int i = -1;
    ASSERT_EQ(std::sscanf(text.substr(at, end - at).c_str(), "thread %d line %d", &t, &i), 2)
        << text.substr(at, end - at);
    ASSERT_TRUE(t >= 0 && t < kThreads);
    ASSERT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t;
    ++next[static_cast<size_t>(t)];
    at = end + 1;
  }
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[static_cast<size_t>(t)], kLines) << "thread " << t;
}

// With room for no queued text at all, the marked thread's text still
// arrives (it never went through the queue), and the others' is noted lost.
TEST_F(StdOutputTest, AMarkedThreadWritesDirectly) {
  SetStdOutputBoundForTesting(1);
  FILE* file = std::tmpfile();
  ASSERT_NE(file, nullptr);
  bool marked = false;
  {
    StdoutTo to(fileno(file));
    std::thread([&] {
      MarkThreadMayWaitForStdStreams();
      marked = ThreadMayWaitForStdStreams();
      StdOut("console line\n");
      StdPrintf(StdStream::Out, "console %s\n", "listing");
    }).join();
    StdOut("queued line\n");
    ASSERT_TRUE(WaitForStdOutputWritten());
  }
  const std::string text = ReadAll(file);
  std::fclose(file);
  EXPECT_TRUE(marked);
  EXPECT_FALSE(ThreadMayWaitForStdStreams());  // only the thread that marked itself
  EXPECT_EQ(text,
            "console line\nconsole listing\n"
            "** 12 bytes of messages lost: the console was behind\n");
}

// Standard output is a pipe nobody reads (a window whose thread is busy):
// an unmarked writer's calls return all the same. Of 3,000,000 bytes in
// texts of 1000, what fits the bound (and the pipe) arrives whole and in
// order once the pipe is read, then a note of the bytes dropped.
TEST_F(StdOutputTest, AnUnmarkedWriterNeverWaitsAndWhatIsPastTheBoundIsNoted) {
  constexpr int kTexts = 3000;
  constexpr size_t kText = 1000;
  int pipeFds[2];
  ASSERT_EQ(pipe2(pipeFds, O_CLOEXEC), 0);
  const long pipeSize = fcntl(pipeFds[1], F_GETPIPE_SZ);
  StdoutTo to(pipeFds[1]);
  auto writes = std::async(std::launch::async, [] {
    for (int i = 0; i < kTexts; ++i) {
      std::string text = "text " + std::to_string(i) + " ";
      text.resize(kText - 1, '.');
      StdOut(text + "\n");
    }
  });
  const bool returned = writes.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  // Now the pipe is read (and a writer that waited can end).
  std::string got;
  std::thread reader([&] {
    char buffer[65536];
    for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
  });
  writes.wait();
  const bool written = WaitForStdOutputWritten();
  to.Restore();
  close(pipeFds[1]);
  reader.join();
  close(pipeFds[0]);
  ASSERT_TRUE(returned) << "the writer waited for the pipe's reader";
  ASSERT_TRUE(written);

  size_t at = 0;
  int whole = 0;
  while (at + kText <= got.size() && got.compare(at, 5, "text ") == 0) {
    EXPECT_EQ(std::stoi(got.substr(at + 5, 5)), whole) << "at byte " << at;
    EXPECT_EQ(got[at + kText - 1], '\n');
    at += kText;
    ++whole;
  }
  size_t lost = 0;
  char end = 0;
  ASSERT_EQ(std::sscanf(got.c_str() + at, "** %zu bytes of messages lost: the console was behind%c", &lost, &end), 2)
      << got.substr(at, 200);
  EXPECT_EQ(end, '\n');
  EXPECT_EQ(got.size(), at + got.find('\n', at) - at + 1) << "text after the note";
  EXPECT_EQ(whole * kText + lost, kTexts * kText);
  EXPECT_LE(whole * kText, kStdOutputBound + static_cast<size_t>(pipeSize));
  EXPECT_GE(whole * kText, kStdOutputBound - kText);
}

}  // namespace
}  // namespace qelgui::platform
