#include "gui/xml_config_io.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "platform/file_read.h"

namespace qelgui::xmlconfig {

namespace {

// The test seam; empty members use the system's calls.
FileWriteOps& WriteOps() {
  static FileWriteOps ops;
  return ops;
}

ssize_t WriteSome(int fd, const void* data, size_t size) {
  const FileWriteOps& ops = WriteOps();
  return ops.write ? ops.write(fd, data, size) : ::write(fd, data, size);
}

int Sync(int fd) {
  const FileWriteOps& ops = WriteOps();
  return ops.sync ? ops.sync(fd) : ::fsync(fd);
}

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

// A file size limit ("ulimit -f") stops a write with SIGXFSZ, whose default
// action ends the process and takes every setting not yet stored with it.
// While a save writes, this thread holds the signal back, so that the write
// fails with EFBIG and the save reports it; a signal raised meanwhile is taken
// off before the thread's mask is restored.
class FileSizeSignalHold {
 public:
  FileSizeSignalHold() {
    sigemptyset(&fileSize_);
    sigaddset(&fileSize_, SIGXFSZ);
    held_ = pthread_sigmask(SIG_BLOCK, &fileSize_, &old_) == 0;
  }
  ~FileSizeSignalHold() {
    if (!held_) return;
    if (sigismember(&old_, SIGXFSZ) == 0) {
      const timespec now{0, 0};
      while (sigtimedwait(&fileSize_, nullptr, &now) == SIGXFSZ) {
      }
    }
    pthread_sigmask(SIG_SETMASK, &old_, nullptr);
  }
  FileSizeSignalHold(const FileSizeSignalHold&) = delete;
  FileSizeSignalHold& operator=(const FileSizeSignalHold&) = delete;

 private:
  sigset_t fileSize_{};
  sigset_t old_{};
  bool held_ = false;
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
    const ssize_t n = WriteSome(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n == 0) errno = EIO;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

void SetFileWriteOpsForTesting(FileWriteOps ops) { WriteOps() = std::move(ops); }

bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* reason) {
  // Only regular files, never waiting on a pipe, and not above the limit.
  return platform::ReadRegularFile(path, kMaxConfigFileBytes, bytes, reason);
}

std::string TemporaryPathFor(const std::string& path) {
  const size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  return folder + "." + name + ".tmp";
}

bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* error) {
  const FileSizeSignalHold hold;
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
  if (Sync(fd.get()) != 0) return fail("Cannot write", errno);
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
