// Start-up with standard input, output or error closed: each closed one is
// opened on /dev/null before anything else can take its number; open ones
// stay as they were. Each case runs in a child process of its own, which
// closes the descriptors it names.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/std_streams.h"

namespace qelgui::testing {
namespace {

// Failure bits that the child reports as its exit status.
enum : int {
  kNotOpen = 1,
  kNotNull = 2,
  kChanged = 4,
  kWrongMode = 8,
  kNextOpenTooLow = 16,
  kReportedFailure = 32,
};

int RunChild(const std::vector<int>& closed, const struct stat (&before)[3], const struct stat& null) {
  for (int fd : closed) close(fd);
  int failures = OpenStandardStreams() ? 0 : kReportedFailure;
  for (int fd = 0; fd <= 2; ++fd) {
    struct stat now {};
    if (fstat(fd, &now) != 0) {
      failures |= kNotOpen;
      continue;
    }
    bool wasClosed = false;
    for (int c : closed) wasClosed = wasClosed || c == fd;
    if (wasClosed) {
      if (!S_ISCHR(now.st_mode) || now.st_rdev != null.st_rdev) failures |= kNotNull;
      const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
      if (mode != (fd == 0 ? O_RDONLY : O_WRONLY)) failures |= kWrongMode;
    } else if (now.st_dev != before[fd].st_dev || now.st_ino != before[fd].st_ino) {
      failures |= kChanged;
    }
  }
  // The next file opened gets a number of its own.
  const int next = open("/dev/null", O_RDONLY);
  if (next < 3) failures |= kNextOpenTooLow;
  return failures;
}

TEST(StandardStreamsTest, ClosedDescriptorsAreOpenedOnDevNullBeforeAnythingElse) {
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  // The child's own descriptors 0 to 2 before it closes any: on a file of
  // the test's own each, so that "unchanged" can be told from /dev/null.
  const std::vector<std::vector<int>> cases = {{}, {0}, {1}, {2}, {0, 1}, {1, 2}, {0, 2}, {0, 1, 2}};
  for (const std::vector<int>& closed : cases) {
    std::string name;
    for (int fd : closed) name += std::to_string(fd) + " ";
    SCOPED_TRACE("closed: " + name);
    fflush(stdout);
    fflush(stderr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      char path[] = "/tmp/zq-streams-XXXXXX";
      const int own = mkstemp(path);
      struct stat before[3] = {};
      if (own < 0) _exit(100);
      unlink(path);
      for (int fd = 0; fd <= 2; ++fd) {
        if (dup2(own, fd) != fd) _exit(101);
        fstat(fd, &before[fd]);
      }
      close(own);
      _exit(RunChild(closed, before, null));
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "failure bits: 1 not open, 2 not /dev/null, 4 changed, 8 wrong mode, "
                                         "16 next open took 0-2, 32 reported failure";
  }
}

}  // namespace
}  // namespace qelgui::testing
