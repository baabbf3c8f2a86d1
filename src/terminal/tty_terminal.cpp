// The real terminal: the screen drawn through ncursesw, the keyboard read
// raw from the input descriptor and decoded here, and the user's terminal
// given back as it was however the program ends.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>
#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "terminal.h"

namespace qth {
namespace {

// Below this size the screen cannot be shown; row 25 is never used while
// the program runs, so 24 rows are enough.
constexpr int NeededRows = 24;
constexpr int NeededColumns = 80;
constexpr const char* TooSmallMessage = "Please make this window at least 80 columns by 24 rows.";

// The Linux console's bell, tuned to the error beep's 1500 Hz and 110 ms,
// and its defaults.
constexpr const char* LinuxBellTone = "\x1b[10;1500]\x1b[11;110]";
constexpr const char* LinuxBellDefaults = "\x1b[10]\x1b[11]";

// Signals that end the run at once (every one whose default would end it
// with the terminal left raw), and faults after which the terminal is
// restored before the default action.
constexpr std::array<int, 9> EndingSignals = {SIGTERM, SIGHUP,    SIGINT,  SIGUSR1, SIGUSR2,
                                              SIGALRM, SIGVTALRM, SIGPROF, SIGPWR};
constexpr std::array<int, 10> FatalSignals = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,  SIGABRT,
                                              SIGQUIT, SIGTRAP, SIGSYS, SIGXCPU, SIGXFSZ};

// What the signal handlers need, kept where they can reach it without
// allocating or locking. Only one terminal adapter is live at a time.
struct SignalState {
  int wakeWrite = -1;  // the self-pipe: a signal wakes the poll in Wait
  int outputFd = -1;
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
bool g_live = false;

// Keeps errno as the interrupted code left it.
void Wake() {
  if (g_signals.wakeWrite < 0) return;
  int savedErrno = errno;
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

// DOS colours 0 to 7 in curses' numbering; 6, brown, is the terminal's
// dark yellow.
constexpr std::array<short, 8> CursesColour = {COLOR_BLACK,  COLOR_BLUE, COLOR_GREEN,
                                               COLOR_CYAN,   COLOR_RED,  COLOR_MAGENTA,
                                               COLOR_YELLOW, COLOR_WHITE};

enum class Palette { None, Eight, Sixteen };

// Pairs are numbered background * foregrounds + foreground, except that
// white on blue, the work area's colours, is pair 0: curses puts the
// terminal back to pair 0 after every update, so a key echoed there costs
// its own byte and not a colour change on each side of it. Black on black,
// which shows as white on black, takes white on blue's number.
short PairNumber(int bg, int fg, int foregrounds) {
  const int plain = bg * foregrounds + fg;
  const int workArea = Blue * foregrounds + White;
  if (plain == workArea) return 0;
  return static_cast<short>(plain == 0 ? workArea : plain);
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
  void InstallHandlers();
  void RestoreHandlers();
  void SetUpColours();
  void PrepareRestoreString();
  void WriteRaw(const char* text);

  void ServeSignals();
  void ResumeAfterStop();
  void FollowWindowSize();
  void ReadInput();
  void DecodeInput();
  void HoldKey(KeyEvent key);
  bool KeysReady() const;

  bool LinuxConsole() const { return family_ == TermFamily::Linux; }
  int Foregrounds() const { return palette_ == Palette::Sixteen ? 16 : 8; }
  short BlankPair() const {
    return palette_ == Palette::None ? 0 : PairNumber(Black, Black, Foregrounds());
  }
  bool TooSmall() const { return LINES < NeededRows || COLS < NeededColumns; }
  void EraseToBlack();
  void Redraw();
  void DrawChanged();
  void DrawCell(int row, int column, const Cell& cell);
  void PlaceCursor();
  void ShowTooSmall();

  int inputFd_, outputFd_;
  std::string term_;
  TermFamily family_;
  std::chrono::steady_clock::time_point start_;

  SCREEN* screen_ = nullptr;
  FILE* outputFile_ = nullptr;
  FILE* inputFile_ = nullptr;
  std::array<int, 2> wakePipe_{-1, -1};
  std::array<struct sigaction, EndingSignals.size()> oldEnding_{};
  std::array<struct sigaction, FatalSignals.size()> oldFatal_{};
  struct sigaction oldResize_ {};
  struct sigaction oldContinue_ {};
  bool handlersInstalled_ = false;
  bool owner_ = false;  // this adapter holds the process-wide signal state
  bool utf8_ = false;
  Palette palette_ = Palette::None;

  std::string pending_;  // bytes not yet decoded: an unfinished key
  Millis lastInput_{0};
  bool inputClosed_ = false;
  std::deque<KeyEvent> keys_;
  bool droppingKeys_ = false;

  ScreenModel model_;  // the last presented screen
  ScreenModel drawn_;  // what the terminal shows of it
  bool drawnValid_ = false;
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
  g_signals.wakeWrite = wakePipe_[1];
  g_signals.outputFd = outputFd_;
  g_signals.inputFd = inputFd_;
  // Our handlers go in first, so that curses leaves these signals to us.
  InstallHandlers();
  int outCopy = dup(outputFd_), inCopy = dup(inputFd_);
  outputFile_ = outCopy >= 0 ? fdopen(outCopy, "w") : nullptr;
  inputFile_ = inCopy >= 0 ? fdopen(inCopy, "r") : nullptr;
  if (outputFile_ && inputFile_)
    screen_ = newterm(term_.empty() ? nullptr : term_.c_str(), outputFile_, inputFile_);
  if (!screen_) {
    error = "qthgrids: cannot use terminal type \"" + term_ + "\"";
    return false;
  }
  // Without cursor addressing no screen can be drawn, only a blank one.
  char* placeCursor = tigetstr(const_cast<char*>("cup"));
  if (placeCursor == nullptr || placeCursor == reinterpret_cast<char*>(-1)) {
    error = "qthgrids: terminal type \"" + term_ + "\" cannot place the cursor";
    return false;
  }
  SetRawModes();
  def_prog_mode();
  // Curses would hold back drawing while keys are waiting; every step must
  // be on the screen before the next one runs.
  typeahead(-1);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  SetUpColours();
  PrepareRestoreString();
  if (LinuxConsole()) WriteRaw(LinuxBellTone);
  FollowWindowSize();
  Redraw();
  return true;
}

TtyTerminal::~TtyTerminal() {
  if (!owner_) return;
  if (screen_) {
    if (LinuxConsole()) WriteRaw(LinuxBellDefaults);
    endwin();
    delscreen(screen_);
  }
  if (outputFile_) std::fclose(outputFile_);
  if (inputFile_) std::fclose(inputFile_);
  if (g_signals.haveModes) tcsetattr(inputFd_, TCSAFLUSH, &g_signals.savedModes);
  RestoreHandlers();
  g_signals = SignalState{};
  g_endingSignal = 0;
  g_resized = 0;
  g_continued = 0;
  for (int fd : wakePipe_)
    if (fd >= 0) close(fd);
  g_live = false;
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

void TtyTerminal::InstallHandlers() {
  struct sigaction action {};
  sigemptyset(&action.sa_mask);
  action.sa_handler = OnEndingSignal;
  for (std::size_t i = 0; i < EndingSignals.size(); ++i)
    sigaction(EndingSignals[i], &action, &oldEnding_[i]);
  action.sa_handler = OnResize;
  action.sa_flags = SA_RESTART;
  sigaction(SIGWINCH, &action, &oldResize_);
  // Stopped in a read (SIGTTIN in the background), the program must not go
  // back into it once continued: the shell may have taken the key that the
  // poll before it saw, and the read would block until the next key.
  action.sa_handler = OnContinue;
  action.sa_flags = 0;
  sigaction(SIGCONT, &action, &oldContinue_);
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
  sigaction(SIGWINCH, &oldResize_, nullptr);
  sigaction(SIGCONT, &oldContinue_, nullptr);
  for (std::size_t i = 0; i < FatalSignals.size(); ++i)
    sigaction(FatalSignals[i], &oldFatal_[i], nullptr);
  handlersInstalled_ = false;
}

// One colour pair for each foreground and background; black on black is
// white on black, with its characters drawn as blanks.
void TtyTerminal::SetUpColours() {
  if (!has_colors() || start_color() == ERR) return;
  bool sixteen = COLORS >= 16 && COLOR_PAIRS >= 8 * 16;
  palette_ = sixteen ? Palette::Sixteen : COLOR_PAIRS >= 64 ? Palette::Eight : Palette::None;
  if (palette_ == Palette::None) {
    assume_default_colors(COLOR_WHITE, COLOR_BLACK);
    return;
  }
  assume_default_colors(COLOR_WHITE, COLOR_BLUE);
  int foregrounds = Foregrounds();
  for (int bg = 0; bg < 8; ++bg)
    for (int fg = 0; fg < foregrounds; ++fg) {
      short pair = PairNumber(bg, fg, foregrounds);
      if (pair == 0) continue;
      short colour = static_cast<short>(CursesColour[fg & 7] + (fg >= 8 ? 8 : 0));
      init_pair(pair, fg == Black && bg == Black ? COLOR_WHITE : colour, CursesColour[bg]);
    }
}

// What a fault handler writes: leave the alternate screen, plain colours,
// a visible cursor, and the console bell's defaults.
void TtyTerminal::PrepareRestoreString() {
  std::string text;
  for (const char* name : {"sgr0", "cnorm", "rmcup"}) {
    char* cap = tigetstr(name);
    if (cap && cap != reinterpret_cast<char*>(-1)) text += cap;
  }
  text += "\r\n";
  if (LinuxConsole()) text += LinuxBellDefaults;
  auto& restore = g_signals.restore;
  g_signals.restoreLength = std::min(text.size(), restore.size());
  std::memcpy(restore.data(), text.data(), g_signals.restoreLength);
}

void TtyTerminal::WriteRaw(const char* text) {
  std::fflush(outputFile_);
  std::size_t length = std::strlen(text);
  while (length > 0) {
    ssize_t n = write(outputFd_, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

Millis TtyTerminal::Now() {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start_);
}

// Runs what the signal handlers noted: a signal that ends the run leaves at
// once, a resize redraws, and so does continuing after a stop.
void TtyTerminal::ServeSignals() {
  char drain[64];
  while (read(wakePipe_[0], drain, sizeof drain) > 0) {
  }
  if (g_endingSignal != 0) throw ProgramExit{128 + g_endingSignal};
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

// A stop that curses did not see (SIGSTOP, SIGTTIN, SIGTTOU) let the shell
// put its own modes back and write on the screen. In the foreground the
// terminal is taken back as curses does after its own suspend: out of its
// modes, then into them again with the whole screen drawn anew (after
// curses' own suspend, SIGTSTP, that is one more drawing and no harm).
// Continued in the background, the terminal is the shell's; the `fg` that
// brings the program forward continues it again.
void TtyTerminal::ResumeAfterStop() {
  pid_t foreground = tcgetpgrp(inputFd_);
  if (foreground >= 0 && foreground != getpgrp()) return;
  endwin();
  FollowWindowSize();
  Redraw();
}

void TtyTerminal::FollowWindowSize() {
  winsize size{};
  if (ioctl(outputFd_, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) resizeterm(size.ws_row, size.ws_col);
}

// Reads no more than a bounded batch: what a flood sends beyond it waits in
// the kernel, whose buffer is bounded too, until this batch is handed on.
void TtyTerminal::ReadInput() {
  std::array<char, TypeAheadLimit> buffer;
  while (pending_.size() < TypeAheadLimit) {
    pollfd input{inputFd_, POLLIN, 0};
    if (poll(&input, 1, 0) <= 0) return;
    if (!(input.revents & POLLIN)) {
      if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) inputClosed_ = true;
      return;
    }
    ssize_t n = read(inputFd_, buffer.data(), TypeAheadLimit - pending_.size());
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return;
    if (n <= 0) {
      inputClosed_ = true;  // the terminal has gone
      return;
    }
    pending_.append(buffer.data(), static_cast<std::size_t>(n));
    lastInput_ = Now();
  }
}

void TtyTerminal::DecodeInput() {
  if (pending_.empty()) return;
  bool idle = inputClosed_ || Now() - lastInput_ >= LoneEscTimeout;
  DecodedKeys decoded = DecodeKeys(pending_, idle, family_);
  pending_.erase(0, decoded.consumed);
  for (auto& key : decoded.keys) HoldKey(std::move(key));
}

// Keys wait here only while the window is too small; a flood past the bound
// is dropped with one bell, but an Esc still finds room.
void TtyTerminal::HoldKey(KeyEvent key) {
  if (keys_.size() < TypeAheadLimit || (key.esc && keys_.size() == TypeAheadLimit)) {
    keys_.push_back(std::move(key));
    return;
  }
  if (!droppingKeys_) Bell();
  droppingKeys_ = true;
}

// While the window is too small the keys wait, except Esc, which still ends
// the program.
bool TtyTerminal::KeysReady() const {
  if (!TooSmall()) return !keys_.empty();
  return std::any_of(keys_.begin(), keys_.end(), [](const KeyEvent& key) { return key.esc; });
}

void TtyTerminal::TakeKeys(std::deque<KeyEvent>& into) {
  ServeSignals();
  ReadInput();
  DecodeInput();
  if (!TooSmall()) {
    for (auto& key : keys_) into.push_back(std::move(key));
    keys_.clear();
    droppingKeys_ = false;
    return;
  }
  auto esc = std::find_if(keys_.begin(), keys_.end(), [](const KeyEvent& key) { return key.esc; });
  if (esc == keys_.end()) return;
  into.push_back(*esc);
  keys_.erase(esc);
}

void TtyTerminal::Wait(std::optional<Millis> deadline) {
  for (;;) {
    ServeSignals();
    ReadInput();
    DecodeInput();
    if (KeysReady()) return;
    if (inputClosed_) throw ProgramExit{128 + SIGHUP};
    Millis now = Now();
    if (deadline && now >= *deadline) return;
    std::optional<Millis> until = deadline;
    if (!pending_.empty()) {
      Millis escDue = lastInput_ + LoneEscTimeout;
      until = until ? std::min(*until, escDue) : escDue;
    }
    int timeout =
        until ? static_cast<int>(std::max<Millis::rep>(0, (*until - now).count() + 1)) : -1;
    std::array<pollfd, 2> fds = {pollfd{inputFd_, POLLIN, 0}, pollfd{wakePipe_[0], POLLIN, 0}};
    poll(fds.data(), fds.size(), timeout);
  }
}

void TtyTerminal::Present(const ScreenModel& screen, int cursorRow, int cursorColumn) {
  ServeSignals();
  model_ = screen;
  cursorRow_ = cursorRow;
  cursorColumn_ = cursorColumn;
  if (TooSmall()) {
    if (!showingMessage_) ShowTooSmall();
    return;
  }
  DrawChanged();
  PlaceCursor();
  refresh();
}

void TtyTerminal::Bell() {
  static constexpr char BellByte = '\a';
  [[maybe_unused]] auto written = write(outputFd_, &BellByte, 1);
}

// Curses blanks with pair 0, the work area's blue; the too-small message
// and whatever lies beyond 80x25 are white on black.
void TtyTerminal::EraseToBlack() {
  bkgdset(' ' | COLOR_PAIR(BlankPair()));
  erase();
  bkgdset(' ');
}

void TtyTerminal::Redraw() {
  drawnValid_ = false;
  showingMessage_ = false;
  EraseToBlack();
  clearok(curscr, TRUE);
  if (TooSmall()) {
    ShowTooSmall();
    return;
  }
  DrawChanged();
  PlaceCursor();
  refresh();
}

void TtyTerminal::ShowTooSmall() {
  EraseToBlack();
  attrset(COLOR_PAIR(BlankPair()));
  mvaddstr(0, 0, TooSmallMessage);
  refresh();
  drawnValid_ = false;
  showingMessage_ = true;
}

void TtyTerminal::DrawChanged() {
  showingMessage_ = false;
  int rows = std::min(LINES, ScreenRows);
  for (int row = 1; row <= rows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column) {
      const Cell& cell = model_.At(row, column);
      if (drawnValid_ && drawn_.At(row, column) == cell) continue;
      DrawCell(row, column, cell);
      drawn_.At(row, column) = cell;
    }
  drawnValid_ = true;
}

void TtyTerminal::PlaceCursor() {
  int row = std::min(cursorRow_, LINES);
  move(row - 1, std::clamp(cursorColumn_, 1, ScreenColumns) - 1);
}

// Without a UTF-8 locale the line and shade characters come from the
// terminal's alternate character set.
const cchar_t* LineCharacter(unsigned char ch) {
  switch (ch) {
    case 176:
    case 177:
    case 178:
      return WACS_CKBOARD;
    case 179:
    case 186:
      return WACS_VLINE;
    case 196:
    case 205:
      return WACS_HLINE;
    case 218:
    case 201:
    case 213:
    case 214:
      return WACS_ULCORNER;
    case 191:
    case 187:
    case 183:
    case 184:
      return WACS_URCORNER;
    case 192:
    case 200:
    case 211:
    case 212:
      return WACS_LLCORNER;
    case 217:
    case 188:
    case 189:
    case 190:
      return WACS_LRCORNER;
    case 195:
    case 204:
    case 198:
    case 199:
      return WACS_LTEE;
    case 180:
    case 185:
    case 181:
    case 182:
      return WACS_RTEE;
    case 194:
    case 203:
    case 209:
    case 210:
      return WACS_TTEE;
    case 193:
    case 202:
    case 207:
    case 208:
      return WACS_BTEE;
    case 197:
    case 206:
    case 215:
    case 216:
      return WACS_PLUS;
    case 248:
      return WACS_DEGREE;
    case 241:
      return WACS_PLMINUS;
    default:
      return nullptr;
  }
}

void TtyTerminal::DrawCell(int row, int column, const Cell& cell) {
  auto ch = static_cast<unsigned char>(cell.ch);
  int fg = cell.fg & 15, bg = cell.bg & 7;
  wchar_t glyph = static_cast<wchar_t>(Cp437ToUnicode(ch));
  const cchar_t* line = nullptr;
  attr_t attrs = A_NORMAL;
  if (!utf8_) {
    if (ch == 219) {
      if (palette_ == Palette::None) attrs = A_REVERSE;
      // A solid block is a blank in the block's colour.
      glyph = L' ';
      bg = fg & 7;
      fg = bg == White ? Black : White;
    } else if ((line = LineCharacter(ch)) == nullptr && ch >= 128) {
      char bytes[MB_LEN_MAX];
      std::mbstate_t state{};
      if (std::wcrtomb(bytes, glyph, &state) == static_cast<std::size_t>(-1)) glyph = L'?';
    }
  }
  int pair = 0;
  if (palette_ == Palette::Eight && fg >= 8) {
    attrs |= A_BOLD;  // eight colours: a bright foreground comes as bold
    fg -= 8;
  }
  if (palette_ != Palette::None) {
    pair = PairNumber(bg, fg, Foregrounds());
    // Black on black is a blank, and the dark grey of an eight-colour
    // terminal is its white dimmed.
    if (pair == BlankPair() && cell.fg == Black) glyph = L' ';
    if (pair == BlankPair() && cell.fg == DarkGrey) attrs = A_DIM;
  }
  cchar_t out;
  if (line) {
    wchar_t wide[CCHARW_MAX + 1];
    attr_t lineAttrs;
    short linePair;
    getcchar(line, wide, &lineAttrs, &linePair, nullptr);
    setcchar(&out, wide, lineAttrs | attrs, static_cast<short>(pair), nullptr);
  } else {
    wchar_t wide[2] = {glyph, L'\0'};
    setcchar(&out, wide, attrs, static_cast<short>(pair), nullptr);
  }
  mvadd_wch(row - 1, column - 1, &out);
}

}  // namespace

std::unique_ptr<Terminal> MakeTtyTerminalOn(int inputFd, int outputFd, const std::string& term,
                                            std::string& error) {
  auto terminal = std::make_unique<TtyTerminal>(inputFd, outputFd, term);
  if (!terminal->Open(error)) return nullptr;
  return terminal;
}

std::unique_ptr<Terminal> MakeTtyTerminal(std::string& error) {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    error = "qthgrids: standard input and output must be a terminal";
    return nullptr;
  }
  const char* term = std::getenv("TERM");
  return MakeTtyTerminalOn(STDIN_FILENO, STDOUT_FILENO, term ? term : "", error);
}

}  // namespace qth
