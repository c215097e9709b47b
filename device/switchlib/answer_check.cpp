#include "device/switchlib/answer_check.h"

namespace {

// Fixed answer lengths of the box's answers (type and command included).
constexpr size_t kBare = 2;

// The answer length of a fixed command on a request of type F0 without an
// echo to check, 0 for a command that is not one of ours.
size_t F0AnswerLength(uint8_t command) {
  switch (command) {
    case 0x41: case 0x47: case 0x49: case 0x4A: case 0x4B: case 0x50: case 0x51: case 0x53: case 0x61: case 0x62:
      return kBare;
    case 0x42: return 13;  // 6F 42 the bit timing record
    case 0x48: return 36;  // 6F 48 the filter block
    case 0x4C: return 3;   // F1 4C mode
    case 0x52: return 7;   // F1 52 time, flag
    case 0x60: return 10;  // F1 60 width, threshold
    default: return 0;
  }
}

size_t Type60AnswerLength(uint8_t command) {
  switch (command) {
    case 0x62: return 3;                        // 6F 62 wake source
    case 0x80: case 0x81: case 0x83: return 6;  // 6F 8x four version bytes
    default: return 0;                          // 82: the system name, a text of any length
  }
}

size_t Type50AnswerLength(uint8_t command) { return command == 0x30 ? 3 : kBare; }

bool Echoes(const uint8_t* request, uint32_t payloadLength, const uint8_t* answer, size_t length, size_t count) {
  if (payloadLength < count || length < 2 + count) return false;
  for (size_t i = 0; i < count; ++i) {
    if (answer[2 + i] != request[2 + i]) return false;
  }
  return true;
}

}  // namespace

bool answer_fits(const uint8_t* request, uint32_t payloadLength, const uint8_t* answer, size_t length) {
  if (length < 2) return false;
  const uint8_t type = request[0], command = request[1];
  // F1 42 completes the bit timing set as well as F1 41 (the dispatcher routes both there).
  const bool sameCommand = answer[1] == command || (type == 0xF0 && command == 0x41 && answer[1] == 0x42);
  if (!sameCommand) return false;
  switch (type) {
    case 0xF2: {
      // F3, command, exactly the receive length asked for (request data bytes 2 and 3).
      if (payloadLength < 4) return false;
      const size_t receive = static_cast<size_t>(request[4] | request[5] << 8);
      return length == 2 + receive;
    }
    case 0xF0:
      switch (command) {
        // A write's answer carries nothing the tool reads: bare, or with what
        // was written echoed (as our box sends it), the address checked.
        case 0x01: return length == 2 || (length == 6 && Echoes(request, payloadLength, answer, length, 2));
        case 0x05: return length == 2 || (length == 4 && Echoes(request, payloadLength, answer, length, 1));
        case 0x02: return length == 6 && Echoes(request, payloadLength, answer, length, 2);
        case 0x06: return length == 4 && Echoes(request, payloadLength, answer, length, 1);
        case 0x04: return length == 10 && Echoes(request, payloadLength, answer, length, 8);
        case 0x08: return length == 5 && Echoes(request, payloadLength, answer, length, 2);
        case 0x09:  // F1 09 address, count, then exactly count bytes
          return length >= 5 && length == 5u + answer[4] && Echoes(request, payloadLength, answer, length, 2);
        default: {
          const size_t expected = F0AnswerLength(command);
          return expected == 0 || length == expected;
        }
      }
    case 0x60: {
      const size_t expected = Type60AnswerLength(command);
      return expected == 0 || length == expected;
    }
    case 0x50:
      return length == Type50AnswerLength(command);
    default:
      return true;
  }
}
