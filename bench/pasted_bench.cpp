#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

#include "stations.h"

namespace {

// Pasted words put together, n minute marks in one argument: the time grows
// as n does, never as its square.
void PastedMarks(benchmark::State& state) {
  std::string marks;
  for (long i = 0; i < state.range(0); ++i) marks += "1\u2032 ";
  const std::vector<std::string_view> words{marks};
  qth::PastedWords pasted;
  for (auto _ : state) benchmark::DoNotOptimize(pasted.Of(words).size());
  state.SetComplexityN(state.range(0));
}
BENCHMARK(PastedMarks)->RangeMultiplier(4)->Range(1 << 10, 1 << 16)->Complexity(benchmark::oN);

}  // namespace
