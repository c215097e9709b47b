#include "gui/xml_config_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/file_read.h"

namespace qelgui::xmlconfig {

namespace {

// Closes a descriptor when it goes out of scope.
class Fd {
 public:
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Closes now; false (errno set) when closing reports a failed write.
  bool Close() {
    const int fd = fd_;
    fd_ = -1;
    return ::close(fd) == 0;
  }

 private:
  int fd_;
};

std::string Reason(const char* what, const std::string& path, int err) {
  return std::string(what) + " " + path + ": " + std::strerror(err);
}

// The file a save replaces: the target, or what a symbolic link names.
std::string ResolvedTarget(const std::string& path) {
  struct stat link {};
  if (::lstat(path.c_str(), &link) != 0 || !S_ISLNK(link.st_mode)) return path;
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved) == nullptr) return path;  // a dangling link: replaced itself
  return resolved;
}

bool WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

bool ReadFileBytes(const std::string& path, std::string* bytes) {
  // Only regular files, never waiting on a pipe, and not above the limit.
  return platform::ReadRegularFile(path, kMaxConfigFileBytes, bytes);
}

std::string TemporaryPathFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".tmp";
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* error) {
  const std::string target = ResolvedTarget(path);
  const std::string temporary = TemporaryPathFor(target);

  // Not following a link planted at the temporary name, not waiting on a
  // pipe there; a stale temporary file of an earlier, failed save is
  // overwritten.
  Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666));
  if (fd.get() < 0) {
    *error = Reason("Cannot create", temporary, errno);
    return false;
  }
  struct stat made {};
  if (::fstat(fd.get(), &made) != 0 || !S_ISREG(made.st_mode)) {
    *error = Reason("Cannot create", temporary, EEXIST);
    return false;
  }
  auto fail = [&](const char* what, int err) {
    ::unlink(temporary.c_str());
    *error = Reason(what, temporary, err);
    return false;
  };
  struct stat old {};
  if (::stat(target.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
    ::fchmod(fd.get(), old.st_mode & 07777);  // best effort
  }
  if (!WriteAll(fd.get(), bytes)) return fail("Cannot write", errno);
  if (::fsync(fd.get()) != 0) return fail("Cannot write", errno);
  if (!fd.Close()) return fail("Cannot write", errno);
  if (::rename(temporary.c_str(), target.c_str()) != 0) {
    const int err = errno;
    ::unlink(temporary.c_str());
    *error = Reason("Cannot replace", target, err);
    return false;
  }
  return true;
}

}  // namespace qelgui::xmlconfig
