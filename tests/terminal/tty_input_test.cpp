// The terminal adapter on memory files: its keyboard side under a flood,
// the keys read to the file's end at once, and the screen it sends after
// signals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>

#include "terminal.h"

namespace qth {
namespace {

class TtyInputTest : public ::testing::Test {
 protected:
  // Opens the adapter on a window of `rows` with `input` already typed and
  // the keyboard then gone.
  void Open(int rows, const std::string& input) {
    setenv("LC_ALL", "C.UTF-8", 1);
    setenv("LINES", std::to_string(rows).c_str(), 1);
    setenv("COLUMNS", "80", 1);
    keyboard_ = memfd_create("keyboard", 0);
    ASSERT_EQ(write(keyboard_, input.data(), input.size()), static_cast<ssize_t>(input.size()));
    lseek(keyboard_, 0, SEEK_SET);
    screen_ = memfd_create("screen", 0);
    std::string error;
    terminal_ = MakeTtyTerminalOn(keyboard_, screen_, "xterm-256color", error);
    ASSERT_TRUE(terminal_) << error;
  }
  void TearDown() override {
    terminal_.reset();
    close(keyboard_);
    close(screen_);
  }
  std::string Sent() {
    std::string sent(static_cast<std::size_t>(lseek(screen_, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(screen_, sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size()));
    return sent;
  }
  long BellsSent() {
    std::string sent = Sent();
    return std::count(sent.begin(), sent.end(), '\a');
  }

  int keyboard_ = -1, screen_ = -1;
  std::unique_ptr<Terminal> terminal_;
};

constexpr std::size_t FloodKeys = 60'000;

TEST_F(TtyInputTest, AFloodIsTakenInBoundedBatchesAndNoKeyIsLostOnTheWay) {
  Open(25, std::string(FloodKeys, 'x'));
  std::size_t taken = 0;
  for (int batch = 0; batch < 100 && taken < FloodKeys; ++batch) {
    std::deque<KeyEvent> keys;
    terminal_->TakeKeys(keys);
    EXPECT_LE(keys.size(), TypeAheadLimit);
    taken += keys.size();
  }
  EXPECT_EQ(taken, FloodKeys);
  EXPECT_EQ(BellsSent(), 0);
}

// A window too small holds the keys back; a flood past the bound is dropped
// with one bell, and Esc still ends the program.
TEST_F(TtyInputTest, AFloodHeldForAWindowTooSmallIsDroppedWithOneBellButEscComes) {
  Open(10, std::string(FloodKeys / 3, 'x') + "\x1b");
  terminal_->Wait(std::nullopt);
  std::deque<KeyEvent> keys;
  terminal_->TakeKeys(keys);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(keys.front().esc);
  EXPECT_EQ(BellsSent(), 1);
}

// Continuing after a stop draws the whole screen anew at the window's size
// then: a resize noted during the stop must not draw it a second time.
TEST_F(TtyInputTest, AResizeDuringAStopRedrawsOnceOnContinuing) {
  Open(25, "");
  std::size_t before = Sent().size();
  raise(SIGWINCH);
  raise(SIGCONT);
  std::deque<KeyEvent> keys;
  terminal_->TakeKeys(keys);
  std::string after = Sent().substr(before);
  const std::string clear = "\x1b[H\x1b[2J";  // xterm's: a redraw of a blank screen starts so
  std::size_t clears = 0;
  for (std::size_t at = after.find(clear); at != std::string::npos; at = after.find(clear, at + 1))
    ++clears;
  EXPECT_EQ(clears, 1u);
}

// A terminal type is the user's environment, not the program's words: one
// holding controls is named with them spelled out, never sent raw to the
// terminal the message is shown on.
TEST(TtyTerminalType, AnUnknownTypeIsNamedQuotedWithItsControlsSpelledOut) {
  struct Case {
    const char* name;
    std::string term, message;
  };
  const Case cases[] = {
      {"plain", "no-such-terminal", R"(qthgrids: cannot use terminal type "no-such-terminal")"},
      {"a title sequence", "x\x1b]2;owned\a",
       R"(qthgrids: cannot use terminal type "x\x1b]2;owned\x07")"},
      {"quotes and a line end", "a\"b\\\n", R"(qthgrids: cannot use terminal type "a\"b\\\x0a")"},
  };
  for (const Case& c : cases) {
    const int keyboard = memfd_create("keyboard", 0), screen = memfd_create("screen", 0);
    std::string error;
    EXPECT_EQ(MakeTtyTerminalOn(keyboard, screen, c.term, error), nullptr) << c.name;
    EXPECT_EQ(error, c.message) << c.name;
    close(keyboard);
    close(screen);
  }
}

}  // namespace
}  // namespace qth
