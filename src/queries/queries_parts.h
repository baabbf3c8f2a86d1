// The pieces of the result lines that only the queries themselves write;
// not offered outside this folder.
#pragma once

#include <cstddef>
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
// The same in kilometres by the shortcuts, written at `out`, which has room
// for MostKilometresTextLength characters: the end of what was written.
// Null where a figure takes the general route.
inline constexpr std::size_t MostKilometresTextLength =
    sizeof "short path  km, long path  km, bearing  degrees, long-path bearing  degrees" - 1 +
    4 * MostShortMaskedLength;
char* PutKilometresText(const PathFigures& figures, char* out);

}  // namespace qth
