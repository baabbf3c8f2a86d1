#include "entry.h"

namespace qth {

void ReadLocatorField(Console&, EntryFields&) {}
void ShowLocatorHints(Console&) {}

}  // namespace qth
