// The real terminal: the screen drawn by the renderer from what terminfo
// says of the terminal, the keyboard read raw from the input descriptor and
// decoded here, and the user's terminal given back as it was however the
// program ends.
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <vector>

#include "numbers.h"
#include "renderer.h"
#include "terminal.h"

namespace qth {
namespace {

// A terminal type longer than this is cut in the message that names it.
constexpr std::size_t MostTermCharactersShown = 40;

// The most bytes read from the keyboard before they are decoded and handed
// on: a flood waits in the kernel meanwhile.
constexpr std::size_t InputBatchBytes = 4096;

// Between two waits the keyboard is looked at again at a step boundary
// only once this long has passed, or straight away while keys are coming:
// a drawing of many steps costs a poll of its own for none of them, and a
// key typed meanwhile, Esc among them, is taken at most this much later.
constexpr Millis InputPollInterval{1};

// How long the program, on its way out, waits for a terminal that takes no
// output to take the bytes that give it back; the modes are restored
// whether or not it took them, well within half a second of the signal.
constexpr Millis LeavingWriteWait{200};

// The Linux console's bell, tuned to the error beep's 1500 Hz and 110 ms,
// and its defaults.
constexpr const char* LinuxBellTone = "\x1b[10;1500]\x1b[11;110]";
constexpr const char* LinuxBellDefaults = "\x1b[10]\x1b[11]";

// Signals that end the run at once (every one whose default would end it
// with the terminal left raw, the real-time ones too), and faults after
// which the terminal is restored before the default action.
constexpr std::array<int, 12> EndingSignals = {SIGTERM, SIGHUP,  SIGINT,    SIGUSR1,
                                               SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF,
                                               SIGPWR,  SIGIO,   SIGSTKFLT, SIGPIPE};
// Signals that ask the program to stop; it gives the terminal back first.
constexpr std::array<int, 3> StopSignals = {SIGTSTP, SIGTTIN, SIGTTOU};
constexpr std::array<int, 10> FatalSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT,
                                              SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

// What the signal handlers need, kept where they can reach it without
// allocating or locking. Only one terminal adapter is live at a time.
struct SignalState {
  int wakeWrite = -1;  // the self-pipe: a signal wakes the poll in Wait
  int outputFd = -1;   // the descriptor the program writes the screen on
  int inputFd = -1;
  bool haveModes = false;
  termios savedModes{};
  std::array<char, 256> restore{};  // written as it is by a fault handler
  std::size_t restoreLength = 0;
};
SignalState g_signals;
volatile std::sig_atomic_t g_endingSignal = 0;
volatile std::sig_atomic_t g_resized = 0;
volatile std::sig_atomic_t g_continued = 0;
volatile std::sig_atomic_t g_stopAsked = 0;
// Set with the byte a handler writes to the self-pipe: the pipe holds
// something to drain only then.
volatile std::sig_atomic_t g_woken = 0;
bool g_live = false;

// Keeps errno as the interrupted code left it.
void Wake() {
  if (g_signals.wakeWrite < 0) return;
  int savedErrno = errno;
  g_woken = 1;
  char byte = 0;
  [[maybe_unused]] auto written = write(g_signals.wakeWrite, &byte, 1);
  errno = savedErrno;
}

void OnEndingSignal(int sig) {
  if (g_endingSignal == 0) g_endingSignal = sig;
  Wake();
}

void OnResize(int) {
  g_resized = 1;
  Wake();
}

void OnContinue(int) {
  g_continued = 1;
  Wake();
}

// Stops as the signal's default action would, then puts the handler back
// for the next time. Async-signal-safe: a handler may call it.
void StopByDefault(int sig) {
  struct sigaction plain {
  }, ours{};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  sigaction(sig, &plain, &ours);
  raise(sig);
  sigaction(sig, &ours, nullptr);
}

// Asked to stop (SIGTSTP, or SIGTTIN or SIGTTOU sent by someone), the
// program stops at its next step boundary, between two writes to the
// terminal rather than inside one. SIGTTIN and SIGTTOU from the kernel mean
// the program touched the terminal from the background: it stops there and
// then, as it would have without a handler.
void OnStopRequest(int sig, siginfo_t* info, void*) {
  if (sig != SIGTSTP && info != nullptr && info->si_code == SI_KERNEL) {
    const int savedErrno = errno;
    StopByDefault(sig);
    errno = savedErrno;
    return;
  }
  if (g_stopAsked == 0) g_stopAsked = sig;
  Wake();
}

// Async-signal-safe: a precomputed string, the saved modes, then the
// default action of the signal (the handler was reset on entry). The first
// process of a PID namespace (a container's) is immune to its own signals,
// so the raise can return: the program must not run on in restored modes.
void OnFatalSignal(int sig) {
  if (g_signals.outputFd >= 0 && g_signals.restoreLength > 0) {
    [[maybe_unused]] auto written =
        write(g_signals.outputFd, g_signals.restore.data(), g_signals.restoreLength);
  }
  if (g_signals.haveModes) tcsetattr(g_signals.inputFd, TCSANOW, &g_signals.savedModes);
  raise(sig);
  _exit(128 + sig);
}

class TtyTerminal : public Terminal {
 public:
  TtyTerminal(int inputFd, int outputFd, std::string term)
      : inputFd_(inputFd),
        outputFd_(outputFd),
        term_(std::move(term)),
        family_(TermFamilyOf(term_)),
        start_(std::chrono::steady_clock::now()) {}
  ~TtyTerminal() override;

  bool Open(std::string& error);

  void TakeKeys(std::deque<KeyEvent>& into) override;
  void Wait(std::optional<Millis> deadline) override;
  Millis Now() override;
  void Present(const ScreenModel& screen, int cursorRow, int cursorColumn) override;
  void Bell() override;

 private:
  void SaveModes();
  void SetRawModes();
  void EnterScreen();
  void InstallHandlers();
  void RestoreHandlers();
  void PrepareRestoreString();
  void OpenOwnOutput();
  void WriteRaw(std::string_view text);
  bool WaitToWrite();
  void GiveModesBack();

  void ServeSignals();
  void StopAsAsked(int sig);
  void ResumeAfterStop();
  void FollowWindowSize();
  void ReadInput();
  void DecodeInput();

  bool LinuxConsole() const { return family_ == TermFamily::Linux; }
  bool TooSmall() const { return WindowTooSmall(rows_, columns_); }
  void Redraw();
  void PlaceCursor();
  void ShowTooSmall();

  int inputFd_, outputFd_;
  // What the screen is written on: a descriptor of the program's own on the
  // same terminal where one can be had, else outputFd_ itself.
  int writeFd_ = -1;
  bool ownWriteFd_ = false;
  // Set once the screen is up: from then on an ending signal abandons a
  // write the terminal does not take.
  bool running_ = false;
  // On the way out: writes wait no longer than leaveBy_.
  bool leaving_ = false;
  Millis leaveBy_{0};
  bool outputStalled_ = false;
  std::string term_;
  TermFamily family_;
  std::chrono::steady_clock::time_point start_;

  std::optional<Renderer> renderer_;
  bool entered_ = false;  // the terminal has been set up for the screen
  int rows_ = 0, columns_ = 0;
  std::array<int, 2> wakePipe_{-1, -1};
  std::array<struct sigaction, EndingSignals.size()> oldEnding_{};
  std::vector<struct sigaction> oldRealTime_;
  std::array<struct sigaction, FatalSignals.size()> oldFatal_{};
  std::array<struct sigaction, StopSignals.size()> oldStop_{};
  struct sigaction oldResize_ {};
  struct sigaction oldContinue_ {};
  bool handlersInstalled_ = false;
  bool owner_ = false;  // this adapter holds the process-wide signal state
  bool utf8_ = false;

  std::string pending_;  // bytes not yet decoded: an unfinished key
  Millis lastInput_{0};
  Millis lastPoll_{-InputPollInterval};
  bool inputComing_ = false;  // the last look at the keyboard found bytes
  bool inputClosed_ = false;
  HeldKeys keys_;

  ScreenModel model_;  // the last presented screen
  bool showingMessage_ = false;
  int cursorRow_ = 1, cursorColumn_ = 1;
};

bool TtyTerminal::Open(std::string& error) {
  if (g_live) {
    error = "qthgrids: the terminal is already in use";
    return false;
  }
  g_live = owner_ = true;
  // Only the character set is the user's: numbers are read and written
  // with a decimal point whatever the locale says.
  std::setlocale(LC_CTYPE, "");
  utf8_ = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (pipe2(wakePipe_.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
    error = "qthgrids: cannot set up the terminal";
    return false;
  }
  SaveModes();
  OpenOwnOutput();
  g_signals.wakeWrite = wakePipe_[1];
  g_signals.outputFd = writeFd_;
  g_signals.inputFd = inputFd_;
  InstallHandlers();
  std::optional<TermCaps> caps = ReadTermCaps(term_, utf8_, outputFd_);
  if (!caps) {
    error = "qthgrids: cannot use terminal type " + QuotedText(term_, MostTermCharactersShown);
    return false;
  }
  FollowColourWishes(*caps, std::getenv("COLORTERM"), std::getenv("NO_COLOR"));
  // Without cursor addressing no screen can be drawn, only a blank one.
  if (caps->cup.empty()) {
    error = "qthgrids: terminal type " + QuotedText(term_, MostTermCharactersShown) +
            " cannot place the cursor";
    return false;
  }
  // The window's own size, where it tells one, over what terminfo says.
  rows_ = caps->rowCount;
  columns_ = caps->columnCount;
  FollowWindowSize();
  caps->rowCount = rows_;
  caps->columnCount = columns_;
  // The screen stays as it is until the program's first screen: what the
  // model holds before then is never seen.
  renderer_.emplace(*caps);
  PrepareRestoreString();
  EnterScreen();
  entered_ = true;
  running_ = true;
  if (TooSmall()) ShowTooSmall();
  return true;
}

TtyTerminal::~TtyTerminal() {
  if (!owner_) return;
  leaving_ = true;
  leaveBy_ = Now() + LeavingWriteWait;
  if (entered_) {
    // The shared descriptor is made non-blocking only for these last
    // bytes, so that a terminal that takes nothing cannot keep the program.
    const int flags = ownWriteFd_ ? -1 : fcntl(writeFd_, F_GETFL);
    if (flags >= 0) fcntl(writeFd_, F_SETFL, flags | O_NONBLOCK);
    if (LinuxConsole()) WriteRaw(LinuxBellDefaults);
    // Plain colours and the cursor on the bottom row, where the shell
    // carries on when the terminal has no separate screen to leave.
    const TermCaps& caps = renderer_->Caps();
    WriteRaw(renderer_->FinishMomentAndPlaceCursor(ScreenModel{}, rows_, 1) + caps.sgr0 +
             caps.rmcup);
    if (flags >= 0) fcntl(writeFd_, F_SETFL, flags);
  }
  GiveModesBack();
  RestoreHandlers();
  g_signals = SignalState{};
  g_endingSignal = 0;
  g_resized = 0;
  g_continued = 0;
  for (int fd : wakePipe_)
    if (fd >= 0) close(fd);
  if (ownWriteFd_) close(writeFd_);
  g_live = false;
}

// The typed keys still unread go, as with any program that ends. The drain
// that TCSAFLUSH waits for takes seconds on a slow line, and a signal in the
// meantime must not leave the terminal raw; a terminal that takes no output
// would never drain, so there the modes change at once.
void TtyTerminal::GiveModesBack() {
  if (!g_signals.haveModes) return;
  if (outputStalled_) {
    tcflush(inputFd_, TCIFLUSH);
    tcsetattr(inputFd_, TCSANOW, &g_signals.savedModes);
    return;
  }
  while (tcsetattr(inputFd_, TCSAFLUSH, &g_signals.savedModes) != 0 && errno == EINTR) {
  }
}

void TtyTerminal::SaveModes() {
  g_signals.haveModes = tcgetattr(inputFd_, &g_signals.savedModes) == 0;
}

// Keys arrive byte by byte as typed: no echo, no line editing, Ctrl+C as
// character 3 rather than a signal, Enter as 13, no flow control.
void TtyTerminal::SetRawModes() {
  if (!g_signals.haveModes) return;
  termios raw = g_signals.savedModes;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(inputFd_, TCSANOW, &raw);
}

// The program's modes, its own screen with the line-drawing set ready, and
// on the Linux console the bell tuned to the error beep.
void TtyTerminal::EnterScreen() {
  SetRawModes();
  const TermCaps& caps = renderer_->Caps();
  WriteRaw(caps.smcup + caps.enacs);
  if (LinuxConsole()) WriteRaw(LinuxBellTone);
}

void TtyTerminal::InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    sigaction(EndingSignals[i], &action, &oldEnding_[i]);
  oldRealTime_.resize(static_cast<std::size_t>(SIGRTMAX - SIGRTMIN + 1));
  for (int sig = SIGRTMIN; sig <= SIGRTMAX; ++sig)
    sigaction(sig, &action, &oldRealTime_[static_cast<std::size_t>(sig - SIGRTMIN)]);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &oldResize_);
  // Stopped in a read (SIGTTIN in the background), the program must not go
  // back into it once continued: the shell may have taken the key that the
  // poll before it saw, and the read would block until the next key.
  action.sa_handler = OnContinue;
  action.sa_flags = 0;
  sigaction(SIGCONT, &action, &oldContinue_);
  // SIGTTIN and SIGTTOU restart nothing, for the same reason: the kernel
  // sends them to a read or write from the background, which must return
  // once the program is continued.
  action.sa_handler = nullptr;
  action.sa_sigaction = OnStopRequest;
  for (std::size_t i = 0; i < StopSignals.size(); ++i) {
    action.sa_flags = SA_SIGINFO | SA_NODEFER | (StopSignals[i] == SIGTSTP ? SA_RESTART : 0);
    sigaction(StopSignals[i], &action, &oldStop_[i]);
  }
  action.sa_sigaction = nullptr;
  // A fault from running out of stack still finds room to restore.
  static std::array<char, 64 * 1024> faultStack;
  stack_t alt{};
  alt.ss_sp = faultStack.data();
  alt.ss_size = faultStack.size();
  bool haveAltStack = sigaltstack(&alt, nullptr) == 0;
  action.sa_handler = OnFatalSignal;
  action.sa_flags = static_cast<int>(SA_RESETHAND | SA_NODEFER | (haveAltStack ? SA_ONSTACK : 0));
  for (std::size_t i = 0; i < FatalSignals.size(); ++i)
    sigaction(FatalSignals[i], &action, &oldFatal_[i]);
  handlersInstalled_ = true;
}

void TtyTerminal::RestoreHandlers() {
  if (!handlersInstalled_) return;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    sigaction(EndingSignals[i], &oldEnding_[i], nullptr);
  for (std::size_t i = 0; i < oldRealTime_.size(); ++i)
    sigaction(SIGRTMIN + static_cast<int>(i), &oldRealTime_[i], nullptr);
  sigaction(SIGWINCH, &oldResize_, nullptr);
  sigaction(SIGCONT, &oldContinue_, nullptr);
  for (std::size_t i = 0; i < StopSignals.size(); ++i)
    sigaction(StopSignals[i], &oldStop_[i], nullptr);
  for (std::size_t i = 0; i < FatalSignals.size(); ++i)
    sigaction(FatalSignals[i], &oldFatal_[i], nullptr);
  handlersInstalled_ = false;
}

// What a fault handler writes: leave the alternate screen, plain colours,
// a visible cursor, and the console bell's defaults.
void TtyTerminal::PrepareRestoreString() {
  const TermCaps& caps = renderer_->Caps();
  std::string text = caps.sgr0 + caps.cnorm + caps.rmcup + "\r\n";
  if (LinuxConsole()) text += LinuxBellDefaults;
  auto& restore = g_signals.restore;
  g_signals.restoreLength = std::min(text.size(), restore.size());
  std::memcpy(restore.data(), text.data(), g_signals.restoreLength);
}

// A terminal that has stopped reading (a frozen window, a stalled link)
// must not hold the program in a write where no signal is served. So the
// screen goes out through a descriptor of the program's own, opened
// non-blocking on the same terminal: the program then waits for room in a
// poll that a signal wakes, and the user's descriptor, which the shell
// shares, keeps its flags. Where the terminal cannot be opened again (it
// belongs to another user after su), the shared descriptor is written,
// and an ending signal breaks into the write as it interrupts it.
void TtyTerminal::OpenOwnOutput() {
  writeFd_ = outputFd_;
  std::array<char, 256> name{};
  if (!isatty(outputFd_) || ttyname_r(outputFd_, name.data(), name.size()) != 0) return;
  const int fd = open(name.data(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return;
  writeFd_ = fd;
  ownWriteFd_ = true;
}

// Everything or nothing while the program runs: a terminal slow to read must
// not lose the end of a frame the renderer counts as shown. Only a signal
// that ends the run abandons the frame; on the way out the terminal gets
// until leaveBy_, and what it has not taken by then is dropped.
void TtyTerminal::WriteRaw(std::string_view text) {
  while (!text.empty() && !outputStalled_) {
    ssize_t n = write(writeFd_, text.data(), text.size());
    if (n > 0) text.remove_prefix(static_cast<std::size_t>(n));
    if (running_ && !leaving_ && g_endingSignal != 0) throw ProgramExit{128 + g_endingSignal};
    if (n > 0 || (n < 0 && errno == EINTR)) continue;
    if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) return;
    if (!WaitToWrite()) outputStalled_ = true;
  }
}

// Waits for room on the terminal, or for a signal; false when the way out's
// time is up or, before the screen is up, when the run is to end.
bool TtyTerminal::WaitToWrite() {
  if (g_endingSignal != 0 && !running_) return false;
  int timeout = -1;
  if (leaving_) {
    const Millis left = leaveBy_ - Now();
    if (left <= Millis{0}) return false;
    timeout = static_cast<int>(left.count());
  }
  std::array<pollfd, 2> fds = {pollfd{writeFd_, POLLOUT, 0}, pollfd{wakePipe_[0], POLLIN, 0}};
  poll(fds.data(), fds.size(), timeout);
  if (fds[1].revents & POLLIN) {
    char drain[64];
    while (read(wakePipe_[0], drain, sizeof drain) > 0) {
    }
  }
  return true;
}

Millis TtyTerminal::Now() {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start_);
}

// Runs what the signal handlers noted: a signal that ends the run leaves at
// once, a resize redraws, and so does continuing after a stop.
void TtyTerminal::ServeSignals() {
  if (g_woken != 0) {
    g_woken = 0;
    char drain[64];
    while (read(wakePipe_[0], drain, sizeof drain) > 0) {
    }
  }
  if (g_endingSignal != 0) throw ProgramExit{128 + g_endingSignal};
  if (g_stopAsked != 0) {
    const int sig = g_stopAsked;
    g_stopAsked = 0;
    StopAsAsked(sig);
  }
  if (g_continued != 0) {
    g_continued = 0;
    ResumeAfterStop();
  }
  if (g_resized != 0) {
    g_resized = 0;
    FollowWindowSize();
    Redraw();
  }
}

// Gives the terminal back as it was found, as a suspended editor does, then
// stops as the signal would have. Where the stop is no stop (the first
// process of a PID namespace, a process group the shell has left behind)
// the program carries on at once with the terminal taken back.
void TtyTerminal::StopAsAsked(int sig) {
  WriteRaw(std::string_view(g_signals.restore.data(), g_signals.restoreLength));
  if (g_signals.haveModes) tcsetattr(inputFd_, TCSADRAIN, &g_signals.savedModes);
  StopByDefault(sig);
  g_continued = 0;
  ResumeAfterStop();
}

// After any stop the shell may have put its own modes back and written on
// the screen. In the foreground the terminal is taken back: the program's
// modes, its screen, and the whole picture drawn anew. Continued in the
// background, the terminal is the shell's; the `fg` that brings the program
// forward continues it again.
void TtyTerminal::ResumeAfterStop() {
  pid_t foreground = tcgetpgrp(inputFd_);
  if (foreground >= 0 && foreground != getpgrp()) return;
  EnterScreen();
  // The redraw here is at the size the window has now, so a resize during
  // the stop needs no redraw of its own.
  g_resized = 0;
  FollowWindowSize();
  Redraw();
}

void TtyTerminal::FollowWindowSize() {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  rows_ = size.ws_row;
  columns_ = size.ws_col;
}

// Reads no more than a bounded batch: what a flood sends beyond it waits in
// the kernel, whose buffer is bounded too, until this batch is handed on.
void TtyTerminal::ReadInput() {
  std::array<char, InputBatchBytes> buffer;
  lastPoll_ = Now();
  inputComing_ = false;
  while (pending_.size() < InputBatchBytes) {
    pollfd input{inputFd_, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return;
    if (!(input.revents & POLLIN)) {
      if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) inputClosed_ = true;
      return;
    }
    ssize_t n = read(inputFd_, buffer.data(), InputBatchBytes - pending_.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      inputClosed_ = true;  // the terminal has gone
      return;
    }
    pending_.append(buffer.data(), static_cast<std::size_t>(n));
    lastInput_ = Now();
    inputComing_ = true;
  }
}

void TtyTerminal::DecodeInput() {
  if (pending_.empty()) return;
  bool idle = inputClosed_ || Now() - lastInput_ >= LoneEscTimeout;
  DecodedKeys decoded = DecodeKeys(pending_, idle, family_);
  pending_.erase(0, decoded.consumed);
  // A flood past the bound is dropped with one bell.
  for (auto& key : decoded.keys)
    if (keys_.Hold(std::move(key))) Bell();
}

void TtyTerminal::TakeKeys(std::deque<KeyEvent>& into) {
  ServeSignals();
  if (inputComing_ || Now() - lastPoll_ >= InputPollInterval) ReadInput();
  DecodeInput();
  keys_.TakeInto(into, TooSmall());
}

// A wait is when a person sees the screen: whatever was drawn since the
// last one goes out now, a band of the exit sweep before its pause.
void TtyTerminal::Wait(std::optional<Millis> deadline) {
  WriteRaw(renderer_->FinishMoment());
  for (;;) {
    ServeSignals();
    ReadInput();
    DecodeInput();
    if (keys_.Ready(TooSmall())) return;
    if (inputClosed_) throw ProgramExit{128 + SIGHUP};
    Millis now = Now();
    if (deadline && now >= *deadline) return;
    std::optional<Millis> until = deadline;
    if (!pending_.empty()) {
      Millis escDue = lastInput_ + LoneEscTimeout;
      until = until ? std::min(*until, escDue) : escDue;
    }
    PlaceCursor();
    int timeout =
        until ? static_cast<int>(std::max<Millis::rep>(0, (*until - now).count() + 1)) : -1;
    std::array<pollfd, 2> fds = {pollfd{inputFd_, POLLIN, 0}, pollfd{wakePipe_[0], POLLIN, 0}};
    poll(fds.data(), fds.size(), timeout);
  }
}

// A step is held until the program waits or rings: between those moments
// nobody sees it, and the steps of one moment may cost more than the frame
// they end in.
void TtyTerminal::Present(const ScreenModel& screen, int cursorRow, int cursorColumn) {
  ServeSignals();
  model_ = screen;
  cursorRow_ = cursorRow;
  cursorColumn_ = cursorColumn;
  if (TooSmall()) {
    if (!showingMessage_) ShowTooSmall();
    return;
  }
  showingMessage_ = false;
  renderer_->AddStep(model_);
}

// The bell is heard with what was drawn before it.
void TtyTerminal::Bell() {
  std::string bytes = renderer_->FinishMoment();
  bytes += '\a';
  WriteRaw(bytes);
}

// After a resize nothing on the screen is known: all of it is drawn again.
void TtyTerminal::Redraw() {
  showingMessage_ = false;
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  renderer_->Resize(rows_, columns_);
  WriteRaw(renderer_->Draw(model_));
}

void TtyTerminal::ShowTooSmall() {
  ScreenModel message = TooSmallScreen(rows_, columns_);
  renderer_->Resize(rows_, columns_);
  std::string bytes = renderer_->Draw(message);
  bytes += renderer_->FinishMomentAndPlaceCursor(message, 1, 1);
  WriteRaw(bytes);
  showingMessage_ = true;
}

// The cursor stands where the program left it only while it waits: on the
// way there it would cost bytes for nothing anyone sees.
void TtyTerminal::PlaceCursor() {
  if (TooSmall() || showingMessage_) return;
  WriteRaw(
      renderer_->FinishMomentAndPlaceCursor(model_, std::min(cursorRow_, rows_), cursorColumn_));
}

}  // namespace

std::unique_ptr<Terminal> MakeTtyTerminalOn(int inputFd, int outputFd, const std::string& term,
                                            std::string& error) {
  auto terminal = std::make_unique<TtyTerminal>(inputFd, outputFd, term);
  if (!terminal->Open(error)) return nullptr;
  return terminal;
}

std::unique_ptr<Terminal> MakeSystemTerminal(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "qthgrids: standard input and output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  return MakeTtyTerminalOn(STDIN_FILENO, STDOUT_FILENO, term ? term : "", error);
}

}  // namespace qth
