// Whether a received answer fits the request it would complete. Answers carry
// no sequence number, so a late answer, or one whose command byte was damaged,
// could otherwise be taken for another request's: an answer is taken only when
// its command byte is the request's, its length is exactly the one its command
// gives, and what it echoes of the request (MDIO and SMI addresses, the E2P
// address, the ping's data) is what was asked.
#pragma once

#include <cstddef>
#include <cstdint>

// request: type, command and payloadLength data bytes as sent;
// answer: type, command and data as received.
bool answer_fits(const uint8_t* request, uint32_t payloadLength, const uint8_t* answer, size_t length);
