// Maidenhead locators and great-ellipse distances and bearings on an
// ellipsoidal earth (a = 6378 km, b = 6356 km). Pure arithmetic: nothing here
// draws or reads keys.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace qth {

// Pi rounded to single precision. Every conversion between seconds of arc and
// radians uses it, and the bearings near whole degrees depend on it.
inline constexpr double SinglePi = 3.1415927410125732;

// Seconds of arc, north and east positive.
using ArcSeconds = double;

struct Position {
  ArcSeconds lat = 0;
  ArcSeconds lon = 0;
  friend bool operator==(const Position&, const Position&) = default;
};

// An angle as unsigned degrees, minutes and seconds with its hemisphere
// letter ('N'/'S' for latitude, 'E'/'W' for longitude).
struct DmsParts {
  double degrees = 0;
  double minutes = 0;
  double seconds = 0;
  char hemisphere = 'N';
  friend bool operator==(const DmsParts&, const DmsParts&) = default;
};

// The station being worked on, in both forms.
struct Station {
  DmsParts lat;
  DmsParts lon{0, 0, 0, 'E'};
  Position position;
  friend bool operator==(const Station&, const Station&) = default;
};

// The character code of digit 0 at each locator position, in locator order:
// field letters, square digits, subsquare letters, longitude first.
inline constexpr std::array<int, 6> LocatorBaseCodes{65, 65, 48, 48, 65, 65};

// The six-character locator of a position. A point on a cell boundary belongs
// to the cell north and east of it, except on 180 degrees east, which belongs
// to the cells west of it; a longitude past 180 degrees gets the locator of
// the same meridian a whole turn back.
std::string PositionToLocator(const Position& position);

// The centre of a four-character square or six-character subsquare; lower
// case is taken as upper case.
Station LocatorToPosition(std::string_view locator);

struct PathResult {
  float shortPath = 0;  // km, a multiple of 0.1
  float longPath = 0;   // km
  float bearing = 0;    // whole degrees, 0 to 359
};

double ArcSecondsToRadians(ArcSeconds x);
Position AntipodeOf(const Position& p);
double QuadrantAngle(double y, double x);

struct EllipsePath {
  float distance = 0;  // km, rounded to 0.1 km, with its sign
  float bearing = 0;   // whole degrees, 0 to 360
};
EllipsePath GreatEllipsePath(double lat1, double lon1, double lat2, double lon2);

// Twice the distance from the home station to its antipode: the whole great
// ellipse through the home station, the base of the long path.
float CircuitLength(const Position& home);

// The first half of the computation, settled as soon as the home station is:
// the home station in radians and the length of the whole great ellipse
// through it and its antipode.
struct HomePath {
  double latRadians = 0;
  double lonRadians = 0;
  float circuitLength = 0;
};
HomePath BeginPathResult(const Position& home);
// The second half, once the DX station is known.
PathResult FinishPathResult(const HomePath& home, const Position& dx);
PathResult ComputePathResult(const Position& home, const Position& dx);
// The same results with every step in extended precision, as they were
// first computed: the yardstick of the faster evaluation behind the above.
PathResult ExtendedPathResult(const Position& home, const Position& dx);

}  // namespace qth
