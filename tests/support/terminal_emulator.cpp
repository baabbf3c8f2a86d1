#include "terminal_emulator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>

namespace qth {

TerminalEmulator::TerminalEmulator(const TermCaps& caps, int rows, int columns)
    : caps_(caps), rows_(rows), columns_(columns) {
  TermCell unknown;
  unknown.glyph = U'#';  // what was there before: never what a model shows
  cells_.assign(static_cast<std::size_t>(rows * columns), unknown);
}

void TerminalEmulator::Feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size();) i = FeedOne(bytes, i);
}

TermCell TerminalEmulator::At(int row, int column) const {
  TermCell look = cells_[Index(row, column)];
  if (look.glyph == U' ' && !(look.attributes & Reverse)) {
    look.fg = 0;
    look.attributes = 0;
  }
  return look;
}

std::size_t TerminalEmulator::Index(int row, int column) const {
  return static_cast<std::size_t>((row - 1) * columns_ + column - 1);
}

std::size_t TerminalEmulator::FeedOne(std::string_view bytes, std::size_t i) {
  auto byte = static_cast<unsigned char>(bytes[i]);
  if (byte == 0x1b) return Escape(bytes, i);
  if (byte == '\r') {
    column_ = 1;
    pending_ = false;
    return i + 1;
  }
  if (byte == 0x0e || byte == 0x0f) {
    shifted_ = byte == 0x0e;
    return i + 1;
  }
  if (byte < 0x20 || byte == 0x7f) {
    ADD_FAILURE() << "control character " << int(byte) << " sent";
    return i + 1;
  }
  char32_t code = byte;
  std::size_t length = 1;
  if (caps_.utf8 && byte >= 0x80) {
    length = byte >= 0xe0 ? 3 : 2;
    code = byte & (length == 3 ? 0x0f : 0x1f);
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (bytes[i + k] & 0x3f);
  }
  Print(code);
  return i + length;
}

void TerminalEmulator::Print(char32_t code) {
  if (pending_) Wrap();
  TermCell& cell = cells_[Index(row_, column_)];
  cell = pen_;
  cell.glyph = code;
  if ((shifted_ ? g1Graphics_ : g0Graphics_)) cell.attributes |= Acs;
  last_ = code;
  if (column_ < columns_) {
    ++column_;
  } else if (caps_.xenl) {
    pending_ = true;
  } else if (caps_.am) {
    Wrap();
  }
}

void TerminalEmulator::Wrap() {
  pending_ = false;
  column_ = 1;
  if (row_ == rows_)
    scrolled_ = true;
  else
    ++row_;
}

void TerminalEmulator::Erase(int row, int from, int to) {
  TermCell blank;
  if (caps_.bce) blank.bg = pen_.bg;
  for (int c = from; c <= to; ++c) cells_[Index(row, c)] = blank;
}

std::size_t TerminalEmulator::Escape(std::string_view bytes, std::size_t i) {
  if (i + 2 < bytes.size() + 1 && (bytes[i + 1] == '(' || bytes[i + 1] == ')')) {
    bool graphics = bytes[i + 2] == '0';
    (bytes[i + 1] == '(' ? g0Graphics_ : g1Graphics_) = graphics;
    return i + 3;
  }
  if (bytes[i + 1] != '[') {
    ADD_FAILURE() << "unknown escape " << bytes.substr(i, 4);
    return i + 2;
  }
  std::size_t end = i + 2;
  bool privateMode = end < bytes.size() && bytes[end] == '?';
  std::vector<int> p;
  std::string number;
  for (; end < bytes.size() && !std::isalpha(static_cast<unsigned char>(bytes[end])); ++end) {
    if (bytes[end] == ';') {
      p.push_back(number.empty() ? 0 : std::stoi(number));
      number.clear();
    } else if (std::isdigit(static_cast<unsigned char>(bytes[end]))) {
      number += bytes[end];
    }
  }
  p.push_back(number.empty() ? 0 : std::stoi(number));
  Control(privateMode, bytes[end], p, bytes.substr(i, end + 1 - i));
  return end + 1;
}

void TerminalEmulator::Control(bool privateMode, char final, const std::vector<int>& p,
                               std::string_view text) {
  int n = std::max(p[0], 1);
  if (privateMode || final == 't') return;  // screen switches and window reports
  if (final != 'm' && final != 'K' && final != 'X' && final != 'J' && final != 'b')
    pending_ = false;
  switch (final) {
    case 'H':
      row_ = std::clamp(n, 1, rows_);
      column_ = std::clamp(p.size() > 1 ? std::max(p[1], 1) : 1, 1, columns_);
      break;
    case 'd':
      row_ = std::clamp(n, 1, rows_);
      break;
    case 'G':
      column_ = std::clamp(n, 1, columns_);
      break;
    case 'A':
      row_ = std::max(row_ - n, 1);
      break;
    case 'B':
      row_ = std::min(row_ + n, rows_);
      break;
    case 'C':
      column_ = std::min(column_ + n, columns_);
      break;
    case 'D':
      column_ = std::max(column_ - n, 1);
      break;
    case 'K':
      EXPECT_EQ(p[0], 0) << text;
      Erase(row_, column_, columns_);
      break;
    case 'X':
      Erase(row_, column_, std::min(column_ + n - 1, columns_));
      break;
    case 'J':
      Erase(row_, p[0] == 2 ? 1 : column_, columns_);
      for (int r = p[0] == 2 ? 1 : row_ + 1; r <= rows_; ++r) Erase(r, 1, columns_);
      break;
    case 'b':
      for (int k = 0; k < n; ++k) Print(last_);
      break;
    case 'm':
      Sgr(p);
      break;
    default:
      ADD_FAILURE() << "unknown control sequence " << text;
  }
}

void TerminalEmulator::Sgr(const std::vector<int>& p) {
  for (std::size_t k = 0; k < p.size(); ++k) {
    int v = p[k];
    if (v == 0) pen_ = TermCell{};
    if (v == 1) pen_.attributes |= Bold;
    if (v == 2) pen_.attributes |= Dim;
    if (v == 7) pen_.attributes |= Reverse;
    if (v >= 30 && v <= 37) pen_.fg = static_cast<TermColour>(v - 30);
    if (v >= 90 && v <= 97) pen_.fg = static_cast<TermColour>(v - 90 + 8);
    if (v >= 40 && v <= 47) pen_.bg = static_cast<TermColour>(v - 40);
    if (v >= 100 && v <= 107) pen_.bg = static_cast<TermColour>(v - 100 + 8);
    if (v == 39) pen_.fg = DefaultColour;
    if (v == 49) pen_.bg = DefaultColour;
    if ((v == 38 || v == 48) && k + 2 < p.size() && p[k + 1] == 5) {
      (v == 38 ? pen_.fg : pen_.bg) = static_cast<TermColour>(p[k + 2]);
      k += 2;
    }
    if ((v == 38 || v == 48) && k + 4 < p.size() && p[k + 1] == 2) {
      (v == 38 ? pen_.fg : pen_.bg) = DirectColour | static_cast<TermColour>(p[k + 2]) << 16 |
                                      static_cast<TermColour>(p[k + 3]) << 8 |
                                      static_cast<TermColour>(p[k + 4]);
      k += 4;
    }
  }
}

}  // namespace qth
