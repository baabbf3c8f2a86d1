#include <array>

#include "queries.h"

namespace qth {
namespace {

// The cells of every level are whole numbers of eighths of a second of arc
// (the finest are 1.25 by 0.625 seconds), so integer division finds them.
constexpr ExactUnits EighthsPerArcSecond = 8;
constexpr ExactUnits QuarterTurn = 324000 * ExactUnitsPerArcSecond;
constexpr ExactUnits HalfTurn = 2 * QuarterTurn;
constexpr ExactUnits WholeTurn = 2 * HalfTurn;

// From 180 degrees west; a longitude past 180 degrees is taken a whole turn
// back, as the screens' locator takes it.
ExactUnits LongitudeOffset(const Coordinate& lon) {
  if (!lon.negative) return lon.exact > HalfTurn ? lon.exact - HalfTurn : lon.exact + HalfTurn;
  return lon.exact > HalfTurn ? WholeTurn + HalfTurn - lon.exact : HalfTurn - lon.exact;
}

// From 90 degrees south.
ExactUnits LatitudeOffset(const Coordinate& lat) {
  return lat.negative ? QuarterTurn - lat.exact : QuarterTurn + lat.exact;
}

using AxisDigits = std::array<int, LocatorLevels.size()>;

// The cell of the finest level asked for, split into the digits of every
// level (they nest exactly). The far edge of the grid, 180 degrees east,
// belongs to the last cell.
AxisDigits DigitsOf(ExactUnits offset, ArcSeconds LocatorLevel::*step, std::size_t levels) {
  ExactUnits cells = 1;
  for (std::size_t i = 0; i < levels; ++i)
    cells *= static_cast<ExactUnits>(LocatorLevels[i].digits);
  const auto finest = static_cast<ExactUnits>(LocatorLevels[levels - 1].*step *
                                              static_cast<double>(EighthsPerArcSecond));
  ExactUnits cell = offset * EighthsPerArcSecond / (finest * ExactUnitsPerArcSecond);
  if (cell >= cells) cell = cells - 1;
  AxisDigits digits{};
  for (std::size_t i = levels; i-- > 0;) {
    const auto radix = static_cast<ExactUnits>(LocatorLevels[i].digits);
    digits[i] = static_cast<int>(cell % radix);
    cell /= radix;
  }
  return digits;
}

}  // namespace

std::string ExactLocator(const WrittenPosition& position, int length) {
  const auto levels = static_cast<std::size_t>(length / 2);
  const AxisDigits lon = DigitsOf(LongitudeOffset(position.lon), &LocatorLevel::lonStep, levels);
  const AxisDigits lat = DigitsOf(LatitudeOffset(position.lat), &LocatorLevel::latStep, levels);
  std::string locator;
  for (std::size_t i = 0; i < levels; ++i) {
    locator += static_cast<char>(LocatorLevels[i].base + lon[i]);
    locator += static_cast<char>(LocatorLevels[i].base + lat[i]);
  }
  return locator;
}

}  // namespace qth
