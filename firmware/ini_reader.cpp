#include "firmware/ini_reader.h"

#include <cstdio>
#include <new>
#include <utility>

#include "platform/file_read.h"
#include "platform/std_output.h"

namespace qelgui {

namespace {

IniMessageSink& messageSink() {
  static IniMessageSink sink;
  return sink;
}

void emit(const std::string& text) {
  if (messageSink()) {
    messageSink()(text);
  } else {
    platform::StdErr(text);
  }
}

// isspace and tolower of the C locale, spelled out so that whatever locale the
// toolkit sets cannot change how a firmware file reads.
bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

char toLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The few sscanf forms of a value line, read by hand. Each form returns how
// many fields it read (0, 1 or 2), as sscanf would; fields are written only
// when both were read.
class FormScanner {
 public:
  explicit FormScanner(std::string_view text) : text_(text) {}

  void skipSpace() {
    while (pos_ < text_.size() && isSpace(text_[pos_])) ++pos_;
  }
  bool literal(char c) {
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // A %[...] conversion: one or more characters that `in` accepts.
  template <class Pred>
  bool scanSet(Pred in, std::string_view& out) {
    size_t begin = pos_;
    while (pos_ < text_.size() && in(text_[pos_])) ++pos_;
    if (pos_ == begin) return false;
    out = text_.substr(begin, pos_ - begin);
    return true;
  }

 private:
  std::string_view text_;
  size_t pos_ = 0;
};

bool notEquals(char c) { return c != '='; }

// "%[^=] = " then `rest`, which reads the second field.
template <class ReadValue>
int scanKeyThenValue(std::string_view line, std::string_view& key, std::string_view& value,
                     ReadValue rest) {
  FormScanner scan(line);
  if (!scan.scanSet(notEquals, key)) return 0;
  scan.skipSpace();
  if (!scan.literal('=')) return 1;
  scan.skipSpace();
  return rest(scan, value) ? 2 : 1;
}

// "%[^=] = <q>%[^<q>]<q>": the text between quotes (the closing quote is not
// needed for the two fields to count as read).
int scanQuoted(std::string_view line, char quote, std::string_view& key, std::string_view& value) {
  return scanKeyThenValue(line, key, value, [quote](FormScanner& scan, std::string_view& v) {
    return scan.literal(quote) && scan.scanSet([quote](char c) { return c != quote; }, v);
  });
}

// "%[^=] = %[^;#]": the text up to a trailing comment.
int scanPlain(std::string_view line, std::string_view& key, std::string_view& value) {
  return scanKeyThenValue(line, key, value, [](FormScanner& scan, std::string_view& v) {
    return scan.scanSet([](char c) { return c != ';' && c != '#'; }, v);
  });
}

// "%[^=] = %[;#]": a key, '=' and only a comment.
int scanCommentOnly(std::string_view line, std::string_view& key, std::string_view& value) {
  return scanKeyThenValue(line, key, value, [](FormScanner& scan, std::string_view& v) {
    return scan.scanSet([](char c) { return c == ';' || c == '#'; }, v);
  });
}

// "%[^=] %[=]": a key followed by '=' and nothing else.
int scanBareEquals(std::string_view line, std::string_view& key, std::string_view& value) {
  FormScanner scan(line);
  if (!scan.scanSet(notEquals, key)) return 0;
  scan.skipSpace();
  return scan.scanSet([](char c) { return c == '='; }, value) ? 2 : 1;
}

int findSlot(const IniDictionary& dictionary, std::string_view key, uint32_t hash) {
  for (int i = 0; i < dictionary.size(); ++i) {
    const IniSlot& slot = dictionary.slots[i];
    if (slot.key && slot.hash == hash && *slot.key == key) return i;
  }
  return -1;
}

// Reads one physical line from content at pos into `line`, after what it
// already holds, as fgets would into a 1024-byte line buffer: at most `room`
// characters. A CR LF pair counts as one LF before the room is counted, so a
// CR LF file has the same line limit as an LF file. A NUL ends the line's
// text; the rest of that physical line, up to its LF, is dropped. Returns
// false at end of content.
bool readPhysicalLine(std::string_view content, size_t& pos, size_t room, std::string& line,
                      bool& tooLong) {
  if (pos >= content.size()) return false;
  size_t taken = 0;
  bool sawNul = false;
  bool sawLf = false;
  while (taken < room && pos < content.size()) {
    char c = content[pos++];
    if (c == '\r' && pos < content.size() && content[pos] == '\n') {
      c = '\n';
      ++pos;
    }
    ++taken;
    if (c == '\n') {
      line.push_back('\n');
      sawLf = true;
      break;
    }
    if (c == '\0') sawNul = true;
    if (!sawNul) line.push_back(c);
  }
  // The buffer filled up before a line end: the line does not fit, even when
  // the content happens to end right there.
  tooLong = !sawLf && taken == room;
  return true;
}

}  // namespace

void ini_set_message_sink(IniMessageSink sink) { messageSink() = std::move(sink); }

std::string ini_lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = toLower(c);
  return out;
}

std::string ini_strip(std::string_view text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && isSpace(text[begin])) ++begin;
  while (end > begin && isSpace(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

uint32_t ini_hash(std::string_view key) {
  uint32_t hash = 0;
  for (char c : key) {
    // Each byte counts as a signed 8-bit value, as the keys' hashes have
    // always been computed.
    hash += static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(c)));
    hash += hash << 10;
    hash ^= hash >> 6;
  }
  hash += hash << 3;
  hash ^= hash >> 11;
  hash += hash << 15;
  return hash;
}

std::unique_ptr<IniDictionary> ini_dict_new(int size) {
  auto dictionary = std::make_unique<IniDictionary>();
  dictionary->slots.resize(size < 1 ? kIniInitialSize : size);
  return dictionary;
}

const std::string* ini_dict_get(const IniDictionary* dictionary, const char* key) {
  if (dictionary == nullptr || key == nullptr) return nullptr;
  int i = findSlot(*dictionary, key, ini_hash(key));
  if (i < 0 || !dictionary->slots[i].value) return nullptr;
  return &*dictionary->slots[i].value;
}

int ini_dict_set(IniDictionary* dictionary, const char* key, const char* value) {
  if (dictionary == nullptr || key == nullptr) return -1;
  try {
    uint32_t hash = ini_hash(key);
    if (dictionary->count > 0) {
      int i = findSlot(*dictionary, key, hash);
      if (i >= 0) {
        IniSlot& slot = dictionary->slots[i];
        if (value) {
          slot.value = std::string(value);
        } else {
          slot.value.reset();
        }
        return 0;
      }
    }
    if (dictionary->count >= dictionary->size()) {
      dictionary->slots.resize(static_cast<size_t>(dictionary->size()) * 2);
    }
    int size = dictionary->size();
    for (int k = 0; k < size; ++k) {
      IniSlot& slot = dictionary->slots[(dictionary->count + k) % size];
      if (slot.key) continue;
      IniSlot filled;
      filled.key = std::string(key);
      if (value) filled.value = std::string(value);
      filled.hash = hash;
      slot = std::move(filled);
      ++dictionary->count;
      return 0;
    }
    return -1;  // not reached: a grown table always has a free slot
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

int ini_dict_append(IniDictionary* dictionary, const char* key, const char* value) {
  if (dictionary == nullptr || key == nullptr) return -1;
  int i = dictionary->count > 0 ? findSlot(*dictionary, key, ini_hash(key)) : -1;
  if (i < 0) return ini_dict_set(dictionary, key, value);
  if (value == nullptr) return 0;
  IniSlot& slot = dictionary->slots[i];
  try {
    // A key that exists without text (a section line named like the hex key)
    // or with empty text starts the joined lines afresh: no empty first line.
    if (!slot.value || slot.value->empty()) {
      slot.value = std::string(value);
      return 0;
    }
    std::string& text = *slot.value;
    size_t oldSize = text.size();
    try {
      text.push_back('\n');
      text.append(value);
    } catch (const std::bad_alloc&) {
      text.resize(oldSize);
      throw;
    }
    return 0;
  } catch (const std::bad_alloc&) {
    return -1;
  }
}

IniLineKind ini_parse_line(std::string_view line, std::string& section, std::string& key,
                           std::string& value) {
  const std::string stripped = ini_strip(line);
  if (stripped.empty()) return kIniEmpty;
  if (stripped[0] == '#' || stripped[0] == ';') return kIniComment;
  if (stripped[0] == ':') {
    value = stripped;
    return kIniHex;
  }
  if (stripped.size() >= 2 && stripped[0] == '[' && stripped.back() == ']') {
    // The text after '[' up to the first ']'; "[]" names the empty section.
    size_t close = stripped.find(']', 1);
    section = ini_lower(ini_strip(std::string_view(stripped).substr(1, close - 1)));
    return kIniSection;
  }

  std::string_view k;
  std::string_view v;
  if (scanQuoted(stripped, '"', k, v) == 2 || scanQuoted(stripped, '\'', k, v) == 2 ||
      scanPlain(stripped, k, v) == 2) {
    key = ini_lower(ini_strip(k));
    value = ini_strip(v);
    // A scanned field is never empty, so "" and '' stand for the empty value.
    if (value == "\"\"" || value == "''") value.clear();
    return kIniValue;
  }
  if (scanCommentOnly(stripped, k, v) == 2 || scanBareEquals(stripped, k, v) == 2) {
    key = ini_lower(ini_strip(k));
    value.clear();
    return kIniValue;
  }
  return kIniError;
}

std::unique_ptr<IniDictionary> ini_load_text(std::string_view content, const std::string& name) {
  try {
    std::unique_ptr<IniDictionary> dictionary = ini_dict_new();
    std::string line;
    std::string section;
    std::string key;
    std::string value;
    size_t continuation = 0;  // where the next physical line is read into line
    int lineNumber = 0;
    size_t pos = 0;

    for (;;) {
      line.resize(continuation);
      bool tooLong = false;
      // fgets into a 1024-byte buffer at the continuation offset stores at
      // most 1023 - offset characters.
      size_t room = kIniLineBuffer - 1 - continuation;
      if (!readPhysicalLine(content, pos, room, line, tooLong)) break;
      ++lineNumber;
      // A lone LF (or a line whose first byte is NUL) holds nothing.
      if (line.size() <= 1) continue;
      if (tooLong) {
        emit("iniparser: input line too long in " + name + " (" + std::to_string(lineNumber) +
             ")\n");
        return nullptr;
      }
      while (!line.empty() && isSpace(line.back())) line.pop_back();
      if (!line.empty() && line.back() == '\\') {
        // Continued: the next physical line is read over the backslash.
        continuation = line.size() - 1;
        continue;
      }
      continuation = 0;

      int stored = 0;
      switch (ini_parse_line(line, section, key, value)) {
        case kIniSection:
          stored = ini_dict_set(dictionary.get(), section.c_str(), nullptr);
          break;
        case kIniValue:
          stored = ini_dict_set(dictionary.get(), (section + ":" + key).c_str(), value.c_str());
          break;
        case kIniHex:
          stored = ini_dict_append(dictionary.get(), (section + ":hex").c_str(), value.c_str());
          break;
        case kIniError:
          // Reported and skipped; the rest of the file still counts.
          emit("iniparser: syntax error in " + name + " (" + std::to_string(lineNumber) + "):\n");
          emit("-> " + line + "\n");
          break;
        case kIniEmpty:
        case kIniComment:
          break;
      }
      line.clear();
      if (stored < 0) {
        emit("iniparser: memory allocation failure\n");
        return nullptr;
      }
    }
    return dictionary;
  } catch (const std::bad_alloc&) {
    emit("iniparser: memory allocation failure\n");
    return nullptr;
  }
}

std::unique_ptr<IniDictionary> ini_load(const std::string& path) {
  // Only a regular file of a firmware file's size is read, and opening it
  // never waits (a pipe is refused, not waited on).
  std::string content;
  if (!platform::ReadRegularFile(path, kIniMaxFileBytes, &content)) {
    emit("iniparser: cannot open " + path + "\n");
    return nullptr;
  }
  return ini_load_text(content, path);
}

}  // namespace qelgui
