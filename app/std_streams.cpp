#include "app/std_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace qelgui {

namespace {

bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

}  // namespace

bool OpenStandardStreams() {
  bool ok = true;
  for (int fd = 0; fd <= 2; ++fd) {
    if (IsOpen(fd)) continue;
    // The lowest free descriptor is this one: the ones below it are open.
    int opened = -1;
    do {
      opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    } while (opened < 0 && errno == EINTR);
    if (opened == fd) continue;
    if (opened >= 0) {
      // Not expected, but then the descriptor is put where it belongs.
      ok = dup2(opened, fd) == fd && ok;
      close(opened);
    } else {
      ok = false;
    }
  }
  return ok;
}

}  // namespace qelgui
