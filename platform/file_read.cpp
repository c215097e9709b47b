#include "platform/file_read.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace qelgui::platform {

namespace {

// Closes a descriptor when it goes out of scope.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

bool Refuse(std::string* bytes, std::string* reason, const std::string& why) {
  bytes->clear();
  if (reason != nullptr) *reason = why;
  return false;
}

std::string SystemError(const char* what, int err) { return std::string(what) + ": " + std::strerror(err) + "."; }

}  // namespace

std::string SizeText(size_t bytes) {
  constexpr size_t kKiB = 1024;
  if (bytes >= kKiB * kKiB && bytes % (kKiB * kKiB) == 0) return std::to_string(bytes / (kKiB * kKiB)) + " MiB";
  if (bytes >= kKiB && bytes % kKiB == 0) return std::to_string(bytes / kKiB) + " KiB";
  return std::to_string(bytes) + " bytes";
}

bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* reason) {
  bytes->clear();
  // A device is never opened: opening one can act (a serial port raises its
  // modem lines), so the name is asked first.
  struct stat named {};
  if (::stat(path.c_str(), &named) != 0) return Refuse(bytes, reason, SystemError("It cannot be opened", errno));
  if (!S_ISREG(named.st_mode)) return Refuse(bytes, reason, "It is not a regular file.");
  // Opened without waiting: opening a pipe for reading would otherwise wait
  // for a writer. What the name is, is asked again of the open descriptor, so
  // that the name cannot be swapped between the question and the read.
  Descriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  if (fd.get() < 0) return Refuse(bytes, reason, SystemError("It cannot be opened", errno));
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) return Refuse(bytes, reason, SystemError("It cannot be read", errno));
  if (!S_ISREG(info.st_mode)) return Refuse(bytes, reason, "It is not a regular file.");
  const std::string tooLarge = "It is larger than " + SizeText(maxBytes) + ".";
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) return Refuse(bytes, reason, tooLarge);

  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Refuse(bytes, reason, SystemError("It cannot be read", errno));
    if (n == 0) return true;
    // The file may grow while it is read.
    if (bytes->size() + static_cast<size_t>(n) > maxBytes) return Refuse(bytes, reason, tooLarge);
    bytes->append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace qelgui::platform
