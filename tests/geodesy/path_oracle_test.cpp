// The faster distance evaluation against the extended-precision reference,
// result for result and bit for bit, on millions of seeded pairs of
// positions as the entry forms produce them. QTH_ORACLE_PAIRS sets the
// number of pairs and QTH_ORACLE_THREADS the threads. The run ends with a
// digest of every pair and of the results the program gives for it, the
// same for any number of threads, so that builds for other systems can be
// held to this one's digits. Each chunk of pairs is worked again several
// at a time, and must give the same bits.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "fast_path.h"
#include "geodesy.h"
#include "whole_path.h"

namespace qth {
namespace {

// Unoptimised and sanitised builds run far slower; they check fewer pairs.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::uint64_t kDefaultPairs = 200'000;
#elif !defined(__OPTIMIZE__)
constexpr std::uint64_t kDefaultPairs = 1'000'000;
#else
constexpr std::uint64_t kDefaultPairs = 10'000'000;
#endif
constexpr unsigned kDefaultThreads = 4;
// Also the unit of work a thread takes. Changing it or the seed changes the pairs drawn, and with
// them the digest.
constexpr std::uint64_t kChunk = 1 << 15;  // pairs drawn from one seed
constexpr std::uint64_t kSeed = 20260101;
constexpr std::size_t kExamplesKept = 10;

// Hundredths of a second of arc.
constexpr std::int64_t kHundredthsPerSecond = 100;
// Positions are drawn as whole numbers of hundredths, so offsets, mirroring and wrapping are exact
// until FromHundredths converts them.
constexpr std::int64_t kQuarterTurn = 324000 * kHundredthsPerSecond;
constexpr std::int64_t kHalfTurn = 648000 * kHundredthsPerSecond;
constexpr std::int64_t kOneDegree = 3600 * kHundredthsPerSecond;

// An unset or empty variable gives the fallback, while text that does not begin with a number
// gives 0.
std::uint64_t FromEnvironment(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

// As the coordinate form builds it: whole degrees and minutes, and the
// seconds held in single precision, summed in extended precision.
ArcSeconds FromHundredths(std::int64_t h) {
  // The sign is set aside so that both hemispheres split alike. For -12345 the whole seconds are
  // 123, which gives 2 minutes and 3.45 seconds, and the sum is negated at the end.
  const std::int64_t a = h < 0 ? -h : h;
  const std::int64_t whole = a / kHundredthsPerSecond;
  // Rounding to float here is part of the input being imitated: 3.45 has no exact float, and the
  // small error stays in the position.
  const float seconds = static_cast<float>(static_cast<double>(whole % 60) +
                                           static_cast<double>(a % kHundredthsPerSecond) / 100);
  const long double total =
      static_cast<long double>(seconds) + 60.0L * (whole / 60 % 60) + 3600.0L * (whole / 3600);
  return static_cast<ArcSeconds>(h < 0 ? -total : total);
}

// The families of pairs: the first is spread evenly over the globe, the
// others crowd the places where the evaluation is least well conditioned.
enum class Kind { Anywhere, NearPole, Equator, Antipodal, SameMeridian, NearlyIdentical, Count };
// The names and the shares below are indexed by Kind and must keep its order. A missing entry
// would still compile, leaving a null name or a share of 0.
constexpr std::array<const char*, static_cast<std::size_t>(Kind::Count)> kKindNames{
    "anywhere",         "near a pole",   "on the equator",
    "nearly antipodal", "same meridian", "nearly identical"};
// Out of 100 pairs.
constexpr std::array<int, static_cast<std::size_t>(Kind::Count)> kKindShares{70, 6, 6, 6, 6, 6};

// All draws come from one generator, so the number and order of calls decide every later pair.
// Adding or moving a draw changes the digest. The standard fixes the engine's numbers but not how
// the distributions use them, so the pairs depend on the standard library as well.
class PairSource {
 public:
  explicit PairSource(std::uint64_t seed) : rng_(seed) {}

  Kind NextKind() {
    int pick = Uniform(0, 99);
    // Walks down the shares, taking off each one passed: a pick of 73 leaves 3 after the first 70,
    // and 3 is below 6, so the pair is near a pole.
    for (std::size_t k = 0; k < kKindShares.size(); ++k) {
      if (pick < kKindShares[k]) return static_cast<Kind>(k);
      pick -= kKindShares[k];
    }
    return Kind::Anywhere;
  }

  // Home and DX in hundredths of a second, latitude first.
  std::array<std::int64_t, 4> Next(Kind kind) {
    // All four are drawn for every kind, and the cases below then replace what they need.
    std::int64_t lat1 = Latitude(), lon1 = Longitude();
    std::int64_t lat2 = Latitude(), lon2 = Longitude();
    switch (kind) {
      case Kind::Anywhere:
      case Kind::Count:
        break;
      case Kind::NearPole:
        lat1 = NearPole();
        // Half of these pairs have both ends near a pole, each end choosing its pole separately.
        if (Uniform(0, 1)) lat2 = NearPole();
        break;
      case Kind::Equator:
        lat1 = 0;
        if (Uniform(0, 1)) lat2 = 0;
        // Lets DX be the end on the equator at times, as otherwise home would be there in every
        // pair of this kind.
        if (Uniform(0, 3) == 0) std::swap(lat1, lat2);
        break;
      case Kind::Antipodal:
        lat2 = -lat1 + Nudge(3);
        // The half turn is taken towards zero, so before the nudge the longitude is still in
        // range. Each nudge is at most 1000 hundredths, or 10 seconds.
        lon2 = lon1 + (lon1 > 0 ? -kHalfTurn : kHalfTurn) + Nudge(3);
        break;
      case Kind::SameMeridian:
        // The opposite meridian counts as well, since a path to it runs over a pole.
        lon2 = Uniform(0, 1) ? lon1 : lon1 + (lon1 > 0 ? -kHalfTurn : kHalfTurn);
        break;
      case Kind::NearlyIdentical:
        // Nudges reach 100000 hundredths, about 17 minutes of arc, and when both are zero the two
        // positions are identical.
        lat2 = lat1 + Nudge(5);
        lon2 = lon1 + Nudge(5);
        break;
    }
    return {ClampLat(lat1), ClampLon(lon1), ClampLat(lat2), ClampLon(lon2)};
  }

 private:
  std::int64_t Uniform(std::int64_t low, std::int64_t high) {
    return std::uniform_int_distribution<std::int64_t>(low, high)(rng_);
  }

  // Whole seconds or hundredths, even odds.
  std::int64_t Resolution(std::int64_t h) {
    return Uniform(0, 1) ? h : h / kHundredthsPerSecond * kHundredthsPerSecond;
  }

  // Evenly over the globe's area.
  std::int64_t Latitude() {
    // Equal steps in the sine of the latitude cover equal areas of a sphere. A draw of 0.5 gives
    // 30 degrees, a third of the quarter turn.
    const double s = std::uniform_real_distribution<double>(-1, 1)(rng_);
    return Resolution(std::llround(std::asin(s) / (std::acos(-1.0) / 2) * kQuarterTurn));
  }

  std::int64_t Longitude() { return Resolution(Uniform(-kHalfTurn, kHalfTurn)); }

  std::int64_t NearPole() {
    const std::int64_t lat = kQuarterTurn - Resolution(Uniform(0, kOneDegree));
    return Uniform(0, 1) ? lat : -lat;
  }

  // A small offset of up to 10^digits hundredths, zero now and then.
  std::int64_t Nudge(int digits) {
    // The power of ten is drawn first, so tiny offsets come up as often as large ones: with 3
    // digits the reach is 1, 10, 100 or 1000.
    const std::int64_t reach = static_cast<std::int64_t>(std::pow(10, Uniform(0, digits)));
    return Uniform(0, 4) == 0 ? 0 : Uniform(-reach, reach);
  }

  // A latitude nudged past a pole stops at the pole instead of coming down the other side.
  static std::int64_t ClampLat(std::int64_t h) {
    return std::clamp(h, -kQuarterTurn, kQuarterTurn);
  }

  // Longitude wraps where latitude stops: 5 hundredths past 180 east becomes 5 short of 180 west.
  // One turn is enough, as callers exceed the half turn by a nudge at most.
  static std::int64_t ClampLon(std::int64_t h) {
    if (h > kHalfTurn) return h - 2 * kHalfTurn;
    if (h < -kHalfTurn) return h + 2 * kHalfTurn;
    return h;
  }

  std::mt19937_64 rng_;
};

// Comparing bits is stricter than comparing values: it tells 0 from -0, and a NaN can match
// itself.
bool SameBits(const PathResult& a, const PathResult& b) {
  auto bits = [](float f) { return std::bit_cast<std::uint32_t>(f); };
  return bits(a.shortPath) == bits(b.shortPath) && bits(a.longPath) == bits(b.longPath) &&
         bits(a.bearing) == bits(b.bearing);
}

std::string Describe(const Position& home, const Position& dx, const PathResult& fast,
                     const PathResult& reference) {
  char text[256];
  // Hexadecimal floats show every bit, so a reported pair can be entered again exactly.
  std::snprintf(text, sizeof text, "home %a %a dx %a %a: %a %a %a, reference %a %a %a", home.lat,
                home.lon, dx.lat, dx.lon, fast.shortPath, fast.longPath, fast.bearing,
                reference.shortPath, reference.longPath, reference.bearing);
  return text;
}

// Counts how often the fast route gave no result at the home step or at the DX step. One pair can
// count in both.
struct KindTally {
  std::uint64_t pairs = 0;
  std::uint64_t homeFallbacks = 0;
  std::uint64_t dxFallbacks = 0;
};

// FNV-1a over 64 bits.
class Digest {
 public:
  // Bytes are taken by shifting, lowest first, so the byte order of the machine has no effect.
  void Add(std::uint64_t word) {
    for (int i = 0; i < 8; ++i, word >>= 8) value_ = (value_ ^ (word & 0xff)) * kPrime;
  }
  void Add(float f) { Add(std::uint64_t{std::bit_cast<std::uint32_t>(f)}); }
  std::uint64_t Value() const { return value_; }

 private:
  static constexpr std::uint64_t kPrime = 0x100000001b3;
  std::uint64_t value_ = 0xcbf29ce484222325;
};

// Each worker fills one of its own without locking and merges it into the total when it has run
// out of chunks.
struct Tally {
  std::array<KindTally, static_cast<std::size_t>(Kind::Count)> kinds{};
  std::uint64_t mismatches = 0;
  std::vector<std::string> examples;
  // Each chunk's digest, by chunk, so that the threads' order is no matter.
  std::vector<std::pair<std::uint64_t, std::uint64_t>> digests;

  void Add(const Tally& other) {
    for (std::size_t k = 0; k < kinds.size(); ++k) {
      kinds[k].pairs += other.kinds[k].pairs;
      kinds[k].homeFallbacks += other.kinds[k].homeFallbacks;
      kinds[k].dxFallbacks += other.kinds[k].dxFallbacks;
    }
    mismatches += other.mismatches;
    for (const auto& e : other.examples)
      if (examples.size() < kExamplesKept) examples.push_back(e);
    digests.insert(digests.end(), other.digests.begin(), other.digests.end());
  }

  std::uint64_t WholeDigest() {
    // Chunk numbers are unique and compared first, so sorting restores one fixed order before the
    // digests are combined.
    std::sort(digests.begin(), digests.end());
    Digest whole;
    for (const auto& chunk : digests) whole.Add(chunk.second);
    return whole.Value();
  }
};

// The pairs of a chunk several at a time, as a batch works them, give
// each pair's results bit for bit, and their distances alone, as a log
// works them, each pair's distances.
void CheckAtATime(const std::vector<Position>& homes, const std::vector<Position>& dxs,
                  const std::vector<PathResult>& results, Tally& tally) {
  std::vector<PathStart> starts(homes.size());
  BeginPathResults(homes, starts);
  std::vector<PathResult> atATime(homes.size()), distances(homes.size());
  FinishPathResults(starts, dxs, atATime);
  FinishPathDistances(starts, dxs, distances);
  for (std::size_t i = 0; i < homes.size(); ++i) {
    // The distances alone leave the bearing 0.
    PathResult distancesOnly = results[i];
    distancesOnly.bearing = 0;
    for (const auto& [name, result, expected] :
         {std::tuple{"at a time", atATime[i], results[i]},
          std::tuple{"distances at a time", distances[i], distancesOnly}})
      if (!SameBits(result, expected)) {
        ++tally.mismatches;
        if (tally.examples.size() < kExamplesKept)
          tally.examples.push_back(std::string(name) + ": " +
                                   Describe(homes[i], dxs[i], result, expected));
      }
  }
}

void CheckChunk(std::uint64_t chunk, std::uint64_t count, Tally& tally) {
  PairSource source(kSeed + chunk);
  Digest digest;
  std::vector<Position> homes, dxs;
  std::vector<PathResult> results;
  for (std::uint64_t i = 0; i < count; ++i) {
    const Kind kind = source.NextKind();
    const auto h = source.Next(kind);
    for (const std::int64_t part : h) digest.Add(static_cast<std::uint64_t>(part));
    const Position home{FromHundredths(h[0]), FromHundredths(h[1])};
    const Position dx{FromHundredths(h[2]), FromHundredths(h[3])};
    const PathResult fast = ComputePathResult(home, dx);
    const PathResult reference = ExtendedPathResult(home, dx);
    homes.push_back(home);
    dxs.push_back(dx);
    results.push_back(fast);
    digest.Add(fast.shortPath);
    digest.Add(fast.longPath);
    digest.Add(fast.bearing);
    KindTally& k = tally.kinds[static_cast<std::size_t>(kind)];
    ++k.pairs;
    const auto fastHome = FastBeginPathResult(home);
    if (!fastHome) ++k.homeFallbacks;
    if (!FastFinishPathResult(fastHome ? *fastHome : BeginPathResult(home), dx)) ++k.dxFallbacks;
    if (!SameBits(fast, reference)) {
      ++tally.mismatches;
      if (tally.examples.size() < kExamplesKept)
        tally.examples.push_back(Describe(home, dx, fast, reference));
    }
  }
  CheckAtATime(homes, dxs, results, tally);
  tally.digests.emplace_back(chunk, digest.Value());
}

Tally CheckPairs(std::uint64_t pairs, unsigned threads) {
  // Rounds up so that a remainder gets a chunk: 10,000,000 pairs make 306, the last with 5,760
  // pairs.
  const std::uint64_t chunks = (pairs + kChunk - 1) / kChunk;
  std::atomic<std::uint64_t> next{0};
  std::mutex merge;
  Tally total;
  std::vector<std::thread> workers;
  for (unsigned t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      Tally mine;
      // The atomic increment hands out each chunk once. A worker stops at the first number past
      // the end.
      for (std::uint64_t c; (c = next++) < chunks;)
        CheckChunk(c, std::min(kChunk, pairs - c * kChunk), mine);
      const std::lock_guard<std::mutex> lock(merge);
      total.Add(mine);
    });
  }
  // The workers hold references to locals of this function, so all must be joined before it
  // returns.
  for (auto& w : workers) w.join();
  return total;
}

double Percent(std::uint64_t part, std::uint64_t whole) {
  // A short run may draw no pair of some kind, which then shows as 0 instead of dividing by zero.
  return whole ? 100.0 * static_cast<double>(part) / static_cast<double>(whole) : 0;
}

void Report(Tally& tally) {
  KindTally all;
  std::printf("%-18s %12s %14s %14s\n", "pairs", "checked", "home fell back", "dx fell back");
  for (std::size_t k = 0; k < tally.kinds.size(); ++k) {
    const KindTally& t = tally.kinds[k];
    std::printf("%-18s %12llu %13.4f%% %13.4f%%\n", kKindNames[k],
                static_cast<unsigned long long>(t.pairs), Percent(t.homeFallbacks, t.pairs),
                Percent(t.dxFallbacks, t.pairs));
    // The last row's percentages come from summed counts, since averaging the rows would ignore
    // their different sizes.
    all.pairs += t.pairs;
    all.homeFallbacks += t.homeFallbacks;
    all.dxFallbacks += t.dxFallbacks;
  }
  std::printf("%-18s %12llu %13.4f%% %13.4f%%\n", "all", static_cast<unsigned long long>(all.pairs),
              Percent(all.homeFallbacks, all.pairs), Percent(all.dxFallbacks, all.pairs));
  std::printf("digest of the pairs and results: %016llx\n",
              static_cast<unsigned long long>(tally.WholeDigest()));
  ::testing::Test::RecordProperty("pairs", std::to_string(all.pairs));
  ::testing::Test::RecordProperty("home_fallback_percent",
                                  std::to_string(Percent(all.homeFallbacks, all.pairs)));
  ::testing::Test::RecordProperty("dx_fallback_percent",
                                  std::to_string(Percent(all.dxFallbacks, all.pairs)));
}

TEST(FastPathOracle, EveryResultBitForBitAsTheReference) {
  const std::uint64_t pairs = FromEnvironment("QTH_ORACLE_PAIRS", kDefaultPairs);
  // The processor count may be reported as 0, and the variable may be set to 0; the lower bound of
  // 1 keeps a worker running in both cases.
  const unsigned threads = static_cast<unsigned>(std::max<std::uint64_t>(
      1, FromEnvironment("QTH_ORACLE_THREADS",
                         std::min(kDefaultThreads, std::thread::hardware_concurrency()))));
  Tally tally = CheckPairs(pairs, threads);
  // Reported before the checks, so a failing run prints its digest too.
  Report(tally);
  // This count covers every mismatch, while the failures added below describe only the examples
  // kept.
  EXPECT_EQ(tally.mismatches, 0u);
  for (const auto& e : tally.examples) ADD_FAILURE() << e;
}

}  // namespace
}  // namespace qth
