// Turning the antenna: a client of Hamlib's rotator daemon rotctld, which
// speaks a line protocol over TCP, and the rule that picks, of the angles
// equivalent to a bearing, the one the rotator can turn to. Every message
// is a complete sentence that names the rotator by host and port.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace qth {

// A malformed rotator address or range: the command's usage error.
class RotatorUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
// The rotator could not be reached, refused a command, answered late or
// answered what it should not.
class RotatorError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Where rotctld listens; by default on this machine, on its own port.
struct RotatorAddress {
  std::string host = "127.0.0.1";
  std::uint16_t port = 4533;
  std::string Text() const;  // "127.0.0.1:4533", "[::1]:4533"
  bool operator==(const RotatorAddress&) const = default;
};
// HOST[:PORT]: an IPv4 address, an IPv6 address in brackets or a host
// name. `from` names the text's source in the message ("--rotator",
// "QTHGRIDS_ROTATOR").
RotatorAddress ParseRotatorAddress(std::string_view text, std::string_view from);

// The azimuths the rotator turns between, in degrees: 0:360 for a plain
// rotator, -180:180 for one asked in signed degrees, 0:450 for one that
// overlaps. A range under a whole turn is allowed; some bearings then lie
// outside it.
struct RotatorRange {
  double min = 0, max = 360;
  std::string Text() const;  // "0:360", "-180:180", "0.5:359.5"
  bool operator==(const RotatorRange&) const = default;
};
// MIN:MAX, each a number of degrees, MIN below MAX.
RotatorRange ParseRotatorRange(std::string_view text, std::string_view from);

// The azimuth to send for a bearing in whole degrees (taken modulo 360):
// the angle bearing + 360k inside the range; where more than one fits, the
// one nearest the current azimuth (the lower one on a tie). None when no
// such angle is inside the range.
std::optional<double> RotatorTarget(int bearing, RotatorRange range, double current);

// How long the conversation may wait. A rotator at the end of a slow serial
// line still answers within a second or two; more means it is not there.
struct RotatorLimits {
  std::chrono::milliseconds connect{5000};  // to be connected
  std::chrono::milliseconds answer{5000};   // for each whole answer
};

// Arrival: within this many degrees of the target, about what a rotator's
// own position sensor resolves.
inline constexpr double ArrivalTolerance = 2;
// How often the position is read while the antenna turns: often enough for
// a live readout, seldom enough to leave the daemon idle between readings.
inline constexpr std::chrono::milliseconds ArrivalPollInterval{250};
// Long enough for a slow rotator's full 450-degree sweep.
inline constexpr std::chrono::seconds DefaultArrivalLimit{120};

struct RotatorPosition {
  double azimuth = 0, elevation = 0;
};

// One connection to rotctld, made by the constructor. Every method throws
// RotatorError with the message to show; after one, the connection is
// closed and every later call throws too.
class RotatorClient {
 public:
  explicit RotatorClient(RotatorAddress address, RotatorLimits limits = {});
  RotatorClient(const RotatorClient&) = delete;
  RotatorClient& operator=(const RotatorClient&) = delete;
  ~RotatorClient();

  const RotatorAddress& Address() const { return address_; }

  RotatorPosition Position();  // p
  // P, the azimuth with one decimal and the elevation with rotctld's own
  // two, so that an elevation just read goes back unchanged.
  void SetPosition(double azimuth, double elevation);
  void Stop();  // S
  // The limits \dump_caps gives; none when the rotator refuses the command
  // or names no usable Min and Max Azimuth.
  std::optional<RotatorRange> Range();

  // Reads the position, picks the target for the bearing in the range and
  // sends it with the current elevation kept; returns the azimuth sent.
  double TurnTo(int bearing, RotatorRange range);
  // Reads the position every ArrivalPollInterval, handing each azimuth to
  // `progress`, until it is within ArrivalTolerance of the target; throws
  // when that has not happened within `limit`.
  RotatorPosition WaitForArrival(double target, std::chrono::milliseconds limit,
                                 const std::function<void(double azimuth)>& progress);

 private:
  void Send(std::string_view command);
  std::string ReadLine(std::string_view command, std::chrono::steady_clock::time_point deadline);
  double ReadValue(std::string_view command, std::string_view what,
                   std::chrono::steady_clock::time_point deadline);
  void ExpectSuccess(std::string_view command);
  [[noreturn]] void Fail(const std::string& message);

  RotatorAddress address_;
  RotatorLimits limits_;
  std::intptr_t socket_;
  std::string pending_;  // bytes received past the last line read
};

}  // namespace qth
