/*
 * Routes debug text to a sink a test has set, or else to syslog.
 */
#include "platform/debug_sink.h"

#include <syslog.h>

#include <mutex>

namespace qelgui::platform {
namespace {
std::mutex sinkLock;  // guards sink
DebugSink sink;
}  // namespace

void DebugOutput(const char* text) {
  {
    std::lock_guard<std::mutex> lock(sinkLock);
    if (sink) {
      // The sink runs with the lock held, so it must not call DebugOutput or
      // SetDebugSinkForTesting.
      sink(text);
      return;
    }
  }
  // Reached only with no sink set, after the lock is released.
  syslog(LOG_DEBUG, "%s", text);
}

void SetDebugSinkForTesting(DebugSink newSink) {
  std::lock_guard<std::mutex> lock(sinkLock);
  sink = std::move(newSink);
}

}  // namespace qelgui::platform
