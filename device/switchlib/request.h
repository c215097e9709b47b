// Synchronous requests: one context per kind of request, the transaction
// that sends and waits, the completion the receive thread performs, the
// generic table request and the E2P block read and write.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

constexpr size_t kMaxMessage = 62;  // type, command and up to 60 data bytes
constexpr size_t kMaxData = 60;
constexpr uint16_t kMaxPayload = 57;  // "max_payload": E2P bytes in one write

constexpr int kReqOk = 0;
constexpr int kReqTimeout = 22;

struct RequestContext {
  RequestContext(uint8_t type, uint8_t command, int timeoutSeconds);

  std::mutex transaction;  // held by the requesting thread for one whole request
  std::mutex answerLock;   // guards arrived, waiting, answer, answerLength and the barrier token fields
  std::condition_variable answerSignal;
  bool arrived = false;
  bool waiting = false;  // a request waits for its answer: only then is an answer stored
  // Set (under the transaction lock) when a request timed out: its answer may
  // still come, so the next request first passes a barrier (see req_transact).
  // It holds only on the link it was set on (resyncLink, see req_link_reset).
  bool resync = false;
  uint32_t resyncLink = 0;
  // Set by the caller with the request (under the transaction lock): the
  // answer bytes, type and command included, that it reads. A shorter answer
  // does not complete the request.
  size_t answerTakes = 2;
  uint32_t barrierToken = 0;  // the barrier ping being waited for, 0 for none
  bool barrierPassed = false;
  int timeoutSeconds;
  uint32_t payloadLength = 0;          // request data bytes after type and command
  uint8_t request[kMaxMessage] = {};   // type, command, data
  uint8_t answer[kMaxMessage] = {};    // as received: type, command, data
  size_t answerLength = 0;             // bytes of answer that the last answer filled
};

// Kinds of request; each has one static context.
enum class ReqId {
  SendReq,
  MdioWrite, MdioRead, Ping, SmiWrite, SmiRead, E2pWrite, E2pRead,
  CanBitTimingSet, CanBitTimingGet, CanFilterSet, CanFilterGet,
  CanTraceStart, CanTraceStop, CanModeSet, CanModeGet, CanHwReset, CanCfgApply,
  LcSleepGet, LcSleepSet, LcPulseGet, LcPulseSet, LcWakeSrcSet, LcWakeSrcGet,
  FwVersion, BuildDate, SystemName, BlVersion,
  EthPower, BootFlagSet, BootFlagClear, Wup,
  Count
};
RequestContext& request_context(ReqId id);

// Caller holds ctx.transaction and has filled request, payloadLength and
// answerTakes. Returns kReqOk when an answer that fits the request arrived,
// kReqTimeout otherwise. After a time-out the next request on the context
// first sends a barrier ping and waits for its echo: the box answers in order,
// so every answer of earlier requests has arrived (and been dropped) by then.
// The barrier and the request share the request's one deadline, so a call
// never blocks longer than its time-out; a barrier not echoed by then fails
// that request (kReqTimeout, nothing sent) and is tried again by the next one.
int req_transact(RequestContext& ctx);
// Caller holds ctx.transaction: copies length data bytes (at most kMaxData)
// into the request, sets the payload length and runs req_transact.
int req_transact_with(RequestContext& ctx, const uint8_t* data, uint32_t length);
// Receive thread: stores an answer (at most kMaxMessage bytes) and wakes the
// waiter, when a request waits, has no answer yet and the answer fits it;
// otherwise the answer is dropped.
void req_complete(RequestContext& ctx, const uint8_t* message, size_t length);
// Receive thread, for an F1 04 answer: true when it is the echo of a barrier
// ping (then it is consumed), false for an answer of ping_turnaround. As with
// every answer, bytes after the ping's eight may be anything.
bool req_barrier_answer(const uint8_t* message, size_t length);

// A new link to a box (a connect): no answer of a request sent before can
// still come, so no context waits for a barrier any more. A box that never
// echoed a barrier is thus not locked out of a context for good.
void req_link_reset();

// Requests in a row, of any thread and context, that the box left
// unanswered (a refused frame and a barrier not echoed count); an answer
// that fits its request, and a connect (req_link_reset), start it again
// from 0. A batch of requests (a page's refresh, a load, a store) stops
// once it reaches kBoxSilentAfter: the box has stopped answering, and each
// further request would only cost its whole time-out. A single missed
// answer costs only its own request.
constexpr unsigned kBoxSilentAfter = 2;
unsigned req_unanswered_in_a_row();
inline bool req_box_silent() { return req_unanswered_in_a_row() >= kBoxSilentAfter; }

// What the link dropped or did to recover, since the process started.
struct ReqStats {
  uint64_t unfit;           // answers that did not fit the waiting request
  uint64_t unwanted;        // answers that came while no request waited
  uint64_t barriers;        // barriers sent after a time-out
  uint64_t barriersFailed;  // barriers not echoed in time
};
ReqStats req_stats();

// Test hook: the length of one time-out "second" (1000 ms in the product).
void req_set_second_for_testing(std::chrono::milliseconds second);
std::chrono::milliseconds req_second();

// Generic table request (type F2, answered by F3 with the same command and
// at least receiveLength data bytes). Returns 1 on success, 0 on failure (a
// length above 56 or no fitting answer).
int send_req(uint8_t command, int timeoutSeconds, const void* sendData, uint16_t sendLength,
             void* receiveData, uint16_t receiveLength);

// E2P block access; length is in/out (wanted / reported by the box).
int e2p_read(uint16_t address, uint8_t* destination, uint16_t* length);
int e2p_write(uint16_t address, const uint8_t* source, uint16_t* length);
int e2p_write_chunked(const uint8_t* source, uint16_t address, uint16_t length);
