// The console's command loop: reads one command line at a time, finds the
// command its first word starts and runs it with the rest of the line.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "console/commands.h"

namespace qelgui::cli {

// Command lines are read in pieces of at most this many characters.
constexpr size_t kMaxCommandLine = 511;

struct CommandWord {
  const char* word;
  size_t minLength;  // a word starts the command when this many characters match
  CommandHandler handler;
  bool touchesLink;  // refused while a firmware update runs
  bool keepsResult;  // the loop does not take its value as the last result
};

// The command words in the order they are tested.
extern const CommandWord kCommandWords[];
extern const size_t kCommandWordCount;

// The command a word starts, or null.
const CommandWord* FindCommand(const char* word);

class CommandLoop {
 public:
  CommandLoop(FILE* in, FILE* out, FILE* err);

  // Prints the prompt, reads one line and runs it; false at the end of input.
  bool Step();
  // Steps until the end of input.
  void Run();
  // Splits one line (as read, line end included) and runs its command.
  void RunLine(char* line);

  int LastResult() const { return lastResult_; }  // -2 before any command ran
  const std::string& LastWord() const { return lastWord_; }

 private:
  FILE* in_;
  ConsoleIo io_;
  int lastResult_ = -2;
  std::string lastWord_;
};

// The console control handler: Ctrl+C (type 0) and Ctrl+Break (type 1) in
// the console window end nothing; the type is printed on standard output.
bool ConsoleHandler(unsigned long controlType);

// The console thread: runs the command loop on standard input, output and
// error, and parks quietly when the input ends. Detached: a thread blocked
// on its input never holds up the program's exit.
void StartConsoleThread();
// Console threads started so far in this process (for tests).
int ConsoleThreadsStarted();

}  // namespace qelgui::cli
