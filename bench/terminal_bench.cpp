// The terminal's costs: how fast keys are decoded, and how many bytes the
// terminal adapter sends to draw the menu and to answer keystrokes.
#include <benchmark/benchmark.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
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

// The terminal types measured, with the most bytes the first menu and each
// return to it may cost at 80x25 in UTF-8.
struct TermGoal {
  const char* term;
  std::size_t menuBytes;
};
constexpr TermGoal Goals[] = {
    {"xterm-256color", 1600}, {"linux", 1600}, {"tmux-256color", 4400}, {"screen", 4400}};
constexpr std::size_t DigitGoal = 1;
// A serial line at 9600 baud with one start and one stop bit carries 960
// bytes a second.
constexpr double BytesPerSecondAt9600Baud = 960;

// The adapter as the program sees it, but stopped when the program waits
// for a key that will not come: every key typed, the screen complete.
class UntilIdle : public qth::Terminal {
 public:
  UntilIdle(qth::Terminal& inner, int outputFd) : inner_(inner), outputFd_(outputFd) {}
  void TakeKeys(std::deque<qth::KeyEvent>& into) override {
    inner_.TakeKeys(held_);
    for (auto& key : held_) into.push_back(std::move(key));
    held_.clear();
  }
  void Wait(std::optional<qth::Millis> deadline) override {
    if (deadline) return inner_.Wait(deadline);
    // A moment for the keys still on their way, and for the cursor.
    inner_.Wait(inner_.Now() + qth::Millis{5});
    inner_.TakeKeys(held_);
    if (!held_.empty()) return;
    sent_ = static_cast<std::size_t>(lseek(outputFd_, 0, SEEK_END));
    throw qth::ProgramExit{0};
  }
  qth::Millis Now() override { return inner_.Now(); }
  void Present(const qth::ScreenModel& screen, int row, int column) override {
    inner_.Present(screen, row, column);
  }
  void Bell() override { inner_.Bell(); }
  std::size_t Sent() const { return sent_; }

 private:
  qth::Terminal& inner_;
  int outputFd_;
  std::deque<qth::KeyEvent> held_;
  std::size_t sent_ = 0;
};

// Runs the program on a terminal of type `term` and 80x25 whose keyboard
// has sent `keys`; returns the bytes sent until the program waits for more.
std::size_t BytesSentFor(const std::string& keys, const char* term = "xterm-256color") {
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  int input[2];
  if (pipe(input) != 0) return 0;
  [[maybe_unused]] auto written = write(input[1], keys.data(), keys.size());
  int output = memfd_create("terminal", 0);
  std::size_t sent = 0;
  {
    std::string error;
    auto terminal = qth::MakeTtyTerminalOn(input[0], output, term, error);
    if (terminal) {
      UntilIdle idle(*terminal, output);
      qth::Console console(idle);
      auto home = std::filesystem::temp_directory_path() /
                  ("qthgrids-bench-" + std::to_string(getpid()) + ".dat");
      qth::RunProgram(console, home);
      std::filesystem::remove(home);
      sent = idle.Sent();
    }
  }
  close(output);
  close(input[0]);
  close(input[1]);
  return sent;
}

// Bytes for `keys`, typed once `before` has been typed.
std::size_t BytesFor(const std::string& keys, const std::string& before, const char* term) {
  return BytesSentFor(before + keys, term) - BytesSentFor(before, term);
}

void ReportAgainstGoal(benchmark::State& state, std::size_t bytes, std::size_t goal) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["goal"] = static_cast<double>(goal);
  if (bytes > goal) state.SkipWithError("more bytes than the goal");
}

// The first complete menu, from the terminal's set-up to the cursor
// waiting for an option, and what it takes at 9600 baud.
void FirstMenuBytes(benchmark::State& state, const TermGoal& goal) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BytesSentFor("", goal.term);
  state.counters["seconds_at_9600_baud"] = static_cast<double>(bytes) / BytesPerSecondAt9600Baud;
  ReportAgainstGoal(state, bytes, goal.menuBytes);
}

// Back to the menu from the last information page, and from the run-again
// prompt after option 2's result.
void MenuReturnBytes(benchmark::State& state, const TermGoal& goal, const std::string& before) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BytesFor("x", before, goal.term);
  ReportAgainstGoal(state, bytes, goal.menuBytes);
}

// A digit in option 1's degrees field: one byte, with the field's colours
// made ready while the program waited.
void DigitBytes(benchmark::State& state, const TermGoal& goal) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BytesFor("5", "1", goal.term);
  ReportAgainstGoal(state, bytes, DigitGoal);
}

const bool Registered = [] {
  for (const TermGoal& goal : Goals) {
    std::string term = goal.term;
    benchmark::RegisterBenchmark(("BM_FirstMenuBytes/" + term).c_str(), FirstMenuBytes, goal)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MenuReturnBytes/info_pages/" + term).c_str(), MenuReturnBytes,
                                 goal, std::string("6xx"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_MenuReturnBytes/run_again/" + term).c_str(), MenuReturnBytes,
                                 goal, std::string("2qf22me"))
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark(("BM_DigitInNumberFieldBytes/" + term).c_str(), DigitBytes, goal)
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

// Bytes per keystroke for `keys`, typed once `before` has been typed at
// the menu, with TERM=xterm-256color.
void KeystrokeBytes(benchmark::State& state, const std::string& keys,
                    const std::string& before = "") {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BytesFor(keys, before, "xterm-256color");
  state.counters["bytes_per_key"] = static_cast<double>(bytes) / static_cast<double>(keys.size());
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
