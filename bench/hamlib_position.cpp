// The yardstick of `qthgrids position -` for scripts/bench-position: a plain
// loop over Hamlib's locator2longlat and dec2dms that reads one locator a
// line and prints the same fields, the centre in decimal degrees and each
// coordinate as degrees, minutes, seconds and its letter. Hamlib's own
// tracing is turned off, as a program using the library would.
#include <hamlib/rig.h>
#include <hamlib/rotator.h>

#include <cstdio>
#include <cstring>

int main() {
  rig_set_debug(RIG_DEBUG_NONE);
  char line[64];
  while (std::fgets(line, sizeof line, stdin)) {
    line[std::strcspn(line, "\r\n")] = '\0';
    double lon = 0, lat = 0;
    if (locator2longlat(&lon, &lat, line) != RIG_OK) {
      std::printf("%s: no locator\n", line);
      continue;
    }
    int latDegrees = 0, latMinutes = 0, latSouth = 0, lonDegrees = 0, lonMinutes = 0, lonWest = 0;
    double latSeconds = 0, lonSeconds = 0;
    dec2dms(lat, &latDegrees, &latMinutes, &latSeconds, &latSouth);
    dec2dms(lon, &lonDegrees, &lonMinutes, &lonSeconds, &lonWest);
    std::printf("%.6f %.6f  %d %d %g %c  %d %d %g %c\n", lat, lon, latDegrees, latMinutes,
                latSeconds, latSouth ? 'S' : 'N', lonDegrees, lonMinutes, lonSeconds,
                lonWest ? 'W' : 'E');
  }
  return 0;
}
