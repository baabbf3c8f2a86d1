#include <bit>
#include <cstdint>
#include <cstring>

#include "queries.h"
#include "storage.h"

namespace qth {
namespace {

// Why the stored home station cannot be had, in the words of a message.
std::string Unusable(const HomeStationFileBytes& read) {
  const std::string name = HomeStationFileName;
  switch (read.outcome) {
    case HomeStationFileBytes::Absent:
      return "there is no " + name + " in this directory";
    case HomeStationFileBytes::NotRegular:
      return name + " is not a regular file";
    default:
      return name + " cannot be read: " + FileErrorText(read.error);
  }
}

std::optional<PathEnd> ReadStoredHome(std::string& failure) {
  // Read as the full screen reads it, but never made.
  const HomeStationFileBytes read = ReadHomeStationBytes(HomeStationFileName, false);
  if (read.outcome != HomeStationFileBytes::Read) {
    failure = Unusable(read);
    return std::nullopt;
  }
  if (HoldsNoStation(read.bytes)) {
    failure = std::string("no home station is stored in ") + HomeStationFileName;
    return std::nullopt;
  }
  HomeStation home;
  if (!ReadHomeStationText(read.bytes, home)) {
    failure = std::string(HomeStationFileName) + " holds no usable home station";
    return std::nullopt;
  }
  return PathEnd{HomeStationPosition(home), home.Locator};
}

bool SameBits(const Position& a, const Position& b) {
  return std::bit_cast<std::uint64_t>(a.lat) == std::bit_cast<std::uint64_t>(b.lat) &&
         std::bit_cast<std::uint64_t>(a.lon) == std::bit_cast<std::uint64_t>(b.lon);
}

}  // namespace

const std::optional<PathEnd>& HomeStationOnce::Get() {
  std::call_once(read_, [this] { home_ = ReadStoredHome(failure_); });
  return home_;
}

const PathEnd& QueryContext::Home() {
  const std::optional<PathEnd>& home = home_.Get();
  if (!home)
    FailQuery("no home station: " + home_.Failure() +
              "; give both stations, or store yours with option 5 of the full screen "
              "(qthgrids alone)");
  return *home;
}

// A log of contacts from one station repeats its home; the first half of
// the path is then worked once.
const PathStart& QueryContext::PathFrom(const Position& home) {
  if (!lastHome_ || !SameBits(*lastHome_, home)) {
    lastPath_ = BeginPathResult(home);
    lastHome_ = home;
  }
  return lastPath_;
}

// Two stations in one place are 0 km apart, and the long path is once
// round the great ellipse; the computation gives both, and the bearing it
// gives has no meaning.
PathFigures QueryContext::Path(const Position& from, const Position& to) {
  const PathResult result = options_.arithmetic == Arithmetic::Shortcuts
                                ? FinishPathResult(PathFrom(from), to)
                                : ExtendedPathResult(from, to);
  return {result, !SamePlace(from, to)};
}

}  // namespace qth
