// Reading a whole file that a user chose, safely: only a regular file is
// read, nothing ever waits for a writer (a name that is a pipe, a device or
// a folder is refused at once), and a file above a given size is refused
// before it is read into memory.
#pragma once

#include <cstddef>
#include <string>

namespace qelgui::platform {

// The whole file in *bytes. False when it is refused or cannot be read;
// *bytes is then empty and, when reason is given, *reason says why in one
// sentence ("It is not a regular file.", "It is larger than 4 MiB.",
// "It cannot be opened: No such file or directory.").
bool ReadRegularFile(const std::string& path, size_t maxBytes, std::string* bytes, std::string* reason = nullptr);

// A size as people read it: "4 MiB", "256 KiB" or "1000 bytes".
std::string SizeText(size_t bytes);

}  // namespace qelgui::platform
