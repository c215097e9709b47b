/*
 * Checks the frame layer in both directions. Frames that hdlc_tx_frame sends are caught through
 * hdlc_byte_out (or, in one test, hdlc_wire_out), and bytes fed to hdlc_rx_byte come back as whole
 * messages through hdlc_frame_in. The worked cases show a frame as an opening flag 0x7E, then the
 * message with 0x7E and 0x7D escaped as 0x7D followed by the byte XOR 0x20, then two FCS bytes low
 * byte first, then a closing flag. Each fixture test starts from a reset receiver and empty
 * capture buffers. The receiver tests then show that a bad, aborted or overlong frame still leaves
 * it ready for the next good one.
 */
#include "device/switchlib/hdlc.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Filled by the hooks below, which are plain functions with no context argument, so the buffers
// live at file scope.
Bytes wire;
std::vector<Bytes> delivered;

void CaptureByte(uint8_t b) { wire.push_back(b); }
void CaptureFrame(const uint8_t* m, uint8_t n) { delivered.emplace_back(m, m + n); }

class HdlcTest : public ::testing::Test {
 protected:
  // Resets the receiver so a partial frame left by an earlier test cannot merge with this test's
  // bytes, and clears hdlc_wire_out so every byte goes through CaptureByte.
  void SetUp() override {
    hdlc_byte_out = CaptureByte;
    hdlc_wire_out = nullptr;
    hdlc_frame_in = CaptureFrame;
    hdlc_rx_reset();
    wire.clear();
    delivered.clear();
  }
  // Clears the capture first, so the result holds only this message's frame and no bytes from an
  // earlier Send.
  static Bytes Send(const Bytes& message) {
    wire.clear();
    hdlc_tx_frame(message.data(), static_cast<uint8_t>(message.size()));
    return wire;
  }
  static void Feed(const Bytes& bytes) {
    for (uint8_t b : bytes) hdlc_rx_byte(b);
  }
};

// The complement of the running value over the nine ASCII digits is the transmitted FCS. Starting
// from 0 instead of kFcsInit isolates a single byte's step, which is checked here at the byte
// values 1 and 0xFF.
TEST(Fcs16, MatchesX25CheckValueAndTableEnds) {
  const char* text = "123456789";
  const uint16_t fcs = fcs16_update(kFcsInit, reinterpret_cast<const uint8_t*>(text), 9);
  EXPECT_EQ(static_cast<uint16_t>(~fcs), 0x906E);
  const uint8_t one = 1, all = 0xFF;
  EXPECT_EQ(fcs16_update(0, &one, 1), 0x1189);
  EXPECT_EQ(fcs16_update(0, &all, 1), 0x0F78);
}

TEST_F(HdlcTest, WorkedFramesGoOnTheWireExactly) {
  struct Case {
    Bytes message;
    Bytes frame;
  } cases[] = {
      {{0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x08},
       {0x7E, 0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x08, 0x5C, 0x36, 0x7E}},
      {{0xF0, 0x02, 0x18, 0x01, 0x00, 0x00}, {0x7E, 0xF0, 0x02, 0x18, 0x01, 0x00, 0x00, 0x01, 0x5D, 0x7E}},
      {{}, {0x7E, 0x00, 0x00, 0x7E}},
  };
  // Each expected frame is the opening flag, the message, the FCS low byte then high byte, and the
  // closing flag. The empty message still carries its two FCS bytes, here both zero.
  for (const auto& c : cases) EXPECT_EQ(Send(c.message), c.frame);
}

TEST_F(HdlcTest, AWholeFrameGoesOutInOneCallWhenTheFrameHookIsSet) {
  // Static so the captureless lambda below can reach it; cleared because a static keeps its
  // contents from any earlier run.
  static std::vector<Bytes> calls;
  calls.clear();
  hdlc_wire_out = [](const uint8_t* bytes, size_t count) {
    calls.emplace_back(bytes, bytes + count);
    return true;
  };
  const Bytes message{0xF0, 0x02, 0x18, 0x01, 0x00, 0x00};
  EXPECT_TRUE(Send(message).empty());  // nothing byte by byte
  // Put back before any ASSERT can leave the test early, so later tests keep the byte-by-byte
  // path.
  hdlc_wire_out = nullptr;
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0], (Bytes{0x7E, 0xF0, 0x02, 0x18, 0x01, 0x00, 0x00, 0x01, 0x5D, 0x7E}));
}

TEST_F(HdlcTest, EscapesFlagAndEscapeInMessageAndFcs) {
  const Bytes message{0x7D, 0x7E, 0x41};
  const Bytes frame = Send(message);
  // At least seven bytes keeps the five-byte slice below in range; that prefix reads flag, 7D 5D
  // for 0x7D and 7D 5E for 0x7E.
  ASSERT_GE(frame.size(), 7u);
  EXPECT_EQ(Bytes(frame.begin(), frame.begin() + 5), (Bytes{0x7E, 0x7D, 0x5D, 0x7D, 0x5E}));
  // No flag may appear between the opening and closing flags, or the receiver would end the frame
  // there.
  for (size_t i = 1; i + 1 < frame.size(); ++i) EXPECT_NE(frame[i], 0x7E) << i;
  Feed(frame);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], message);

  // Find a message whose FCS holds 0x7E or 0x7D and check it round-trips too.
  bool foundEscapedFcs = false;
  // Tries each second byte until one makes a byte of the complemented FCS equal 0x7E or 0x7D, so
  // that escaping inside the FCS is exercised.
  for (int b = 0; b < 256 && !foundEscapedFcs; ++b) {
    const Bytes m{0x10, static_cast<uint8_t>(b)};
    const uint16_t fcs = static_cast<uint16_t>(~fcs16_update(kFcsInit, m.data(), 2));
    const uint8_t lo = fcs & 0xFF, hi = fcs >> 8;
    if (lo != 0x7E && lo != 0x7D && hi != 0x7E && hi != 0x7D) continue;
    foundEscapedFcs = true;
    const Bytes f = Send(m);
    // Two message bytes, two FCS bytes, two flags and one escape byte.
    EXPECT_EQ(f.size(), 2u + 2u + 3u) << "one FCS byte escaped";
    // The first part's delivered message is still in the buffer.
    delivered.clear();
    Feed(f);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], m);
  }
  EXPECT_TRUE(foundEscapedFcs);
}

TEST_F(HdlcTest, ReceiverDropsBadFramesAndKeepsGoing) {
  const Bytes good{0xF1, 0x02, 0x18, 0x01, 0x34, 0x12};
  Bytes flipped = Send(good);
  // Flips one bit of the third message byte (0x18 becomes 0x19), so the FCS no longer matches.
  flipped[3] ^= 0x01;
  Feed(flipped);
  Feed({0x7E, 0x7E, 0x7E});  // flags alone deliver nothing
  EXPECT_TRUE(delivered.empty());
  // A good frame right after shows that the bad frame and the lone flags left no state behind.
  Feed(Send(good));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], good);
}

TEST_F(HdlcTest, EmptyFrameIsDeliveredWithLengthZero) {
  // The empty message's frame from the worked cases, with its zero FCS.
  Feed({0x7E, 0x00, 0x00, 0x7E});
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_TRUE(delivered[0].empty());
}

TEST_F(HdlcTest, SixtyTwoBytesPassSixtyThreeDoNot) {
  Bytes m62(62, 0x11), m63(63, 0x22);
  // A 63-byte message is framed and sent, but the receiver refuses it; 62 bytes is the longest it
  // delivers.
  Feed(Send(m63));
  EXPECT_TRUE(delivered.empty());
  Feed(Send(m62));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], m62);
  // A very long run of bytes is no frame either, and the next one still is.
  delivered.clear();
  // 300 bytes with no flag overrun the receiver; the next frame's own opening flag then starts a
  // fresh frame.
  Feed(Bytes(300, 0x33));
  Feed(Send(m62));
  EXPECT_EQ(delivered.size(), 1u);
}

TEST_F(HdlcTest, OverlongFrameIsNotDeliveredEvenWhenItsRunningCheckComesOutGood) {
  // 65 bytes overflow the buffer (the 65th is dropped and the check spoiled);
  // the running check then goes on over the bytes stored again. Two closing
  // bytes are chosen so that it ends good at the flag: still no frame.
  Bytes body(65, 0x21);
  for (uint8_t b : {0x31, 0x32, 0x33}) body.push_back(b);
  // Reproduces the running check that the comment above describes: over the 64 stored bytes,
  // complemented where the 65th is dropped, then over the three bytes after it, skipping body[64].
  uint16_t fcs = fcs16_update(kFcsInit, body.data(), 64);
  fcs = static_cast<uint16_t>(~fcs);
  fcs = fcs16_update(fcs, body.data() + 65, 3);
  Bytes tail;
  // Tries all two-byte tails, skipping flag and escape values, because the frame is fed raw and
  // such bytes would be read as framing.
  for (int v = 0; v < 0x10000 && tail.empty(); ++v) {
    const uint8_t t[2] = {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)};
    if (t[0] == kHdlcFlag || t[0] == kHdlcEscape || t[1] == kHdlcFlag || t[1] == kHdlcEscape) continue;
    if (fcs16_update(fcs, t, 2) == kFcsGood) tail = {t[0], t[1]};
  }
  ASSERT_FALSE(tail.empty());
  // Built by hand without escaping; none of the body bytes needs it.
  Bytes frame{kHdlcFlag};
  frame.insert(frame.end(), body.begin(), body.end());
  frame.insert(frame.end(), tail.begin(), tail.end());
  frame.push_back(kHdlcFlag);
  Feed(frame);
  EXPECT_TRUE(delivered.empty()) << "the tail of an overlong frame is not a message";
  // A following normal frame shows the overlong one did not leave the receiver stuck.
  const Bytes m{0xF1, 0x02, 1, 2, 3, 4};
  Feed(Send(m));
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], m);
}

TEST_F(HdlcTest, AbortSequenceDropsFrameInProgress) {
  const Bytes good{0x6F, 0x80, 0, 0, 9, 0x50};
  Bytes frame = Send(good);
  // The flag and the first three message bytes, then 7D 7E: an escape followed by a flag, which
  // drops the partial frame.
  Bytes aborted(frame.begin(), frame.begin() + 4);
  aborted.push_back(0x7D);
  aborted.push_back(0x7E);
  Feed(aborted);
  EXPECT_TRUE(delivered.empty());
  // The complete frame afterwards is delivered, so the abort left the receiver ready for it.
  Feed(frame);
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_EQ(delivered[0], good);
}

TEST_F(HdlcTest, DoubleEscapeStoresEscapedEscape) {
  // 7D 7D stores 0x5D: the frame then carries that byte.
  for (int second = 0; second < 256; ++second) {
    const Bytes m{0x5D, static_cast<uint8_t>(second)};
    // The bytes after 7D 7D must hold no special values, since the frame is written by hand with
    // 7D 7D as its only escape.
    const uint16_t fcs = static_cast<uint16_t>(~fcs16_update(kFcsInit, m.data(), 2));
    const Bytes tail{m[1], static_cast<uint8_t>(fcs & 0xFF), static_cast<uint8_t>(fcs >> 8)};
    if (std::any_of(tail.begin(), tail.end(), [](uint8_t b) { return b == 0x7E || b == 0x7D; })) continue;
    Bytes raw{0x7E, 0x7D, 0x7D};
    raw.insert(raw.end(), tail.begin(), tail.end());
    raw.push_back(0x7E);
    Feed(raw);
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_EQ(delivered[0], m);
    // One suitable second byte is enough.
    return;
  }
  FAIL() << "no message without escapes in its tail";
}

}  // namespace
