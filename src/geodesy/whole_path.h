// For tests and benchmarks only: the computation of geodesy.h in one call,
// and its pieces on their own, so that they can be checked and timed. The
// program itself works a path in the two halves geodesy.h offers.
#pragma once

#include "fast_path.h"
#include "geodesy.h"

namespace qth {

// The great ellipse between two stations in radians, by the faster
// evaluation where it is proven and the reference elsewhere.
EllipsePath GreatEllipsePath(double lat1, double lon1, double lat2, double lon2);

// Twice the distance from the home station to its antipode: the whole great
// ellipse through the home station, the base of the long path.
float CircuitLength(const Position& home);

// BeginPathResult and FinishPathResult in one.
PathResult ComputePathResult(const Position& home, const Position& dx);

}  // namespace qth
