/*
 * Drives the request layer's calls (send_req, mdio_read, smi_read, ping_turnaround and the E2P
 * reads and writes) against a FakeBox. The box decodes each framed request and answers, or stays
 * silent, from its own thread through the dispatcher. Each test gets a fresh box from the fixture,
 * which also sets the request second to kLongSecond so answered requests never race a time-out;
 * tests that expect a time-out scope a ShortSecond to keep them quick. Requests() and Wire() then
 * show what went out, including the barrier pings that come before the next request after a
 * time-out.
 */
#include "device/switchlib/request.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "device/switchlib/commands.h"
#include "tests/device/switchlib/fake_box.h"
#include "tests/support/link_fixture.h"
#include "tests/support/wire_frame.h"

namespace qelgui::testing {
namespace {

using namespace std::chrono_literals;

// Echoes the generic request's data and acknowledges E2P writes in full.
std::optional<Bytes> EchoBox(const Bytes& r) {
  // For the 0xF2 request, the wanted answer length sits little-endian in bytes 4 and 5. The answer
  // echoes the data from byte 6 on and pads with zeros where the request held fewer bytes: for 09
  // 00 followed by 0 0 0 8, that is 0 0 0 8 and five zeros.
  if (r[0] == 0xF2) {
    const size_t receive = r[4] | r[5] << 8;
    Bytes answer{0xF3, r[1]};
    for (size_t i = 0; i < receive; ++i) answer.push_back(6 + i < r.size() ? r[6 + i] : 0);
    return answer;
  }
  // The write answer repeats the count byte r[4], so every write counts as done in full; a read of
  // the 0x02 kind gets the value bytes 34 12.
  if (r[0] == 0xF0 && r[1] == 0x08) return Bytes{0xF1, 0x08, r[2], r[3], r[4]};
  if (r[0] == 0xF0 && r[1] == 0x02) return Bytes{0xF1, 0x02, r[2], r[3], 0x34, 0x12};
  return std::nullopt;
}

class RequestTest : public ::testing::Test {
 protected:
  // Runs after box_ is built; TearDown puts back 1000ms so later tests see the normal second.
  void SetUp() override { req_set_second_for_testing(kLongSecond); }
  void TearDown() override { req_set_second_for_testing(1000ms); }
  FakeBox box_;
};

TEST_F(RequestTest, SendReqFramesTheGenericRequestAndCopiesTheAnswer) {
  box_.SetHandler(EchoBox);
  const uint8_t send[4] = {0, 0, 0, 8};
  uint8_t receive[9] = {};
  // A return of 1 is success for send_req; the request carries the nine wanted bytes as 09 00 in
  // bytes 4 and 5.
  EXPECT_EQ(send_req(4, 3, send, sizeof send, receive, sizeof receive), 1);
  ASSERT_EQ(box_.Requests().size(), 1u);
  EXPECT_EQ(box_.Requests()[0], (Bytes{0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0, 0, 0, 8}));
  EXPECT_EQ(box_.Wire(), (Bytes{0x7E, 0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x08, 0x5C, 0x36, 0x7E}));
  // EchoBox sent the fourth data byte back, so its arrival here shows the answer was copied into
  // receive.
  EXPECT_EQ(receive[3], 8);
}

TEST_F(RequestTest, SendReqLengthLimits) {
  box_.SetHandler(EchoBox);
  uint8_t data[57] = {};
  uint8_t out[57];
  // 56 send bytes fit and 57 do not, and 57 wanted bytes are refused as well. The refused calls
  // return 0 without sending, so only one request reaches the box.
  EXPECT_EQ(send_req(0, 1, data, 56, out, 4), 1);
  EXPECT_EQ(send_req(0, 1, data, 57, out, 4), 0);
  EXPECT_EQ(send_req(0, 1, data, 4, out, 57), 0);
  EXPECT_EQ(box_.Requests().size(), 1u) << "refused lengths send nothing";
}

TEST_F(RequestTest, SendReqTimeOutIsAtLeastOneSecondAndReported) {
  ShortSecond second;
  ::testing::internal::CaptureStdout();
  uint8_t out[4];
  const auto start = std::chrono::steady_clock::now();
  // No handler is set, so the box stays silent and the call must wait out the shortened second
  // before failing.
  EXPECT_EQ(send_req(0, 0, nullptr, 0, out, 4), 0);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "** send_req failed\n");
  EXPECT_GE(waited, kShortSecond);
}

TEST_F(RequestTest, ShortAnswerIsAFailureNotOldBytes) {
  box_.SetHandler(EchoBox);
  uint8_t data[4] = {1, 2, 3, 4};
  uint8_t out[4] = {};
  ASSERT_EQ(send_req(0, 1, data, 4, out, 4), 1);
  // The new answer has one byte after its header where four are wanted; it is dropped, and the
  // request times out.
  box_.SetHandler([](const Bytes& r) -> std::optional<Bytes> { return Bytes{0xF3, r[1], 9}; });
  ShortSecond second;  // the short answer is dropped: the request times out
  uint8_t again[4] = {0xAA, 0xAA, 0xAA, 0xAA};
  EXPECT_EQ(send_req(0, 1, data, 4, again, 4), 0);
  // again[1] stays 0xAA, so neither the short answer's 9 nor the earlier answer's 2 is copied.
  EXPECT_EQ(again[1], 0xAA);
}

TEST_F(RequestTest, TwoThreadsOnOneContextAreServedInTurn) {
  std::atomic<int> inFlight{0}, maxInFlight{0};
  box_.SetHandler([&](const Bytes& r) -> std::optional<Bytes> {
    const int now = ++inFlight;
    maxInFlight = std::max(maxInFlight.load(), now);
    std::this_thread::sleep_for(5ms);
    --inFlight;
    // The value bytes are the request's two address bytes swapped. A reader on phy 0x18 asking for
    // register i thus expects 0x18 << 8 | i, and an answer meant for the other thread would show
    // the other phy.
    return Bytes{0xF1, 0x02, r[2], r[3], r[3], r[2]};
  });
  std::atomic<int> timedOut{0}, wrong{0};
  auto reader = [&](uint8_t phy) {
    for (int i = 0; i < 20; ++i) {
      uint16_t v = 0;
      if (mdio_read(phy, static_cast<uint8_t>(i), &v) != kReqOk) {
        ++timedOut;
      } else if (v != (phy << 8 | i)) {
        ++wrong;
      }
    }
  };
  std::thread a(reader, 0x18), b(reader, 0x19);
  a.join();
  b.join();
  EXPECT_EQ(timedOut.load(), 0) << "requests that timed out although the box answered each at once";
  EXPECT_EQ(wrong.load(), 0) << "answers with another caller's value";
  EXPECT_EQ(maxInFlight.load(), 1);
  // 20 reads from each of the two threads and no barrier pings, since nothing timed out.
  EXPECT_EQ(box_.Requests().size(), 40u);
}

TEST_F(RequestTest, DifferentContextsDoNotWaitOnEachOther) {
  // The box never answers SMI reads; MDIO reads go on meanwhile.
  box_.SetHandler([](const Bytes& r) -> std::optional<Bytes> {
    // 0x06 in byte 1 marks the SMI read, as the request 0xF0 0x06 0x13 0x00 later in this file
    // shows; it is never answered, so that read waits out its whole kLongSecond.
    if (r[1] == 0x06) return std::nullopt;
    return Bytes{0xF1, 0x02, r[2], r[3], 1, 0};
  });
  std::atomic<bool> smiWaiting{true};
  std::thread slow([&] {
    uint8_t v;
    EXPECT_EQ(smi_read(1, &v), kReqTimeout);
    smiWaiting = false;
  });
  // Waits until the SMI read is on the wire, so the MDIO read below really overlaps it.
  ASSERT_TRUE(WaitFor([&] { return box_.Requests().size() == 1; })) << "the SMI read went out";
  uint16_t value = 0;
  EXPECT_EQ(mdio_read(0x18, 1, &value), kReqOk);
  EXPECT_TRUE(smiWaiting.load()) << "the MDIO read was answered while the SMI read still waited";
  slow.join();
}

TEST_F(RequestTest, ConcurrentSendersNeverInterleaveOnTheWire) {
  box_.SetHandler(EchoBox);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t] {
      for (int i = 0; i < 25; ++i) {
        if (t % 2 == 0) {
          uint16_t v;
          mdio_read(0x18, 1, &v);
        } else {
          // 0x7E and 0x7D in the data force escapes, so bytes interleaved from two senders would
          // break frames.
          uint8_t data[20] = {static_cast<uint8_t>(t), 0x7E, 0x7D};
          uint8_t out[20];
          send_req(0, 1, data, sizeof data, out, sizeof out);
        }
      }
    });
  }
  for (auto& th : threads) th.join();
  // Every byte on the wire belongs to a good frame.
  HdlcReceiver check;
  int frames = 0;
  const Bytes wire = box_.Wire();
  // A fresh receiver counts the good frames on the captured wire; the captureless callback reaches
  // the counter through its context pointer.
  for (uint8_t b : wire) check.Feed(b, [](void* n, const uint8_t*, uint8_t) { ++*static_cast<int*>(n); }, &frames);
  // Four threads of 25 requests each, all answered, so no barrier pings add to the count.
  EXPECT_EQ(frames, 100);
}

TEST_F(RequestTest, LateAnswerIsNotTakenForTheNextRequest) {
  // The first answer comes after its request gave up; the next request must
  // not take it.
  ShortSecond second;
  std::atomic<int> count{0};
  box_.SetHandler([&](const Bytes& r) -> std::optional<Bytes> {
    if (count++ == 0) {
      // Keeps the box's serving thread busy past the time-out, so this answer arrives about 30ms
      // after mdio_read gave up.
      std::this_thread::sleep_for(kShortSecond + 30ms);
      return Bytes{0xF1, 0x02, r[2], r[3], 0xAD, 0xDE};
    }
    return std::nullopt;
  });
  uint16_t v = 0;
  EXPECT_EQ(mdio_read(0x18, 1, &v), kReqTimeout);
  // 60ms covers the 30ms delay, so the late answer is dispatched before the next request starts.
  std::this_thread::sleep_for(60ms);  // the late answer lands while nobody waits
  EXPECT_EQ(mdio_read(0x18, 1, &v), kReqTimeout);
  // The late answer's value bytes AD DE were not copied into v.
  EXPECT_EQ(v, 0);
}

TEST_F(RequestTest, ABarrierAndItsRequestTogetherWaitNoLongerThanTheTimeOut) {
  // The box drops the first MDIO read and every later one; it echoes the
  // barrier ping that follows the time-out only late, 0.7 time-outs after it.
  const auto second = 1000ms;
  // A whole second as the time-out keeps the 0.7-second delay well apart from the limits checked
  // below.
  ShortSecond scale(second);
  box_.SetEchoBarriers(false);
  box_.SetHandler([&](const Bytes& r) -> std::optional<Bytes> {
    if (!FakeBox::IsBarrierPing(r)) return std::nullopt;
    std::this_thread::sleep_for(second * 7 / 10);
    Bytes echo = r;
    echo[0] = 0xF1;
    return echo;
  });
  uint16_t v = 0;
  EXPECT_EQ(mdio_read(0x18, 1, &v), kReqTimeout);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(mdio_read(0x18, 1, &v), kReqTimeout);
  const auto waited = std::chrono::steady_clock::now() - start;
  ASSERT_GE(box_.Requests().size(), 2u);
  EXPECT_TRUE(FakeBox::IsBarrierPing(box_.Requests()[1]));
  EXPECT_GE(waited, second);
  // At least one time-out but less than 1.4 of them shows that the barrier's 0.7 and the request's
  // wait share one time-out; two separate time-outs would take 1.7.
  EXPECT_LT(waited, second * 14 / 10) << "barrier and request each waited a whole time-out";
}

TEST_F(RequestTest, ALinkResetDropsAPendingBarrier) {
  box_.SetEchoBarriers(false);  // and answers nothing else either
  uint8_t v = 0;
  {
    ShortSecond second;
    // The first read times out. The second sends a barrier ping that is never echoed, and its own
    // read does not go out, as the count of three below confirms.
    EXPECT_EQ(smi_read(0x13, &v), kReqTimeout);
    EXPECT_EQ(smi_read(0x13, &v), kReqTimeout) << "the barrier is not echoed";
  }
  req_link_reset();
  box_.SetHandler([](const Bytes& r) -> std::optional<Bytes> { return Bytes{0xF1, 0x06, r[2], 0x5A}; });
  EXPECT_EQ(smi_read(0x13, &v), kReqOk);
  // The first SMI read, the unechoed barrier, and the read after the reset, with no barrier before
  // it.
  const auto requests = box_.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_TRUE(FakeBox::IsBarrierPing(requests[1]));
  EXPECT_EQ(requests[2], (Bytes{0xF0, 0x06, 0x13, 0x00})) << "no barrier after the reset";
}

TEST_F(RequestTest, ARequestSentAfterALinkResetInItsBarrierIsFencedOnTheNewLink) {
  // The link is made again while the barrier waits for its echo; the request
  // then goes out on the new link, and its answer may still come late there.
  box_.SetEchoBarriers(false);
  std::atomic<int> barriers{0};
  box_.SetHandler([&](const Bytes& r) -> std::optional<Bytes> {
    if (!FakeBox::IsBarrierPing(r)) return std::nullopt;
    // The reset is made from the box's thread while the first barrier waits for its echo, and the
    // echo still follows.
    if (barriers++ == 0) req_link_reset();
    Bytes echo = r;
    echo[0] = 0xF1;
    return echo;
  });
  uint8_t v = 0;
  {
    ShortSecond second;
    EXPECT_EQ(smi_read(0x13, &v), kReqTimeout);
    EXPECT_EQ(smi_read(0x13, &v), kReqTimeout) << "the request after the barrier is not answered";
    EXPECT_EQ(smi_read(0x13, &v), kReqTimeout);
  }
  const auto requests = box_.Requests();
  // Five requests: the read; the barrier, during which the reset lands; a read on the new link
  // that goes unanswered; a second barrier, because that read timed out on the new link; and the
  // last read.
  ASSERT_EQ(requests.size(), 5u);
  EXPECT_TRUE(FakeBox::IsBarrierPing(requests[1]));
  EXPECT_TRUE(FakeBox::IsBarrierPing(requests[3])) << "no barrier after a request that timed out on this link";
}

TEST_F(RequestTest, TheBoxCountsAsSilentAfterTwoRequestsInARowGoUnanswered) {
  // The box answers SMI reads only while `answering`; barrier pings as it
  // answers the rest (a silent box echoes none).
  std::atomic<bool> answering{true};
  box_.SetEchoBarriers(false);
  box_.SetHandler([&](const Bytes& r) -> std::optional<Bytes> {
    if (!answering) return std::nullopt;
    if (FakeBox::IsBarrierPing(r)) {
      Bytes echo = r;
      echo[0] = 0xF1;
      return echo;
    }
    // Once the ping has passed, SMI reads are answered with 0x5A.
    if (r[0] == 0xF0 && r[1] == 0x06) return Bytes{0xF1, 0x06, r[2], 0x5A};
    return std::nullopt;
  });
  uint8_t v = 0;
  uint16_t w = 0;
  // The product's second: the answered steps must never race a short time-out.
  struct Step {
    bool answer;
    int (*request)(uint8_t*, uint16_t*);
    unsigned inARow;  // after the step
  };
  auto smi = [](uint8_t* b, uint16_t*) { return smi_read(0x13, b); };
  auto mdio = [](uint8_t*, uint16_t* w) { return mdio_read(0x18, 1, w); };
  // A miss makes the count 1. The next read's barrier is echoed and the read answered, back to 0.
  // After another miss the next barrier goes unanswered, making 2, and the MDIO call adds 3;
  // silence means a count of two or more.
  const Step steps[] = {
      {true, smi, 0},
      {false, smi, 1},   // one missed answer: not silent yet
      {true, smi, 0},    // an answer starts the count again
      {false, smi, 1},
      {false, smi, 2},   // its barrier goes unanswered: silent
      {false, mdio, 3},  // another context counts as well
      {true, smi, 0},    // the box is back
  };
  for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
    answering = steps[i].answer;
    EXPECT_EQ(steps[i].request(&v, &w), steps[i].answer ? kReqOk : kReqTimeout) << "step " << i;
    EXPECT_EQ(req_unanswered_in_a_row(), steps[i].inARow) << "step " << i;
    EXPECT_EQ(req_box_silent(), steps[i].inARow >= 2) << "step " << i;
  }
  answering = false;
  EXPECT_EQ(smi_read(0x13, &v), kReqTimeout);
  EXPECT_EQ(smi_read(0x13, &v), kReqTimeout);
  ASSERT_TRUE(req_box_silent());
  // After two more misses the box is silent again, and the reset alone brings the count back to
  // zero.
  req_link_reset();
  EXPECT_EQ(req_unanswered_in_a_row(), 0u) << "a new link starts the count again";
}

TEST_F(RequestTest, ABarrierEchoWithTrailingBytesPassesTheBarrier) {
  ASSERT_EQ(WireFrame({0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0, 0, 0, 8}),
            (Bytes{0x7E, 0xF2, 0x04, 0x04, 0x00, 0x09, 0x00, 0x00, 0x00, 0x00, 0x08, 0x5C, 0x36, 0x7E}))
      << "the frame helper, against a literal frame";
  // The box drops the first SMI read and puts two bytes of its own after
  // every ping's eight in the echo.
  box_.SetEchoBarriers(false);
  // Answers go back as wire bytes through hdlc_rx_byte, so the echo with trailing bytes passes the
  // link's frame receiver.
  box_.SetAnswersAsWire(true);
  std::atomic<int> smiReads{0};
  box_.SetHandler([&](const Bytes& r) -> std::optional<Bytes> {
    // 0x04 in byte 1 is a ping. The echo keeps the ping's eight bytes after the header and appends
    // 00 A5, twelve bytes in all.
    if (r[1] == 0x04) {
      Bytes echo{0xF1, 0x04};
      echo.insert(echo.end(), r.begin() + 2, r.end());
      echo.insert(echo.end(), {0x00, 0xA5});
      return WireFrame(echo);
    }
    // The first SMI read is dropped, so a barrier goes before the next; later reads are answered
    // with 0x5A.
    if (r[1] == 0x06 && smiReads++ > 0) return WireFrame({0xF1, 0x06, r[2], 0x5A});
    return std::nullopt;
  });
  uint8_t v = 0;
  {
    ShortSecond second;
    EXPECT_EQ(smi_read(0x13, &v), kReqTimeout);
  }
  for (int i = 0; i < 3; ++i) {
    v = 0;
    EXPECT_EQ(smi_read(0x13, &v), kReqOk) << "call " << i << " after the time-out";
    EXPECT_EQ(v, 0x5A);
  }
  uint32_t us = 0;
  // ping_turnaround's ping also reaches the 0x04 branch and gets the same trailing bytes.
  EXPECT_EQ(ping_turnaround(&us), kReqOk) << "a ping's own echo with trailing bytes";
  const auto requests = box_.Requests();
  // Six requests: the dropped read, one barrier, three answered reads and the ping.
  ASSERT_EQ(requests.size(), 6u);
  EXPECT_TRUE(FakeBox::IsBarrierPing(requests[1]));
  EXPECT_EQ(requests[2], (Bytes{0xF0, 0x06, 0x13, 0x00})) << "one barrier, then the requests";
}

class E2pTest : public RequestTest {};

TEST_F(E2pTest, WriteSizeLimit) {
  box_.SetHandler(EchoBox);
  uint8_t data[58] = {};
  uint16_t n = 57;
  // 57 data bytes fit, and n keeps the count the box acknowledged.
  EXPECT_EQ(e2p_write(0x200, data, &n), kReqOk);
  EXPECT_EQ(n, 57);
  ::testing::internal::CaptureStderr();
  n = 58;
  EXPECT_EQ(e2p_write(0x200, data, &n), -1);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "size > max_payload (58)\n");
  ASSERT_EQ(box_.Requests().size(), 1u);
  // Two leading bytes, bytes 2 to 4 up to the count, and 57 data bytes make 62, the longest
  // message the frame tests show a receiver delivering.
  EXPECT_EQ(box_.Requests()[0].size(), 2u + 3u + 57u);
}

TEST_F(E2pTest, ChunkedWritePieces) {
  struct Case {
    uint16_t length;
    int boxLimit;  // the box writes at most this many per request
    std::vector<size_t> pieces;
    int result;
  } cases[] = {
      {11, 99, {11}, 0},
      {16, 99, {15, 1}, 0},
      {34, 99, {15, 15, 4}, 0},
      {34, 10, {15, 10, 14}, -1},  // the box writes less: the next piece is that size; the last falls short
      {34, 0, {15}, -1},          // a count of 0 would never end
  };
  // Traced for 34 bytes with a box limit of 10: 15 goes out and 10 is written, so the next piece
  // is 10. The remaining 14 go as the last piece, of which 10 are written, so the call returns -1.
  for (const auto& c : cases) {
    FakeBox* box = &box_;
    // The box keeps every request across cases, so each case reads only those after this mark.
    const size_t before = box->Requests().size();
    const int limit = c.boxLimit;
    box_.SetHandler([limit](const Bytes& r) -> std::optional<Bytes> {
      // Reports the smaller of the piece's count (byte 4) and the limit.
      const int count = std::min<int>(r[4], limit);
      return Bytes{0xF1, 0x08, r[2], r[3], static_cast<uint8_t>(count)};
    });
    std::vector<uint8_t> data(c.length, 0x5A);
    EXPECT_EQ(e2p_write_chunked(data.data(), 0x800, c.length), c.result) << c.length << "/" << c.boxLimit;
    const auto requests = box->Requests();
    std::vector<size_t> pieces;
    for (size_t i = before; i < requests.size(); ++i) pieces.push_back(requests[i][4]);
    EXPECT_EQ(pieces, c.pieces) << c.length << "/" << c.boxLimit;
  }
}

TEST_F(E2pTest, ChunkedWriteRefusesShortOrOverlongLastPiece) {
  for (int reported : {3, 200}) {
    box_.SetHandler([reported](const Bytes& r) -> std::optional<Bytes> {
      // Pieces of four bytes or fewer (here the last of 15, 15, 4) get the reported count; the
      // others are acknowledged in full.
      const int count = r[4] <= 4 ? reported : r[4];
      return Bytes{0xF1, 0x08, r[2], r[3], static_cast<uint8_t>(count)};
    });
    uint8_t data[34] = {};
    // A short count of 3 and a count of 200, above the piece's 4, both fail the write.
    EXPECT_EQ(e2p_write_chunked(data, 0x80B, 34), -1) << reported;
  }
}

TEST_F(E2pTest, ReadCopiesOnlyWhatTheBoxReportedAndHolds) {
  struct Case {
    Bytes answer;
    uint16_t wanted;
    int result;
    uint16_t length;
  } cases[] = {
      {{0xF1, 0x09, 0, 2, 2, 0xA1, 0xA2}, 3, kReqOk, 2},                      // short count
      {{0xF1, 0x09, 0, 2, 4, 0xA1, 0xA2, 0xA3, 0xA4}, 3, kReqOk, 3},          // more than wanted: 3 copied
      {{0xF1, 0x09, 0, 2, 9, 0xA1, 0xA2, 0xA3}, 3, kReqOk, 3},                // reports more, holds what was wanted
      {{0xF1, 0x09, 0, 2, 40, 0xA1}, 3, kReqTimeout, 3},                      // reported more than it sent
      {{0xF1, 0x09, 0, 2}, 3, kReqTimeout, 3},                                // no count at all
      {{0xF1, 0x09, 0xFF, 0xFF, 2, 0xA1, 0xA2}, 3, kReqOk, 2},                // address bytes not filled in
  };
  // Answer layout: 0xF1 0x09, two address bytes, a count, then data. As the cases show, a read
  // succeeds when the data held covers the lesser of count and wanted, and length becomes that
  // lesser value. With a count of 40 and one byte held, or with no count, the read times out and
  // length stays 3; the address bytes are not compared.
  for (const auto& c : cases) {
    // Capture by reference is enough, since the handler runs only during this iteration's
    // e2p_read.
    box_.SetHandler([&c](const Bytes&) { return std::optional<Bytes>(c.answer); });
    std::optional<ShortSecond> second;
    // Only the cases that must time out get a short second; answered cases keep the long one.
    if (c.result == kReqTimeout) second.emplace();  // an unfit answer: the read times out
    // 0xEE at index 3, one past the three wanted bytes, must survive every case.
    uint8_t out[8] = {0, 0, 0, 0xEE};
    uint16_t length = c.wanted;
    EXPECT_EQ(e2p_read(0x200, out, &length), c.result);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(out[3], 0xEE) << "nothing written past what was wanted";
  }
  uint8_t big[64];
  uint16_t tooMany = 58;
  ::testing::internal::CaptureStderr();
  // 58 wanted bytes are refused with -1, one past the 57 a write takes; stderr is captured only to
  // keep its message out of the test output.
  EXPECT_EQ(e2p_read(0x200, big, &tooMany), -1);
  ::testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace qelgui::testing
