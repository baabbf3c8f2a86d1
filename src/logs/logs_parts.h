// What every log format writes its output through; not offered outside this
// folder.
#pragma once

#include <cstdint>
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

}  // namespace qth::logs
