// UTF-8 as the program reads it from files and output it did not write: one
// reader of a character, for the checks and decoders that must agree on what
// is well-formed.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qelgui::platform {

// The length of the well-formed UTF-8 character at the start of the bytes
// (no overlong form, no surrogate, nothing past U+10FFFF), with its code
// point in *code; 0 when none starts there: no bytes, a byte that starts no
// character, or one cut short.
size_t Utf8CharacterAt(const char* bytes, size_t size, uint32_t* code);

// Whether the bytes are well-formed UTF-8 all through.
bool IsUtf8(const char* bytes, size_t size);

}  // namespace qelgui::platform
