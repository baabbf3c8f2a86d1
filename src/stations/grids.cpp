#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "stations.h"
#include "stations_parts.h"

namespace qth {
namespace {

constexpr ArcSeconds QuarterTurn = 324000;
constexpr ArcSeconds HalfTurn = 648000;
constexpr ArcSeconds WholeTurn = 1296000;

char Upper(char ch) {
  return ch >= 'a' && ch <= 'z' ? static_cast<char>(ch - 'a' + 'A') : ch;
}

// A square as the numbers of the cells of its own size west-east and
// south-north from the grid's south-west corner, and how many there are
// round the earth.
struct CellNumbers {
  std::int64_t x = 0, y = 0, around = 1;
};

CellNumbers NumbersOf(std::string_view locator) {
  CellNumbers cell;
  for (std::size_t i = 0; 2 * i + 1 < locator.size(); ++i) {
    const LocatorLevel& level = LocatorLevels[i];
    cell.x = cell.x * level.digits + (Upper(locator[2 * i]) - level.base);
    cell.y = cell.y * level.digits + (Upper(locator[2 * i + 1]) - level.base);
    cell.around *= level.digits;
  }
  return cell;
}

}  // namespace

bool IsFieldLocator(std::string_view text) {
  if (text.size() != 2) return false;
  const char lon = Upper(text[0]), lat = Upper(text[1]);
  return lon >= 'A' && lon <= 'R' && lat >= 'A' && lat <= 'R';
}

bool GridBox::Holds(const Position& position) const {
  if (position.lat < southWest.lat || position.lat > southWest.lat + latSize) return false;
  // East of the west edge by less than a turn, so that a box across the
  // date line holds both its sides.
  ArcSeconds east = std::fmod(position.lon - southWest.lon, WholeTurn);
  if (east < 0) east += WholeTurn;
  return east <= lonSize;
}

// The corner and the half sizes are whole multiples of a sixteenth of a
// second, far from the 53 bits of a double: the sums are exact.
Position GridBox::Centre() const {
  return {southWest.lat + latSize / 2, southWest.lon + lonSize / 2};
}

GridBox LocatorBox(std::string_view locator) {
  const std::size_t levels = std::clamp<std::size_t>(locator.size() / 2, 1, LocatorLevels.size());
  const CellNumbers cell = NumbersOf(locator.substr(0, 2 * levels));
  const LocatorLevel& level = LocatorLevels[levels - 1];
  return {{cell.y * level.latStep - QuarterTurn, cell.x * level.lonStep - HalfTurn},
          level.lonStep,
          level.latStep};
}

GridPoint SharedGridPoint(std::string_view list) {
  std::vector<std::string> squares;
  std::size_t at = 0;
  while (at < list.size()) {
    std::size_t end = list.find(',', at);
    if (end == std::string_view::npos) end = list.size();
    std::string_view word = list.substr(at, end - at);
    while (!word.empty() && (word.front() == ' ' || word.front() == '\t')) word.remove_prefix(1);
    while (!word.empty() && (word.back() == ' ' || word.back() == '\t')) word.remove_suffix(1);
    squares.push_back(ReadLocator(word));
    at = end + 1;
  }
  const auto fail = [&](std::string why) -> GridPoint {
    throw StationError{Quoted(list) + ": " + why};
  };
  if (squares.size() != 2 && squares.size() != 4)
    return fail("a station on a grid line or corner gives two or four squares");
  const std::size_t length = squares[0].size();
  for (const std::string& square : squares)
    if (square.size() != length || (length != 4 && length != 6))
      return fail("the squares are of 4 or 6 characters, all of one length");
  std::vector<CellNumbers> cells;
  for (const std::string& square : squares) cells.push_back(NumbersOf(square));
  const std::int64_t around = cells[0].around;
  // The westmost column and southmost row of the squares, a column across
  // the date line counted as the next after the last.
  const auto eastOf = [&](std::int64_t x, std::int64_t west) {
    return ((x - west) % around + around) % around;
  };
  std::int64_t west = -1, south = cells[0].y;
  for (const CellNumbers& cell : cells) {
    south = std::min(south, cell.y);
    bool westmost = true;
    for (const CellNumbers& other : cells) westmost = westmost && (eastOf(other.x, cell.x) <= 1);
    if (westmost) west = cell.x;
  }
  // Each square one of the 2 by 2 block from (west, south), none twice.
  bool seen[2][2] = {};
  bool fits = west >= 0;
  for (const CellNumbers& cell : cells) {
    if (!fits) break;
    const std::int64_t dx = eastOf(cell.x, west), dy = cell.y - south;
    fits = dx <= 1 && dy >= 0 && dy <= 1 && !seen[dx][dy];
    if (fits) seen[dx][dy] = true;
  }
  const bool columns = seen[1][0] || seen[1][1], rows = seen[0][1] || seen[1][1];
  if (!fits || (squares.size() == 2 && columns == rows))
    return fail(squares.size() == 2 ? "the two squares share no edge"
                                    : "the four squares share no corner");
  const LocatorLevel& level = LocatorLevels[length / 2 - 1];
  GridPoint point;
  point.box.southWest = {south * level.latStep - QuarterTurn, west * level.lonStep - HalfTurn};
  point.box.lonSize = (columns ? 2 : 1) * level.lonStep;
  point.box.latSize = (rows ? 2 : 1) * level.latStep;
  // The shared edge's middle, or the shared corner.
  point.position = {point.box.southWest.lat + (rows ? level.latStep : level.latStep / 2),
                    point.box.southWest.lon + (columns ? level.lonStep : level.lonStep / 2)};
  if (point.position.lon >= HalfTurn) point.position.lon -= WholeTurn;
  point.length = static_cast<int>(length);
  return point;
}

}  // namespace qth
