// A small terminal emulator for the renderer's tests: it reads the bytes it
// is fed as a terminal with the given capabilities would, erasing with the
// background colour only where the entry says the terminal does and
// wrapping at the last column as the entry says, and shows each cell as a
// person sees it. It knows the sequences the terminfo entries the tests use
// give for what the renderer asks of them; anything else fails the test.
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "palette.h"

namespace qth {

class TerminalEmulator {
 public:
  TerminalEmulator(const TermCaps& caps, int rows, int columns);

  void Feed(std::string_view bytes);

  // The cell as a person sees it, in the renderer's terms: a blank has no
  // foreground and no weight.
  TermCell At(int row, int column) const;
  int Row() const { return row_; }
  int Column() const { return column_; }
  // Writing the last cell of the last row moved everything up a row.
  bool Scrolled() const { return scrolled_; }

 private:
  std::size_t Index(int row, int column) const;
  // Reads the character or sequence at `i`; returns where the next begins.
  std::size_t FeedOne(std::string_view bytes, std::size_t i);
  void Print(char32_t code);
  void Wrap();
  void Erase(int row, int from, int to);
  std::size_t Escape(std::string_view bytes, std::size_t i);
  void Control(bool privateMode, char final, const std::vector<int>& p, std::string_view text);
  void Sgr(const std::vector<int>& p);

  const TermCaps& caps_;
  int rows_, columns_;
  std::vector<TermCell> cells_;
  TermCell pen_;
  int row_ = 1, column_ = 1;
  bool pending_ = false, scrolled_ = false;
  bool g0Graphics_ = false, g1Graphics_ = false, shifted_ = false;
  char32_t last_ = U' ';
};

}  // namespace qth
