// The program's own writes to standard output and standard error: failure
// texts of the link, the box's debug texts, listings of the command layer.
//
// While the console window shows the standard streams, writing to them may
// wait for the window's thread. Only a thread marked as one that may wait
// (the console's command thread, whose output must arrive whole, and which
// waits for the window as it would for a terminal) writes directly; every
// other thread hands its text to one writer thread and goes on at once, so
// that no thread the window's thread may wait for (the receive thread, a
// thread holding a request or the link) ever waits for the window. What
// waits for the writer is bounded: past kStdOutputBound bytes the excess is
// dropped, and a note says how many bytes were lost once there is room.
// With no console window the streams are the process's own and every thread
// writes directly.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace qelgui::platform {

enum class StdStream { Out, Err };

constexpr size_t kStdOutputBound = 1 << 20;

// Writes text to the stream: directly, and flushed, or queued in order as
// said above (the writer thread flushes what it writes).
void StdWrite(StdStream stream, std::string_view text);
inline void StdOut(std::string_view text) { StdWrite(StdStream::Out, text); }
inline void StdErr(std::string_view text) { StdWrite(StdStream::Err, text); }
// Formatted text to the stream, as printf, written as StdWrite does.
void StdPrintf(StdStream stream, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Marks the calling thread, for its life, as one that may wait for the
// standard streams: its text is always written directly.
void MarkThreadMayWaitForStdStreams();
bool ThreadMayWaitForStdStreams();

// On while a console window shows the standard streams: unmarked threads
// then queue their text for the writer thread.
void SetStdOutputQueued(bool queued);
bool StdOutputQueued();

// Waits until the text queued before the call has been written (and
// flushed); false when the deadline passed first.
bool WaitForStdOutputWritten(std::chrono::milliseconds deadline = std::chrono::minutes(1));
// Test hook: the bound of queued text (0 restores kStdOutputBound).
void SetStdOutputBoundForTesting(size_t bytes);

}  // namespace qelgui::platform
