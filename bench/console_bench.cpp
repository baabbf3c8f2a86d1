#include <benchmark/benchmark.h>

#include "console.h"

namespace {

// The console's own cost: a terminal that shows nothing and is never typed on.
class UnseenTerminal : public qth::Terminal {
 public:
  void TakeKeys(std::deque<qth::KeyEvent>&) override {}
  void Wait(std::optional<qth::Millis>) override {}
  qth::Millis Now() override { return qth::Millis{0}; }
  void Present(const qth::ScreenModel& screen, int, int) override {
    benchmark::DoNotOptimize(&screen);
  }
  void Bell() override {}
};

void BM_StatusLine(benchmark::State& state) {
  UnseenTerminal term;
  qth::Console console(term);
  console.StatusText = "<RETURN> run again  <ANY OTHER KEY> menu";
  for (auto _ : state) console.DrawStatusLine();
}
BENCHMARK(BM_StatusLine);

}  // namespace
