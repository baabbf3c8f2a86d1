// What the rotator's rules and its conversation share: numbers written and
// read the same way whatever the locale, since rotctld reads and writes a
// decimal point.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qth::rotator_parts {

// Fixed with the given decimals, "-71.0"; a negative zero written as zero.
std::string FixedDegrees(double degrees, int decimals);
// Degrees as written by a person: the fewest decimals that show the value.
std::string ShortDegrees(double degrees);
// A finite number filling the whole text, blanks around it allowed.
std::optional<double> ReadNumber(std::string_view text);
std::string_view Trimmed(std::string_view text);

}  // namespace qth::rotator_parts
