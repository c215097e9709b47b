// Wire bytes the box sends: good frames and the damaged ones that faults ask
// for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qelgui::emu {

// Flag, escaped message and FCS, flag (messages longer than 255 bytes are cut).
std::vector<uint8_t> EncodeFrame(const std::vector<uint8_t>& message);
// The same frame with its FCS off by one bit.
std::vector<uint8_t> EncodeFrameBadFcs(const std::vector<uint8_t>& message);
// length bytes that are neither flag nor escape and that a receiver does not
// take for a frame; seed runs on from call to call.
std::vector<uint8_t> GarbageBytes(size_t length, uint32_t& seed);
// A frame of 70 unescaped bytes (a 68-byte message with its FCS), too long
// for a receiver's buffer.
std::vector<uint8_t> OverlongFrame();
// The frame cut about half-way by the abort sequence 7D 7E, then sent whole.
std::vector<uint8_t> AbortedThenWhole(const std::vector<uint8_t>& frame);

}  // namespace qelgui::emu
