// What every log format writes its output through, and what they share;
// not offered outside this folder.
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iosfwd>
#include <string>
#include <string_view>

namespace qth::logs {

// The file a command's output goes to, given by name, taking bytes. A
// regular file, or one a link leads to, is replaced only once the output is
// whole: written under a temporary name beside it ("FILE.partial." and six
// letters or digits), held locked, flushed to the disc, then renamed over
// it, so that a reader finds the old file or the whole new one, which keeps
// the old one's owner, group and read and write permissions. Dropped
// unfinished, or the program ended by a signal on the way, the temporary
// goes and the old file stays as it was; one left by a writer that could
// not remove it (killed outright) is removed by the next Open onto the same
// file. A pipe, a character device or a socket, and a name that leads to
// standard output or error, is written straight through. Refused before a
// byte is written: a directory, a file with no write permission or that the
// user may not write, a file with other hard links (replacing it would part
// it from them), and a place where no file can be made. Once a file has
// been opened, a pipe's reader going away or a file-size limit is a write
// error and not the end of the program (on Unix, SIGPIPE and SIGXFSZ are
// ignored to its end). The messages name the file as the user
// gave it, quoted, and the system's reason. One open at a time; one file a
// platform.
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
  std::string name_;                        // as messages give it
  std::filesystem::path file_, temporary_;  // no temporary: written straight through
  std::intptr_t handle_ = -1;
};

// Whether standard input is this very file, by whatever name.
bool IsStandardInput(const std::filesystem::path& file);

// Whether two names lead to one place, whether or not a file is there, as
// the system compares names (Windows in any case).
bool SameFileName(const std::filesystem::path& a, const std::filesystem::path& b);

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

// The input of a log command, given as INPUT: standard input for "-", else
// the file opened into `file`, in binary. Fails the command where it cannot
// be read, a directory named as one.
std::istream& OpenInputFile(std::string_view input, std::istream& standardInput,
                            std::ifstream& file);

// The output file of a log command, given as OUTPUT, opened; refused as
// a usage error where it is the input itself (INPUT, or "-" for standard
// input), by whatever name. Fails the command where it cannot be opened.
void OpenOutputFile(std::string_view input, std::string_view output, ReplacementFile& file);

// The ADIF band (2m, 70cm) a frequency in MHz, as ADIF's FREQ writes it,
// lies in; empty for a frequency in none or no number.
std::string_view BandOfFrequency(std::string_view mhz);
// The place of an ADIF band, named in lower case, from the longest
// wavelength; after every band for a name ADIF does not give.
std::size_t BandRank(std::string_view band);

}  // namespace qth::logs
