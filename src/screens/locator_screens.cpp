#include "screens.h"

namespace qth {

// Built with the entry forms and the locator conversions; return at once until then.
void LatLongToLocatorScreen(Session&) {}
void LocatorToLatLongScreen(Session&) {}
void ShowLatLong(Console&, const Station&, FormOrigin) {}

}  // namespace qth
