// Diagnostic output of the command layer.
#pragma once

#include <cstdint>

// Formatted text to the debugger output (at most 4093 characters).
void dbg_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Rows of 16 cells with an address column, on standard output.
void hex_dump(const uint8_t* data, uint32_t length, uint32_t startAddress);
// Hex pairs with a separator, bytesPerLine to a line, on standard output.
void hex_print(const char* prefix, const uint8_t* data, uint32_t count, uint32_t bytesPerLine,
               const char* separator);
