// The line reader for ini-style firmware files: sections, "key = value"
// lines, comments, continuation lines, and Intel-HEX record lines (lines that
// begin with ':'), which are gathered per section under "<section>:hex".
//
// Everything is kept as strings: no buffer whose size the file decides. The
// reader runs on the GUI thread only (the message sink is process-wide).
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qelgui {

// One slot of the dictionary; a slot without a key is free.
struct IniSlot {
  std::optional<std::string> key;    // lower case
  std::optional<std::string> value;  // none for a section entry
  uint32_t hash = 0;                 // ini_hash of the key
};

struct IniDictionary {
  int count = 0;               // slots in use
  std::vector<IniSlot> slots;  // slots.size() is the dictionary's size
  int size() const { return static_cast<int>(slots.size()); }
};

constexpr int kIniInitialSize = 128;
// A physical line, its line end included, must fit a buffer of this many
// bytes with room for a NUL: at most 1022 characters before the LF.
constexpr size_t kIniLineBuffer = 1024;

enum IniLineKind : int {
  kIniError = 1,
  kIniEmpty = 2,
  kIniComment = 3,
  kIniSection = 4,
  kIniValue = 5,
  kIniHex = 6,
};

// The largest file read. A firmware image is at most 256 KiB of program: as
// Intel-HEX text that is under 1 MiB with 16 bytes a record, and still under
// 4 MiB with one byte a record.
constexpr size_t kIniMaxFileBytes = 4u << 20;

// Reads a whole file (binary; a CR LF pair counts as one LF). None when the
// file cannot be opened, is not a regular file or is larger than
// kIniMaxFileBytes (never waiting on a pipe), a line is too long, or memory
// runs out.
std::unique_ptr<IniDictionary> ini_load(const std::string& path);
// The same for text already in memory; name stands for the path in messages.
std::unique_ptr<IniDictionary> ini_load_text(std::string_view content, const std::string& name);

// Classifies one line. section holds the current section and is written only
// by a section line; key and value are written by value and hex lines.
IniLineKind ini_parse_line(std::string_view line, std::string& section, std::string& key,
                           std::string& value);

std::string ini_lower(std::string_view text);  // tolower, byte by byte (C locale)
std::string ini_strip(std::string_view text);  // without leading/trailing isspace
uint32_t ini_hash(std::string_view key);       // Jenkins one-at-a-time, signed bytes

std::unique_ptr<IniDictionary> ini_dict_new(int size = kIniInitialSize);
// The value, or nullptr when the key is absent or has no value. The pointer
// lives until the dictionary is next changed.
const std::string* ini_dict_get(const IniDictionary* dictionary, const char* key);
// 0, or -1 for a null dictionary or key or when memory runs out. A null value
// stores an entry without a value.
int ini_dict_set(IniDictionary* dictionary, const char* key, const char* value);
// As ini_dict_set, but a present key with text gets LF and the new text
// appended; a present key without text (or with empty text) takes the new text.
int ini_dict_append(IniDictionary* dictionary, const char* key, const char* value);

// Where the reader's messages go: standard error by default. An empty sink
// restores standard error. For tests and fuzzing.
using IniMessageSink = std::function<void(const std::string& text)>;
void ini_set_message_sink(IniMessageSink sink);

}  // namespace qelgui
