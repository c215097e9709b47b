#include "console/command_loop.h"

#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "device/update_guard.h"
#include "platform/std_output.h"

namespace qelgui::cli {

const CommandWord kCommandWords[] = {
    {"ping", 2, process_cmd_ping, true, false},
    {"version", 2, process_cmd_version, true, false},
    {"sreg", 2, process_cmd_sreg, true, false},
    {"mreg", 2, process_cmd_mreg, true, false},
    {"power", 3, process_cmd_power, true, false},
    {"reset", 2, process_cmd_reset, true, false},
    {"creset", 2, process_cmd_creset, true, false},
    {"cbus", 2, process_cmd_cbus, true, false},
    {"eep", 2, process_cmd_eep, true, false},
    {"e2p", 2, process_cmd_eep, true, false},
    {"sniff", 2, process_cmd_sniff, true, false},
    {"mib", 3, process_cmd_mib, true, false},
    {"wup", 2, process_cmd_wup, true, false},
    {"cfg", 2, process_cmd_cfg, true, false},
    {"echo", 2, process_cmd_echo, true, false},
    {"mac", 2, process_cmd_mac, true, false},
    {"hdlc", 2, process_cmd_hdlc, true, false},
    {"raw", 2, process_cmd_hdlc, true, false},
    {"canmode", 2, process_cmd_canmode, true, false},
    {"tab", 2, process_cmd_ind_tab, true, false},
    {"pvlan", 2, process_cmd_pvlan, true, false},
    {"smac", 2, process_cmd_smac, true, false},
    {"vlan", 2, process_cmd_vlan, true, false},
    {"port", 3, process_cmd_port, false, false},
    {"test", 4, process_cmd_test, true, true},
    {"help", 2, process_cmd_help, false, false},
};
const size_t kCommandWordCount = sizeof kCommandWords / sizeof kCommandWords[0];

int process_cmd_port(const char*, const ConsoleIo&) { return -1; }

int process_cmd_help(const char*, const ConsoleIo& io) {
  std::fputs(kHelpText, io.out);
  return 0;
}

const CommandWord* FindCommand(const char* word) {
  for (const CommandWord& c : kCommandWords) {
    if (SamePrefix(word, c.word, c.minLength)) return &c;
  }
  return nullptr;
}

CommandLoop::CommandLoop(FILE* in, FILE* out, FILE* err) : in_(in), io_{out, err} {}

bool CommandLoop::Step() {
  std::fputs("# ", io_.out);
  std::fflush(io_.out);
  char line[kMaxCommandLine + 1];
  if (std::fgets(line, sizeof line, in_) == nullptr) return false;
  RunLine(line);
  return true;
}

void CommandLoop::Run() {
  while (Step()) {
  }
}

void CommandLoop::RunLine(char* line) {
  static const char kBlanks[] = " \t\r\n";
  char* word = line + std::strspn(line, kBlanks);
  if (*word == '\0') return;
  char* stop = word + std::strcspn(word, kBlanks);
  char* arg = nullptr;
  if (*stop != '\0') {
    *stop = '\0';
    arg = stop + 1;
    // Trailing line ends and blanks go; leading blanks stay.
    size_t n = std::strlen(arg);
    while (n > 0 && (arg[n - 1] == '\r' || arg[n - 1] == '\n' || arg[n - 1] == ' ')) arg[--n] = '\0';
    if (n == 0) arg = nullptr;
  }
  const CommandWord* command = FindCommand(word);
  if (command == nullptr) return;
  int result;
  if (command->touchesLink && zolt::FirmwareUpdateGuard::Running()) {
    // Frames now would go into the boot loader's link, and a reset or a
    // CBUS pin would break the programming.
    std::fprintf(io_.err, "%s: refused while a firmware update is running\n", command->word);
    result = -1;
  } else {
    result = command->handler(arg, io_);
  }
  std::fflush(io_.out);
  std::fflush(io_.err);
  if (!command->keepsResult) {
    lastResult_ = result;
    lastWord_ = word;
  }
}

bool ConsoleHandler(unsigned long controlType) {
  // Called on the window's thread: it must not wait for its own window.
  platform::StdPrintf(platform::StdStream::Out, "ConsoleHandler called (%08lX)\n", controlType & 0xFFFFFFFFUL);
  return true;
}

namespace {
std::atomic<int> threadsStarted{0};
}  // namespace

void StartConsoleThread() {
  ++threadsStarted;
  std::thread([] {
    // Its output is the user's and arrives whole: it waits for the window
    // as for a terminal (it holds nothing the window's thread needs then).
    platform::MarkThreadMayWaitForStdStreams();
    CommandLoop loop(stdin, stdout, stderr);
    loop.Run();
    // The input ended (its writer went away): wait, without spinning, for
    // the process to end.
    for (;;) pause();
  }).detach();
}

int ConsoleThreadsStarted() { return threadsStarted.load(); }

}  // namespace qelgui::cli
