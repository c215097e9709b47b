// What every console command shares: the streams it prints on, the number
// reader of the command language and the error report.
#pragma once

#include <cstdint>
#include <cstdio>

namespace qelgui::cli {

// The streams of one console: commands print their results on out and their
// complaints on err. The command layer's own listings (hex dumps, the MIB and
// dynamic MAC listings, "** send_req failed") go to the process's standard
// output, which the console window shows; the console thread passes stdout
// and stderr here.
struct ConsoleIo {
  FILE* out;
  FILE* err;
};

// Reads a number of the command language: decimal, 0x hexadecimal or 0
// octal, as the C library's strtoul does. Invalid: no digits (errno EINVAL)
// or more than 32 bits (errno ERANGE). A minus sign wraps within 32 bits, as
// it does where unsigned long has 32 bits. end, when given, receives the
// first character after the number.
bool ParseNumber(const char* text, uint32_t* value, const char** end = nullptr);
// The same, in base 2 (memberships and port masks written as 1001).
bool ParseBinary(const char* text, uint32_t* value);

// "<text>: <description of errno>\n" on err.
void ErrorReport(FILE* err, const char* text);

// Case-ignoring compare of whole texts, and of a prefix of n characters.
bool SameText(const char* a, const char* b);
bool SamePrefix(const char* a, const char* b, size_t n);

// Splits text at any of the separators (like strtok, on a copy the caller
// owns): returns the next piece or null, and moves *cursor past it and the
// one separator that ended it.
char* NextPiece(char** cursor, const char* separators);

}  // namespace qelgui::cli
