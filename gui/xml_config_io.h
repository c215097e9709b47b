// Reading and replacing a configuration file, without the toolkit.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>

namespace qelgui::xmlconfig {

// Files larger than this are not read (a configuration file is a few tens of
// kilobytes).
constexpr size_t kMaxConfigFileBytes = 16u << 20;

// The whole file; false when it cannot be read or is too large, with the
// reason in *reason when given (one sentence, as platform::ReadRegularFile
// gives it).
bool ReadFileBytes(const std::string& path, std::string* bytes, std::string* reason = nullptr);

// The temporary file a save writes first: in the target's folder, named
// after it (".<name>.tmp").
std::string TemporaryPathFor(const std::string& path);

// Replaces the file at path by the bytes: they are written to the temporary
// file, flushed to disk and then renamed over the target, so that the target
// is either the old file or the whole new one. A target that is a symbolic
// link is followed (the file it names is replaced). An existing target's
// permissions carry over. False on any failure, with the reason in *error;
// the target is then untouched and the temporary file removed. A file size
// limit that stops the write is such a failure ("File too large"): the
// process is not ended by its signal.
bool ReplaceFile(const std::string& path, const std::string& bytes, std::string* error);

// Test seam: while set, the save writes and flushes its temporary file
// through these (the contracts of write(2) and fsync(2), errno included), so
// that a disk that fills up part-way can be played; an empty member uses the
// system's call. Saves run on the GUI thread only.
struct FileWriteOps {
  std::function<ssize_t(int fd, const void* data, size_t size)> write;
  std::function<int(int fd)> sync;
};
void SetFileWriteOpsForTesting(FileWriteOps ops);

}  // namespace qelgui::xmlconfig
