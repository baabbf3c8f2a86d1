// A position written with blanks between its parts, as many lists of
// stations write it: "40 42 51 N 74 0 21 W".
#include <optional>

#include "stations.h"

namespace qth {
namespace {

// At most degrees, minutes and seconds before the hemisphere letter.
constexpr std::size_t MostSpacedParts = 3;

bool IsPlainDigits(std::string_view word) {
  bool digit = false;
  for (char ch : word) {
    if (ch >= '0' && ch <= '9')
      digit = true;
    else if (ch != '.')
      return false;
  }
  return digit;
}

// "N", "51 N" or "51N" with one of `letters`, in either case: the end of a
// coordinate, with its last number (true) or without (false).
std::optional<bool> LetterEnd(std::string_view word, std::string_view letters) {
  if (word.empty()) return std::nullopt;
  const char letter =
      word.back() >= 'a' && word.back() <= 'z' ? word.back() - ('a' - 'A') : word.back();
  if (letters.find(letter) == std::string_view::npos) return std::nullopt;
  word.remove_suffix(1);
  if (!word.empty() && word.back() == ' ') word.remove_suffix(1);
  if (word.empty()) return false;
  if (!IsPlainDigits(word)) return std::nullopt;
  return true;
}

// A coordinate that begins at words[at] and ends with one of `letters`.
struct Spaced {
  std::size_t words = 0;  // none: no such coordinate
  bool blanks = false;    // its parts are words of their own
};

Spaced SpacedCoordinate(std::span<const std::string_view> words, std::size_t at,
                        std::string_view letters) {
  std::size_t numbers = 0;
  for (std::size_t i = at; i < words.size(); ++i) {
    if (const auto end = LetterEnd(words[i], letters)) {
      const std::size_t parts = numbers + (*end ? 1 : 0);
      if (parts == 0 || parts > MostSpacedParts) return {};
      return {i + 1 - at, numbers > 0};
    }
    if (!IsPlainDigits(words[i])) return {};
    ++numbers;
  }
  return {};
}

std::string Joined(std::span<const std::string_view> words) {
  std::string text;
  for (std::string_view word : words) text.append(text.empty() ? "" : " ").append(word);
  return text;
}

}  // namespace

std::vector<std::string> SpacedPositionWords(std::span<const std::string_view> words) {
  std::vector<std::string> out;
  for (std::size_t i = 0; i < words.size();) {
    const Spaced lat = SpacedCoordinate(words, i, "NS");
    const Spaced lon = lat.words > 0 ? SpacedCoordinate(words, i + lat.words, "EW") : Spaced{};
    if (lon.words == 0 || !(lat.blanks || lon.blanks)) {
      // Most queries hold no such position: nothing is copied for them.
      if (!out.empty()) out.emplace_back(words[i]);
      ++i;
      continue;
    }
    if (out.empty()) out.assign(words.begin(), words.begin() + static_cast<std::ptrdiff_t>(i));
    out.push_back(Joined(words.subspan(i, lat.words)));
    out.push_back(Joined(words.subspan(i + lat.words, lon.words)));
    i += lat.words + lon.words;
  }
  return out;
}

}  // namespace qth
