#include "entry.h"

namespace qth {

void ShowCoordinateHints(Console&) {}
void ReadCoordinateForm(Console&, EntryFields&, FormOrigin&, Station&) {}

}  // namespace qth
