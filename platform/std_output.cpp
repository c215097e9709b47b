#include "platform/std_output.h"

#include <atomic>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>

namespace qelgui::platform {

namespace {

thread_local bool mayWait = false;

FILE* File(StdStream stream) { return stream == StdStream::Out ? stdout : stderr; }

void WriteDirectly(StdStream stream, std::string_view text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), File(stream));
}

// The queue of text for the writer thread. Never destroyed: the writer
// thread lives until the process ends.
class Writer {
 public:
  static Writer& Get() {
    static Writer* writer = new Writer;
    return *writer;
  }

  void Queue(StdStream stream, std::string_view text) {
    if (text.empty()) return;
    {
      std::lock_guard<std::mutex> lock(lock_);
      if (!started_) {
        started_ = true;
        std::thread([this] { Run(); }).detach();
      }
      if (queuedBytes_ + text.size() > bound_) {
        lost_ += text.size();
      } else {
        NoteLost();
        Push(stream, std::string(text));
      }
    }
    work_.notify_one();
  }

  bool WaitWritten(std::chrono::milliseconds deadline) {
    std::unique_lock<std::mutex> lock(lock_);
    const unsigned long long wanted = queuedSerial_;
    const bool lostBefore = lost_ != 0;
    return written_.wait_for(lock, deadline, [&] {
      // Text lost before the call: its note is written too.
      return lost_ == 0 && writtenSerial_ >= (lostBefore ? queuedSerial_ : wanted);
    });
  }

  void SetBound(size_t bytes) {
    std::lock_guard<std::mutex> lock(lock_);
    bound_ = bytes == 0 ? kStdOutputBound : bytes;
  }

 private:
  struct Text {
    StdStream stream;
    std::string bytes;
  };

  // Under lock_: puts the note of lost text in the queue, in its place.
  void NoteLost() {
    if (lost_ == 0) return;
    char note[96];
    std::snprintf(note, sizeof note, "** %zu bytes of messages lost: the console was behind\n", lost_);
    lost_ = 0;
    Push(StdStream::Out, note);
  }
  void Push(StdStream stream, std::string bytes) {
    queuedBytes_ += bytes.size();
    ++queuedSerial_;
    queue_.push_back(Text{stream, std::move(bytes)});
  }

  void Run() {
    std::unique_lock<std::mutex> lock(lock_);
    for (;;) {
      work_.wait(lock, [this] { return !queue_.empty() || lost_ != 0; });
      if (queue_.empty()) NoteLost();  // room again: the note comes now
      std::deque<Text> taken;
      taken.swap(queue_);
      const unsigned long long serial = queuedSerial_;
      lock.unlock();
      // Written with nothing held: this thread alone waits for the streams.
      size_t bytes = 0;
      StdStream last = StdStream::Out;
      for (const Text& text : taken) {
        if (text.stream != last) std::fflush(File(last));
        last = text.stream;
        WriteDirectly(text.stream, text.bytes);
        bytes += text.bytes.size();
      }
      std::fflush(stdout);
      std::fflush(stderr);
      lock.lock();
      queuedBytes_ -= bytes;
      writtenSerial_ = serial;
      written_.notify_all();
    }
  }

  std::mutex lock_;
  std::condition_variable work_;
  std::condition_variable written_;
  std::deque<Text> queue_;       // under lock_
  size_t queuedBytes_ = 0;       // under lock_: queued or being written
  size_t lost_ = 0;              // under lock_: dropped since the last note
  size_t bound_ = kStdOutputBound;
  unsigned long long queuedSerial_ = 0;   // under lock_: texts queued so far
  unsigned long long writtenSerial_ = 0;  // under lock_: of them written
  bool started_ = false;
};

std::atomic<bool> queued{false};

}  // namespace

void StdWrite(StdStream stream, std::string_view text) {
  if (mayWait || !queued.load()) {
    WriteDirectly(stream, text);
    std::fflush(File(stream));
    return;
  }
  Writer::Get().Queue(stream, text);
}

void StdPrintf(StdStream stream, const char* format, ...) {
  char small[512];
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  const int n = std::vsnprintf(small, sizeof small, format, args);
  va_end(args);
  if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
    va_end(again);
    StdWrite(stream, std::string_view(small, static_cast<size_t>(n)));
    return;
  }
  if (n >= 0) {
    std::string text(static_cast<size_t>(n) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<size_t>(n));
    StdWrite(stream, text);
  }
  va_end(again);
}

void MarkThreadMayWaitForStdStreams() { mayWait = true; }
bool ThreadMayWaitForStdStreams() { return mayWait; }

void SetStdOutputQueued(bool on) { queued.store(on); }
bool StdOutputQueued() { return queued.load(); }

bool WaitForStdOutputWritten(std::chrono::milliseconds deadline) { return Writer::Get().WaitWritten(deadline); }

void SetStdOutputBoundForTesting(size_t bytes) { Writer::Get().SetBound(bytes); }

}  // namespace qelgui::platform
