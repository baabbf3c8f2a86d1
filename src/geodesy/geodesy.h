// Great-ellipse distances and bearings on an ellipsoidal earth (a = 6378 km,
// b = 6356 km), and the positions they are worked between. Pure arithmetic:
// nothing here draws or reads keys.
#pragma once

#include <span>
#include <string_view>

namespace qth {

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

struct PathResult {
  float shortPath = 0;  // km, a multiple of 0.1
  float longPath = 0;   // km
  float bearing = 0;    // whole degrees, 0 to 359
};

// Two stations are one place when their radians are equal, exactly: a path
// between them has no direction, so the screens refuse it.
bool SamePlace(const Position& a, const Position& b);
inline constexpr std::string_view SamePlaceMessage = "The two locations must be different!";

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
// The same for several at a time, each home with the DX station of the
// same place: the same results, bit for bit, as one at a time.
void BeginPathResults(std::span<const Position> homes, std::span<PathStart> starts);
void FinishPathResults(std::span<const PathStart> homes, std::span<const Position> dxs,
                       std::span<PathResult> results);
// The same where only the distances are shown: bit for bit those above,
// the bearing not worked out and left 0.
void FinishPathDistances(std::span<const PathStart> homes, std::span<const Position> dxs,
                         std::span<PathResult> results);
// The same results with every step in extended precision: the reference
// that the faster evaluation behind the above gives bit for bit, and the
// command line's general arithmetic.
PathResult ExtendedPathResult(const Position& home, const Position& dx);

}  // namespace qth
