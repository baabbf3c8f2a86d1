// The real terminal on Windows: the console's own cell and key-event
// interfaces, on a screen buffer of the program's own, so that the user's
// buffer, with its text, colours and cursor, is never written; leaving puts
// it back in front with the input modes and code pages as they were,
// however the program ends.
#include <windows.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <csignal>
#include <vector>

#include "console_host.h"
#include "terminal.h"

namespace qth {
namespace {

// The console reports no resize in some hosts (wine's, and a window whose
// buffer is larger than itself), so the window's size is also looked at
// this often while the program waits.
constexpr DWORD SizePollMillis = 250;
// The most input records read at once before the keys are handed on.
constexpr DWORD InputBatchRecords = 256;
// How long a closing console, a log-off or a shut-down waits for the
// program to leave by its own way before the console is put back from the
// handler.
constexpr DWORD EndingGraceMillis = 3000;
// The error beep: 1500 Hz for two ticks of the PC timer.
constexpr DWORD BeepHertz = 1500;
constexpr DWORD BeepMillis = 110;
// What Windows gives a console program ended by its console.
constexpr int EndedByConsoleStatus = static_cast<int>(0xC000013AU);

// What the console's control handler, which runs on a thread of its own,
// shares with the program.
struct ControlState {
  std::atomic<DWORD> ending{0};  // 0, or the event that ends the run
  HANDLE wake = nullptr;         // set by the handler: Wait looks at `ending`
  HANDLE restored = nullptr;     // set once the console is the user's again
  std::atomic<bool> live{false};
  LPTOP_LEVEL_EXCEPTION_FILTER previousFaultFilter = nullptr;
};
ControlState g_control;

class WindowsTerminal;
std::atomic<WindowsTerminal*> g_terminal{nullptr};

// The buffer for a window of this size: the window's own size, so that
// nothing scrolls, but never below the screen's, since the classic console
// lets a window grow no larger than its buffer, and a window too small must
// be able to grow.
COORD BufferSizeFor(int columns, int rows) {
  return COORD{static_cast<SHORT>(std::max(columns, ScreenColumns)),
               static_cast<SHORT>(std::max(rows, ScreenRows))};
}

class WindowsTerminal : public Terminal {
 public:
  WindowsTerminal()
      : window_(ScreenRows, ScreenColumns), start_(std::chrono::steady_clock::now()) {}
  ~WindowsTerminal() override;

  bool Open(std::string& error);
  // Puts the user's console back: once, from whichever thread comes first.
  void GiveBack();

  void TakeKeys(std::deque<KeyEvent>& into) override;
  void Wait(std::optional<Millis> deadline) override;
  Millis Now() override;
  void Present(const ScreenModel& screen, int cursorRow, int cursorColumn) override;
  void Bell() override;

 private:
  void Serve();
  void ReadInput();
  void FollowWindowSize();
  void Clear();
  void Write(const std::vector<CellRun>& runs);
  void PlaceCursor();

  HANDLE input_ = INVALID_HANDLE_VALUE;
  HANDLE usersBuffer_ = INVALID_HANDLE_VALUE;
  HANDLE buffer_ = INVALID_HANDLE_VALUE;
  DWORD savedInputMode_ = 0;
  UINT savedInputCodePage_ = 0, savedOutputCodePage_ = 0;
  bool owner_ = false;  // this adapter holds the process-wide console state
  bool entered_ = false;
  std::atomic<bool> givenBack_{false};
  void (*previousAbort_)(int) = SIG_DFL;

  ConsoleWindow window_;
  COORD origin_{0, 0};  // the window's top left corner in the buffer
  COORD cursor_{-1, -1};
  std::chrono::steady_clock::time_point start_;
};

// Ctrl+C and Ctrl+Break are keys inside the program, never an end to it;
// the console's own endings let the program leave as it would on Esc, and
// put the console back themselves should it not manage in time.
BOOL WINAPI OnControl(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT:
      return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT: {
      DWORD none = 0;
      g_control.ending.compare_exchange_strong(none, event + 1);
      SetEvent(g_control.wake);
      if (WaitForSingleObject(g_control.restored, EndingGraceMillis) != WAIT_OBJECT_0)
        if (WindowsTerminal* terminal = g_terminal.load()) terminal->GiveBack();
      return TRUE;
    }
    default:
      return FALSE;
  }
}

// A fault or an abort ends the program where it stands: the console is
// put back first, and the fault then goes on to end the process as it would.
LONG WINAPI OnFault(EXCEPTION_POINTERS* fault) {
  if (WindowsTerminal* terminal = g_terminal.load()) terminal->GiveBack();
  if (g_control.previousFaultFilter) return g_control.previousFaultFilter(fault);
  return EXCEPTION_CONTINUE_SEARCH;
}

void OnAbort(int) {
  if (WindowsTerminal* terminal = g_terminal.load()) terminal->GiveBack();
}

bool WindowsTerminal::Open(std::string& error) {
  if (g_control.live.exchange(true)) {
    error = "qthgrids: the console is already in use";
    return false;
  }
  owner_ = true;
  input_ = GetStdHandle(STD_INPUT_HANDLE);
  usersBuffer_ = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD outputMode = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleMode(input_, &savedInputMode_) || !GetConsoleMode(usersBuffer_, &outputMode) ||
      !GetConsoleScreenBufferInfo(usersBuffer_, &info)) {
    error = "qthgrids: standard input and output must be a console";
    return false;
  }
  savedInputCodePage_ = GetConsoleCP();
  savedOutputCodePage_ = GetConsoleOutputCP();
  buffer_ =
      CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CONSOLE_TEXTMODE_BUFFER, nullptr);
  g_control.wake = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  g_control.restored = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (buffer_ == INVALID_HANDLE_VALUE || !g_control.wake || !g_control.restored) {
    error = "qthgrids: cannot set up the console";
    return false;
  }
  SetConsoleScreenBufferSize(buffer_, BufferSizeFor(info.srWindow.Right - info.srWindow.Left + 1,
                                                    info.srWindow.Bottom - info.srWindow.Top + 1));
  CONSOLE_CURSOR_INFO cursor{};
  if (GetConsoleCursorInfo(buffer_, &cursor)) {
    cursor.bVisible = TRUE;
    SetConsoleCursorInfo(buffer_, &cursor);
  }
  g_terminal = this;
  SetConsoleCtrlHandler(OnControl, TRUE);
  g_control.previousFaultFilter = SetUnhandledExceptionFilter(OnFault);
  previousAbort_ = std::signal(SIGABRT, OnAbort);
  // Keys as they are pressed, with no echo and no line editing, Ctrl+C as
  // a key, and a word when the buffer changes size. Without the extended
  // flag, quick edit and insert mode stay as the user has them.
  SetConsoleMode(input_, ENABLE_WINDOW_INPUT);
  SetConsoleMode(buffer_, ENABLE_PROCESSED_OUTPUT);
  SetConsoleActiveScreenBuffer(buffer_);
  FollowWindowSize();
  entered_ = true;
  Clear();
  Write(window_.Redraw());
  return true;
}

WindowsTerminal::~WindowsTerminal() {
  if (!owner_) return;
  if (entered_) GiveBack();
  if (g_terminal.load() == this) {
    SetConsoleCtrlHandler(OnControl, FALSE);
    SetUnhandledExceptionFilter(g_control.previousFaultFilter);
    g_control.previousFaultFilter = nullptr;
    std::signal(SIGABRT, previousAbort_);
    g_terminal = nullptr;
  }
  if (buffer_ != INVALID_HANDLE_VALUE) CloseHandle(buffer_);
  // The handles stay: a handler still waiting on them may be about to wake.
  g_control.ending = 0;
  g_control.live = false;
}

void WindowsTerminal::GiveBack() {
  if (givenBack_.exchange(true)) return;
  SetConsoleActiveScreenBuffer(usersBuffer_);
  SetConsoleMode(input_, savedInputMode_);
  SetConsoleCP(savedInputCodePage_);
  SetConsoleOutputCP(savedOutputCodePage_);
  SetEvent(g_control.restored);
}

Millis WindowsTerminal::Now() {
  return std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - start_);
}

// The console's endings leave at once; what the keyboard and the window
// reported since is taken in.
void WindowsTerminal::Serve() {
  if (g_control.ending != 0) throw ProgramExit{EndedByConsoleStatus};
  ReadInput();
  FollowWindowSize();
}

// Reads no more than a batch: what a flood types beyond it waits in the
// console's own buffer until this batch is handed on.
void WindowsTerminal::ReadInput() {
  std::array<INPUT_RECORD, InputBatchRecords> records;
  DWORD waiting = 0;
  if (!GetNumberOfConsoleInputEvents(input_, &waiting)) throw ProgramExit{EndedByConsoleStatus};
  if (waiting == 0) return;
  DWORD count = 0;
  if (!ReadConsoleInputW(input_, records.data(), std::min<DWORD>(waiting, InputBatchRecords),
                         &count))
    throw ProgramExit{EndedByConsoleStatus};
  for (DWORD i = 0; i < count; ++i) {
    if (records[i].EventType != KEY_EVENT) continue;  // a resize is seen by its size
    const KEY_EVENT_RECORD& key = records[i].Event.KeyEvent;
    ConsoleKeyRecord record{key.bKeyDown != FALSE, key.wVirtualKeyCode, key.wVirtualScanCode,
                            static_cast<char16_t>(key.uChar.UnicodeChar),
                            static_cast<std::uint32_t>(key.dwControlKeyState)};
    // A held key comes as one record with a count.
    for (WORD n = 0; n < std::max<WORD>(key.wRepeatCount, 1); ++n)
      if (window_.Key(record)) Bell();
  }
}

// The buffer follows the window; the screen is drawn anew whenever the
// window's size or place in the buffer changed.
void WindowsTerminal::FollowWindowSize() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
  int columns = info.srWindow.Right - info.srWindow.Left + 1;
  int rows = info.srWindow.Bottom - info.srWindow.Top + 1;
  bool moved = info.srWindow.Left != origin_.X || info.srWindow.Top != origin_.Y;
  if (!window_.Resize(rows, columns) && !moved) return;
  if (info.dwSize.X != columns || info.dwSize.Y != rows) {
    SetConsoleScreenBufferSize(buffer_,
                               COORD{static_cast<SHORT>(columns), static_cast<SHORT>(rows)});
    GetConsoleScreenBufferInfo(buffer_, &info);
  }
  origin_ = COORD{info.srWindow.Left, info.srWindow.Top};
  cursor_ = COORD{-1, -1};
  if (!entered_) return;
  Clear();
  Write(window_.Redraw());
}

// Black blanks over the whole buffer: beyond the screen nothing else is
// ever written.
void WindowsTerminal::Clear() {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  if (!GetConsoleScreenBufferInfo(buffer_, &info)) return;
  DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
  DWORD done = 0;
  FillConsoleOutputCharacterW(buffer_, L' ', cells, COORD{0, 0}, &done);
  FillConsoleOutputAttribute(buffer_, 0, cells, COORD{0, 0}, &done);
}

void WindowsTerminal::Write(const std::vector<CellRun>& runs) {
  std::vector<CHAR_INFO> cells;
  for (const CellRun& run : runs) {
    cells.resize(run.cells.size());
    for (std::size_t i = 0; i < run.cells.size(); ++i) {
      cells[i].Char.UnicodeChar = static_cast<WCHAR>(run.cells[i].ch);
      cells[i].Attributes = run.cells[i].attributes;
    }
    SHORT left = static_cast<SHORT>(origin_.X + run.column);
    SHORT top = static_cast<SHORT>(origin_.Y + run.row);
    SMALL_RECT area{left, top, static_cast<SHORT>(left + static_cast<SHORT>(cells.size()) - 1),
                    top};
    WriteConsoleOutputW(buffer_, cells.data(), COORD{static_cast<SHORT>(cells.size()), 1},
                        COORD{0, 0}, &area);
  }
}

// The cursor goes where the program left it only while it waits: on the
// way there it would only flicker.
void WindowsTerminal::PlaceCursor() {
  COORD at{static_cast<SHORT>(origin_.X + window_.CursorColumn()),
           static_cast<SHORT>(origin_.Y + window_.CursorRow())};
  if (at.X == cursor_.X && at.Y == cursor_.Y) return;
  SetConsoleCursorPosition(buffer_, at);
  cursor_ = at;
}

void WindowsTerminal::TakeKeys(std::deque<KeyEvent>& into) {
  Serve();
  window_.TakeKeys(into);
}

void WindowsTerminal::Wait(std::optional<Millis> deadline) {
  for (;;) {
    Serve();
    if (window_.KeysReady()) return;
    Millis now = Now();
    if (deadline && now >= *deadline) return;
    PlaceCursor();
    DWORD timeout = SizePollMillis;
    if (deadline)
      timeout = std::min<DWORD>(timeout, static_cast<DWORD>((*deadline - now).count() + 1));
    std::array<HANDLE, 2> handles = {input_, g_control.wake};
    if (WaitForMultipleObjects(handles.size(), handles.data(), FALSE, timeout) == WAIT_FAILED)
      throw ProgramExit{EndedByConsoleStatus};
  }
}

// Every step is on the screen as soon as it is drawn.
void WindowsTerminal::Present(const ScreenModel& screen, int cursorRow, int cursorColumn) {
  Serve();
  Write(window_.Present(screen, cursorRow, cursorColumn));
}

// Beep waits while it sounds, so it sounds on a thread of the system's pool:
// the program goes on at once, as it does while a terminal rings its bell.
DWORD WINAPI SoundBeep(LPVOID) {
  Beep(BeepHertz, BeepMillis);
  return 0;
}

void WindowsTerminal::Bell() {
  if (!QueueUserWorkItem(SoundBeep, nullptr, WT_EXECUTEDEFAULT)) MessageBeep(MB_OK);
}

}  // namespace

std::unique_ptr<Terminal> MakeSystemTerminal(std::string& error) {
  auto terminal = std::make_unique<WindowsTerminal>();
  if (!terminal->Open(error)) return nullptr;
  return terminal;
}

}  // namespace qth
