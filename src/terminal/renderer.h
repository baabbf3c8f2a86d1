// The screen model turned into the bytes that make a terminal show it. Only
// cells that would look different to a person are sent, with the terminal's
// own ways of saying more in fewer bytes (erase to the end of the line,
// repeat, erase with the background colour). Nothing here touches a
// terminal, so what is sent can be checked byte by byte. How each cell
// looks on the terminal is the palette's (palette.h).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "palette.h"
#include "term_caps.h"

namespace qth {

// The terminal's abilities with its cursor movements and erases expanded
// once for each place and count a screen of the model's size asks for:
// drawing weighs the same few again and again.
class SpeltCaps : public TermCaps {
 public:
  enum Movement { Cup, Hpa, Vpa, Cuf, Cub, Cud, Cuu, Ech, Movements };
  explicit SpeltCaps(TermCaps caps);
  // The capability with its parameters filled in; empty where the terminal
  // lacks it. The text stays as long as these caps do.
  std::string_view Spelt(Movement movement, int first, int second = 0) const {
    const auto row = static_cast<unsigned>(first), column = static_cast<unsigned>(second);
    std::size_t at = Slots;
    if (movement == Cup) {
      if (row <= ScreenRows && column < KeptColumns) at = row * KeptColumns + column;
    } else if (row < KeptColumns && column == 0) {
      at = (ScreenRows + movement) * KeptColumns + row;
    }
    if (at < Slots && kept_[at].length != Unknown) return {kept_[at].text.data(), kept_[at].length};
    return SpeltAnew(movement, first, second, at);
  }

 private:
  // Kept: a cursor address for every row and column of the model and the
  // column beyond, and every count up to a row's length and more.
  static constexpr unsigned KeptColumns = ScreenColumns + 2;
  static constexpr std::size_t Slots = (ScreenRows + Movements) * KeptColumns;
  std::string_view SpeltAnew(Movement movement, int first, int second, std::size_t at) const;
  // A text kept in its place (the few longer ones are kept beyond).
  static constexpr std::uint8_t Unknown = 0xff;
  struct Kept {
    std::uint8_t length = Unknown;
    std::array<char, 15> text;
  };
  mutable std::vector<Kept> kept_;
  mutable std::map<std::array<int, 3>, std::string> beyond_;
};

class Renderer {
 public:
  explicit Renderer(TermCaps caps);

  const TermCaps& Caps() const { return caps_; }
  // The terminal now has this size and shows nothing known. Any size will
  // do: what is kept of it is bounded by the screen model's.
  void Resize(int rows, int columns);
  // The bytes that make the terminal show `model` in its top left corner,
  // and beyond it blanks as erasing with a black pen leaves them (black
  // where erasing keeps the pen's colour, the terminal's own elsewhere).
  // Afterwards the cursor stands anywhere. Ends any moment begun.
  std::string Draw(const ScreenModel& model);
  // A step of a moment: the steps a program draws between two moments a
  // person can see (a pause, a wait for a key) are held, and FinishMoment
  // gives the bytes for all of them, or those of the frame they end in
  // drawn at once, whichever are fewer.
  void AddStep(const ScreenModel& model);
  std::string FinishMoment();
  // The bytes that end any moment begun and put the cursor at (row,
  // column) with the colours of the model's cell there ready, for the key
  // that will most likely be echoed there.
  std::string FinishMomentAndPlaceCursor(const ScreenModel& model, int row, int column);

  // What the terminal shows now and where its cursor and pen stand. Only
  // the model's rows are kept, and its columns and one more: that one
  // stands for every column beyond, which erasing to the end of a row
  // reaches. Whatever lies beyond the rows and columns kept is cleared once
  // and never written again.
  struct TermScreen {
    int rows = 0, columns = 0;              // kept
    int windowRows = 0, windowColumns = 0;  // the terminal's
    bool beyondCleared = false;             // what lies beyond the cells kept is blank
    std::vector<TermCell> cells;
    // For each row, how many of its cells differ from the frame's, none of
    // which can be written; -1 where the row is still to be compared.
    std::vector<int> differing;
    TermCell pen;
    bool penKnown = false;
    int acs = -1;             // the line-drawing set: 1 chosen, 0 not, -1 not known
    int row = 0, column = 0;  // 0: not known
    std::string out;          // the bytes that bring the terminal to this
  };

 private:
  // The bytes that take the terminal from what it shows to `model`;
  // nullopt, with what the terminal shows left unknown, once they come to
  // `limit`.
  std::optional<std::string> DrawFrame(const ScreenModel& model, std::size_t limit);
  // The frame made `model`'s: only the cells that changed are looked up
  // again, and the rows they are on are compared anew.
  void BuildFrame(const ScreenModel& model);

  SpeltCaps caps_;
  TermScreen shown_;
  // The moment begun: what the terminal showed before its first step, the
  // bytes of its steps and the frame it has come to.
  std::optional<TermScreen> shownBeforeMoment_;
  std::string stepBytes_;
  int steps_ = 0;
  // The frame: the model last drawn and how each of the cells kept looks
  // on this terminal (beyond the model, the blank kept there).
  ScreenModel frameModel_;
  std::vector<TermCell> frame_;
  bool frameKnown_ = false;
  std::optional<TermCell> frameBlank_;  // the blank most of the frame is, once asked for
  // Where the screen cleared first is tried, kept for its room.
  TermScreen cleared_;
  // How the cells of the model look on this terminal, as found last for
  // each place of a small table.
  const TermCell& LookOf(const Cell& cell);
  struct Look {
    std::uint32_t key = 0;  // the cell, and a bit to say the place is filled
    TermCell look;
  };
  std::array<Look, 1024> looks_{};
};

}  // namespace qth
