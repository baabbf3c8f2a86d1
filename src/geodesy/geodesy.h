// Maidenhead locators and great-ellipse distances and bearings on an
// ellipsoidal earth (a = 6378 km, b = 6356 km). Pure arithmetic: nothing here
// draws or reads keys.
#pragma once

#include <array>
#include <cstddef>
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

// Degrees, minutes and seconds, each held in single precision as the entry
// form and the home station keep them, as unsigned seconds of arc.
ArcSeconds DmsToArcSeconds(float degrees, float minutes, float seconds);

// One level of the locator grid: the size of its cells along each axis, and
// the character that stands for digit 0 and how many digits there are.
struct LocatorLevel {
  ArcSeconds lonStep;
  ArcSeconds latStep;
  char base;
  int digits;
};
// Field, square, subsquare, extended square and extended subsquare; each
// level gives two characters, longitude first.
inline constexpr std::array<LocatorLevel, 5> LocatorLevels{{
    {72000, 36000, 'A', 18},
    {7200, 3600, '0', 10},
    {300, 150, 'A', 24},
    {30, 15, '0', 10},
    {1.25, 0.625, 'A', 24},
}};
inline constexpr int ScreenLocatorLength = 6;
// 4, 6, 8 or 10 characters: whole levels only.
bool IsLocatorLength(std::size_t length);

// The locator of a position, `length` characters long (4, 6, 8 or 10). A
// point on a cell boundary belongs to the cell north and east of it, except
// on 180 degrees east, which belongs to the cells west of it; a longitude
// past 180 degrees gets the locator of the same meridian a whole turn back.
std::string PositionToLocator(const Position& position, int length = ScreenLocatorLength);

// The centre of the cell that a locator of 4, 6, 8 or 10 characters names;
// lower case is taken as upper case.
Station LocatorToPosition(std::string_view locator);

struct PathResult {
  float shortPath = 0;  // km, a multiple of 0.1
  float longPath = 0;   // km
  float bearing = 0;    // whole degrees, 0 to 359
};

double ArcSecondsToRadians(ArcSeconds x);
// Two stations are one place when their radians are equal, exactly: a path
// between them has no direction, so the screens refuse it.
bool SamePlace(const Position& a, const Position& b);
inline constexpr std::string_view SamePlaceMessage = "The two locations must be different!";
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
struct PathStart {
  double latRadians = 0;
  double lonRadians = 0;
  float circuitLength = 0;
};
PathStart BeginPathResult(const Position& home);
// The second half, once the DX station is known.
PathResult FinishPathResult(const PathStart& home, const Position& dx);
PathResult ComputePathResult(const Position& home, const Position& dx);
// The same results with every step in extended precision, as they were
// first computed: the yardstick of the faster evaluation behind the above.
PathResult ExtendedPathResult(const Position& home, const Position& dx);

}  // namespace qth
