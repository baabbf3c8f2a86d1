// The screens a person sees on the way through option 6 (the menu, the
// three information pages, the menu again), written cell by cell for
// ncurses_peer: each cell as its Unicode character (four bytes, little
// endian), its foreground and its background (one byte each, the PC's
// colours), row by row. Usage: screen_dump FILE
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "console.h"
#include "shell.h"
#include "terminal.h"

namespace {

// Types the next key each time the program waits for one, keeping the
// screen it waited on; pauses pass at once.
class Recorder : public qth::Terminal {
 public:
  explicit Recorder(std::string keys) : keys_(std::move(keys)) {}
  void TakeKeys(std::deque<qth::KeyEvent>& into) override {
    for (char key : typed_) into.push_back(qth::KeyEvent{qth::KeyCode(1, key)});
    typed_.clear();
  }
  void Wait(std::optional<qth::Millis> deadline) override {
    if (deadline) {
      now_ = std::max(now_, *deadline);
      return;
    }
    screens_.push_back(screen_);
    if (next_ == keys_.size()) throw qth::ProgramExit{0};
    typed_ += keys_[next_++];
  }
  qth::Millis Now() override { return now_; }
  void Present(const qth::ScreenModel& screen, int, int) override { screen_ = screen; }
  void Bell() override {}
  const std::vector<qth::ScreenModel>& Screens() const { return screens_; }

 private:
  std::string keys_, typed_;
  std::size_t next_ = 0;
  qth::Millis now_{0};
  qth::ScreenModel screen_;
  std::vector<qth::ScreenModel> screens_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: screen_dump FILE\n");
    return 2;
  }
  Recorder recorder("6xxx");
  {
    qth::Console console(recorder);
    auto home = std::filesystem::temp_directory_path() /
                ("qthgrids-screens-" + std::to_string(::getpid()) + ".dat");
    try {
      qth::RunProgram(console, home);
    } catch (const qth::ProgramExit&) {
    }
    std::filesystem::remove(home);
  }
  std::FILE* out = std::fopen(argv[1], "wb");
  if (!out) return 1;
  for (const qth::ScreenModel& screen : recorder.Screens())
    for (int row = 1; row <= qth::ScreenRows; ++row)
      for (int column = 1; column <= qth::ScreenColumns; ++column) {
        const qth::Cell& cell = screen.At(row, column);
        std::uint32_t code = qth::Cp437ToUnicode(static_cast<unsigned char>(cell.ch));
        unsigned char bytes[6] = {static_cast<unsigned char>(code),
                                  static_cast<unsigned char>(code >> 8),
                                  static_cast<unsigned char>(code >> 16),
                                  static_cast<unsigned char>(code >> 24),
                                  cell.fg,
                                  cell.bg};
        std::fwrite(bytes, 1, sizeof bytes, out);
      }
  return std::fclose(out) == 0 && recorder.Screens().size() == 5 ? 0 : 1;
}
