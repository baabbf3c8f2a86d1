// A scratch directory per test, and the record of the Melbourne station that
// most cases use.
#pragma once

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "storage.h"

namespace qth::testing_support {

inline std::filesystem::path MakeScratchDirectory() {
  static int counter = 0;
  auto dir = std::filesystem::temp_directory_path() /
             ("qth_storage_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  return dir;
}

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void WriteBytes(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

inline std::set<std::string> EntriesOf(const std::filesystem::path& dir) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

inline HomeStation Melbourne() {
  return {true, 37, 48, 30, "S", 144, 58, 0, "E", "QF22LE"};
}

inline const std::string Header =
    std::string("QTHGRIDS VER. 3 ") + static_cast<char>(150) + " HOME STATION DATA FILE";

// The file as the store screen writes it for Melbourne.
inline std::string MelbourneFile() {
  const std::string b11(11, ' ');
  return Header + "\r\n" + " 37" + b11 + " 48" + b11 + " 30" + b11 + "S\r\n" + " 144" +
         std::string(10, ' ') + " 58" + b11 + " 0" + std::string(12, ' ') + "E\r\n" + "QF22LE\r\n";
}

class ScratchDirectory {
 public:
  ScratchDirectory() : path_(MakeScratchDirectory()) {}
  ~ScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const char* name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline bool SameRecord(const HomeStation& a, const HomeStation& b) {
  return a.Known == b.Known && a.LatDegrees == b.LatDegrees && a.LatMinutes == b.LatMinutes &&
         a.LatSeconds == b.LatSeconds && a.LatHemisphere == b.LatHemisphere &&
         a.LonDegrees == b.LonDegrees && a.LonMinutes == b.LonMinutes &&
         a.LonSeconds == b.LonSeconds && a.LonHemisphere == b.LonHemisphere &&
         a.Locator == b.Locator;
}

// Files limited to a few bytes while it lives, the way a full disc cuts a
// write short; root cannot override this limit as it can permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

}  // namespace qth::testing_support
