#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "stations.h"
#include "stations_parts.h"

namespace qth {
namespace {

// Seconds of arc in a quarter, a half and a whole turn.
constexpr ArcSeconds kQuarterTurn = 324000;
constexpr ArcSeconds kHalfTurn = 648000;
constexpr ArcSeconds kWholeTurn = 1296000;

std::size_t LevelsOf(std::size_t length) {
  return length / 2;
}

// Level by level, for offsets outside the cell route below (no entry gives
// one). The quotients are formed in extended precision so that an offset a
// hair below a cell boundary never rounds up onto it. The last level's
// remainder is not needed, and its digit is rounded down rather than
// truncated.
float CellDigit(double& offset, double step, bool last) {
  const long double quotient = static_cast<long double>(offset) / step;
  const float digit = static_cast<float>(last ? std::floor(quotient) : std::trunc(quotient));
  if (!last) offset -= digit * step;
  return digit;
}

// Offsets from the grid's south-west corner below this are worked in whole
// cells of the finest level asked for: their number fits 32 bits, and that
// number of steps fewer than 53 bits of eighths of a second.
constexpr double kCellRouteLimit = 0x1p30;
constexpr double kStepGrain = 8;  // every step is a whole number of eighths of a second

// Each level's cells are whole cells of the next, and whole eighths of a
// second of arc.
constexpr bool LevelsNest() {
  for (std::size_t i = 0; i < LocatorLevels.size(); ++i) {
    const LocatorLevel& level = LocatorLevels[i];
    for (double step : {level.lonStep, level.latStep})
      if (step * kStepGrain != static_cast<double>(static_cast<long>(step * kStepGrain)))
        return false;
    if (i + 1 == LocatorLevels.size()) break;
    const LocatorLevel& next = LocatorLevels[i + 1];
    if (level.lonStep != next.lonStep * next.digits || level.latStep != next.latStep * next.digits)
      return false;
  }
  return true;
}
static_assert(LevelsNest());

bool InCellRoute(double offset) {
  return offset >= 0 && offset < kCellRouteLimit;
}

// floor(offset / step) for an offset in the cell route. The product with
// the step's inverse, rounded twice, lies within 2^-51.9 of the true
// quotient's size of it, below 2^31: less than 2^-20 off, so its whole part
// is the floor or one either side of it. k * step is exact for every k
// below 2^32, so two comparisons settle it.
std::uint32_t WholeCells(double offset, double step, double inverse) {
  auto cells = static_cast<std::uint32_t>(offset * inverse);
  if (static_cast<double>(cells) * step > offset)
    --cells;
  else if (static_cast<double>(cells + 1) * step <= offset)
    ++cells;
  return cells;
}

// The digits of every level, the coarsest first, from the number of whole
// cells of the finest one: the digits CellDigit gives level by level. Its
// digit is the floor of the true quotient (an offset off a whole number of
// steps misses it by at least the smaller of an eighth of a second and a
// unit in the offset's last place, far more than an extended rounding moves
// the quotient); the remainder it leaves is exact (k >= 1 steps taken away
// are at least half the offset); and as the cells nest, the floors level by
// level are the digits of the floor at the finest.
// Worked for each number of levels on its own, so that the radices are
// constants.
template <std::size_t Levels>
void CellDigits(std::uint32_t cells, int (&digits)[LocatorLevels.size()]) {
  for (std::size_t i = Levels; i-- > 1;) {
    const auto radix = static_cast<std::uint32_t>(LocatorLevels[i].digits);
    digits[i] = static_cast<int>(cells % radix);
    cells /= radix;
  }
  digits[0] = static_cast<int>(cells);
}

template <std::size_t Levels>
void LocatorByCells(double x, double y, std::string& text) {
  const LocatorLevel& finest = LocatorLevels[Levels - 1];
  int lon[LocatorLevels.size()], lat[LocatorLevels.size()];
  CellDigits<Levels>(WholeCells(x, finest.lonStep, 1 / finest.lonStep), lon);
  CellDigits<Levels>(WholeCells(y, finest.latStep, 1 / finest.latStep), lat);
  text.resize(2 * Levels);
  for (std::size_t i = 0; i < Levels; ++i) {
    text[2 * i] = static_cast<char>(LocatorLevels[i].base + lon[i]);
    text[2 * i + 1] = static_cast<char>(LocatorLevels[i].base + lat[i]);
  }
}

void LocatorByCells(double x, double y, std::size_t levels, std::string& text) {
  switch (levels) {
    case 1:
      return LocatorByCells<1>(x, y, text);
    case 2:
      return LocatorByCells<2>(x, y, text);
    case 3:
      return LocatorByCells<3>(x, y, text);
    case 4:
      return LocatorByCells<4>(x, y, text);
    default:
      return LocatorByCells<LocatorLevels.size()>(x, y, text);
  }
}

// offset + corner as one rounding in extended precision and a second to
// double would give it. With |offset| <= corner, sum - corner is exact and
// the double sum misses by offset - (sum - corner); where that is none the
// sum is exact, and both roundings keep it.
double FromCorner(double offset, double corner) {
  if (std::fabs(offset) <= corner) {
    const double sum = offset + corner;
    if ((sum - corner) - offset == 0) return sum;
  }
  return static_cast<double>(static_cast<long double>(offset) + corner);
}

// A longitude past 180 degrees (the entry form allows 180 degrees with
// minutes and seconds) lies across the date line; a whole turn brings it
// back into the grid. 180 degrees east itself stays where it is.
ArcSeconds IntoGridLongitude(ArcSeconds lon) {
  if (lon > kHalfTurn) return static_cast<double>(static_cast<long double>(lon) - kWholeTurn);
  if (lon < -kHalfTurn) return static_cast<double>(static_cast<long double>(lon) + kWholeTurn);
  return lon;
}

// The pieces of a signed number of seconds of arc, each carrying its sign.
struct SignedDms {
  double degrees, minutes, seconds;
};
SignedDms SplitArcSeconds(ArcSeconds v) {
  const double degrees = std::trunc(static_cast<long double>(v) / 3600);
  const double rest = v - degrees * 3600;
  const double minutes = std::trunc(static_cast<long double>(rest) / 60);
  return {degrees, minutes, rest - minutes * 60};
}

DmsParts UnsignedParts(ArcSeconds v, char hemisphere) {
  const SignedDms parts = SplitArcSeconds(v);
  return {std::fabs(parts.degrees), std::fabs(parts.minutes), std::fabs(parts.seconds), hemisphere};
}

char UpperCase(char ch) {
  const auto code = static_cast<unsigned char>(ch);
  return static_cast<char>(code > 96 ? code - 32 : code);
}

}  // namespace

bool IsLocatorLength(std::size_t length) {
  return length % 2 == 0 && length >= 4 && LevelsOf(length) <= LocatorLevels.size();
}

std::string PositionToLocator(const Position& position, int length) {
  std::string locator;
  PositionToLocator(position, length, locator);
  return locator;
}

void PositionToLocator(const Position& position, int length, std::string& locator) {
  const ArcSeconds lon = IntoGridLongitude(position.lon);
  // The far edges of the grid belong to its last cells, not to cells
  // beyond it. A longitude a hair past 180 degrees west, brought a whole
  // turn back, may round onto the east edge itself.
  double x = FromCorner(lon, kHalfTurn);
  if (x >= kWholeTurn) x -= 1;
  double y = FromCorner(position.lat, kQuarterTurn);
  if (position.lat == kQuarterTurn) y -= 1;

  // A length of no whole level (no caller passes one) gives the nearest one.
  const std::size_t levels = std::clamp<std::size_t>(
      LevelsOf(static_cast<std::size_t>(std::max(length, 0))), 1, LocatorLevels.size());
  if (InCellRoute(x) && InCellRoute(y)) return LocatorByCells(x, y, levels, locator);
  locator.clear();
  for (std::size_t i = 0; i < levels; ++i) {
    const LocatorLevel& level = LocatorLevels[i];
    const bool last = i + 1 == levels;
    locator += static_cast<char>(level.base + static_cast<int>(CellDigit(x, level.lonStep, last)));
    locator += static_cast<char>(level.base + static_cast<int>(CellDigit(y, level.latStep, last)));
  }
}

namespace {

// The centre of the cell of a text of `levels` whole levels.
Position CentreOf(std::string_view text, std::size_t levels) {
  double lon = -kHalfTurn;
  double lat = -kQuarterTurn;
  for (std::size_t i = 0; i < levels; ++i) {
    const LocatorLevel& level = LocatorLevels[i];
    lon += (UpperCase(text[2 * i]) - level.base) * level.lonStep;
    lat += (UpperCase(text[2 * i + 1]) - level.base) * level.latStep;
  }
  // From the south-west corner to the centre: half a cell of the last level
  // each way. Every value here is a whole multiple of a power of two, so the
  // sums are exact.
  const LocatorLevel& last = LocatorLevels[levels - 1];
  lon += last.lonStep / 2;
  lat += last.latStep / 2;
  return {lat, lon};
}

}  // namespace

bool ReadLocatorCentre(std::string_view word, std::string& locator, Position& centre) {
  if (!IsLocatorLength(word.size()) || FirstBadLocatorCharacter(word) != word.size()) return false;
  locator.assign(word);
  for (char& ch : locator) ch = UpperCase(ch);
  centre = CentreOf(locator, LevelsOf(locator.size()));
  return true;
}

Station LocatorToPosition(std::string_view locator) {
  // A text of no whole level (no caller passes one) is read as the lowest
  // field rather than past its end.
  const std::size_t levels =
      std::max<std::size_t>(1, std::min(LevelsOf(locator.size()), LocatorLevels.size()));
  const std::string text = locator.size() >= 2 ? std::string(locator) : std::string("AA");
  const Position centre = CentreOf(text, levels);
  const double lat = centre.lat, lon = centre.lon;

  // No centre lies on the equator or the prime meridian, so the signs of the
  // centre are the hemispheres of the whole cell.
  Station station;
  station.lat = UnsignedParts(lat, lat < 0 ? 'S' : 'N');
  station.lon = UnsignedParts(lon, lon < 0 ? 'W' : 'E');
  station.position = {lat, lon};
  return station;
}

}  // namespace qth
