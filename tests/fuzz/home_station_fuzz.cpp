// Arbitrary bytes as the home station file: read from memory on every input,
// and on some inputs loaded from a real file in a scratch directory.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>

#include "stations.h"
#include "storage.h"
#include "storage_test_support.h"

namespace {

using qth::HomeStation;
using namespace qth::testing_support;

void Require(bool holds) {
  if (!holds) std::abort();
}

bool Between(float value, float low, float high) {
  return value >= low && value <= high;
}

bool MinutesOrSeconds(float value) {
  return Between(value, 0, 59.99f);
}

// The entry form ends an angle at the first part typed with a decimal point
// and leaves the parts after it at 0.
void CheckPartsAfterAPoint(float degrees, float minutes, float seconds) {
  if (std::floor(degrees) != degrees) Require(minutes == 0 && seconds == 0);
  if (std::floor(minutes) != minutes) Require(seconds == 0);
}

// A record the store screen could have made: anything else would reach the
// screens and the distance computation unchecked. Its locator is the one its
// co-ordinates give, so it is six locator characters and nothing else.
void CheckStorable(const HomeStation& home) {
  Require(home.Known);
  Require(home.LatDegrees >= 0 && home.LatDegrees < 90);
  Require(MinutesOrSeconds(home.LatMinutes) && MinutesOrSeconds(home.LatSeconds));
  CheckPartsAfterAPoint(home.LatDegrees, home.LatMinutes, home.LatSeconds);
  Require(home.LatHemisphere == "N" || home.LatHemisphere == "S");
  Require(Between(home.LonDegrees, 0, 180));
  Require(MinutesOrSeconds(home.LonMinutes) && MinutesOrSeconds(home.LonSeconds));
  CheckPartsAfterAPoint(home.LonDegrees, home.LonMinutes, home.LonSeconds);
  Require(home.LonHemisphere == "E" || home.LonHemisphere == "W");
  Require(home.Locator == qth::PositionToLocator(qth::HomeStationPosition(home)));
}

// The reader takes more than the writer gives (commas, other blanks, any
// header, exponents, digits beyond seven, no last line end, anything after
// byte 26), so an accepted file need not be the text of its record. What
// holds: that text is accepted too, and reading and writing it again
// changes no byte, so the file settles after one store.
void CheckWrittenAgain(const HomeStation& home) {
  const std::string text = qth::HomeStationFileText(home);
  HomeStation again;
  Require(qth::ReadHomeStationText(text, again));
  CheckStorable(again);
  Require(qth::HomeStationFileText(again) == text);
}

// Loading reads the file and never changes it, nor leaves anything beside it.
void CheckLoad(std::string_view bytes, const HomeStation& read) {
  static const ScratchDirectory dir;
  const std::filesystem::path file = dir.path() / qth::HomeStationFileName;
  std::ofstream(file, std::ios::binary | std::ios::trunc).write(bytes.data(), bytes.size());
  HomeStation loaded;
  loaded.Known = true;
  qth::LoadHomeStation(loaded, file);
  Require(SameRecord(loaded, read));
  Require(loaded.OnDisc == read.Known);
  Require(ReadBytes(file) == bytes);
  Require(EntriesOf(dir.path()) == std::set<std::string>{qth::HomeStationFileName});
}

// The loader stops reading a file at this size.
constexpr std::size_t LoaderReadsAtMost = 64 * 1024;

bool SomeInput(std::string_view bytes) {
  std::uint32_t hash = 2166136261u;
  for (char ch : bytes) hash = (hash ^ static_cast<unsigned char>(ch)) * 16777619u;
  return hash % 8 == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const HomeStation before{true, 1, 2, 3, "S", 4, 5, 6, "W", "AA00AA"};
  HomeStation home = before;
  bool accepted = qth::ReadHomeStationText(bytes, home);
  if (accepted) {
    CheckStorable(home);
    CheckWrittenAgain(home);
  } else {
    // A file that cannot be used must not leave half a station behind.
    Require(SameRecord(home, before));
    home = HomeStation{};
  }
  if (size <= LoaderReadsAtMost && (accepted || SomeInput(bytes))) CheckLoad(bytes, home);
  return 0;
}
