// The pieces of the result lines that only the queries themselves write;
// not offered outside this folder.
#pragma once

#include <string>
#include <string_view>

#include "queries.h"

namespace qth {

// "km", "mi" or "nmi", as keys, headers and text name the unit.
std::string_view UnitSymbol(DistanceUnit unit);
// Whole degrees with their decimal, as the screens show a bearing: "288.0".
void AppendBearing(float degrees, Arithmetic arithmetic, std::string& line);
// The heading the long way round: the opposite of the bearing, in the same
// whole degrees.
float LongPathBearing(float bearing);
// "short path 5594.5 km, long path 34437.5 km, bearing 288.0 degrees,
// long-path bearing 108.0 degrees".
void AppendPathFiguresText(const PathFigures& figures, DistanceUnit unit, Arithmetic arithmetic,
                           std::string& line);

}  // namespace qth
