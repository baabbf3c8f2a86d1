// Steps the screens of this folder share; not offered outside it.
#pragma once

#include <string>

#include "screens.h"

namespace qth {

// Writes the locator label at (row, column) and reads a locator behind it.
void ReadLocatorAt(Session& session, int row, int column);
// Only four- and six-character locators name a square or subsquare.
bool IsLocatorLength(const EntryFields& fields);

}  // namespace qth
