// A named pipe that nobody writes to, for tests of readers that must never
// wait on one. A reader that opens it and waits would wait for ever: after
// `patience` the pipe lets such a reader go (it opens the pipe for writing
// and closes it again, so that the reader sees the end) and remembers that
// it had to, so that the test fails instead of hanging.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace qelgui::testing {

class PipeWithoutWriter {
 public:
  explicit PipeWithoutWriter(std::string path, std::chrono::seconds patience = std::chrono::seconds(30))
      : path_(std::move(path)) {
    if (::mkfifo(path_.c_str(), 0600) != 0) throw std::runtime_error("mkfifo failed: " + path_);
    watchdog_ = std::thread([this, patience] { Watch(patience); });
  }
  ~PipeWithoutWriter() {
    {
      std::lock_guard<std::mutex> guard(lock_);
      stop_ = true;
    }
    wake_.notify_all();
    watchdog_.join();
    ::unlink(path_.c_str());
  }
  PipeWithoutWriter(const PipeWithoutWriter&) = delete;
  PipeWithoutWriter& operator=(const PipeWithoutWriter&) = delete;

  const std::string& path() const { return path_; }
  // Whether a reader waited on the pipe until the watchdog let it go.
  bool readerWasStuck() const {
    std::lock_guard<std::mutex> guard(lock_);
    return stuck_;
  }

 private:
  void Watch(std::chrono::seconds patience) {
    std::unique_lock<std::mutex> guard(lock_);
    if (wake_.wait_for(guard, patience, [this] { return stop_; })) return;
    // Past its patience: whoever waits in an open or a read is let go, as
    // often as it comes back, until the test ends.
    while (!wake_.wait_for(guard, std::chrono::milliseconds(10), [this] { return stop_; })) {
      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);  // fails while no reader has it open
      if (fd >= 0) {
        stuck_ = true;
        ::close(fd);
      }
    }
  }

  const std::string path_;
  mutable std::mutex lock_;  // guards stop_ and stuck_
  std::condition_variable wake_;
  bool stop_ = false;
  bool stuck_ = false;
  std::thread watchdog_;
};

}  // namespace qelgui::testing
