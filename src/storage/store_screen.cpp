#include "storage.h"

namespace qth {

// Built with the home station file; returns at once until then.
void StoreHomeStationScreen(StoreScreenContext&) {}

}  // namespace qth
