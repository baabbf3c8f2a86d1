// What every log format writes its output through, and what they share;
// not offered outside this folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

namespace qth::logs {

// A file that takes the place of another only once it is whole: written
// under a temporary name beside it, flushed to the disc, then renamed over
// it, so that a reader finds the old file or the whole new one. Dropped
// unfinished, or the program ended by a signal on the way (SIGINT, SIGTERM,
// SIGHUP on Unix), the temporary goes and the old file stays as it was. The
// messages name the file and the system's reason. One file a platform.
class ReplacementFile {
 public:
  ReplacementFile() = default;
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;
  ~ReplacementFile();
  bool Open(const std::filesystem::path& file, std::string& error);
  bool Write(std::string_view bytes, std::string& error);
  bool Finish(std::string& error);

 private:
  std::filesystem::path file_, temporary_;
  std::intptr_t handle_ = -1;
};

// Whether standard input is this very file, by whatever name.
bool IsStandardInput(const std::filesystem::path& file);

// A temporary file of the system's own, read and written in binary, for
// what a log holds back: the system removes it when it is closed or the
// program ends, however it ends. Null, with the reason, where none can be
// made. One file a platform.
std::FILE* OpenSpoolFile(std::string& error);

// Arguments arrive as UTF-8 on every system; a path made from plain chars
// would be read in the Windows code page instead, and miss a name beyond
// ASCII.
inline std::filesystem::path PathOfArgument(std::string_view argument) {
  return std::filesystem::path(
      std::u8string(reinterpret_cast<const char8_t*>(argument.data()), argument.size()));
}

// The output file of a log command, given as OUTPUT, opened; refused as
// a usage error where it is the input itself (INPUT, or "-" for standard
// input), by whatever name. Fails the command where it cannot be opened.
void OpenOutputFile(std::string_view input, std::string_view output, ReplacementFile& file);

// The ADIF band (2m, 70cm) a frequency in MHz, as ADIF's FREQ writes it,
// lies in; empty for a frequency in none or no number.
std::string_view BandOfFrequency(std::string_view mhz);

}  // namespace qth::logs
