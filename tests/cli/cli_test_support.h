// Runs the command line in the test's own process, on strings.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cli.h"
#include "temporary_directory.h"

namespace qth {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// A file's bytes, and a file made of bytes.
inline std::string Contents(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}
inline void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

// The words after the program's name, as the shell would pass them.
inline Outcome RunWords(const std::vector<std::string>& words, const std::string& input = "",
                        Arithmetic arithmetic = Arithmetic::Shortcuts) {
  std::vector<const char*> argv{"qthgrids"};
  for (const std::string& word : words) argv.push_back(word.c_str());
  std::istringstream in(input);
  std::ostringstream out, err;
  Outcome outcome;
  outcome.status =
      RunCommandLine(static_cast<int>(argv.size()), argv.data(), in, out, err, arithmetic);
  outcome.out = out.str();
  outcome.err = err.str();
  return outcome;
}

// A command line split at its blanks.
inline Outcome RunLine(const std::string& line, const std::string& input = "",
                       Arithmetic arithmetic = Arithmetic::Shortcuts) {
  std::vector<std::string> words;
  std::istringstream split(line);
  for (std::string word; split >> word;) words.push_back(word);
  return RunWords(words, input, arithmetic);
}

// The test runs in an empty directory of its own, removed afterwards.
class ScratchDirectory {
 public:
  ScratchDirectory() : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(directory_.Path());
  }
  ~ScratchDirectory() { std::filesystem::current_path(previous_); }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return directory_.Path(); }

 private:
  std::filesystem::path previous_;
  TemporaryDirectory directory_{"qth-cli"};
};

}  // namespace qth
