// The receive dispatch fed a decoded message of any type, command and length
// (up to the 255 that the frame hook's length can say), both while no request
// waits and while one waits on a context with a request taken from the input:
// nothing is read beyond the message, nothing written beyond a context, and an
// answer is stored only when it fits its request.
//
// Input: [context index][request length][request bytes][message bytes].
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include "device/switchlib/answer_check.h"
#include "device/switchlib/request.h"
#include "device/zolt_device.h"
#include "platform/debug_sink.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    qelgui::platform::SetDebugSinkForTesting([](const std::string&) {});
    qelgui::zolt::ZOLTDevice::GetInstance();
    return true;
  }();
  (void)ready;
  if (size < 2) return 0;
  const size_t index = data[0] % static_cast<size_t>(ReqId::Count);
  const size_t requestLength = std::min<size_t>(data[1] % (kMaxMessage + 1), size - 2);
  const uint8_t* request = data + 2;
  // The message in a buffer of its own size, so a read past it is caught.
  const size_t messageLength = std::min<size_t>(size - 2 - requestLength, 255);
  std::vector<uint8_t> message(data + 2 + requestLength, data + 2 + requestLength + messageLength);

  RequestContext& ctx = request_context(static_cast<ReqId>(index));
  {
    std::lock_guard<std::mutex> lock(ctx.answerLock);
    std::memset(ctx.request, 0, sizeof ctx.request);
    if (requestLength > 0) std::memcpy(ctx.request, request, requestLength);
    ctx.payloadLength = requestLength >= 2 ? static_cast<uint32_t>(requestLength - 2) : 0;
    ctx.waiting = true;
    ctx.arrived = false;
    ctx.answerLength = 0;
  }
  qelgui::zolt::ZOLTDevice::DispatchFrame(message.data(), static_cast<uint8_t>(message.size()));
  {
    std::lock_guard<std::mutex> lock(ctx.answerLock);
    if (ctx.arrived) {
      // Stored: whole, and only when it fits the request.
      if (ctx.answerLength != message.size() || ctx.answerLength > kMaxMessage) std::abort();
      if (std::memcmp(ctx.answer, message.data(), message.size()) != 0) std::abort();
      if (!answer_fits(ctx.request, ctx.payloadLength, ctx.answerTakes, ctx.answer, ctx.answerLength)) std::abort();
    }
    ctx.waiting = false;
    ctx.arrived = false;
  }
  // Nobody waits now: the same message is dropped.
  qelgui::zolt::ZOLTDevice::DispatchFrame(message.data(), static_cast<uint8_t>(message.size()));
  qelgui::zolt::ZOLTDevice::FormatCanTrace(message.data(), message.size());
  return 0;
}
