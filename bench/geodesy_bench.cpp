#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <numbers>
#include <optional>
#include <random>
#include <vector>

#include "fast_path.h"
#include "geodesy.h"
#include "stations.h"
#include "whole_path.h"

#ifdef QTH_HAVE_GEOGRAPHICLIB
#include <GeographicLib/Geodesic.hpp>
#endif
#ifdef QTH_HAVE_HAMLIB
#include <hamlib/rig.h>
#include <hamlib/rotator.h>
#endif

namespace {

using qth::Position;

struct StationPair {
  Position home, dx;
};

// Whole seconds of arc, spread evenly over the globe's area, within the
// latitudes the entry form accepts. The seed is fixed so that every run
// measures the same pairs.
std::vector<StationPair> RandomPairs(std::size_t count) {
  std::mt19937_64 rng(20261222);
  std::uniform_real_distribution<double> sinLat(-1, 1);
  std::uniform_real_distribution<double> lon(-648000, 648000);
  auto station = [&] {
    const double lat = std::asin(sinLat(rng)) * 648000 / std::numbers::pi;
    return Position{std::clamp(std::round(lat), -323940.0, 323940.0), std::round(lon(rng))};
  };
  std::vector<StationPair> pairs;
  while (pairs.size() < count) {
    const StationPair pair{station(), station()};
    if (!(pair.home == pair.dx)) pairs.push_back(pair);
  }
  return pairs;
}

const std::vector<StationPair>& BenchPairs() {
  static const std::vector<StationPair> pairs = RandomPairs(1024);
  return pairs;
}

// The share of pairs that the faster evaluation hands to the reference, for
// the home half and for the DX half, over more pairs than the timing uses.
struct Fallbacks {
  double home = 0;
  double dx = 0;
};

const Fallbacks& CountedFallbacks() {
  static const Fallbacks shares = [] {
    constexpr std::size_t kCounted = 200000;
    Fallbacks count;
    for (const auto& p : RandomPairs(kCounted)) {
      const auto fastHome = qth::FastBeginPathResult(p.home);
      if (!fastHome) ++count.home;
      if (!qth::FastFinishPathResult(fastHome ? *fastHome : qth::BeginPathResult(p.home), p.dx))
        ++count.dx;
    }
    return Fallbacks{count.home / kCounted, count.dx / kCounted};
  }();
  return shares;
}

// Both halves for each pair, as a batch of lines with two new stations each.
template <typename Compute>
void PathResults(benchmark::State& state, Compute compute) {
  const auto& pairs = BenchPairs();
  std::size_t i = 0;
  for (auto _ : state) {
    const StationPair& p = pairs[i++ % pairs.size()];
    benchmark::DoNotOptimize(compute(p.home, p.dx));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_ComputePathResult(benchmark::State& state) {
  PathResults(state, qth::ComputePathResult);
  state.counters["home_fallback"] = CountedFallbacks().home;
  state.counters["dx_fallback"] = CountedFallbacks().dx;
}
BENCHMARK(BM_ComputePathResult);

// The same pairs several at a time, as the batch works a chunk of lines,
// with the share of pairs whose lanes go one at a time (a decision open, or
// a rare branch), of the DX halves and of the runs to the antipode.
void BM_PathResultsAtATime(benchmark::State& state) {
  const auto& pairs = BenchPairs();
  std::vector<Position> homes, dxs;
  std::vector<qth::RadianPair> radians, antipodes;
  for (const auto& p : pairs) {
    homes.push_back(p.home);
    dxs.push_back(p.dx);
    const double lat = qth::ArcSecondsToRadians(p.home.lat);
    const double lon = qth::ArcSecondsToRadians(p.home.lon);
    radians.push_back(
        {lat, lon, qth::ArcSecondsToRadians(p.dx.lat), qth::ArcSecondsToRadians(p.dx.lon)});
    const Position antipode = qth::AntipodeOf(p.home);
    antipodes.push_back(
        {lat, lon, qth::ArcSecondsToRadians(antipode.lat), qth::ArcSecondsToRadians(antipode.lon)});
  }
  std::vector<qth::PathStart> starts(pairs.size());
  std::vector<qth::PathResult> results(pairs.size());
  for (auto _ : state) {
    qth::BeginPathResults(homes, starts);
    qth::FinishPathResults(starts, dxs, results);
    benchmark::DoNotOptimize(results.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(pairs.size()));
  std::vector<std::optional<qth::EllipsePath>> paths(pairs.size());
  state.counters["lane_fallback"] =
      static_cast<double>(qth::FastGreatEllipsePaths(radians, true, paths)) /
      static_cast<double>(pairs.size());
  state.counters["home_lane_fallback"] =
      static_cast<double>(qth::FastGreatEllipsePaths(antipodes, false, paths)) /
      static_cast<double>(pairs.size());
  state.counters["avx2"] = qth::HasAvx2();
}
BENCHMARK(BM_PathResultsAtATime);

// The reference: every step in extended precision.
void BM_ExtendedPathResult(benchmark::State& state) {
  PathResults(state, qth::ExtendedPathResult);
}
BENCHMARK(BM_ExtendedPathResult);

template <typename Begin>
void BeginPathResults(benchmark::State& state, Begin begin) {
  const auto& pairs = BenchPairs();
  std::size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(begin(pairs[i++ % pairs.size()].home));
  state.SetItemsProcessed(state.iterations());
}

void BM_BeginPathResult(benchmark::State& state) {
  BeginPathResults(state, qth::BeginPathResult);
}
BENCHMARK(BM_BeginPathResult);

void BM_ExtendedBeginPathResult(benchmark::State& state) {
  BeginPathResults(state, qth::ExtendedBeginPathResult);
}
BENCHMARK(BM_ExtendedBeginPathResult);

template <typename Finish>
void FinishPathResults(benchmark::State& state, Finish finish) {
  const auto& pairs = BenchPairs();
  std::vector<qth::PathStart> homes;
  for (const auto& p : pairs) homes.push_back(qth::BeginPathResult(p.home));
  std::size_t i = 0;
  for (auto _ : state) {
    const std::size_t k = i++ % pairs.size();
    benchmark::DoNotOptimize(finish(homes[k], pairs[k].dx));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_FinishPathResult(benchmark::State& state) {
  FinishPathResults(state, qth::FinishPathResult);
}
BENCHMARK(BM_FinishPathResult);

void BM_ExtendedFinishPathResult(benchmark::State& state) {
  FinishPathResults(state, qth::ExtendedFinishPathResult);
}
BENCHMARK(BM_ExtendedFinishPathResult);

void BM_PositionToLocator(benchmark::State& state) {
  const auto& pairs = BenchPairs();
  std::size_t i = 0;
  for (auto _ : state)
    benchmark::DoNotOptimize(qth::PositionToLocator(pairs[i++ % pairs.size()].dx));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PositionToLocator);

#if defined(QTH_HAVE_GEOGRAPHICLIB) || defined(QTH_HAVE_HAMLIB)

// The yardsticks take degrees.
double Degrees(qth::ArcSeconds x) {
  return x / 3600;
}

// Runs `ours` and `theirs` over the same pairs in alternating batches, so
// that both see the same cache and clock conditions, and reports the time per
// call of each and their ratio (above 1: ours is slower).
template <typename Ours, typename Theirs>
void SideBySide(benchmark::State& state, Ours ours, Theirs theirs) {
  using Clock = std::chrono::steady_clock;
  const auto& pairs = BenchPairs();
  double oursNs = 0;
  double theirsNs = 0;
  for (auto _ : state) {
    const auto start = Clock::now();
    for (const auto& p : pairs) ours(p);
    const auto middle = Clock::now();
    for (const auto& p : pairs) theirs(p);
    const auto end = Clock::now();
    oursNs += std::chrono::duration<double, std::nano>(middle - start).count();
    theirsNs += std::chrono::duration<double, std::nano>(end - middle).count();
  }
  const double calls = static_cast<double>(state.iterations()) * pairs.size();
  state.counters["ours_ns"] = oursNs / calls;
  state.counters["theirs_ns"] = theirsNs / calls;
  state.counters["ratio"] = oursNs / theirsNs;
}

void ComputeOurs(const StationPair& p) {
  benchmark::DoNotOptimize(qth::ComputePathResult(p.home, p.dx));
}

#endif

#ifdef QTH_HAVE_GEOGRAPHICLIB

// The same ellipsoid as ours: a = 6378 km, b = 6356 km.
const GeographicLib::Geodesic& OurEllipsoid() {
  static const GeographicLib::Geodesic geodesic(6378000, 1 - 6356.0 / 6378.0);
  return geodesic;
}

void BM_PathVersusGeographicLibInverse(benchmark::State& state) {
  const auto& geodesic = OurEllipsoid();
  SideBySide(state, ComputeOurs, [&](const StationPair& p) {
    double s12, azi1, azi2;
    geodesic.Inverse(Degrees(p.home.lat), Degrees(p.home.lon), Degrees(p.dx.lat), Degrees(p.dx.lon),
                     s12, azi1, azi2);
    benchmark::DoNotOptimize(s12);
    benchmark::DoNotOptimize(azi1);
  });
}
BENCHMARK(BM_PathVersusGeographicLibInverse);

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// How far the great-ellipse short path, as shown to 0.1 km, lies from the
// exact geodesic between the same two points: on our ellipsoid, and on
// WGS84 for comparison with figures quoted against it.
void BM_ShortPathVersusGeodesic(benchmark::State& state) {
  const std::vector<StationPair> pairs = RandomPairs(10000);
  const GeographicLib::Geodesic& wgs84 = GeographicLib::Geodesic::WGS84();
  std::vector<double> ours, againstWgs84;
  for (auto _ : state) {
    ours.clear();
    againstWgs84.clear();
    for (const auto& p : pairs) {
      const double shortM = qth::ComputePathResult(p.home, p.dx).shortPath * 1000.0;
      const double lat1 = Degrees(p.home.lat), lon1 = Degrees(p.home.lon);
      const double lat2 = Degrees(p.dx.lat), lon2 = Degrees(p.dx.lon);
      double s12;
      OurEllipsoid().Inverse(lat1, lon1, lat2, lon2, s12);
      ours.push_back(std::fabs(shortM - s12));
      wgs84.Inverse(lat1, lon1, lat2, lon2, s12);
      againstWgs84.push_back(std::fabs(shortM - s12));
    }
  }
  state.counters["max_m"] = *std::max_element(ours.begin(), ours.end());
  state.counters["median_m"] = Median(ours);
  state.counters["wgs84_max_m"] = *std::max_element(againstWgs84.begin(), againstWgs84.end());
  state.counters["wgs84_median_m"] = Median(againstWgs84);
}
BENCHMARK(BM_ShortPathVersusGeodesic)->Iterations(1)->Unit(benchmark::kMillisecond);

#endif

#ifdef QTH_HAVE_HAMLIB

void BM_PathVersusHamlibQrb(benchmark::State& state) {
  rig_set_debug(RIG_DEBUG_NONE);
  SideBySide(state, ComputeOurs, [](const StationPair& p) {
    double distance, azimuth;
    qrb(Degrees(p.home.lon), Degrees(p.home.lat), Degrees(p.dx.lon), Degrees(p.dx.lat), &distance,
        &azimuth);
    benchmark::DoNotOptimize(distance);
    benchmark::DoNotOptimize(azimuth);
  });
}
BENCHMARK(BM_PathVersusHamlibQrb);

void BM_LocatorVersusHamlib(benchmark::State& state) {
  // Hamlib traces every call unless told not to, which would time the
  // terminal rather than the arithmetic.
  rig_set_debug(RIG_DEBUG_NONE);
  SideBySide(
      state, [](const StationPair& p) { benchmark::DoNotOptimize(qth::PositionToLocator(p.dx)); },
      [](const StationPair& p) {
        char locator[13];
        longlat2locator(Degrees(p.dx.lon), Degrees(p.dx.lat), locator, 3);
        benchmark::DoNotOptimize(locator);
      });
}
BENCHMARK(BM_LocatorVersusHamlib);

#endif

}  // namespace
