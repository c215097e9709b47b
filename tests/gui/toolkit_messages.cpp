/*
 * Installs a GLib structured-log writer, found at run time through dlsym, that records each error,
 * critical or warning as "domain-LEVEL: message" under a mutex and then hands every entry on to
 * GLib's default writer, so output still appears. RecordToolkitMessages must run first to install
 * it. TakeToolkitMessages empties the record, and the listener calls it at each test's end, adding
 * one failure per message.
 */
#include "tests/gui/toolkit_messages.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <mutex>

namespace qelgui::testing {

namespace {

// GLib's structured log, reached through the symbols loaded with the
// toolkit (its headers are not needed for this much).
struct LogField {
  const char* key;
  const void* value;
  std::ptrdiff_t length;  // -1: value is a NUL-terminated text
};
using LogWriter = int (*)(int level, const LogField* fields, std::size_t count, void* data);
using SetLogWriter = void (*)(LogWriter writer, void* data, void (*destroy)(void*));

// These bits match GLib's level flags for error, critical and warning.
constexpr int kLevelError = 1 << 2;
constexpr int kLevelCritical = 1 << 3;
constexpr int kLevelWarning = 1 << 4;

std::mutex recordMutex;
std::vector<std::string> record;
LogWriter defaultWriter = nullptr;

std::string FieldText(const LogField& field) {
  if (field.value == nullptr) return {};
  const char* text = static_cast<const char*>(field.value);
  // A non-negative length gives the exact byte count, since such a value need not end in a NUL.
  return field.length < 0 ? std::string(text) : std::string(text, static_cast<std::size_t>(field.length));
}

// The most severe bit wins. Writer only calls this when one of the three bits is set.
const char* LevelName(int level) {
  if (level & kLevelError) return "ERROR";
  if (level & kLevelCritical) return "CRITICAL";
  return "WARNING";
}

int Writer(int level, const LogField* fields, std::size_t count, void* data) {
  if (level & (kLevelError | kLevelCritical | kLevelWarning)) {
    std::string domain = "(no domain)";
    std::string message;
    for (std::size_t i = 0; i < count; ++i) {
      // A missing domain field leaves "(no domain)". For example, domain "Gtk" at critical level
      // with text "x" is recorded as "Gtk-CRITICAL: x".
      if (std::strcmp(fields[i].key, "GLIB_DOMAIN") == 0) domain = FieldText(fields[i]);
      if (std::strcmp(fields[i].key, "MESSAGE") == 0) message = FieldText(fields[i]);
    }
    // Held only around the push, because GLib may call the writer from any thread.
    std::lock_guard<std::mutex> lock(recordMutex);
    record.push_back(domain + "-" + LevelName(level) + ": " + message);
  }
  // Every entry, recorded or not, still reaches the default writer, and its result is passed back
  // to GLib.
  return defaultWriter != nullptr ? defaultWriter(level, fields, count, data) : 0;
}

class FailOnToolkitMessages : public ::testing::EmptyTestEventListener {
  // Runs before the result is printed (listeners hear of a test's end in
  // the reverse order of their start).
  void OnTestEnd(const ::testing::TestInfo&) override {
    for (const std::string& message : TakeToolkitMessages()) ADD_FAILURE() << "The toolkit printed " << message;
  }
};

}  // namespace

bool RecordToolkitMessages() {
  auto setWriter = reinterpret_cast<SetLogWriter>(dlsym(RTLD_DEFAULT, "g_log_set_writer_func"));
  defaultWriter = reinterpret_cast<LogWriter>(dlsym(RTLD_DEFAULT, "g_log_writer_default"));
  if (setWriter == nullptr || defaultWriter == nullptr) return false;
  setWriter(Writer, nullptr, nullptr);
  return true;
}

std::vector<std::string> TakeToolkitMessages() {
  std::lock_guard<std::mutex> lock(recordMutex);
  std::vector<std::string> taken;
  // Swapping leaves the record empty, so each message is taken only once.
  taken.swap(record);
  return taken;
}

void FailTestsOnToolkitMessages() {
  ::testing::UnitTest::GetInstance()->listeners().Append(new FailOnToolkitMessages);
}

}  // namespace qelgui::testing
