// Where diagnostic text goes: the stand-in for the debugger output. By default
// syslog at debug priority (never the terminal: standard output belongs to the
// management console); tests capture it.
#pragma once

#include <functional>
#include <string>

namespace qelgui::platform {

void DebugOutput(const char* text);

using DebugSink = std::function<void(const std::string& text)>;
// Test hook: routes debug output to the sink (an empty sink restores syslog).
void SetDebugSinkForTesting(DebugSink sink);

}  // namespace qelgui::platform
