// The home station: the record and the file "QTHGR30.DAT" that keeps it
// between runs. Nothing here draws or reads keys.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "geodesy.h"

namespace qth {

inline constexpr const char* HomeStationFileName = "QTHGR30.DAT";

struct HomeStation {
  bool Known = false;
  float LatDegrees = 0, LatMinutes = 0, LatSeconds = 0;
  std::string LatHemisphere = "N";
  float LonDegrees = 0, LonMinutes = 0, LonSeconds = 0;
  std::string LonHemisphere = "E";
  std::string Locator;
  // Set when the file holds this very record: loaded from it, or saved to it
  // since. A station whose store failed is known but not on disc.
  bool OnDisc = false;
};

// Creates the file empty when absent and reads it. A file that cannot be
// made or read leaves no home station known. Temporaries that an earlier run
// left behind, and that no running program holds, are removed first.
void LoadHomeStation(HomeStation& home, const std::filesystem::path& file);
// Replaces the file as a whole; false when it could not be written, the old
// file then being left as it was. A file the program may not write into is
// not replaced either: making it read-only keeps it.
bool SaveHomeStationFile(const HomeStation& home, const std::filesystem::path& file);
// The file's bytes for a record, and a record from bytes (false: unusable,
// which is anything the store screen could not have written). OnDisc is
// left clear: the bytes may have come from anywhere. The program writes
// the bytes only through SaveHomeStationFile; they are offered so that the
// tests of every folder write their files exactly as a store would.
std::string HomeStationFileText(const HomeStation& home);
bool ReadHomeStationText(std::string_view bytes, HomeStation& home);

// The file's bytes as the start reads them: a regular file only, and no more
// of it than any home station file could hold. With `create` an absent file
// is made empty first, and only as a plain file of that name, never through a
// link in its place; without it nothing touches the file.
struct HomeStationFileBytes {
  enum Outcome { Read, Absent, Unreadable, NotRegular } outcome = Read;
  std::string bytes;
  int error = 0;  // errno, when Absent or Unreadable
};
HomeStationFileBytes ReadHomeStationBytes(const std::filesystem::path& file, bool create);
// Why the file could not be read, for a message: the system's reason for
// `error`, in errno's words, or Windows' own where errno has none (a file
// that another program holds open is "in use by another program").
std::string FileErrorText(int error);
// An empty file, or one that ends before its first byte, holds no station
// and is no fault.
bool HoldsNoStation(std::string_view bytes);

Position HomeStationPosition(const HomeStation& home);

}  // namespace qth
