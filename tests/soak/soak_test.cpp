// A long seeded stream of keys through the whole program, with what must
// hold at every moment the program waits for a key checked after each one.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "scripted_terminal.h"
#include "shell.h"
#include "storage.h"
#include "temporary_directory.h"
#include "terminal.h"

namespace qth {
namespace {

constexpr int DefaultKeyCount = 200000;

// The seeds run by default. A seed that once found a fault stays here, with
// the fault it found.
struct SoakSeed {
  std::uint32_t seed;
  const char* note;
};
constexpr SoakSeed kSeeds[] = {
    {1, "a plain first stream"},
    {2, "a second stream"},
};

const char* const kTitles[] = {MenuTitle,
                               "Lat/Long to Locator",
                               "Locator to Lat/Long",
                               "Lat/Long to DX and Bearing",
                               "Locator to DX and Bearing",
                               "Store Home Station Location",
                               "Program Info"};
constexpr const char* StoreTitle = "Store Home Station Location";
constexpr const char* SavedMessage = "Home station location data has been saved.";
constexpr const char* NotSavedMessage = "The data could not be saved";

// Every key code a terminal can deliver without a character.
std::vector<int> ScanCodes() {
  using namespace scan;
  std::vector<int> codes = {Up, Down, Left, Right, Home, End, PageUp, PageDown, Insert, Delete};
  codes.insert(codes.end(), {CtrlLeft, CtrlRight, CtrlHome, CtrlEnd, CtrlPageUp, CtrlPageDown});
  codes.insert(codes.end(), {CtrlPrintScreen, ShiftTab});
  for (int first : {F1, ShiftF1, CtrlF1, AltF1})
    for (int i = 0; i < 10; ++i) codes.push_back(first + i);
  for (int first : {F11, ShiftF11, CtrlF11, AltF11}) codes.insert(codes.end(), {first, first + 1});
  // Alt with a letter, by keyboard row, and Alt with a digit.
  for (auto [low, high] : {std::pair{16, 25}, {30, 38}, {44, 50}, {120, 129}})
    for (int code = low; code <= high; ++code) codes.push_back(code);
  return codes;
}

std::vector<KeyCode> Characters(std::string_view characters) {
  std::vector<KeyCode> keys;
  for (char ch : characters) keys.emplace_back(1, ch);
  return keys;
}

std::vector<KeyCode> CharacterRange(int low, int high) {
  std::vector<KeyCode> keys;
  for (int code = low; code <= high; ++code) keys.emplace_back(1, static_cast<char>(code));
  return keys;
}

bool AtMainMenu(const ScreenModel& screen) {
  return screen.Text(2, CentreColumn(MenuTitle), static_cast<int>(std::strlen(MenuTitle))) ==
         MenuTitle;
}

// The prompts whose answers random keys would hardly ever give: a stored
// home station is nearly always kept, and a store is rarer still.
struct PromptAnswers {
  const char* prompt;
  const char* answers;
};
constexpr PromptAnswers kPromptAnswers[] = {{"<E> Enter new data", "Ee"},
                                            {"<S> store this data", "Ss"}};

// Random keys, weighted towards what the screens ask for so that the stream
// gets through the forms and into every option. Only the engine's raw output
// is used: the standard distributions differ between libraries, and a seed
// must give the same keys everywhere.
class KeyGenerator {
 public:
  explicit KeyGenerator(std::uint32_t seed) : rng_(seed) {
    std::vector<KeyCode> extended;
    for (int code : ScanCodes()) extended.push_back(ExtendedKey(code));
    pools_ = {
        {30, Characters("0123456789")},
        {4, Characters(".")},
        {14, Characters("\r")},
        {12, Characters("NSEWnsew")},
        {8, Characters("ABCDEFGHIJKLMNOPQRSTUVWXabcdefghijklmnopqrstuvwx")},
        {2, Characters("\b")},  // clears a locator field
        {5, CharacterRange(32, 126)},
        {1, CharacterRange(128, 255)},
        {3, CharacterRange(0, 31)},
        {8, extended},
        {1, {KeyCode("\x1b")}},  // Shift+Esc or Ctrl+Esc: an ordinary key
    };
    for (const Pool& pool : pools_) totalWeight_ += pool.weight;
  }

  // The next key for what the screen shows: half the time a prompt's own
  // answer, and never the menu's 0, which would end the run early.
  KeyCode Next(const ScreenModel& screen) {
    const std::string status = screen.Text(24, 1);
    for (const auto& [prompt, answers] : kPromptAnswers)
      if (status.find(prompt) != std::string::npos && rng_() % 2 == 0)
        return KeyCode(1, answers[rng_() % std::strlen(answers)]);
    KeyCode key = AnyKey();
    while (key == "0" && AtMainMenu(screen)) key = AnyKey();
    return key;
  }

 private:
  struct Pool {
    std::uint32_t weight;
    std::vector<KeyCode> keys;
  };

  KeyCode AnyKey() {
    std::uint32_t pick = rng_() % totalWeight_;
    for (const Pool& pool : pools_) {
      if (pick < pool.weight) return pool.keys[rng_() % pool.keys.size()];
      pick -= pool.weight;
    }
    return {};
  }

  std::mt19937 rng_;
  std::vector<Pool> pools_;
  std::uint32_t totalWeight_ = 0;
};

// The text on a bar row: brown blocks on blue, broken by one yellow-on-brown
// text centred on the row. `fault` says what else the row holds.
struct Bar {
  std::string text;
  std::string fault;
};

Bar ReadBar(const ScreenModel& screen, int row) {
  int first = 0, last = 0;
  for (int column = 1; column <= ScreenColumns; ++column) {
    const Cell& cell = screen.At(row, column);
    if (cell == Cell{FullBlock, BarColour, BackgroundColour}) continue;
    if (cell.fg != BarTextColour || cell.bg != BarColour)
      return {{}, "column " + std::to_string(column) + " is neither bar nor bar text"};
    if (last != 0 && last != column - 1) return {{}, "the bar holds two texts"};
    if (first == 0) first = column;
    last = column;
  }
  if (first == 0) return {{}, "the bar holds no text"};
  Bar bar{screen.Text(row, first, last - first + 1), {}};
  if (CentreColumn(bar.text) != first) bar.fault = "the text \"" + bar.text + "\" is off centre";
  return bar;
}

bool IsStoreKey(const KeyCode& key) {
  return key == "S" || key == "s";
}

float FieldValue(const ScreenModel& screen, int row) {
  return std::strtof(screen.Text(row, 25, 5).c_str(), nullptr);
}

// The answer shows as typed; the record keeps it in upper case.
std::string Hemisphere(const ScreenModel& screen, int row) {
  const char ch = screen.At(row, 25).ch;
  return std::string(1, ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch);
}

// The station the store screen shows, read from its form as the user sees it.
HomeStation StationOnStoreScreen(const ScreenModel& screen) {
  HomeStation home;
  home.Known = true;
  home.LatDegrees = FieldValue(screen, 11);
  home.LatMinutes = FieldValue(screen, 12);
  home.LatSeconds = FieldValue(screen, 13);
  home.LatHemisphere = Hemisphere(screen, 14);
  home.LonDegrees = FieldValue(screen, 15);
  home.LonMinutes = FieldValue(screen, 16);
  home.LonSeconds = FieldValue(screen, 17);
  home.LonHemisphere = Hemisphere(screen, 18);
  home.Locator = screen.Text(20, 25, 6);
  return home;
}

std::optional<std::string> FileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What must hold whenever the program waits for a key. Each check returns
// what is wrong, or nothing.
class InvariantChecker {
 public:
  InvariantChecker(const ScriptedTerminal& term, const Console& console, std::filesystem::path file)
      : term_(term), console_(console), file_(std::move(file)) {}

  std::optional<std::string> Check(const KeyCode& lastKey) {
    const ScreenModel& screen = term_.Screen();
    for (auto fault : {RowsFault(screen), CursorFault(), BarsFault(screen), MenuFault(screen),
                       FileFault(screen, lastKey)})
      if (fault) return fault;
    return std::nullopt;
  }

  std::optional<std::string> FileUnchanged() const {
    if (FileBytes(file_) != stored_) return "the home station file changed at the end";
    return std::nullopt;
  }

  const std::map<std::string, int>& TitlesSeen() const { return titles_; }
  int Stores() const { return stores_; }

 private:
  // Row 25 is never written; nothing the program draws is a control character.
  static std::optional<std::string> RowsFault(const ScreenModel& screen) {
    for (int column = 1; column <= ScreenColumns; ++column)
      if (screen.At(ScreenRows, column) != Cell{}) return "row 25 was written";
    for (int row = 1; row < ScreenRows; ++row)
      for (int column = 1; column <= ScreenColumns; ++column) {
        auto ch = static_cast<unsigned char>(screen.At(row, column).ch);
        if (ch < 32 || ch == 127)
          return "a control character at row " + std::to_string(row) + " column " +
                 std::to_string(column);
      }
    return std::nullopt;
  }

  std::optional<std::string> CursorFault() const {
    const int top = console_.ViewportTop(), bottom = console_.ViewportBottom();
    if (top < 5 || top > bottom || bottom > 23)
      return "viewport " + std::to_string(top) + " to " + std::to_string(bottom) +
             " is outside the work area";
    const int row = console_.CursorRow(), column = console_.CursorColumn();
    if (row < top || row > bottom || column < 1 || column > ScreenColumns + 1)
      return "cursor at " + std::to_string(row) + "," + std::to_string(column) +
             " is outside the viewport";
    if (term_.CursorRow() != row || term_.CursorColumn() != std::min(column, ScreenColumns))
      return "the terminal's cursor is not the console's";
    return std::nullopt;
  }

  // The title bar on rows 1 to 3 with a known title, row 4 empty, the status
  // line on row 24.
  std::optional<std::string> BarsFault(const ScreenModel& screen) {
    for (int row : {1, 3})
      for (int column = 1; column <= ScreenColumns; ++column)
        if (screen.At(row, column) != Cell{FullBlock, BarColour, BackgroundColour})
          return "row " + std::to_string(row) + " is no whole bar";
    for (int column = 1; column <= ScreenColumns; ++column)
      if (screen.At(4, column).ch != ' ' || screen.At(4, column).bg != BackgroundColour)
        return "row 4 is not empty";
    const Bar title = ReadBar(screen, 2);
    if (!title.fault.empty()) return "title bar: " + title.fault;
    if (std::find(std::begin(kTitles), std::end(kTitles), title.text) == std::end(kTitles))
      return "unknown title \"" + title.text + "\"";
    ++titles_[title.text];
    const Bar status = ReadBar(screen, 24);
    if (!status.fault.empty()) return "status line: " + status.fault;
    return std::nullopt;
  }

  // The menu is drawn whole each time: nothing of an option's screen or
  // prompts is left on it.
  std::optional<std::string> MenuFault(const ScreenModel& screen) {
    if (!AtMainMenu(screen)) return std::nullopt;
    if (!menu_) menu_ = screen;
    if (screen != *menu_) return "the menu differs from the first one shown";
    return std::nullopt;
  }

  // The file is the one the last store wrote, byte for byte; it changes only
  // with the key that brings the message that it was saved, and then holds
  // what the store screen shows.
  std::optional<std::string> FileFault(const ScreenModel& screen, const KeyCode& lastKey) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(file_.parent_path(), error))
      if (entry.path() != file_) return "a stray file " + entry.path().filename().string();
    const std::optional<std::string> bytes = FileBytes(file_);
    if (!bytes) return "the home station file is missing";
    if (screen.Text(22, 1).starts_with(NotSavedMessage)) return "the store failed";
    const bool saved = IsStoreKey(lastKey) &&
                       screen.Text(2, 1).find(StoreTitle) != std::string::npos &&
                       screen.Text(22, 1).starts_with(SavedMessage);
    if (!saved) {
      if (*bytes != stored_) return "the home station file changed without a store";
      return std::nullopt;
    }
    HomeStation read;
    if (!ReadHomeStationText(*bytes, read) || HomeStationFileText(read) != *bytes)
      return "the stored file does not read back as itself";
    if (*bytes != HomeStationFileText(StationOnStoreScreen(screen)))
      return "the stored file is not the station on the screen";
    stored_ = *bytes;
    ++stores_;
    return std::nullopt;
  }

  const ScriptedTerminal& term_;
  const Console& console_;
  std::filesystem::path file_;
  std::string stored_;  // created empty at the start
  std::optional<ScreenModel> menu_;
  std::map<std::string, int> titles_;
  int stores_ = 0;
};

std::string Utf8(char32_t code) {
  std::string out;
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
  return out;
}

std::string ScreenText(const ScreenModel& screen) {
  std::string text;
  for (int row = 1; row <= ScreenRows; ++row) {
    if (row < 10) text += ' ';
    text.append(std::to_string(row)).append(" |");
    for (char ch : screen.Text(row, 1))
      text += Utf8(Cp437ToUnicode(static_cast<unsigned char>(ch)));
    text += "|\n";
  }
  return text;
}

// A key as it can be read in a report: the character, or its code(s) in <>.
std::string KeyName(const KeyCode& key) {
  auto ch = static_cast<unsigned char>(key[0]);
  if (key.size() == 1 && ch >= 32 && ch < 127) return key;
  std::ostringstream name;
  name << '<' << int{ch};
  if (key.size() == 2) name << ',' << int{static_cast<unsigned char>(key[1])};
  name << '>';
  return name.str();
}

struct InvariantBroken {
  std::string report;
};

int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// Types one key of the stream each time the program waits, once the checks
// have passed, and a plain Esc after the last.
class SoakDriver {
 public:
  SoakDriver(std::uint32_t seed, int count, std::filesystem::path file)
      : seed_(seed),
        count_(count),
        file_(std::move(file)),
        generator_(seed),
        checker_(term_, console_, file_) {
    term_.OnWait([this] { TypeNextKey(); });
  }

  // Throws InvariantBroken at the first fault.
  int Run() { return RunProgram(console_, file_); }

  const ScriptedTerminal& Terminal() const { return term_; }
  const InvariantChecker& Checker() const { return checker_; }
  bool Ended() const { return ended_; }
  int Typed() const { return typed_; }

 private:
  void TypeNextKey() {
    if (ended_) return;  // the exit sweep's pauses
    if (auto fault = checker_.Check(recent_.empty() ? KeyCode{} : recent_.back()))
      throw InvariantBroken{Report(*fault)};
    if (typed_ == count_) {
      term_.PressEsc();
      ended_ = true;
      return;
    }
    KeyCode key = generator_.Next(term_.Screen());
    term_.Press(key);
    ++typed_;
    recent_.push_back(std::move(key));
    if (recent_.size() > 40) recent_.pop_front();
  }

  std::string Report(const std::string& fault) const {
    std::ostringstream report;
    report << fault << "\nseed " << seed_ << ", after key " << typed_ << " of " << count_
           << "; the last keys:";
    for (const KeyCode& key : recent_) report << ' ' << KeyName(key);
    report << "\n" << ScreenText(term_.Screen());
    return report.str();
  }

  const std::uint32_t seed_;
  const int count_;
  const std::filesystem::path file_;
  ScriptedTerminal term_;
  Console console_{term_};
  KeyGenerator generator_;
  InvariantChecker checker_;
  std::deque<KeyCode> recent_;  // the last keys, for the report
  int typed_ = 0;
  bool ended_ = false;
};

std::vector<SoakSeed> Seeds() {
  if (const char* seed = std::getenv("QTH_SOAK_SEED"); seed != nullptr && *seed != '\0')
    return {{static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)), "QTH_SOAK_SEED"}};
  return {std::begin(kSeeds), std::end(kSeeds)};
}

void PrintTo(const SoakSeed& seed, std::ostream* out) {
  *out << seed.seed << " (" << seed.note << ")";
}

class SoakTest : public ::testing::TestWithParam<SoakSeed> {};

TEST_P(SoakTest, EveryKeyKeepsTheScreenAndTheHomeStationFileWhole) {
  TemporaryDirectory directory("qth-soak");
  SoakDriver soak(GetParam().seed, FromEnvironment("QTH_SOAK_KEYS", DefaultKeyCount),
                  directory.Path() / HomeStationFileName);
  int status = -1;
  try {
    status = soak.Run();
  } catch (const InvariantBroken& broken) {
    FAIL() << broken.report;
  }
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(soak.Ended()) << "the program ended before its keys did";
  const ScreenModel& screen = soak.Terminal().Screen();
  EXPECT_TRUE(screen == ScreenModel{}) << "the exit left\n" << ScreenText(screen);
  const InvariantChecker& checker = soak.Checker();
  EXPECT_EQ(checker.FileUnchanged(), std::nullopt);
  // A stream that never reached a screen or a store has proved nothing there.
  for (const char* title : kTitles) EXPECT_GT(checker.TitlesSeen().count(title), 0u) << title;
  EXPECT_GT(checker.Stores(), 0);
  std::cout << "seed " << GetParam().seed << ": " << soak.Typed() << " keys, " << checker.Stores()
            << " stores\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, SoakTest, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<SoakSeed>& info) {
                           return "Seed" + std::to_string(info.param.seed);
                         });

}  // namespace
}  // namespace qth
