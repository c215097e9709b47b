// Whether a received answer fits the request it would complete. Answers carry
// no sequence number, so a late answer, or one whose command byte was damaged,
// could otherwise be taken for another request's. An answer is taken only when
// its type answers the request's type, its command byte is the request's, it
// holds at least the bytes the caller reads from it, and it echoes what the
// box is known to echo: the MDIO read's PHY address and register, and the
// ping's eight bytes. Nothing else is demanded of it: bytes the tool never
// reads (the E2P answers' address, the SMI read's register) and bytes after
// the last one read may be anything.
#pragma once

#include <cstddef>
#include <cstdint>

// request: type, command and payloadLength data bytes as sent; takes: the
// answer bytes (type and command included) the caller reads, at least 2;
// answer: type, command and data as received.
bool answer_fits(const uint8_t* request, uint32_t payloadLength, size_t takes, const uint8_t* answer,
                 size_t length);
