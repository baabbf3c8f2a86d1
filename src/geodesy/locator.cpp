#include "geodesy.h"

namespace qth {

std::string PositionToLocator(const Position&) {
  return "JJ00AA";
}
Station LocatorToPosition(std::string_view) {
  return {};
}

}  // namespace qth
