// The terminal adapter's keyboard side under a flood: the keys come from a
// memory file, read to its end at once, and the screen goes to another.
#include <gtest/gtest.h>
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
  long BellsSent() {
    std::string sent(static_cast<std::size_t>(lseek(screen_, 0, SEEK_END)), '\0');
    EXPECT_EQ(pread(screen_, sent.data(), sent.size(), 0), static_cast<ssize_t>(sent.size()));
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

}  // namespace
}  // namespace qth
