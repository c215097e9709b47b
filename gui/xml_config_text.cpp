#include "gui/xml_config_text.h"

#include <tinyxml2.h>

#include <cstdint>
#include <cstring>

#include "platform/utf8.h"

namespace qelgui::xmlconfig {

namespace {

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The reader's white space: ASCII only, as the C library's isspace() has it.
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void AppendUtf8(uint32_t code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A character reference "&#...;" or "&#x...;" as the reader resolves it,
// judged from its ";" back: the reader walks back from the ";" to the
// nearest "#" (or "x") and takes the reference only when every character
// between is a digit, whatever stands between the "&#" and that mark. So
// the outcome depends on the ";" alone, and is worked out once for each.
struct Reference {
  bool taken = false;
  char bytes[4] = {};
  int length = 0;  // 0 for a taken reference to a value the reader drops
};

Reference ReferenceEndingAt(const char* text, size_t semicolon, bool hex) {
  Reference ref;
  // The reader's arithmetic, wrapping as it does: a 32-bit scale, a sum of
  // the platform's long.
  unsigned long ucs = 0;
  unsigned mult = 1;
  const char mark = hex ? 'x' : '#';
  for (size_t q = semicolon - 1; text[q] != mark; --q) {
    const char c = text[q];
    unsigned digit = 0;
    if (c >= '0' && c <= '9') {
      digit = static_cast<unsigned>(c - '0');
    } else if (hex && c >= 'a' && c <= 'f') {
      digit = static_cast<unsigned>(c - 'a' + 10);
    } else if (hex && c >= 'A' && c <= 'F') {
      digit = static_cast<unsigned>(c - 'A' + 10);
    } else {
      return ref;
    }
    ucs += static_cast<unsigned>(mult * digit);
    mult *= hex ? 16 : 10;
  }
  ref.taken = true;
  char out[8] = {};
  tinyxml2::XMLUtil::ConvertUTF32ToUTF8(ucs, out, &ref.length);
  std::memcpy(ref.bytes, out, sizeof ref.bytes);
  return ref;
}

struct Entity {
  const char* name;
  size_t length;
  char value;
};
const Entity kEntities[] = {{"quot", 4, '"'}, {"amp", 3, '&'}, {"apos", 4, '\''}, {"lt", 2, '<'}, {"gt", 2, '>'}};

// White space trimmed at both ends and each run of it made one blank, in
// place.
void Collapse(std::string* text) {
  std::string& t = *text;
  size_t out = 0;
  size_t i = 0;
  while (i < t.size() && IsBlank(t[i])) ++i;
  while (i < t.size()) {
    if (IsBlank(t[i])) {
      while (i < t.size() && IsBlank(t[i])) ++i;
      if (i == t.size()) break;
      t[out++] = ' ';
    }
    t[out++] = t[i++];
  }
  t.resize(out);
}

}  // namespace

Encoding EncodingOf(const std::string& bytes) {
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t n = bytes.size();
  if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) return Encoding::kUtf32Be;
  if (n >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) return Encoding::kUtf32Le;
  if (n >= 2 && b[0] == 0xFF && b[1] == 0xFE) return Encoding::kUtf16Le;
  if (n >= 2 && b[0] == 0xFE && b[1] == 0xFF) return Encoding::kUtf16Be;
  // Without a mark: the first character, which is ASCII in any XML file.
  if (n >= 4 && b[0] != 0 && b[1] == 0 && b[2] == 0 && b[3] == 0) return Encoding::kUtf32Le;
  if (n >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] != 0) return Encoding::kUtf32Be;
  if (n >= 2 && b[0] != 0 && b[1] == 0) return Encoding::kUtf16Le;
  if (n >= 2 && b[0] == 0 && b[1] != 0) return Encoding::kUtf16Be;
  return Encoding::kEightBit;
}

const char* EncodingName(Encoding encoding) {
  switch (encoding) {
    case Encoding::kUtf16Le:
    case Encoding::kUtf16Be:
      return "UTF-16";
    case Encoding::kUtf32Le:
    case Encoding::kUtf32Be:
      return "UTF-32";
    default:
      return "";
  }
}

bool Utf16ToUtf8(const std::string& bytes, bool bigEndian, std::string* utf8, int* line) {
  utf8->clear();
  utf8->reserve(bytes.size() + bytes.size() / 2);
  *line = 1;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  const size_t units = bytes.size() / 2;
  auto unit = [&](size_t i) -> uint32_t {
    return bigEndian ? (uint32_t{b[2 * i]} << 8) | b[2 * i + 1] : (uint32_t{b[2 * i + 1]} << 8) | b[2 * i];
  };
  for (size_t i = 0; i < units; ++i) {
    uint32_t code = unit(i);
    if (code >= 0xD800 && code <= 0xDBFF) {
      const uint32_t low = i + 1 < units ? unit(i + 1) : 0;
      if (low < 0xDC00 || low > 0xDFFF) return false;
      code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
      ++i;
    } else if (code >= 0xDC00 && code <= 0xDFFF) {
      return false;
    }
    if (code == '\n') ++*line;
    AppendUtf8(code, utf8);
  }
  return bytes.size() % 2 == 0;
}

bool IsUtf8(const char* bytes, size_t size) { return platform::IsUtf8(bytes, size); }

std::string ValueText(const char* raw, size_t size, bool cdata) {
  if (cdata) return std::string(raw, size);
  std::string out;
  out.reserve(size);
  // The next ";" at or after where the last reference was looked for (the
  // places asked about only grow), and the references ending at one ";".
  constexpr size_t kNone = static_cast<size_t>(-1);
  size_t semicolon = 0;
  bool semicolonKnown = false;
  size_t refSemicolon = kNone;
  Reference decimalRef, hexRef;
  bool decimalKnown = false, hexKnown = false;
  auto nextSemicolon = [&](size_t from) {
    if (!semicolonKnown || (semicolon != kNone && semicolon < from)) {
      const void* found = std::memchr(raw + from, ';', size - from);
      semicolon = found ? static_cast<size_t>(static_cast<const char*>(found) - raw) : kNone;
      semicolonKnown = true;
    }
    return semicolon;
  };
  size_t i = 0;
  while (i < size) {
    if (raw[i] != '&') {
      // Up to the next "&" as it is.
      const void* amp = std::memchr(raw + i, '&', size - i);
      const size_t stop = amp ? static_cast<size_t>(static_cast<const char*>(amp) - raw) : size;
      out.append(raw + i, stop - i);
      i = stop;
      continue;
    }
    if (i + 1 < size && raw[i + 1] == '#') {
      // "&#" at the very end: the reader drops the "&".
      if (i + 2 == size) {
        ++i;
        continue;
      }
      const bool hex = raw[i + 2] == 'x';
      const size_t from = hex ? i + 3 : i + 2;
      const size_t end = from < size ? nextSemicolon(from) : kNone;
      if (end == kNone) {
        out += raw[i++];
        continue;
      }
      if (end != refSemicolon) {
        refSemicolon = end;
        decimalKnown = hexKnown = false;
      }
      Reference& ref = hex ? hexRef : decimalRef;
      bool& known = hex ? hexKnown : decimalKnown;
      if (!known) {
        ref = ReferenceEndingAt(raw, end, hex);
        known = true;
      }
      if (!ref.taken) {
        out += raw[i++];
        continue;
      }
      out.append(ref.bytes, static_cast<size_t>(ref.length));
      i = end + 1;
      continue;
    }
    bool found = false;
    for (const Entity& entity : kEntities) {
      if (i + 1 + entity.length < size && std::memcmp(raw + i + 1, entity.name, entity.length) == 0 &&
          raw[i + 1 + entity.length] == ';') {
        out += entity.value;
        i += entity.length + 2;
        found = true;
        break;
      }
    }
    if (!found) out += raw[i++];
  }
  // A reference to the character 0 ends the reader's text there.
  const size_t nul = out.find('\0');
  if (nul != std::string::npos) out.resize(nul);
  Collapse(&out);
  return out;
}

std::string ShownName(const std::string& name, size_t characters) {
  const bool utf8 = IsUtf8(name.data(), name.size());
  size_t end = 0;
  size_t counted = 0;
  while (end < name.size() && counted < characters) {
    ++end;
    if (utf8) {
      while (end < name.size() && IsContinuation(static_cast<unsigned char>(name[end]))) ++end;
    }
    ++counted;
  }
  std::string shown;
  for (size_t i = 0; i < end; ++i) {
    const char c = name[i];
    shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7F ? '?' : c;
  }
  if (end < name.size()) shown += "...";
  return shown;
}

}  // namespace qelgui::xmlconfig
