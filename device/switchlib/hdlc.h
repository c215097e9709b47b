// Frame layer of the normal link: flag 0x7E, escape 0x7D, FCS-16 (the
// CRC-16/X-25 of PPP's HDLC-like framing), no address or control fields.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint8_t kHdlcFlag = 0x7E;
constexpr uint8_t kHdlcEscape = 0x7D;
constexpr uint16_t kFcsInit = 0xFFFF;
constexpr uint16_t kFcsGood = 0xF0B8;
constexpr size_t kHdlcBufferSize = 64;  // unescaped bytes of one frame, FCS included

// Hooks, set once before the first link is opened.
using HdlcByteOut = void (*)(uint8_t byte);
using HdlcFrameIn = void (*)(const uint8_t* message, uint8_t length);
// Takes a whole encoded frame (flags included) in one call; when set it is
// used in place of hdlc_byte_out (the same wire bytes, one write per frame).
// Returns false when the frame was refused on its way out (the link is
// lost): no answer to it will come.
using HdlcWireOut = bool (*)(const uint8_t* bytes, size_t count);
extern HdlcByteOut hdlc_byte_out;
extern HdlcFrameIn hdlc_frame_in;
extern HdlcWireOut hdlc_wire_out;

// Table update over length bytes; neither start value nor complement applied.
uint16_t fcs16_update(uint16_t fcs, const uint8_t* data, uint16_t length);

// Sends one frame through hdlc_wire_out (else hdlc_byte_out, byte by byte)
// under the sender lock, so that frames of different threads never interleave.
// False when hdlc_wire_out reported the frame refused (the byte hook reports
// nothing).
bool hdlc_tx_frame(const uint8_t* message, uint8_t length);

// Feeds one received byte (receive thread only); a good frame goes to
// hdlc_frame_in from inside the call.
void hdlc_rx_byte(uint8_t byte);

// Held count 0, FCS 0xFFFF, no escape pending.
void hdlc_rx_reset();

// A frame receiver of its own, for code that decodes a second byte stream
// (the emulated box). The process-wide receiver above is one of these.
class HdlcReceiver {
 public:
  using Sink = void (*)(void* context, const uint8_t* message, uint8_t length);
  void Reset();
  // Returns true when the byte closed a good frame, which went to the sink.
  bool Feed(uint8_t byte, Sink sink, void* context);

 private:
  uint8_t buffer_[kHdlcBufferSize] = {};
  uint8_t held_ = 0;
  uint16_t fcs_ = kFcsInit;
  bool escape_ = false;
  bool overlong_ = false;  // the frame in progress ran past the buffer: never delivered
};

// Encodes one frame into out (room for 2 * (length + 2) + 2 bytes); returns
// the number of wire bytes. Used by hdlc_tx_frame and by the emulated box.
size_t hdlc_encode(const uint8_t* message, uint8_t length, uint8_t* out);
constexpr size_t hdlc_max_encoded(size_t length) { return 2 * (length + 2) + 2; }
