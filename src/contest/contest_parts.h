// The pieces of the scoring that its tests look at one by one.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "contest.h"
#include "geodesy.h"
#include "stations.h"

namespace qth {

std::string_view TrimBlanks(std::string_view text);

// The centre of the 6-character square a locator names: 6 characters, or 8
// or 10 whose first 6 are taken; any case, blanks around it allowed.
// Nothing for anything else.
std::optional<Position> SquareCentre(std::string_view locator);

// The central angle between two positions by the haversine, in degrees,
// times km per degree.
double SphereKm(const Position& a, const Position& b, double kmPerDegree);

// The rule's km between two square centres, and its whole km.
double RuleKm(const ContestRule& rule, const Position& home, const Position& dx);
long long WholeKm(Rounding rounding, double km);

}  // namespace qth
