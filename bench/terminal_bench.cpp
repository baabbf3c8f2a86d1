// The terminal's costs: how fast keys are decoded, and how many bytes the
// terminal adapter sends to draw the menu and to answer keystrokes.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "shell.h"
#include "terminal.h"

namespace {

// What a user sends in a session: digits and letters for the forms,
// Enter, Backspace, cursor and function keys, Ctrl and Alt keys, and a few
// characters outside ASCII.
std::string TypicalInput() {
  const std::string session =
      "51\r30\r15\rN"
      "\x7f"
      "0\r"
      "\x1b[A\x1b[B\x1b[D\x1b[C"
      "\x1bOP\x1b[15~\x1b[24;5~"
      "JO01\r"
      "\x1b[1;5D\x1b[H\x1b[F"
      "\x03"
      "\x1bx"
      "\xc3\xa9\xc2\xb0"
      "IO91wm\r"
      "\x1b[Z";
  std::string input;
  for (int i = 0; i < 64; ++i) input += session;
  return input;
}

void BM_DecodeKeys(benchmark::State& state) {
  const std::string input = TypicalInput();
  std::size_t keys = 0;
  for (auto _ : state) {
    qth::DecodedKeys decoded = qth::DecodeKeys(input, false, qth::TermFamily::XtermLike);
    keys += decoded.keys.size();
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * input.size()));
  state.SetItemsProcessed(static_cast<std::int64_t>(keys));
}
BENCHMARK(BM_DecodeKeys);

// Runs the program on an xterm-256color of 80x25 whose keyboard sends
// `keys` and then goes away (which ends the run); returns the bytes sent.
std::size_t BytesSentFor(const std::string& keys) {
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  int input[2];
  if (pipe(input) != 0) return 0;
  [[maybe_unused]] auto written = write(input[1], keys.data(), keys.size());
  close(input[1]);
  int output = memfd_create("terminal", 0);
  std::size_t sent = 0;
  {
    std::string error;
    auto terminal = qth::MakeTtyTerminalOn(input[0], output, "xterm-256color", error);
    if (terminal) {
      qth::Console console(*terminal);
      auto home = std::filesystem::temp_directory_path() /
                  ("qthgrids-bench-" + std::to_string(getpid()) + ".dat");
      qth::RunProgram(console, home);
      std::filesystem::remove(home);
      sent = static_cast<std::size_t>(lseek(output, 0, SEEK_END));
    }
  }
  close(output);
  close(input[0]);
  return sent;
}

void BM_FirstMenuBytes(benchmark::State& state) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BytesSentFor("");
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_FirstMenuBytes)->Unit(benchmark::kMillisecond);

// Bytes per keystroke for `keys`, typed once `before` has been typed at
// the menu.
void KeystrokeBytes(benchmark::State& state, const std::string& keys,
                    const std::string& before = "") {
  std::size_t start = 0, total = 0;
  for (auto _ : state) {
    start = BytesSentFor(before);
    total = BytesSentFor(before + keys);
  }
  state.counters["bytes_per_key"] =
      static_cast<double>(total - start) / static_cast<double>(keys.size());
}

// A refused key: only the beep.
void BM_RefusedKeyBytes(benchmark::State& state) {
  KeystrokeBytes(state, "7");
}
BENCHMARK(BM_RefusedKeyBytes)->Unit(benchmark::kMillisecond);

// Option 6: its three pages and the menu drawn again, four keys.
void BM_InfoPagesBytes(benchmark::State& state) {
  KeystrokeBytes(state, "6xxx");
}
BENCHMARK(BM_InfoPagesBytes)->Unit(benchmark::kMillisecond);

// Option 1's degrees field: a digit is echoed in the work area's colours,
// which need no colour change around it.
void BM_DigitInNumberFieldBytes(benchmark::State& state) {
  KeystrokeBytes(state, "51", "1");
}
BENCHMARK(BM_DigitInNumberFieldBytes)->Unit(benchmark::kMillisecond);

// A letter in the degrees field: the bell, and the field emptied.
void BM_RefusedKeyInNumberFieldBytes(benchmark::State& state) {
  KeystrokeBytes(state, "x", "15");
}
BENCHMARK(BM_RefusedKeyInNumberFieldBytes)->Unit(benchmark::kMillisecond);

// RETURN after the degrees: the field closed and the minutes field opened.
void BM_ReturnInNumberFieldBytes(benchmark::State& state) {
  KeystrokeBytes(state, "\r", "151");
}
BENCHMARK(BM_ReturnInNumberFieldBytes)->Unit(benchmark::kMillisecond);

}  // namespace
