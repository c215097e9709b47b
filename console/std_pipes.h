// The process's standard input, output and error replaced by pipes, so that
// a console window can feed the input and show the output.
#pragma once

namespace qelgui::cli {

class StdPipes {
 public:
  StdPipes() = default;
  StdPipes(const StdPipes&) = delete;
  StdPipes& operator=(const StdPipes&) = delete;
  ~StdPipes();  // restores the streams when still open

  // Makes the pipes and puts them in place of descriptors 0, 1 and 2 (output
  // and error share one pipe, so that their lines keep their order). False,
  // with nothing changed, when that fails.
  bool Open();
  // Puts the saved descriptors back and closes the input's writing end, so
  // that a reader blocked on the input sees its end.
  void Restore();
  // The first half of Restore: puts the saved descriptors back (later writes
  // go where they went before), keeping the pipes' own ends open, so that a
  // writer still inside the output pipe gets through while its reader reads
  // on. Takes no lock of the standard streams before the descriptors are back.
  void PutStreamsBack();
  bool IsOpen() const { return open_; }

  int InputWriter() const { return inputWriter_; }   // what is written here is read on standard input
  int OutputReader() const { return outputReader_; }  // what standard output and error get

  // Test hook: the next Open fails.
  static void FailNextOpenForTesting();

 private:
  bool open_ = false;
  bool streamsBack_ = false;
  int inputWriter_ = -1;
  int outputReader_ = -1;
  int saved_[3] = {-1, -1, -1};
};

}  // namespace qelgui::cli
