#include "device/switchlib/answer_check.h"

#include <algorithm>

namespace {

// The answer types a request type is answered with: F0 by F1, or by 6F for
// the reads of device data; 60 by 6F, 50 by 5F, F2 by F3.
bool AnswersType(uint8_t requestType, uint8_t answerType) {
  switch (requestType) {
    case 0xF0: return answerType == 0xF1 || answerType == 0x6F;
    case 0x60: return answerType == 0x6F;
    case 0x50: return answerType == 0x5F;
    case 0xF2: return answerType == 0xF3;
    default: return true;
  }
}

bool Echoes(const uint8_t* request, uint32_t payloadLength, const uint8_t* answer, size_t length, size_t count) {
  if (payloadLength < count || length < 2 + count) return false;
  return std::equal(request + 2, request + 2 + count, answer + 2);
}

}  // namespace

bool answer_fits(const uint8_t* request, uint32_t payloadLength, size_t takes, const uint8_t* answer,
                 size_t length) {
  if (length < 2 || length < takes) return false;
  const uint8_t type = request[0], command = request[1];
  if (!AnswersType(type, answer[0])) return false;
  // F1 42 completes the bit timing set as well as F1 41 (the dispatcher routes both there).
  const bool sameCommand = answer[1] == command || (type == 0xF0 && command == 0x41 && answer[1] == 0x42);
  if (!sameCommand) return false;
  switch (type) {
    case 0xF2:
      // F3, command, then at least the receive length asked for (request data bytes 2 and 3).
      return payloadLength >= 4 && length >= 2u + (request[4] | request[5] << 8);
    case 0xF0:
      switch (command) {
        case 0x02: return length >= 6 && Echoes(request, payloadLength, answer, length, 2);  // PHY, register
        case 0x04: return Echoes(request, payloadLength, answer, length, 8);
        case 0x08: return length >= 5;  // the count written at byte 4
        case 0x09: {
          // The count at byte 4, then the bytes copied: as many as the box
          // reports, at most as many as were asked for (request data byte 2).
          if (length < 5 || payloadLength < 3) return false;
          return length >= 5u + std::min(answer[4], request[4]);
        }
        default: return true;
      }
    default:
      return true;
  }
}
