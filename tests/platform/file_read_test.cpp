// Reading a file a user chose: only regular files up to the given size, with
// the reason of every refusal, and never a wait on a pipe.
#include "platform/file_read.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/inotify.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/pipe_without_writer.h"

namespace qelgui::platform {
namespace {

class FileReadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (std::filesystem::temp_directory_path() / "zq-file-read-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  std::string Write(const std::string& name, const std::string& bytes) {
    const std::string path = folder_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string folder_;
};

TEST_F(FileReadTest, RegularFilesUpToTheLimitAreReadAndEverythingElseIsRefusedWithItsReason) {
  testing::PipeWithoutWriter pipe(folder_ + "/pipe");
  struct Case {
    const char* name;
    std::string path;
    bool read;
    std::string bytes;
    std::string reason;
  };
  const std::string kilobyte(1024, 'k');
  const Case cases[] = {
      {"a small file", Write("small", std::string("a\0b\r\n", 5)), true, std::string("a\0b\r\n", 5), ""},
      {"an empty file", Write("empty", ""), true, "", ""},
      {"exactly the limit", Write("limit", kilobyte), true, kilobyte, ""},
      {"one byte above the limit", Write("above", kilobyte + "!"), false, "", "It is larger than 1 KiB."},
      {"a missing file", folder_ + "/none", false, "", "It cannot be opened: No such file or directory."},
      {"a folder", folder_, false, "", "It is not a regular file."},
      {"a named pipe nobody writes to", pipe.path(), false, "", "It is not a regular file."},
      {"a device", "/dev/zero", false, "", "It is not a regular file."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = "left over";
    std::string reason = "left over";
    EXPECT_EQ(ReadRegularFile(c.path, 1024, &bytes, &reason), c.read);
    EXPECT_EQ(bytes, c.bytes);
    if (!c.read) { EXPECT_EQ(reason, c.reason); }
  }
  EXPECT_FALSE(pipe.readerWasStuck());
  std::string bytes;
  EXPECT_FALSE(ReadRegularFile(folder_, 1024, &bytes)) << "the reason is optional";
}

// What is not a regular file is refused by its name, before any open: opening
// a device can act on it (a serial port raises its modem lines). The kernel
// reports every open of the watched named pipe to inotify.
TEST_F(FileReadTest, WhatIsNotARegularFileIsNeverOpened) {
  const std::string path = folder_ + "/fifo";
  ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
  const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ASSERT_GE(::inotify_add_watch(watch, path.c_str(), IN_OPEN), 0);
  std::string bytes, reason;
  EXPECT_FALSE(ReadRegularFile(path, 1024, &bytes, &reason));
  EXPECT_EQ(reason, "It is not a regular file.");
  alignas(inotify_event) char events[4096];
  EXPECT_LT(::read(watch, events, sizeof events), 0) << "the pipe was opened";
  // The watch itself sees an open: the test can tell.
  const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  EXPECT_GT(::read(watch, events, sizeof events), 0);
  ::close(reader);
  ::close(watch);
}

TEST(FileReadSizeText, SizesAsPeopleReadThem) {
  EXPECT_EQ(SizeText(4u << 20), "4 MiB");
  EXPECT_EQ(SizeText(256u << 10), "256 KiB");
  EXPECT_EQ(SizeText((1u << 20) + 1024), "1025 KiB");
  EXPECT_EQ(SizeText(1000), "1000 bytes");
  EXPECT_EQ(SizeText(0), "0 bytes");
}

}  // namespace
}  // namespace qelgui::platform
