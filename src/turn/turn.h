// The turn command: the bearing of a path, the one the path command shows,
// sent to the antenna rotator through rotctld, and the line that says
// where it went. The full screen's antenna keys use the same turn and the
// same words.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "numbers.h"
#include "rotator.h"

namespace qth {

// The environment variable that names the rotator where --rotator does not.
inline constexpr const char* RotatorVariable = "QTHGRIDS_ROTATOR";

// The turn command as written: its stations' words and its options' texts.
struct TurnRequest {
  std::vector<std::string_view> stations;
  bool longPath = false;
  std::optional<std::string_view> rotator;  // --rotator
  std::optional<std::string_view> range;    // --range
  bool wait = false;
  std::optional<std::string_view> timeout;  // --timeout, in seconds
  Arithmetic arithmetic = Arithmetic::Shortcuts;
};

// The rotator --rotator names, else QTHGRIDS_ROTATOR, else the default
// 127.0.0.1:4533. Throws RotatorUsageError for a malformed address.
RotatorAddress ChosenRotator(std::optional<std::string_view> option);

// Where a turn went: the bearing in whole degrees, the path it is the
// bearing of, and the azimuth sent, which is the bearing plus or minus 360
// where the rotator's range asks for it.
struct Turned {
  int bearing = 0;
  bool longPath = false;
  double azimuth = 0;
};

// Turns the antenna to the bearing: within `range` where one is given,
// else within the limits the rotator's \dump_caps names, else 0 to 360.
Turned TurnAntenna(RotatorClient& client, int bearing, bool longPath,
                   std::optional<RotatorRange> range);

// "turning to 289.0 degrees, the short path to FN20, on 127.0.0.1:4533";
// where the azimuth sent is not the bearing, the bearing follows it:
// "turning to -71.0 degrees (bearing 289.0), ...". Without `to`, "the
// short path" alone.
std::string TurningLine(const Turned& turned, std::string_view to, const RotatorAddress& address);

// Runs the turn command: the line on `out`, the progress of --wait and the
// messages on `err`. Returns 0, 1 (the turn failed) or 2 (a usage error).
int RunTurn(const TurnRequest& request, std::ostream& out, std::ostream& err);

}  // namespace qth
