#include <benchmark/benchmark.h>

#include <cstdio>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>

#include "cli.h"
#include "numbers.h"

namespace {

constexpr int BatchLines = 10000;

// Seeded lines "LAT LON LAT LON" in decimal degrees, as scripts/bench-batch
// makes them.
const std::string& BatchInput() {
  static const std::string input = [] {
    std::mt19937_64 rng(20261223);
    std::uniform_real_distribution<double> lat(-90, 90), lon(-180, 180);
    std::string text;
    char line[128];
    for (int i = 0; i < BatchLines; ++i) {
      std::snprintf(line, sizeof line, "%.6f %.6f %.6f %.6f\n", lat(rng), lon(rng), lat(rng),
                    lon(rng));
      text += line;
    }
    return text;
  }();
  return input;
}

// Output that is counted and dropped, so that the batch is measured and
// not the growth of a string.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<std::size_t>(n);
    return n;
  }
  int_type overflow(int_type ch) override {
    ++bytes;
    return ch;
  }
};

void RunBatch(benchmark::State& state, const char* format, qth::Arithmetic arithmetic) {
  const char* argv[] = {"qthgrids", "path", "-", format};
  for (auto _ : state) {
    std::istringstream in(BatchInput());
    CountingBuffer sink;
    std::ostream out(&sink), err(&sink);
    benchmark::DoNotOptimize(qth::RunCommandLine(4, argv, in, out, err, arithmetic));
  }
  state.SetItemsProcessed(state.iterations() * BatchLines);
}

// The whole batch per line: reading, both halves of the path, the two
// locators and the printing.
void BM_BatchPath(benchmark::State& state) {
  RunBatch(state, "--format=text", {});
}
BENCHMARK(BM_BatchPath)->Unit(benchmark::kMillisecond);

void BM_BatchPathJson(benchmark::State& state) {
  RunBatch(state, "--format=json", {});
}
BENCHMARK(BM_BatchPathJson)->Unit(benchmark::kMillisecond);

// The same with the general routines for reading and printing numbers.
void BM_BatchPathGeneralRoutes(benchmark::State& state) {
  RunBatch(state, "--format=text", qth::Arithmetic::Reference);
}
BENCHMARK(BM_BatchPathGeneralRoutes)->Unit(benchmark::kMillisecond);

// One result through its mask, by the short route and by the expansion.
void MaskEach(benchmark::State& state, std::string (*mask)(float, int)) {
  float value = 12345.6f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(mask(value, 5));
    value += 0.1f;
  }
}
void BM_MaskedNumber(benchmark::State& state) {
  MaskEach(state, qth::MaskedNumber);
}
BENCHMARK(BM_MaskedNumber);
void BM_MaskedNumberByExpansion(benchmark::State& state) {
  MaskEach(state, qth::MaskedNumberByExpansion);
}
BENCHMARK(BM_MaskedNumberByExpansion);

}  // namespace
