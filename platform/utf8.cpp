/*
 * Decodes UTF-8 one character at a time. The lead byte fixes the sequence length and may narrow
 * the range allowed for the second byte, which turns away overlong forms, surrogates and values
 * past U+10FFFF. IsUtf8 walks a buffer character by character with the same reader and stops at
 * the first place where none starts.
 */
#include "platform/utf8.h"

namespace qelgui::platform {

size_t Utf8CharacterAt(const char* bytes, size_t size, uint32_t* code) {
  // With no bytes nothing can start, so the result is 0 and *code is left as it was.
  if (size == 0) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(bytes);
  const unsigned char lead = p[0];
  if (lead < 0x80) {
    *code = lead;
    return 1;
  }
  // The sequence's length and the range of its second byte, which rules out
  // overlong forms, surrogates and values past U+10FFFF.
  size_t length = 0;
  // Continuation bytes lie in 0x80 to 0xBF; only the second byte's bounds are narrowed below, for
  // the lead bytes E0, ED, F0 and F4.
  unsigned char low = 0x80, high = 0xBF;
  uint32_t value = 0;
  // 0xC0 and 0xC1 fall to the else, since they could only spell values below 0x80. Example: C3 A9
  // gives 0x03, then (0x03 << 6) | 0x29 = 0xE9.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    value = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    value = lead & 0x0F;
    // After E0 the second byte must be at least A0, or the value would fit in two bytes; after ED
    // it must be at most 9F, which keeps out D800 to DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    value = lead & 0x07;
    // F0 needs a second byte of at least 0x90 to exclude overlong forms; F4 allows at most 0x8F,
    // so nothing passes U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the buffer gives 0 and never reads past size.
  if (size < length) return 0;
  for (size_t k = 1; k < length; ++k) {
    const unsigned char next = p[k];
    if (next < (k == 1 ? low : 0x80) || next > (k == 1 ? high : 0xBF)) return 0;
    // Each byte adds six bits: E2 82 AC gives 0x02, then 0x82, then 0x20AC.
    value = (value << 6) | (next & 0x3F);
  }
  *code = value;
  return length;
}

bool IsUtf8(const char* bytes, size_t size) {
  uint32_t code = 0;
  for (size_t i = 0; i < size;) {
    const size_t length = Utf8CharacterAt(bytes + i, size - i, &code);
    // A single place where no character starts makes the whole buffer fail; an empty buffer
    // passes.
    if (length == 0) return false;
    i += length;
  }
  return true;
}

}  // namespace qelgui::platform
