// A scratch directory per test, and the record of the Melbourne station that
// most cases use.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "storage.h"
#include "temporary_directory.h"

namespace qth::testing_support {

// A file that cannot be opened gives an empty string, the same as an empty file. Binary mode keeps
// CR LF and byte 26 as they are on Windows.
inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Replaces any earlier content. The temporary stream closes at the end of the statement, so the
// bytes are written out before the caller goes on; a failed write is not reported.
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
  // Each number is padded to 14 columns: " 37" needs 11 blanks, " 144" 10 and " 0" 12. The whole
  // file is 42 + 45 + 45 + 8 = 140 bytes.
  const std::string b11(11, ' ');
  return Header + "\r\n" + " 37" + b11 + " 48" + b11 + " 30" + b11 + "S\r\n" + " 144" +
         std::string(10, ' ') + " 58" + b11 + " 0" + std::string(12, ' ') + "E\r\n" + "QF22LE\r\n";
}

class ScratchDirectory {
 public:
  const std::filesystem::path& path() const { return directory_.Path(); }
  std::filesystem::path operator/(const char* name) const { return directory_.Path() / name; }

 private:
  TemporaryDirectory directory_{"qth-storage"};
};

// Compares the floats exactly and leaves out OnDisc, so a loaded record can equal one that was
// never stored.
inline bool SameRecord(const HomeStation& a, const HomeStation& b) {
  return a.Known == b.Known && a.LatDegrees == b.LatDegrees && a.LatMinutes == b.LatMinutes &&
         a.LatSeconds == b.LatSeconds && a.LatHemisphere == b.LatHemisphere &&
         a.LonDegrees == b.LonDegrees && a.LonMinutes == b.LonMinutes &&
         a.LonSeconds == b.LonSeconds && a.LonHemisphere == b.LonHemisphere &&
         a.Locator == b.Locator;
}

}  // namespace qth::testing_support
