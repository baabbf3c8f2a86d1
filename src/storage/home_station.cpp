/*
 * Turns a station's degrees, minutes and seconds into a signed position, with south and west
 * negative.
 */
#include "storage.h"

namespace qth {

Position HomeStationPosition(const HomeStation& home) {
  Position position{DmsToArcSeconds(home.LatDegrees, home.LatMinutes, home.LatSeconds),
                    DmsToArcSeconds(home.LonDegrees, home.LonMinutes, home.LonSeconds)};
  // Only an exact "S" or "W" flips the sign.
  if (home.LatHemisphere == "S") position.lat = -position.lat;
  if (home.LonHemisphere == "W") position.lon = -position.lon;
  return position;
}

}  // namespace qth
