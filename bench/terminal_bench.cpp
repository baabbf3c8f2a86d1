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
#include <vector>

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
  std::size_t returnBytes;
};
constexpr TermGoal Goals[] = {{"xterm-256color", 1200, 1200},
                              {"linux", 1200, 1200},
                              {"tmux-256color", 2800, 1700},
                              {"screen", 2800, 1700}};
constexpr std::size_t DigitGoal = 1;
// A serial line at 9600 baud with one start and one stop bit carries 960
// bytes a second.
constexpr double BytesPerSecondAt9600Baud = 960;

// The adapter as the program sees it, with a typist who types the next key
// only once the program waits for one, as a person answers what the screen
// shows, and who notes how many bytes had been sent by then. With no key
// left the program is stopped.
class Typist : public qth::Terminal {
 public:
  Typist(qth::Terminal& inner, int keyboardFd, int outputFd, std::string keys)
      : inner_(inner), keyboardFd_(keyboardFd), outputFd_(outputFd), keys_(std::move(keys)) {}
  void TakeKeys(std::deque<qth::KeyEvent>& into) override { inner_.TakeKeys(into); }
  void Wait(std::optional<qth::Millis> deadline) override {
    if (deadline) return inner_.Wait(deadline);
    // A moment for the screen to go out and the cursor to settle.
    inner_.Wait(inner_.Now() + qth::Millis{5});
    marks_.push_back(static_cast<std::size_t>(lseek(outputFd_, 0, SEEK_END)));
    if (typed_ == keys_.size()) throw qth::ProgramExit{0};
    [[maybe_unused]] auto written = write(keyboardFd_, &keys_[typed_++], 1);
  }
  qth::Millis Now() override { return inner_.Now(); }
  void Present(const qth::ScreenModel& screen, int row, int column) override {
    inner_.Present(screen, row, column);
  }
  void Bell() override { inner_.Bell(); }
  // The bytes sent by each wait for a key: the first menu's, then after
  // each key typed.
  const std::vector<std::size_t>& Marks() const { return marks_; }

 private:
  qth::Terminal& inner_;
  int keyboardFd_, outputFd_;
  std::string keys_;
  std::size_t typed_ = 0;
  std::vector<std::size_t> marks_;
};

// Runs the program on a terminal of type `term` and 80x25, `keys` typed one
// at a time; returns the bytes sent by each wait for a key.
std::vector<std::size_t> BytesSentFor(const std::string& keys,
                                      const char* term = "xterm-256color") {
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  // The terminal's own palette, whatever the environment of the run says.
  unsetenv("COLORTERM");
  unsetenv("NO_COLOR");
  int input[2];
  if (pipe(input) != 0) return {};
  int output = memfd_create("terminal", 0);
  std::vector<std::size_t> marks;
  {
    std::string error;
    auto terminal = qth::MakeTtyTerminalOn(input[0], output, term, error);
    if (terminal) {
      Typist typist(*terminal, input[1], output, keys);
      qth::Console console(typist);
      auto home = std::filesystem::temp_directory_path() /
                  ("qthgrids-bench-" + std::to_string(getpid()) + ".dat");
      qth::RunProgram(console, home);
      std::filesystem::remove(home);
      marks = typist.Marks();
    }
  }
  close(output);
  close(input[0]);
  close(input[1]);
  return marks;
}

// Bytes for `keys`, typed once `before` has been typed.
std::size_t BytesFor(const std::string& keys, const std::string& before, const char* term) {
  std::vector<std::size_t> marks = BytesSentFor(before + keys, term);
  if (marks.size() != before.size() + keys.size() + 1) return 0;
  return marks.back() - marks[before.size()];
}

void ReportAgainstGoal(benchmark::State& state, std::size_t bytes, std::size_t goal) {
  state.counters["bytes"] = static_cast<double>(bytes);
  state.counters["goal"] = static_cast<double>(goal);
  if (bytes == 0 || bytes > goal) state.SkipWithError("no bytes, or more than the goal");
}

// The first complete menu, from the terminal's set-up to the cursor
// waiting for an option, and what it takes at 9600 baud.
void FirstMenuBytes(benchmark::State& state, const TermGoal& goal) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BytesSentFor("", goal.term).at(0);
  state.counters["seconds_at_9600_baud"] = static_cast<double>(bytes) / BytesPerSecondAt9600Baud;
  ReportAgainstGoal(state, bytes, goal.menuBytes);
}

// Back to the menu from the last information page, and from the run-again
// prompt after option 2's result.
void MenuReturnBytes(benchmark::State& state, const TermGoal& goal, const std::string& before) {
  std::size_t bytes = 0;
  for (auto _ : state) bytes = BytesFor("x", before, goal.term);
  ReportAgainstGoal(state, bytes, goal.returnBytes);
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
