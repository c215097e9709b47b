#include "console/console_io.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace qelgui::cli {

namespace {

bool ParseInBase(const char* text, int base, uint32_t* value, const char** end) {
  if (text == nullptr) {
    errno = EINVAL;
    return false;
  }
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  const bool negative = *p == '-';
  char* stop = nullptr;
  // strtoul leaves errno alone when it finds no digits: set it first so
  // that a report never shows an older error.
  errno = 0;
  const unsigned long long read = std::strtoull(text, &stop, base);
  if (stop == text) {
    errno = EINVAL;
    return false;
  }
  if (end != nullptr) *end = stop;
  // unsigned long has 64 bits here: more than 32 needs its own check.
  if (errno == ERANGE || (negative ? (0ULL - read) > 0xFFFFFFFFULL : read > 0xFFFFFFFFULL)) {
    errno = ERANGE;
    return false;
  }
  *value = static_cast<uint32_t>(read);
  return true;
}

}  // namespace

bool ParseNumber(const char* text, uint32_t* value, const char** end) { return ParseInBase(text, 0, value, end); }

bool ParseBinary(const char* text, uint32_t* value) { return ParseInBase(text, 2, value, nullptr); }

void ErrorReport(FILE* err, const char* text) { std::fprintf(err, "%s: %s\n", text, std::strerror(errno)); }

bool SameText(const char* a, const char* b) { return a != nullptr && b != nullptr && strcasecmp(a, b) == 0; }

bool SamePrefix(const char* a, const char* b, size_t n) {
  return a != nullptr && b != nullptr && strncasecmp(a, b, n) == 0;
}

char* NextPiece(char** cursor, const char* separators) {
  char* p = *cursor;
  if (p == nullptr) return nullptr;
  p += std::strspn(p, separators);
  if (*p == '\0') {
    *cursor = p;
    return nullptr;
  }
  char* stop = p + std::strcspn(p, separators);
  if (*stop != '\0') {
    *stop = '\0';
    *cursor = stop + 1;
  } else {
    *cursor = stop;
  }
  return p;
}

}  // namespace qelgui::cli
