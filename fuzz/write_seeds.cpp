// Writes the fuzz seed corpora from the test fixtures: every fixture as a
// firmware file into the first folder, and every fixture's program text (and
// a few hand-made texts) into the second.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/firmware/fixtures.h"

namespace {

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s <firmware file folder> <program text folder>\n", argv[0]);
    return 2;
  }
  const std::filesystem::path files = argv[1];
  const std::filesystem::path texts = argv[2];
  std::filesystem::create_directories(files);
  std::filesystem::create_directories(texts);
  try {
    for (const std::string& name : qelgui::testing::firmwareFixtureNames()) {
      const auto fixture = qelgui::testing::writeFirmwareFixture(name, files.string());
      writeFile(texts / (name + ".hex"), fixture.programText);
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  writeFile(texts / "segments.hex",
            ":020000021000EC\n:0100000001FE\n:020000023000CC\n:01FFFF00A55C\n:00000001FF\n");
  writeFile(texts / "end_first.hex", ":00000001FF\n:10000000000102030405060708090A0B0C0D0E0F78");
  writeFile(files / "continued.iff",
            "[Version]\nTR_SYSTEM = 'ZOLT; Quillon' \\\n  # \nBL_VERSION = v1a2b\n"
            "BUILD_VERSION = v0.0.9.60\nBUILD_DATUM = 2014/5/21\n[Program:hex]\n[Program]\n"
            ":0100000001FE\n[program]\n:00000001FF\nkey =\nother = \"\"\n");
  return 0;
}
