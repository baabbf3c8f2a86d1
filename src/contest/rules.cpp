#include <array>
#include <cmath>
#include <numbers>

#include "contest_parts.h"

namespace qth {
namespace {

constexpr std::array<ContestRule, 2> kRules{{
    {"iaru-r1",
     Measure::Sphere,
     111.2,
     Rounding::FloorPlusOne,
     {},
     true,
     true,
     "IARU Region 1 VHF and up: the centres of the two 6-character locators, 111.2 km per "
     "degree of the spherical central angle, one point per commenced km; duplicates and "
     "contacts without a valid locator score 0"},
    {"ellipse",
     Measure::GreatEllipse,
     0,
     Rounding::FloorPlusOne,
     {},
     true,
     true,
     "the short path of the great ellipse between the centres of the two 6-character "
     "locators, as `path` gives it, one point per commenced km; duplicates and contacts "
     "without a valid locator score 0"},
}};

constexpr double kArcSecondsPerRadian = 648000 / std::numbers::pi;
constexpr double kDegreesPerRadian = 180 / std::numbers::pi;

bool InRange(char ch, char first, int count) {
  return ch >= first && ch < first + count;
}

}  // namespace

std::span<const ContestRule> ContestRules() {
  return kRules;
}

const ContestRule* FindContestRule(std::string_view name) {
  for (const ContestRule& rule : kRules)
    if (rule.name == name) return &rule;
  return nullptr;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::optional<Position> SquareCentre(std::string_view locator) {
  locator = TrimBlanks(locator);
  if (locator.size() != 6 && locator.size() != 8 && locator.size() != 10) return std::nullopt;
  std::string upper(locator);
  for (char& ch : upper)
    if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
  for (std::size_t i = 0; i < upper.size(); ++i) {
    const LocatorLevel& level = LocatorLevels[i / 2];
    if (!InRange(upper[i], level.base, level.digits)) return std::nullopt;
  }
  return LocatorToPosition(std::string_view(upper).substr(0, 6)).position;
}

double SphereKm(const Position& a, const Position& b, double kmPerDegree) {
  // Along a meridian, or over a pole between opposite meridians, the angle
  // is a difference of latitudes, exact in seconds of arc: there whole
  // kilometres really occur (1.25 degrees is 139 km), and the trigonometry
  // below, a few units in the last place off, would put some just below.
  const double dLonSeconds = std::fabs(b.lon - a.lon);
  if (dLonSeconds == 0) return kmPerDegree * (std::fabs(b.lat - a.lat) / 3600);
  if (dLonSeconds == 648000) return kmPerDegree * ((648000 - std::fabs(a.lat + b.lat)) / 3600);
  // Elsewhere the haversine, which keeps its precision for the short
  // distances a contest is made of, where the law of cosines takes the arc
  // cosine of a number near 1; atan2 keeps it up to the antipode too.
  const double lat1 = a.lat / kArcSecondsPerRadian;
  const double lat2 = b.lat / kArcSecondsPerRadian;
  const double dLat = (b.lat - a.lat) / kArcSecondsPerRadian;
  const double dLon = (b.lon - a.lon) / kArcSecondsPerRadian;
  const double sLat = std::sin(dLat / 2);
  const double sLon = std::sin(dLon / 2);
  const double h = sLat * sLat + std::cos(lat1) * std::cos(lat2) * sLon * sLon;
  const double angle = 2 * std::atan2(std::sqrt(h), std::sqrt(std::fmax(0.0, 1 - h)));
  return kmPerDegree * (angle * kDegreesPerRadian);
}

double RuleKm(const ContestRule& rule, const Position& home, const Position& dx) {
  switch (rule.measure) {
    case Measure::Sphere:
      return SphereKm(home, dx, rule.kmPerDegree);
    case Measure::GreatEllipse:
      if (SamePlace(home, dx)) return 0;
      return FinishPathResult(BeginPathResult(home), dx).shortPath;
  }
  return 0;
}

long long WholeKm(Rounding rounding, double km) {
  switch (rounding) {
    case Rounding::FloorPlusOne:
      return static_cast<long long>(std::floor(km)) + 1;
    case Rounding::NearestKm:
      return static_cast<long long>(std::floor(km + 0.5));
  }
  return 0;
}

}  // namespace qth
