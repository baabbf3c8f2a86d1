// The pieces the station library's files share; not offered outside this
// folder.
#pragma once

#include <cstddef>
#include <string_view>

#include "stations.h"

namespace qth {

// ExactUnits in a second of arc: 10^ExactDecimalPlaces.
inline constexpr int ExactDecimalPlaces = 20;
constexpr ExactUnits PowerOfTen(int exponent) {
  return exponent == 0 ? 1 : 10 * PowerOfTen(exponent - 1);
}
inline constexpr ExactUnits ExactUnitsPerArcSecond = PowerOfTen(ExactDecimalPlaces);

// 4, 6, 8 or 10 characters: whole levels only.
bool IsLocatorLength(std::size_t length);
// In a text of whole levels, the place of the first character outside its
// level's letters or digits (in either case), or the text's length when
// every one is in.
std::size_t FirstBadLocatorCharacter(std::string_view text);

}  // namespace qth
