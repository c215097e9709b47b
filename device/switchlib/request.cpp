#include "device/switchlib/request.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>

#include "device/switchlib/answer_check.h"
#include "device/switchlib/hdlc.h"
#include "platform/std_output.h"

namespace {

std::atomic<int64_t> secondMs{1000};

std::atomic<uint32_t> lastBarrier{0};  // token of the last barrier ping
std::atomic<uint32_t> linkNumber{0};   // counts connects (req_link_reset)
std::atomic<unsigned> unansweredInARow{0};  // see req_unanswered_in_a_row
std::atomic<uint64_t> unfitAnswers{0}, unwantedAnswers{0}, barriersSent{0}, barriersFailed{0};

// A barrier ping: F0 04 with the token in the first 32-bit word and the mark
// 0xFFB4 and the context's index in the second. ping_turnaround sends
// microseconds below 1000000 there, so its pings never look like one.
constexpr uint8_t kBarrierMark0 = 0xB4, kBarrierMark1 = 0xFF;
constexpr size_t kPingLength = 10;

}  // namespace

RequestContext::RequestContext(uint8_t type, uint8_t command, int timeout) : timeoutSeconds(timeout) {
  request[0] = type;
  request[1] = command;
}

RequestContext& request_context(ReqId id) {
  // Static, made ready once (C++ guarantees one initialisation across threads).
  // Every fixed command waits 1 s; send_req sets its own time-out per call.
  static RequestContext contexts[] = {
      {0xF2, 0x00, 1},                                                                  // SendReq
      {0xF0, 0x01, 1}, {0xF0, 0x02, 1}, {0xF0, 0x04, 1}, {0xF0, 0x05, 1}, {0xF0, 0x06, 1},  // MDIO, ping, SMI
      {0xF0, 0x08, 1}, {0xF0, 0x09, 1},                                                 // E2P write, read
      {0xF0, 0x41, 1}, {0xF0, 0x42, 1}, {0xF0, 0x47, 1}, {0xF0, 0x48, 1},               // bit timing, filters
      {0xF0, 0x49, 1}, {0xF0, 0x4A, 1}, {0xF0, 0x4B, 1}, {0xF0, 0x4C, 1},               // trace, CAN mode
      {0xF0, 0x50, 1}, {0xF0, 0x51, 1},                                                 // CAN reset, apply
      {0xF0, 0x52, 1}, {0xF0, 0x53, 1}, {0xF0, 0x60, 1}, {0xF0, 0x61, 1},               // sleep, pulse
      {0xF0, 0x62, 1}, {0x60, 0x62, 1},                                                 // wake source
      {0x60, 0x80, 1}, {0x60, 0x81, 1}, {0x60, 0x82, 1}, {0x60, 0x83, 1},               // versions
      {0x50, 0x10, 1}, {0x50, 0x20, 1}, {0x50, 0x2F, 1}, {0x50, 0x30, 1},               // power, boot flag, wake-up
  };
  static_assert(sizeof(contexts) / sizeof(contexts[0]) == static_cast<size_t>(ReqId::Count),
                "one context per kind of request");
  return contexts[static_cast<size_t>(id)];
}

void req_set_second_for_testing(std::chrono::milliseconds second) { secondMs.store(second.count()); }
std::chrono::milliseconds req_second() { return std::chrono::milliseconds(secondMs.load()); }

namespace {

size_t IndexOf(const RequestContext& ctx) { return static_cast<size_t>(&ctx - &request_context(ReqId::SendReq)); }

// After a time-out: a ping with a token of its own, waited for on this
// context's answer lock. While it is out no request waits on the context, so
// every answer that comes before its echo is dropped.
bool PassBarrier(RequestContext& ctx, std::chrono::steady_clock::time_point deadline) {
  uint32_t token = ++lastBarrier;
  if (token == 0) token = ++lastBarrier;  // 0 means no barrier
  uint8_t ping[kPingLength] = {0xF0,
                               0x04,
                               static_cast<uint8_t>(token),
                               static_cast<uint8_t>(token >> 8),
                               static_cast<uint8_t>(token >> 16),
                               static_cast<uint8_t>(token >> 24),
                               static_cast<uint8_t>(IndexOf(ctx)),
                               0,
                               kBarrierMark0,
                               kBarrierMark1};
  ++barriersSent;
  std::unique_lock<std::mutex> lock(ctx.answerLock);
  ctx.barrierToken = token;
  ctx.barrierPassed = false;
  // A ping the converter refused is never echoed.
  const bool passed = hdlc_tx_frame(ping, sizeof ping) &&
                      ctx.answerSignal.wait_until(lock, deadline, [&ctx] { return ctx.barrierPassed; });
  ctx.barrierToken = 0;
  if (!passed) ++barriersFailed;
  return passed;
}

}  // namespace

void req_link_reset() {
  ++linkNumber;
  unansweredInARow = 0;
}

unsigned req_unanswered_in_a_row() { return unansweredInARow.load(); }

int req_transact(RequestContext& ctx) {
  // One deadline for the barrier and the request together.
  const auto deadline = std::chrono::steady_clock::now() + req_second() * ctx.timeoutSeconds;
  if (ctx.resync && ctx.resyncLink == linkNumber.load()) {
    if (!PassBarrier(ctx, deadline)) {
      ++unansweredInARow;
      return kReqTimeout;
    }
  }
  ctx.resync = false;
  std::unique_lock<std::mutex> lock(ctx.answerLock);
  ctx.arrived = false;
  ctx.answerLength = 0;
  ctx.waiting = true;
  const uint32_t payload = std::min<uint32_t>(ctx.payloadLength, kMaxData);
  // The link the frame goes out on (a reset may have come during the barrier).
  const uint32_t link = linkNumber.load();
  // A request the converter refused (it is lost) gets no answer: it fails
  // now, not at its deadline. Part of it may have gone out, so it counts as
  // timed out and the next request passes a barrier all the same.
  const bool sent = hdlc_tx_frame(ctx.request, static_cast<uint8_t>(payload + 2));
  const bool arrived = sent && ctx.answerSignal.wait_until(lock, deadline, [&ctx] { return ctx.arrived; });
  ctx.waiting = false;  // from here on the answer stays as it is while the caller reads it
  if (!arrived) {
    ctx.resync = true;
    ctx.resyncLink = link;  // its answer can come only on the link it was sent on
    ++unansweredInARow;
  } else {
    unansweredInARow = 0;
  }
  return arrived ? kReqOk : kReqTimeout;
}

int req_transact_with(RequestContext& ctx, const uint8_t* data, uint32_t length) {
  length = std::min<uint32_t>(length, kMaxData);
  if (length > 0) std::memcpy(ctx.request + 2, data, length);
  ctx.payloadLength = length;
  return req_transact(ctx);
}

void req_complete(RequestContext& ctx, const uint8_t* message, size_t length) {
  if (length > kMaxMessage) return;  // no message of the link is longer
  {
    std::lock_guard<std::mutex> lock(ctx.answerLock);
    if (!ctx.waiting || ctx.arrived) {
      ++unwantedAnswers;
      return;
    }
    // The request stays as it is while it waits; the requester wrote it
    // before it took this lock to set waiting.
    if (!answer_fits(ctx.request, std::min<uint32_t>(ctx.payloadLength, kMaxData), ctx.answerTakes, message,
                     length)) {
      ++unfitAnswers;
      return;
    }
    std::memcpy(ctx.answer, message, length);
    ctx.answerLength = length;
    ctx.arrived = true;
  }
  ctx.answerSignal.notify_all();
}

bool req_barrier_answer(const uint8_t* message, size_t length) {
  // Bytes after the ping's eight may be anything, as after the last byte read of any answer.
  if (length < kPingLength || message[8] != kBarrierMark0 || message[9] != kBarrierMark1) return false;
  const size_t index = message[6];
  if (index >= static_cast<size_t>(ReqId::Count)) return true;  // marked, but of no context: dropped
  RequestContext& ctx = request_context(static_cast<ReqId>(index));
  const uint32_t token = static_cast<uint32_t>(message[2]) | static_cast<uint32_t>(message[3]) << 8 |
                         static_cast<uint32_t>(message[4]) << 16 | static_cast<uint32_t>(message[5]) << 24;
  {
    std::lock_guard<std::mutex> lock(ctx.answerLock);
    if (ctx.barrierToken == 0 || ctx.barrierToken != token) return true;  // an older barrier's echo
    ctx.barrierPassed = true;
  }
  ctx.answerSignal.notify_all();
  return true;
}

ReqStats req_stats() {
  return ReqStats{unfitAnswers.load(), unwantedAnswers.load(), barriersSent.load(), barriersFailed.load()};
}

namespace {

int RefuseSize(unsigned size) {
  qelgui::platform::StdPrintf(qelgui::platform::StdStream::Err, "size > max_payload (%d)\n", size);
  return -1;
}

void PutLe16(uint8_t* p, uint16_t v) {
  p[0] = static_cast<uint8_t>(v & 0xFF);
  p[1] = static_cast<uint8_t>(v >> 8);
}

}  // namespace

int send_req(uint8_t command, int timeoutSeconds, const void* sendData, uint16_t sendLength, void* receiveData,
             uint16_t receiveLength) {
  if (sendLength + 4 > static_cast<int>(kMaxData) || receiveLength + 4 > static_cast<int>(kMaxData)) return 0;
  RequestContext& ctx = request_context(ReqId::SendReq);
  {
    std::lock_guard<std::mutex> transaction(ctx.transaction);
    ctx.request[1] = command;
    ctx.timeoutSeconds = std::max(timeoutSeconds, 1);
    ctx.answerTakes = 2u + receiveLength;
    uint8_t data[kMaxData];
    PutLe16(data, sendLength);
    PutLe16(data + 2, receiveLength);
    if (sendLength > 0) std::memcpy(data + 4, sendData, sendLength);
    if (req_transact_with(ctx, data, sendLength + 4u) == kReqOk) {
      // Only an answer that holds the asked length is taken (req_complete).
      if (ctx.answerLength < 2u + receiveLength) return 0;
      if (receiveLength > 0) std::memcpy(receiveData, ctx.answer + 2, receiveLength);
      return 1;
    }
  }
  // Printed only once the context is free again: the standard output may
  // make its writer wait (a console window busy with a flood), and a thread
  // that waits there must hold nothing another request needs.
  qelgui::platform::StdOut("** send_req failed\n");
  return 0;
}

int e2p_read(uint16_t address, uint8_t* destination, uint16_t* length) {
  if (*length > kMaxPayload) return RefuseSize(*length);  // more would not fit in one answer
  RequestContext& ctx = request_context(ReqId::E2pRead);
  std::lock_guard<std::mutex> transaction(ctx.transaction);
  uint8_t data[3];
  PutLe16(data, address);
  data[2] = static_cast<uint8_t>(*length);
  ctx.answerTakes = 5;  // the count; req_complete also wants the bytes to copy
  if (req_transact_with(ctx, data, sizeof data) != kReqOk) return kReqTimeout;
  if (ctx.answerLength < 5) return kReqTimeout;  // no count: not an answer we can use
  // The answer holds the bytes it reports, as far as they were wanted
  // (req_complete); copy no more than was wanted.
  const size_t reported = ctx.answer[4];
  const size_t held = ctx.answerLength - 5;
  const size_t copied = std::min({reported, static_cast<size_t>(*length), held});
  std::memcpy(destination, ctx.answer + 5, copied);
  *length = static_cast<uint16_t>(copied);
  return kReqOk;
}

namespace {

// One E2P write on the write context; *length in: bytes to write, out: the count the box reported.
int WriteOnce(uint16_t address, const uint8_t* source, uint16_t* length) {
  RequestContext& ctx = request_context(ReqId::E2pWrite);
  std::lock_guard<std::mutex> transaction(ctx.transaction);
  uint8_t data[3 + kMaxPayload];
  PutLe16(data, address);
  data[2] = static_cast<uint8_t>(*length);
  std::memcpy(data + 3, source, *length);
  ctx.answerTakes = 5;  // the count written
  if (req_transact_with(ctx, data, 3u + *length) != kReqOk) return kReqTimeout;
  if (ctx.answerLength < 5) return kReqTimeout;
  *length = ctx.answer[4];
  return kReqOk;
}

}  // namespace

int e2p_write(uint16_t address, const uint8_t* source, uint16_t* length) {
  if (*length > kMaxPayload) return RefuseSize(*length);
  return WriteOnce(address, source, length);
}

int e2p_write_chunked(const uint8_t* source, uint16_t address, uint16_t length) {
  // The box may write less than a piece; the next piece is then the size it managed.
  uint16_t chunk = 15;
  while (length > 15) {
    if (chunk > kMaxPayload) return RefuseSize(chunk);
    uint16_t count = chunk;
    if (WriteOnce(address, source, &count) != kReqOk) return -1;
    // A count of 0 would never end; one above the piece would run past the block.
    if (count == 0 || count > chunk) return -1;
    address = static_cast<uint16_t>(address + count);
    source += count;
    length = static_cast<uint16_t>(length - count);
    chunk = count;
  }
  uint16_t count = length;
  if (WriteOnce(address, source, &count) != kReqOk) return -1;
  return count == length ? 0 : -1;
}
