#include <benchmark/benchmark.h>

#include "scripted_terminal.h"

namespace {

void BM_StatusLine(benchmark::State& state) {
  qth::ScriptedTerminal term;
  qth::Console console(term);
  console.StatusText = "<RETURN> run again  <ANY OTHER KEY> menu";
  for (auto _ : state) console.DrawStatusLine();
}
BENCHMARK(BM_StatusLine);

}  // namespace
