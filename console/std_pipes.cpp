#include "console/std_pipes.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

#include "platform/std_output.h"

namespace qelgui::cli {

namespace {

std::atomic<bool> failNextOpen{false};

void CloseIfOpen(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

}  // namespace

void StdPipes::FailNextOpenForTesting() { failNextOpen.store(true); }

StdPipes::~StdPipes() {
  if (open_) Restore();
}

bool StdPipes::Open() {
  if (open_) return true;
  if (failNextOpen.exchange(false)) return false;
  int input[2] = {-1, -1};
  int output[2] = {-1, -1};
  if (pipe2(input, O_CLOEXEC) != 0) return false;
  if (pipe2(output, O_CLOEXEC) != 0) {
    close(input[0]);
    close(input[1]);
    return false;
  }
  int saved[3] = {-1, -1, -1};
  bool ok = true;
  for (int fd = 0; fd < 3 && ok; ++fd) {
    saved[fd] = fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ok = saved[fd] >= 0;
  }
  std::fflush(stdout);
  std::fflush(stderr);
  ok = ok && dup2(input[0], 0) == 0 && dup2(output[1], 1) == 1 && dup2(output[1], 2) == 2;
  close(input[0]);
  close(output[1]);
  if (!ok) {
    for (int fd = 0; fd < 3; ++fd) {
      if (saved[fd] >= 0) {
        dup2(saved[fd], fd);
        close(saved[fd]);
      }
    }
    close(input[1]);
    close(output[0]);
    return false;
  }
  // The input may have ended before (no terminal): it starts anew.
  clearerr(stdin);
  for (int fd = 0; fd < 3; ++fd) saved_[fd] = saved[fd];
  inputWriter_ = input[1];
  outputReader_ = output[0];
  open_ = true;
  streamsBack_ = false;
  // From now on a writer of the streams may wait for the console window.
  platform::SetStdOutputQueued(true);
  return true;
}

void StdPipes::PutStreamsBack() {
  if (!open_ || streamsBack_) return;
  streamsBack_ = true;
  platform::SetStdOutputQueued(false);
  for (int fd = 0; fd < 3; ++fd) {
    dup2(saved_[fd], fd);
    CloseIfOpen(saved_[fd]);
  }
  // What the streams still hold goes where they now go. A writer that waits
  // inside the pipe holds the stream's lock until the pipe's reader has
  // taken its bytes.
  std::fflush(stdout);
  std::fflush(stderr);
}

void StdPipes::Restore() {
  if (!open_) return;
  PutStreamsBack();
  CloseIfOpen(inputWriter_);
  CloseIfOpen(outputReader_);
  open_ = false;
}

}  // namespace qelgui::cli
