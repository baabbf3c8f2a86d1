// The renderer checked by what its bytes make a terminal show: a small
// emulator (tests/support) reads them as a terminal of each kind would,
// erasing with the background colour only where the entry says the
// terminal does.
#include "renderer.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <clocale>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "scripted_terminal.h"
#include "shell.h"
#include "temporary_directory.h"
#include "terminal.h"
#include "terminal_emulator.h"

namespace qth {

void PrintTo(const TermCell& look, std::ostream* os) {
  *os << "U+" << std::hex << static_cast<std::uint32_t>(look.glyph) << " " << look.fg << "/"
      << look.bg << std::dec << " attributes " << int(look.attributes);
}

namespace {

// What the environment may say of colour beside the entry: COLORTERM,
// NO_COLOR, and a number of colours in place of the entry's.
struct ColourWishes {
  const char* colourTerm = nullptr;
  const char* noColour = nullptr;
  int colours = 0;
};

TermCaps CapsFor(const std::string& term, bool utf8, const ColourWishes& wishes = {}) {
  std::optional<TermCaps> caps = ReadTermCaps(term, utf8, -1);
  EXPECT_TRUE(caps.has_value()) << "no terminfo entry for " << term;
  TermCaps found = caps.value_or(TermCaps{});
  if (wishes.colours != 0) found.colours = wishes.colours;
  FollowColourWishes(found, wishes.colourTerm, wishes.noColour);
  return found;
}

// The scripted terminal, with the screens it is shown parted into moments:
// those drawn between two waits or bells, when a person sees the last.
class MomentRecorder : public Terminal {
 public:
  explicit MomentRecorder(ScriptedTerminal& inner) : inner_(inner) {}
  void TakeKeys(std::deque<KeyEvent>& into) override { inner_.TakeKeys(into); }
  void Wait(std::optional<Millis> deadline) override {
    EndMoment();
    inner_.Wait(deadline);
  }
  Millis Now() override { return inner_.Now(); }
  void Present(const ScreenModel& screen, int row, int column) override {
    inner_.Present(screen, row, column);
    moment_.push_back(screen);
  }
  void Bell() override {
    EndMoment();
    inner_.Bell();
  }
  std::vector<std::vector<ScreenModel>> Moments() {
    EndMoment();
    return moments_;
  }

 private:
  void EndMoment() {
    if (!moment_.empty()) moments_.push_back(std::move(moment_));
    moment_.clear();
  }
  ScriptedTerminal& inner_;
  std::vector<ScreenModel> moment_;
  std::vector<std::vector<ScreenModel>> moments_;
};

// Every screen the program shows in a session, moment by moment: the menu,
// a refused key, the three information pages, option 3 to a distance
// result, the menu again and the exit sweep.
const std::vector<std::vector<ScreenModel>>& SessionMoments() {
  static const std::vector<std::vector<ScreenModel>> moments = [] {
    ScriptedTerminal term;
    MomentRecorder recorder(term);
    Console console(recorder);
    term.Type("76xxx3");
    term.Type("37\r48\r0\rS144\r58\r0\rE");
    term.Type("51\r30\r0\rN0\r0\r0\rEx");
    term.PressEsc();
    TemporaryDirectory dir("qth-renderer");
    RunProgram(console, dir.Path() / "QTHGR30.DAT");
    return recorder.Moments();
  }();
  return moments;
}

const std::vector<ScreenModel>& SessionFrames() {
  static const std::vector<ScreenModel> frames = [] {
    std::vector<ScreenModel> all;
    for (const auto& moment : SessionMoments()) all.insert(all.end(), moment.begin(), moment.end());
    return all;
  }();
  return frames;
}

// Row 25, which the program never uses, and the window beyond the model are
// blank as a clear leaves them with a black pen: black where erasing keeps
// the pen's colour, the terminal's own colours where it does not.
TermCell Expected(const ScreenModel& model, const TermCaps& caps, int row, int column) {
  if (row < ScreenRows && column <= ScreenColumns) return TermCellOf(model.At(row, column), caps);
  return caps.bce ? TermCellOf(Cell{}, caps) : TermCell{U' ', 0, DefaultColour, 0};
}

bool LooksTheSame(const ScreenModel& a, const ScreenModel& b, const TermCaps& caps) {
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= ScreenColumns; ++column)
      if (TermCellOf(a.At(row, column), caps) != TermCellOf(b.At(row, column), caps)) return false;
  return true;
}

struct Kind {
  const char* term;
  bool utf8;
  int rows, columns;
  ColourWishes wishes{};
};

// As the test's output names it: "xterm-256color, UTF-8, 80x25, COLORTERM=truecolor".
void PrintTo(const Kind& kind, std::ostream* os) {
  *os << kind.term << (kind.utf8 ? ", UTF-8, " : ", ASCII, ") << kind.columns << 'x' << kind.rows;
  if (kind.wishes.colourTerm) *os << ", COLORTERM=" << kind.wishes.colourTerm;
  if (kind.wishes.noColour) *os << ", NO_COLOR=\"" << kind.wishes.noColour << '"';
  if (kind.wishes.colours) *os << ", " << kind.wishes.colours << " colours";
}

// A terminal that wraps as soon as its last column is written scrolls when
// its bottom right cell is: that cell is left as it is.
bool BottomRightScrolls(const TermCaps& caps, const Kind& kind, int row, int column) {
  return caps.am && !caps.xenl && row == kind.rows && column == kind.columns;
}

class RendererOnTerminal : public ::testing::TestWithParam<Kind> {
 protected:
  RendererOnTerminal()
      : kind_(GetParam()),
        caps_(CapsFor(kind_.term, kind_.utf8, kind_.wishes)),
        renderer_(caps_),
        terminal_(caps_, kind_.rows, kind_.columns) {
    renderer_.Resize(kind_.rows, kind_.columns);
  }

  // The terminal shows `frame` cell for cell.
  void ExpectShows(const ScreenModel& frame, const std::string& what) const {
    for (int row = 1; row <= kind_.rows; ++row)
      for (int column = 1; column <= kind_.columns; ++column)
        if (!BottomRightScrolls(caps_, kind_, row, column)) {
          ASSERT_EQ(terminal_.At(row, column), Expected(frame, caps_, row, column))
              << what << " row " << row << " column " << column;
        }
  }

  const Kind kind_;
  const TermCaps caps_;
  Renderer renderer_;
  TerminalEmulator terminal_;
};

// Each frame is drawn on what the one before left; the terminal must show
// it cell for cell, a frame that looks like the one before costs nothing,
// and the cursor ends where it is sent.
TEST_P(RendererOnTerminal, ShowsEveryFrameOfASession) {
  const auto& frames = SessionFrames();
  ASSERT_GT(frames.size(), 100u);
  const ScreenModel* before = nullptr;
  for (std::size_t i = 0; i < frames.size(); ++i) {
    std::string bytes = renderer_.Draw(frames[i]);
    if (before && LooksTheSame(*before, frames[i], caps_)) {
      EXPECT_EQ(bytes, "") << "frame " << i << " looks as before";
    }
    terminal_.Feed(bytes);
    ASSERT_NO_FATAL_FAILURE(ExpectShows(frames[i], "frame " + std::to_string(i)));
    int row = 5 + static_cast<int>(i % 19), column = 1 + static_cast<int>(i * 7 % 80);
    terminal_.Feed(renderer_.FinishMomentAndPlaceCursor(frames[i], row, column));
    ASSERT_EQ(terminal_.Row(), row);
    ASSERT_EQ(terminal_.Column(), column);
    before = &frames[i];
  }
  EXPECT_FALSE(terminal_.Scrolled());
}

// The steps of a moment go out together, as those steps or as the frame
// they end in drawn at once, whichever costs fewer bytes; the terminal
// then shows that frame.
TEST_P(RendererOnTerminal, ShowsEachMomentInTheFewerBytesOfItsStepsOrItsFrame) {
  const auto& moments = SessionMoments();
  ASSERT_GT(moments.size(), 50u);
  for (std::size_t i = 0; i < moments.size(); ++i) {
    Renderer stepwise = renderer_, whole = renderer_;
    std::string steps;
    for (const ScreenModel& frame : moments[i]) steps += stepwise.Draw(frame);
    const std::size_t frameBytes = whole.Draw(moments[i].back()).size();
    for (const ScreenModel& frame : moments[i]) renderer_.AddStep(frame);
    std::string bytes = renderer_.FinishMoment();
    EXPECT_EQ(bytes.size(), std::min(steps.size(), frameBytes)) << "moment " << i;
    terminal_.Feed(bytes);
    ASSERT_NO_FATAL_FAILURE(ExpectShows(moments[i].back(), "moment " + std::to_string(i)));
    terminal_.Feed(
        renderer_.FinishMomentAndPlaceCursor(moments[i].back(), 5 + static_cast<int>(i % 19), 1));
  }
  EXPECT_FALSE(terminal_.Scrolled());
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, RendererOnTerminal,
    ::testing::Values(Kind{"xterm-256color", true, 25, 80}, Kind{"xterm-256color", false, 25, 80},
                      Kind{"xterm-256color", true, 30, 100}, Kind{"tmux-256color", true, 25, 80},
                      Kind{"tmux-256color", true, 30, 100}, Kind{"screen", true, 25, 80},
                      Kind{"screen", false, 24, 80}, Kind{"linux", true, 25, 80},
                      Kind{"linux", false, 30, 100}, Kind{"xterm", true, 25, 80},
                      Kind{"rxvt", true, 25, 80}, Kind{"ansi", true, 25, 80},
                      Kind{"vt100", true, 25, 80},
                      Kind{"xterm-256color", true, 25, 80, {"truecolor"}},
                      Kind{"tmux-256color", true, 30, 100, {"24bit"}},
                      Kind{"xterm-256color", true, 25, 80, {nullptr, "", 16}},
                      Kind{"xterm-256color", true, 30, 100, {nullptr, nullptr, 16}}),
    [](const auto& info) {
      const ColourWishes& wishes = info.param.wishes;
      std::string name = std::string(info.param.term) + (info.param.utf8 ? "_utf8_" : "_ascii_") +
                         std::to_string(info.param.columns) + "x" + std::to_string(info.param.rows);
      if (wishes.colourTerm) (name += '_') += wishes.colourTerm;
      if (wishes.noColour) name += "_no_colour";
      if (wishes.colours) ((name += '_') += std::to_string(wishes.colours)) += "_colours";
      for (char& ch : name)
        if (ch == '-') ch = '_';
      return name;
    });

// The bytes for every frame of the session and the cursor after each, on a
// window of the given size.
std::string SessionBytes(const TermCaps& caps, int rows, int columns) {
  Renderer renderer(caps);
  renderer.Resize(rows, columns);
  std::string bytes;
  const auto& frames = SessionFrames();
  for (std::size_t i = 0; i < frames.size(); ++i) {
    bytes += renderer.Draw(frames[i]);
    bytes += renderer.FinishMomentAndPlaceCursor(frames[i], 5 + static_cast<int>(i % 19), 1);
  }
  return bytes;
}

// A window of any size the terminal can report costs what one a little
// larger than the screen costs: what lies beyond the screen is cleared once
// and never drawn again, whatever the terminal's way of erasing.
TEST(Renderer, DrawsAGiantWindowAsAWindowLittleLargerThanTheScreen) {
  for (const char* term : {"xterm-256color", "tmux-256color", "linux"}) {
    const TermCaps caps = CapsFor(term, true);
    const std::string small = SessionBytes(caps, 30, 100);
    for (int side : {10000, 46341, 65535})
      EXPECT_EQ(SessionBytes(caps, side, side), small) << term << " at " << side;
  }
}

// The adapter as the program uses it, with an Esc typed once the program
// waits for a key with none left to take.
// It notes how much had been sent by each pause.
class EscWhenIdle : public Terminal {
 public:
  EscWhenIdle(Terminal& inner, int keyboard, int screen)
      : inner_(inner), keyboard_(keyboard), screen_(screen) {}
  void TakeKeys(std::deque<KeyEvent>& into) override { inner_.TakeKeys(into); }
  void Wait(std::optional<Millis> deadline) override {
    if (!deadline && !escTyped_) escTyped_ = write(keyboard_, "\x1b", 1) == 1;
    inner_.Wait(deadline);
    if (deadline) sentByPause_.push_back(lseek(screen_, 0, SEEK_END));
  }
  const std::vector<off_t>& SentByPause() const { return sentByPause_; }
  Millis Now() override { return inner_.Now(); }
  void Present(const ScreenModel& screen, int row, int column) override {
    inner_.Present(screen, row, column);
  }
  void Bell() override { inner_.Bell(); }

 private:
  Terminal& inner_;
  int keyboard_, screen_;
  bool escTyped_ = false;
  std::vector<off_t> sentByPause_;
};

struct WindowRun {
  int status = -1;
  std::string sent;
  std::vector<off_t> sentByPause;
};

// The whole program on the terminal adapter in a window of `rows` by
// `columns`: option 6's three pages, the menu again, then Esc.
WindowRun ProgramInWindow(int rows, int columns) {
  setenv("LC_ALL", "C.UTF-8", 1);
  setenv("LINES", std::to_string(rows).c_str(), 1);
  setenv("COLUMNS", std::to_string(columns).c_str(), 1);
  int keyboard[2];
  if (pipe(keyboard) != 0) return {};
  const std::string keys = "6xxx";
  WindowRun run;
  if (write(keyboard[1], keys.data(), keys.size()) == static_cast<ssize_t>(keys.size())) {
    int screen = memfd_create("screen", 0);
    std::string error;
    auto terminal = MakeTtyTerminalOn(keyboard[0], screen, "xterm-256color", error);
    EXPECT_TRUE(terminal) << error;
    if (terminal) {
      EscWhenIdle typist(*terminal, keyboard[1], screen);
      Console console(typist);
      TemporaryDirectory dir("qth-window");
      run.status = RunProgram(console, dir.Path() / "QTHGR30.DAT");
      run.sentByPause = typist.SentByPause();
      terminal.reset();
      run.sent.resize(static_cast<std::size_t>(lseek(screen, 0, SEEK_END)));
      EXPECT_EQ(pread(screen, run.sent.data(), run.sent.size(), 0),
                static_cast<ssize_t>(run.sent.size()));
    }
    close(screen);
  }
  close(keyboard[0]);
  close(keyboard[1]);
  return run;
}

// Through the adapter, as a window reported by the terminal reaches it: a
// window of 10000 by 10000 runs to the end of the exit sweep as one a little
// larger than the screen does, with no more to send.
TEST(TerminalAdapter, RunsToTheEndInAGiantWindowAsInASmallOne) {
  const WindowRun small = ProgramInWindow(30, 100);
  ASSERT_EQ(small.status, 0);
  const WindowRun giant = ProgramInWindow(10000, 10000);
  EXPECT_EQ(giant.status, 0);
  EXPECT_LT(giant.sent.size(), 2 * small.sent.size());
}

// The colours follow what the environment says: the bars' brown by value
// with COLORTERM=truecolor, from 256 without it, and no colour at all with
// NO_COLOR set, even to nothing, the bars then in reverse video.
TEST(TerminalAdapter, TakesItsColoursAsTheEnvironmentSays) {
  struct ColourCase {
    const char* colourTerm;
    const char* noColour;
    const char* sent;
    const char* notSent;
  };
  const ColourCase cases[] = {
      {"truecolor", nullptr, "48;2;170;85;0m", "48;5;"},
      {nullptr, nullptr, "48;5;130m", "48;2;"},
      {"truecolor", "", "7m", "48;"},
  };
  for (const ColourCase& c : cases) {
    for (auto [name, value] : {std::pair{"COLORTERM", c.colourTerm}, {"NO_COLOR", c.noColour}}) {
      if (value)
        setenv(name, value, 1);
      else
        unsetenv(name);
    }
    const WindowRun run = ProgramInWindow(25, 80);
    EXPECT_NE(run.sent.find(c.sent), std::string::npos) << c.sent;
    EXPECT_EQ(run.sent.find(c.notSent), std::string::npos) << c.notSent;
  }
  unsetenv("COLORTERM");
  unsetenv("NO_COLOR");
}

// The steps of a moment are held, but a pause is a moment of its own: each
// band of the exit sweep's black pass, every one of them changing the
// screen, is sent before its pause.
TEST(TerminalAdapter, SendsEachBandOfTheExitSweepBeforeItsPause) {
  constexpr std::size_t BlackBands = 12;
  const WindowRun run = ProgramInWindow(25, 80);
  ASSERT_EQ(run.status, 0);
  const std::vector<off_t>& sent = run.sentByPause;
  ASSERT_GT(sent.size(), BlackBands);
  for (std::size_t band = sent.size() - BlackBands; band < sent.size(); ++band)
    EXPECT_GT(sent[band], sent[band - 1]) << "band " << band - (sent.size() - BlackBands) + 1;
}

Cell Of(char ch, int fg, int bg) {
  return Cell{ch, static_cast<std::uint8_t>(fg), static_cast<std::uint8_t>(bg)};
}

struct TermCellCase {
  const char* what;
  const char* term;
  bool utf8;
  Cell cell;
  TermCell look;
  ColourWishes wishes{};
};

// The PC's colours on a terminal of 256: the nearest entries of its cube
// and grey ramp.
constexpr TermColour Black256 = 16, Blue256 = 19, Brown256 = 130, LightGrey256 = 248,
                     DarkGrey256 = 240, Yellow256 = 227;

TEST(TermCellOf, ShowsEachCellAsAPersonWouldSeeIt) {
  const ColourWishes truecolor{"truecolor"}, sixteen{nullptr, nullptr, 16};
  const TermCellCase cases[] = {
      {"a block: a blank on its colour", "xterm-256color", true, Of(FullBlock, Brown, Blue),
       TermCell{U' ', 0, Brown256, 0}},
      {"yellow on brown with 256 colours", "xterm-256color", true, Of('A', Yellow, Brown),
       TermCell{U'A', Yellow256, Brown256, 0}},
      {"the greys from the ramp", "xterm-256color", true, Of('A', DarkGrey, White),
       TermCell{U'A', DarkGrey256, LightGrey256, 0}},
      {"direct colour: the PC's own values", "xterm-256color", true, Of('A', Yellow, Brown),
       TermCell{U'A', DirectColour | 0xffff55, DirectColour | 0xaa5500, 0}, truecolor},
      {"24bit says the same",
       "screen",
       true,
       Of(FullBlock, Blue, Blue),
       TermCell{U' ', 0, DirectColour | 0x0000aa, 0},
       {"24bit"}},
      {"a COLORTERM of another value: 256 colours",
       "xterm-256color",
       true,
       Of(FullBlock, Blue, Blue),
       TermCell{U' ', 0, Blue256, 0},
       {"yes"}},
      {"no colours by value where there are none at all", "vt100", true, Of(FullBlock, Brown, Blue),
       TermCell{U' ', DefaultColour, DefaultColour, Reverse}, truecolor},
      {"NO_COLOR set, if only to nothing: no colour",
       "xterm-256color",
       true,
       Of(FullBlock, Brown, Blue),
       TermCell{U' ', DefaultColour, DefaultColour, Reverse},
       {nullptr, ""}},
      {"NO_COLOR over COLORTERM",
       "xterm-256color",
       true,
       Of('A', Yellow, Brown),
       TermCell{U'A', DefaultColour, DefaultColour, 0},
       {"truecolor", "1"}},
      {"a bright block with sixteen colours", "xterm-256color", true, Of(FullBlock, Yellow, Blue),
       TermCell{U' ', 0, 11, 0}, sixteen},
      {"yellow on brown with sixteen: ANSI's numbers", "xterm-256color", true,
       Of('A', Yellow, Brown), TermCell{U'A', 11, 3, 0}, sixteen},
      {"a bright block with eight: the glyph on its dark twin", "linux", true,
       Of(FullBlock, Yellow, Blue), TermCell{0x2588, 3, 3, Bold}},
      {"the same without UTF-8: the dark twin alone", "linux", false, Of(FullBlock, Yellow, Blue),
       TermCell{U' ', 0, 3, 0}},
      {"a block without colours: a reversed blank", "vt100", true, Of(FullBlock, Brown, Blue),
       TermCell{U' ', DefaultColour, DefaultColour, Reverse}},
      {"yellow with eight colours: bold brown", "screen", true, Of('A', Yellow, Brown),
       TermCell{U'A', 3, 3, Bold}},
      {"black on black: nothing", "xterm-256color", true, Of('A', Black, Black),
       TermCell{U' ', 0, Black256, 0}},
      {"dark grey on black with eight colours: white dimmed", "linux", true,
       Of('A', DarkGrey, Black), TermCell{U'A', 7, 0, Dim}},
      {"the same where the terminal cannot dim: plain white", "rxvt", true,
       Of('A', DarkGrey, Black), TermCell{U'A', 7, 0, 0}},
      {"the same on ansi", "ansi", true, Of('A', DarkGrey, Black), TermCell{U'A', 7, 0, 0}},
      {"a blank: no foreground", "xterm-256color", true, Of(' ', Yellow, Blue),
       TermCell{U' ', 0, Blue256, 0}},
      {"a line in UTF-8", "xterm", true, Of(static_cast<char>(196), White, Blue),
       TermCell{0x2500, 7, 4, 0}},
      {"a line without: the line-drawing set", "xterm", false,
       Of(static_cast<char>(196), White, Blue), TermCell{U'q', 7, 4, Acs}},
      {"a character the locale lacks", "xterm", false, Of(static_cast<char>(130), White, Blue),
       TermCell{U'?', 7, 4, 0}},
  };
  // The cases without UTF-8 are those of the plain C locale, whatever an
  // earlier test in this process set up.
  const std::string locale = std::setlocale(LC_CTYPE, nullptr);
  std::setlocale(LC_CTYPE, "C");
  for (const TermCellCase& c : cases) {
    TermCell look = TermCellOf(c.cell, CapsFor(c.term, c.utf8, c.wishes));
    EXPECT_EQ(look, c.look) << c.what;
  }
  std::setlocale(LC_CTYPE, locale.c_str());
}

// A form's field as the program leaves it waiting: the cursor on the
// first underscore, white on blue, after a bar in other colours.
ScreenModel FieldScreen() {
  ScreenModel model;
  for (int row = 1; row <= 23; ++row)
    for (int column = 1; column <= ScreenColumns; ++column)
      model.At(row, column) = Of(' ', White, Blue);
  for (int column = 1; column <= ScreenColumns; ++column)
    model.At(24, column) = Of(FullBlock, Brown, Blue);
  for (int column = 25; column < 30; ++column) model.At(11, column) = Of('_', White, Blue);
  model.At(24, 30) = Of('X', Yellow, Brown);
  return model;
}

TEST(Renderer, SendsADigitTypedIntoAFieldAsItsOwnByte) {
  for (const char* term : {"xterm-256color", "tmux-256color", "screen", "linux"}) {
    Renderer renderer(CapsFor(term, true));
    renderer.Resize(25, 80);
    ScreenModel model = FieldScreen();
    renderer.Draw(model);
    renderer.FinishMomentAndPlaceCursor(model, 11, 25);
    model.At(11, 25).ch = '5';
    EXPECT_EQ(renderer.Draw(model), "5") << term;
    EXPECT_EQ(renderer.FinishMomentAndPlaceCursor(model, 11, 26), "") << term;
  }
}

TEST(Renderer, SendsNothingForBlanksThatDifferOnlyInAnUnseenForeground) {
  Renderer renderer(CapsFor("xterm-256color", true));
  renderer.Resize(25, 80);
  ScreenModel model = FieldScreen();
  renderer.Draw(model);
  for (int column = 1; column <= ScreenColumns; ++column) model.At(5, column).fg = Yellow;
  model.At(24, 3) = Of(FullBlock, Brown, Black);  // a block's own background is hidden
  EXPECT_EQ(renderer.Draw(model), "");
}

// Only the rows a step changes are compared again, and a moment's frame is
// drawn from what the terminal showed before it: every row any of its
// steps changed is drawn, and a row changed and put back costs nothing.
TEST(Renderer, DrawsEveryRowTheStepsOfAMomentChanged) {
  for (const char* term : {"xterm-256color", "vt100"}) {
    const TermCaps caps = CapsFor(term, true);
    Renderer renderer(caps);
    renderer.Resize(25, 80);
    TerminalEmulator terminal(caps, 25, 80);
    auto expectShows = [&](const ScreenModel& model, const char* what) {
      for (int row = 1; row <= 24; ++row)
        for (int column = 1; column <= ScreenColumns; ++column)
          ASSERT_EQ(terminal.At(row, column), Expected(model, caps, row, column))
              << term << " " << what << " row " << row << " column " << column;
    };
    const ScreenModel field = FieldScreen();
    terminal.Feed(renderer.Draw(field));
    ScreenModel oneRow = field, twoRows;
    for (int column = 1; column <= 20; ++column) oneRow.At(7, column) = Of('=', Yellow, Blue);
    twoRows = oneRow;
    twoRows.At(9, 40) = Of('*', LightRed, Blue);
    renderer.AddStep(oneRow);
    renderer.AddStep(twoRows);
    terminal.Feed(renderer.FinishMoment());
    ASSERT_NO_FATAL_FAILURE(expectShows(twoRows, "two rows changed"));
    ScreenModel putBack = twoRows;
    putBack.At(7, 5) = field.At(7, 5);
    renderer.AddStep(putBack);
    renderer.AddStep(twoRows);
    EXPECT_EQ(renderer.FinishMoment(), "") << term;
    terminal.Feed(renderer.Draw(field));
    ASSERT_NO_FATAL_FAILURE(expectShows(field, "all put back"));
  }
}

// The movements kept for every place and count give the text the
// terminal's own expansion gives, within the screen and beyond it alike.
TEST(SpeltCaps, SpellsEachMovementAsTerminfoExpandsIt) {
  struct Case {
    SpeltCaps::Movement movement;
    std::string TermCaps::*text;
    int first, second;
  };
  const Case cases[] = {
      {SpeltCaps::Cup, &TermCaps::cup, 0, 0},   {SpeltCaps::Cup, &TermCaps::cup, 24, 79},
      {SpeltCaps::Cup, &TermCaps::cup, 25, 81}, {SpeltCaps::Cup, &TermCaps::cup, 26, 0},
      {SpeltCaps::Cup, &TermCaps::cup, 3, 82},  {SpeltCaps::Cup, &TermCaps::cup, 199, 299},
      {SpeltCaps::Hpa, &TermCaps::hpa, 0, 0},   {SpeltCaps::Hpa, &TermCaps::hpa, 81, 0},
      {SpeltCaps::Hpa, &TermCaps::hpa, 82, 0},  {SpeltCaps::Vpa, &TermCaps::vpa, 24, 0},
      {SpeltCaps::Vpa, &TermCaps::vpa, 120, 0}, {SpeltCaps::Cuf, &TermCaps::cuf, 1, 0},
      {SpeltCaps::Cuf, &TermCaps::cuf, 80, 0},  {SpeltCaps::Cub, &TermCaps::cub, 79, 0},
      {SpeltCaps::Cud, &TermCaps::cud, 2, 0},   {SpeltCaps::Cuu, &TermCaps::cuu, 24, 0},
      {SpeltCaps::Ech, &TermCaps::ech, 2, 0},   {SpeltCaps::Ech, &TermCaps::ech, 81, 0},
      {SpeltCaps::Ech, &TermCaps::ech, 500, 0},
  };
  for (const char* term : {"xterm-256color", "linux", "screen", "vt100"}) {
    const SpeltCaps caps(CapsFor(term, true));
    // Twice: once expanded, once kept.
    for (int pass = 0; pass < 2; ++pass)
      for (const Case& c : cases)
        EXPECT_EQ(caps.Spelt(c.movement, c.first, c.second),
                  ExpandCap(caps.*c.text, c.first, c.second))
            << term << " movement " << c.movement << " (" << c.first << ", " << c.second << ")";
  }
}

}  // namespace
}  // namespace qth
