#include "screens.h"

namespace qth {

// Built with the distance computation; return at once until then.
void LatLongDistanceScreen(Session&) {}
void LocatorDistanceScreen(Session&) {}
std::optional<StoredHome> StoredHomeOffer(Session&) {
  return std::nullopt;
}
void ShowPathResults(Console&, const PathResult&) {}
std::string MaskedNumber(float, int) {
  return {};
}

}  // namespace qth
