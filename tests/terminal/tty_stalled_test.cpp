// The terminal adapter on a pseudo-terminal whose other end reads nothing,
// as behind a frozen window or a stalled link: a signal that ends the
// program still ends it, and the terminal gets its modes back.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "terminal.h"

namespace qth {
namespace {

using Clock = std::chrono::steady_clock;
// Far beyond the half second an ending signal may take, so that only a
// program that never ends fails, however loaded the machine.
constexpr auto GenerousWait = std::chrono::seconds(20);

struct Pty {
  int master = -1, slave = -1;
  std::string slaveName;
  Pty() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    slaveName = ptsname(master);
    slave = open(slaveName.c_str(), O_RDWR | O_NOCTTY);
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    ioctl(master, TIOCSWINSZ, &size);
  }
  ~Pty() {
    close(slave);
    close(master);
  }
};

// Fills what the terminal holds for its reader, so that the next byte the
// program writes has no room.
void FillOutput(const std::string& name) {
  const int fd = open(name.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY);
  const std::string block(4096, 'x');
  while (write(fd, block.data(), block.size()) > 0 || errno == EINTR) {
  }
  while (write(fd, block.data(), 1) > 0 || errno == EINTR) {
  }
  close(fd);
}

// The process's state letter from /proc: 'S' while it sleeps.
char StateOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t close = line.rfind(')');
  return close == std::string::npos || close + 2 >= line.size() ? '?' : line[close + 2];
}

// The child's exit status, or -1 when it had not ended within the wait (it
// is then killed).
int ExitStatusWithin(pid_t pid, Clock::duration wait) {
  const auto deadline = Clock::now() + wait;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (Clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 1000 + WTERMSIG(status);
}

// The program drawing a new screen again and again, each shown for a
// moment, while the terminal takes nothing: it ends on the signal as it
// would anywhere else.
TEST(TtyStalledOutput, AnEndingSignalEndsAProgramTheTerminalHasStoppedReading) {
  setenv("LC_ALL", "C.UTF-8", 1);
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM, SIGPIPE}) {
    Pty pty;
    ASSERT_GE(pty.slave, 0);
    termios before{};
    ASSERT_EQ(tcgetattr(pty.slave, &before), 0);
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(ready[0]);
      std::string error;
      auto terminal = MakeTtyTerminalOn(pty.slave, pty.slave, "xterm-256color", error);
      if (!terminal) _exit(2);
      FillOutput(pty.slaveName);
      [[maybe_unused]] auto written = write(ready[1], "r", 1);
      int status = 3;
      try {
        ScreenModel screen;
        for (char ch = 'a';; ch = ch == 'z' ? 'a' : static_cast<char>(ch + 1)) {
          for (int row = 1; row <= ScreenRows; ++row)
            for (int column = 1; column <= ScreenColumns; ++column) screen.At(row, column).ch = ch;
          terminal->Present(screen, 1, 1);
          terminal->Wait(terminal->Now());
        }
      } catch (const ProgramExit& exit) {
        status = exit.status;
      }
      terminal.reset();
      _exit(status);
    }
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1) << sig;
    close(ready[0]);
    // Asleep: in the write, or waiting for room.
    const auto asleepBy = Clock::now() + GenerousWait;
    while (StateOf(child) != 'S' && Clock::now() < asleepBy)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(kill(child, sig), 0);
    EXPECT_EQ(ExitStatusWithin(child, GenerousWait), 128 + sig) << "signal " << sig;
    termios after{};
    ASSERT_EQ(tcgetattr(pty.slave, &after), 0);
    EXPECT_EQ(after.c_lflag, before.c_lflag) << "signal " << sig;
    EXPECT_EQ(after.c_iflag, before.c_iflag) << "signal " << sig;
  }
}

}  // namespace
}  // namespace qth
