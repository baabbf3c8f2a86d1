// Steps the screens of this folder share; not offered outside it.
#pragma once

#include <optional>
#include <string>

#include "screens.h"

namespace qth {

// Writes the locator label at (row, column) and reads a locator behind it.
void ReadLocatorAt(Session& session, int row, int column);
// Only four- and six-character locators name a square or subsquare.
bool IsLocatorLength(const EntryFields& fields);

void ShowLatLong(Console& console, const Station& station, FormOrigin origin);
struct StoredHome {
  Position position;
  std::string locator;
};
// Offers the stored home station; nullopt when the user asks to enter it anew.
std::optional<StoredHome> StoredHomeOffer(Session& session);
void ShowPathResults(Console& console, const PathResult& result);
// A value through a number mask such as "#####.#".
std::string MaskedNumber(float value, int digitPositions);

}  // namespace qth
