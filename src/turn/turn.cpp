#include "turn.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iostream>

#include "queries.h"
#include "turn_parts.h"

namespace qth {
namespace {

constexpr double MostTimeoutSeconds = 86400;  // a day

// Degrees with one decimal, as rotctld is sent them: "289.0", "-71.0".
std::string OneDecimal(double degrees) {
  char text[32];
  auto written = std::to_chars(text, text + sizeof text, degrees, std::chars_format::fixed, 1);
  return std::string(text, written.ptr);
}

// A number of seconds, digits with a decimal point at most, above zero and
// at most a day.
std::chrono::milliseconds ReadTimeout(std::string_view text) {
  double seconds = 0;
  auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), seconds, std::chars_format::fixed);
  bool plain = !text.empty() && text.find_first_not_of("0123456789.") == std::string_view::npos;
  if (!plain || error != std::errc() || end != text.data() + text.size() || seconds <= 0 ||
      seconds > MostTimeoutSeconds) {
    throw RotatorUsageError("--timeout \"" + std::string(text) +
                            "\" is no time to wait: it is a number of seconds above 0 and up "
                            "to 86400.");
  }
  return std::chrono::milliseconds(std::llround(seconds * 1000));
}

// The bearing of the path the words name, as the path command shows it.
struct Bearing {
  int degrees;
  std::string to;
};
Bearing PathBearing(const TurnRequest& request) {
  Options options;
  options.arithmetic = request.arithmetic;
  QueryContext context(options);
  const PathQuery query = ReadPathQuery(context, request.stations, "turn");
  if (!query.figures.hasBearing) {
    FailQuery(query.from.locator + " and " + query.to.locator +
              " are in one place: there is no bearing to turn to");
  }
  int degrees = static_cast<int>(std::lround(query.figures.result.bearing));
  if (request.longPath) degrees = (degrees + 180) % 360;
  return {degrees, query.to.locator};
}

// The azimuth while the antenna turns: in place on a terminal, else only
// the last one, once it has arrived.
class Progress {
 public:
  Progress(std::ostream& err, bool inPlace, double target)
      : err_(err), inPlace_(inPlace), target_(OneDecimal(target)) {}
  void Show(double azimuth) {
    if (!inPlace_) return;
    std::string line = "azimuth " + OneDecimal(azimuth) + " degrees, turning to " + target_;
    std::size_t shown = line.size();
    if (line.size() < shown_) line.append(shown_ - line.size(), ' ');
    err_ << '\r' << line << std::flush;
    shown_ = shown;
  }
  void Arrived(double azimuth) {
    if (inPlace_) err_ << '\r';
    std::string line = "azimuth " + OneDecimal(azimuth) + " degrees, arrived at " + target_;
    if (inPlace_ && line.size() < shown_) line.append(shown_ - line.size(), ' ');
    err_ << line << '\n' << std::flush;
    shown_ = 0;
  }
  // A message to follow begins on a line of its own.
  void End() {
    if (shown_ > 0) err_ << '\n';
    shown_ = 0;
  }

 private:
  std::ostream& err_;
  bool inPlace_;
  std::string target_;
  std::size_t shown_ = 0;
};

int Run(const TurnRequest& request, std::ostream& out, std::ostream& err) {
  // Every word is judged before the rotator is reached.
  const RotatorAddress address = ChosenRotator(request.rotator);
  std::optional<RotatorRange> range;
  if (request.range) range = ParseRotatorRange(*request.range, "--range");
  std::chrono::milliseconds limit = DefaultArrivalLimit;
  if (request.timeout) limit = ReadTimeout(*request.timeout);
  const Bearing bearing = PathBearing(request);

  RotatorClient client(address);
  const Turned turned = TurnAntenna(client, bearing.degrees, request.longPath, range);
  out << TurningLine(turned, bearing.to, address) << '\n' << std::flush;
  if (!out) FailQuery("standard output: write error");
  if (!request.wait) return 0;
  Progress progress(err, &err == &std::cerr && turn_parts::StandardErrorIsTerminal(),
                    turned.azimuth);
  try {
    RotatorPosition arrived = client.WaitForArrival(
        turned.azimuth, limit, [&progress](double azimuth) { progress.Show(azimuth); });
    progress.Arrived(arrived.azimuth);
  } catch (const RotatorError&) {
    progress.End();
    throw;
  }
  return 0;
}

}  // namespace

RotatorAddress ChosenRotator(std::optional<std::string_view> option) {
  if (option) return ParseRotatorAddress(*option, "--rotator");
  if (const char* named = std::getenv(RotatorVariable); named != nullptr) {
    return ParseRotatorAddress(named, RotatorVariable);
  }
  return RotatorAddress{};
}

Turned TurnAntenna(RotatorClient& client, int bearing, bool longPath,
                   std::optional<RotatorRange> range) {
  if (!range) range = client.Range();
  if (!range) range = RotatorRange{};
  return {bearing, longPath, client.TurnTo(bearing, *range)};
}

std::string TurningLine(const Turned& turned, std::string_view to, const RotatorAddress& address) {
  std::string line = "turning to " + OneDecimal(turned.azimuth) + " degrees";
  if (turned.azimuth != turned.bearing) line += " (bearing " + OneDecimal(turned.bearing) + ")";
  line += turned.longPath ? ", the long path" : ", the short path";
  if (!to.empty()) line.append(" to ").append(to);
  return line + ", on " + address.Text();
}

int RunTurn(const TurnRequest& request, std::ostream& out, std::ostream& err) {
  try {
    return Run(request, out, err);
  } catch (const RotatorUsageError& error) {
    WriteMessage(err, error.what());
    return UsageStatus;
  } catch (const RotatorError& error) {
    WriteMessage(err, error.what());
    return QueryStatus;
  } catch (const CommandError& error) {
    WriteMessage(err, error.message);
    return error.status;
  }
}

}  // namespace qth
