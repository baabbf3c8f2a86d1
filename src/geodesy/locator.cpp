#include <array>
#include <cmath>

#include "geodesy.h"

namespace qth {
namespace {

// Seconds of arc in a half and a whole turn.
constexpr ArcSeconds kHalfTurn = 648000;
constexpr ArcSeconds kQuarterTurn = 324000;
constexpr ArcSeconds kWholeTurn = 1296000;

// One grid level: the size of a cell in seconds of arc along each axis.
struct GridStep {
  double lon;
  double lat;
};
constexpr GridStep kField{72000, 36000};
constexpr GridStep kSquare{7200, 3600};
constexpr GridStep kSubsquare{300, 150};

// The quotients are formed in extended precision so that an offset a hair
// below a cell boundary never rounds up onto it.
float CellDigit(double& offset, double step) {
  const float digit = static_cast<float>(std::trunc(static_cast<long double>(offset) / step));
  offset -= digit * step;
  return digit;
}

// The subsquare is the last level: its remainder is not needed.
float SubsquareDigit(double offset, double step) {
  return static_cast<float>(std::floor(static_cast<long double>(offset) / step));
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

}  // namespace

std::string PositionToLocator(const Position& position) {
  const ArcSeconds lon = IntoGridLongitude(position.lon);
  // The far edges of the grid belong to its last cells, not to cells
  // beyond it.
  double x = static_cast<double>(static_cast<long double>(lon) + kHalfTurn);
  if (lon == kHalfTurn) x -= 1;
  double y = static_cast<double>(static_cast<long double>(position.lat) + kQuarterTurn);
  if (position.lat == kQuarterTurn) y -= 1;

  const float lonField = CellDigit(x, kField.lon);
  const float lonSquare = CellDigit(x, kSquare.lon);
  const float lonSubsquare = SubsquareDigit(x, kSubsquare.lon);
  const float latField = CellDigit(y, kField.lat);
  const float latSquare = CellDigit(y, kSquare.lat);
  const float latSubsquare = SubsquareDigit(y, kSubsquare.lat);

  const std::array<float, 6> digits{lonField,  latField,     lonSquare,
                                    latSquare, lonSubsquare, latSubsquare};
  std::string locator;
  for (std::size_t i = 0; i < digits.size(); ++i)
    locator += static_cast<char>(LocatorBaseCodes[i] + static_cast<int>(digits[i]));
  return locator;
}

Station LocatorToPosition(std::string_view locator) {
  // A square is completed with subsquare MM, whose south-west corner is the
  // centre of the square. A text too short even for that (no caller passes
  // one) takes the lowest field and square rather than reading past its end.
  const std::string text = std::string(locator) + "MM";
  constexpr std::string_view kFill = "AA00MM";
  std::array<float, 6> c{};
  for (std::size_t i = 0; i < c.size(); ++i) {
    const unsigned char ch = i < text.size() ? text[i] : kFill[i];
    c[i] = ch > 96 ? ch - 32 : ch;
  }

  double lon = (c[0] * 72000.0 - 5328000) + (c[2] * 7200.0 - 345600) + (c[4] * 300.0 - 19500);
  double lat = (c[1] * 36000.0 - 2664000) + (c[3] * 3600.0 - 172800) + (c[5] * 150.0 - 9750);

  // The corner decides the hemisphere: a corner on the equator or the prime
  // meridian is north or east, and the half-subsquare shift below never
  // carries a centre across either line.
  const char latLetter = lat < 0 ? 'S' : 'N';
  const char lonLetter = lon < 0 ? 'W' : 'E';

  if (locator.size() == 6) {
    lat += 75;
    lon += 150;
  }

  Station station;
  station.lat = UnsignedParts(lat, latLetter);
  station.lon = UnsignedParts(lon, lonLetter);
  station.position = {lat, lon};
  return station;
}

}  // namespace qth
