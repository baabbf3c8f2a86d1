#include <algorithm>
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

// A log of contacts from one station, or from a few in turn, repeats its
// homes; the first half of the path is then worked once for each.
const PathStart& QueryContext::PathFrom(const Position& home) {
  for (std::size_t i = 0; i < knownCount_; ++i)
    if (SameBits(knownStarts_[i].home, home)) return knownStarts_[i].start;
  const std::size_t slot = nextKnown_;
  Remember(home, BeginPathResult(home));
  return knownStarts_[slot].start;
}

void QueryContext::Remember(const Position& home, const PathStart& start) {
  knownStarts_[nextKnown_] = {home, start};
  nextKnown_ = (nextKnown_ + 1) % KnownStarts;
  knownCount_ = std::min(knownCount_ + 1, KnownStarts);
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

// As one at a time would, but the homes not among the last few are first
// remembered as waiting, then begun together, then every path finished
// together.
void QueryContext::Paths(std::span<PathQuery> queries, bool withBearings) {
  if (options_.arithmetic != Arithmetic::Shortcuts) {
    for (PathQuery& query : queries) query.figures = Path(query.from.position, query.to.position);
    return;
  }
  homes_.clear();
  dxs_.clear();
  unknown_.clear();
  starts_.resize(queries.size());
  for (std::size_t i = 0; i < queries.size(); ++i) {
    const Position& home = queries[i].from.position;
    dxs_.push_back(queries[i].to.position);
    std::size_t known = 0;
    while (known < knownCount_ && !SameBits(knownStarts_[known].home, home)) ++known;
    if (known == knownCount_) {
      // Remember fills the slot at nextKnown_.
      known = nextKnown_;
      Remember(home, {});
      knownStarts_[known].waiting = homes_.size();
      homes_.push_back(home);
    }
    const KnownStart& slot = knownStarts_[known];
    unknown_.push_back(slot.waiting);
    if (slot.waiting == KnownStart::NotWaiting) starts_[i] = slot.start;
  }
  newStarts_.resize(homes_.size());
  BeginPathResults(homes_, newStarts_);
  for (std::size_t i = 0; i < queries.size(); ++i)
    if (unknown_[i] != KnownStart::NotWaiting) starts_[i] = newStarts_[unknown_[i]];
  for (KnownStart& slot : knownStarts_)
    if (slot.waiting != KnownStart::NotWaiting) {
      slot.start = newStarts_[slot.waiting];
      slot.waiting = KnownStart::NotWaiting;
    }
  results_.resize(queries.size());
  if (withBearings) {
    FinishPathResults(starts_, dxs_, results_);
  } else {
    FinishPathDistances(starts_, dxs_, results_);
  }
  for (std::size_t i = 0; i < queries.size(); ++i)
    queries[i].figures = {results_[i], !SamePlace(queries[i].from.position, dxs_[i])};
}

}  // namespace qth
