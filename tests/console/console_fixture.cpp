/*
 * Runs console command lines through a fresh command loop with descriptors 1 and 2 pointed at
 * temporary files, then reads back what was printed along with the loop's last result and word. A
 * mark into the box's raw host bytes lets Wire return only what came after ClearWire. AddFault
 * turns plain arguments into an emulator fault, and RunTable checks rows of printed text, result
 * and received messages.
 */
#include "tests/console/console_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "console/command_loop.h"

namespace qelgui::testing {

namespace {

std::string Slurp(FILE* f) {
  // The flush and rewind make the read start at the file's beginning and include writes still held
  // in stdio's buffer.
  std::fflush(f);
  std::rewind(f);
  std::string text;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

// Standard output and error go to files while it lives.
class Capture {
 public:
  Capture() {
    // Output still buffered from before goes to the real streams, not into the capture files.
    std::fflush(stdout);
    std::fflush(stderr);
    out_ = std::tmpfile();
    err_ = std::tmpfile();
    // Copies of the real descriptors are kept so Finish can put them back.
    savedOut_ = dup(1);
    savedErr_ = dup(2);
    dup2(fileno(out_), 1);
    dup2(fileno(err_), 2);
  }
  void Finish(Printed& p) {
    // Everything the line printed must reach the files before descriptors 1 and 2 are restored.
    std::fflush(stdout);
    std::fflush(stderr);
    dup2(savedOut_, 1);
    dup2(savedErr_, 2);
    // The saved copies are closed once restored, so each capture leaves no descriptor open.
    close(savedOut_);
    close(savedErr_);
    p.out = Slurp(out_);
    p.err = Slurp(err_);
    std::fclose(out_);
    std::fclose(err_);
  }

 private:
  FILE* out_;
  FILE* err_;
  int savedOut_;
  int savedErr_;
};

}  // namespace

Printed ConsoleFixture::Line(const std::string& line) {
  Printed p;
  // The loop uses the process's own streams, so redirecting descriptors 1 and 2 after it is built
  // still catches its printing. The line gets the newline a read line would end with.
  cli::CommandLoop loop(stdin, stdout, stderr);
  std::string text = line + "\n";
  Capture capture;
  loop.RunLine(text.data());
  capture.Finish(p);
  p.result = loop.LastResult();
  p.word = loop.LastWord();
  return p;
}

Printed ConsoleFixture::Input(const std::string& text) {
  Printed p;
  std::string copy = text;
  // The loop reads from a read-only memory stream over a copy of the text; the copy lives until
  // the stream is closed after the capture.
  FILE* in = fmemopen(copy.data(), copy.size(), "r");
  cli::CommandLoop loop(in, stdout, stderr);
  Capture capture;
  loop.Run();
  capture.Finish(p);
  std::fclose(in);
  p.result = loop.LastResult();
  p.word = loop.LastWord();
  return p;
}

std::vector<uint8_t> ConsoleFixture::Wire() const {
  const std::vector<uint8_t> raw = box_->RawFromHost();
  // If the raw log is shorter than the mark, the result is empty instead of starting past the end.
  return std::vector<uint8_t>(raw.begin() + static_cast<long>(std::min(wireMark_, raw.size())), raw.end());
}

void ConsoleFixture::ClearWire() {
  box_->ClearReceived();
  // The mark is set to the log's current length, so later Wire calls return only bytes written
  // after this point.
  wireMark_ = box_->RawFromHost().size();
}

void ConsoleFixture::AddFault(emu::Fault::Kind kind, int type, int command, std::vector<uint8_t> data,
                              size_t dataOffset, int times, uint8_t value) {
  emu::Fault f;
  f.kind = kind;
  f.type = type;
  f.command = command;
  f.data = std::move(data);
  f.dataOffset = dataOffset;
  f.times = times;
  f.value = value;
  box_->AddFault(f);
}

void ConsoleFixture::RunTable(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    // Received messages are cleared before each row, so sent is compared with that line's messages
    // only.
    box_->ClearReceived();
    const Printed p = Line(c.line);
    EXPECT_EQ(p.out, c.out) << c.line;
    EXPECT_EQ(p.err, c.err) << c.line;
    EXPECT_EQ(p.result, c.result) << c.line;
    std::vector<Bytes> got;
    for (const auto& m : box_->Received()) got.push_back(m.bytes);
    EXPECT_EQ(got, c.sent) << c.line;
  }
}

std::string ReadTestFile(const std::string& name) {
  // A file that cannot be opened gives an empty string.
  std::ifstream file(std::string(ZQ_CONSOLE_TEST_DIR) + "/" + name, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

bool Contains(const std::vector<uint8_t>& haystack, const std::vector<uint8_t>& needle) {
  // An empty needle counts as found in any haystack that is not empty.
  return std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end()) != haystack.end();
}

}  // namespace qelgui::testing
