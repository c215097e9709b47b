// The text of a configuration file below its XML structure, without the
// toolkit: which character encoding its bytes are in, UTF-16 made into
// UTF-8, the text of a value element with its references and white space
// resolved, and names as a message shows them.
#pragma once

#include <cstddef>
#include <string>

namespace qelgui::xmlconfig {

// The encodings a file's bytes are told apart by: by a byte-order mark, or
// by the zero bytes around its first character ("<", or white space), as
// UTF-16 and UTF-32 text show them. 8-bit: UTF-8 or one of the 8-bit
// character sets, as the program's files are.
enum class Encoding { kEightBit, kUtf16Le, kUtf16Be, kUtf32Le, kUtf32Be };
Encoding EncodingOf(const std::string& bytes);
// "UTF-16" or "UTF-32" (both byte orders); empty for 8-bit text.
const char* EncodingName(Encoding encoding);

// UTF-16 text (byte-order mark included, which stays as the UTF-8 one)
// converted to UTF-8, every line where it was. False, with *line the line
// of the fault, when a character is broken: a surrogate without its other
// half, or a last byte without its pair.
bool Utf16ToUtf8(const std::string& bytes, bool bigEndian, std::string* utf8, int* line);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing past U+10FFFF).
bool IsUtf8(const char* bytes, size_t size);

// The text of a value element from its raw text, as the XML reader's own
// reading (tinyxml2 with entities processed and white space collapsed) gives
// it, in one pass: the references "&amp;", "&lt;", "&gt;", "&quot;",
// "&apos;", "&#n;" and "&#xh;" resolved as that reader resolves them, any
// other "&" kept; then white space trimmed at both ends and each run of it
// made one blank. The reader's own reading looks for the ";" of every "&#"
// over the rest of the text, so that its time grows with the square of a
// text made of "&#". A reference to the character 0 ends the text, as it
// ends the reader's. A CDATA section's text is taken as it is. The raw text
// is the reader's with its line ends normalised.
std::string ValueText(const char* raw, size_t size, bool cdata);

// A name from a file as a message shows it: at most `characters`
// characters (cut where a character starts, "..." after it when cut; a name
// that is no UTF-8 counts its bytes as characters), control characters as
// "?".
std::string ShownName(const std::string& name, size_t characters = 40);

}  // namespace qelgui::xmlconfig
