// The conversation with rotctld: one command a line, answered by values one
// a line, or by "RPRT n", n being 0 or one of Hamlib's error codes.
#include <cmath>
#include <thread>

#include "rotator.h"
#include "rotator_parts.h"
#include "socket_layer.h"

namespace qth {
namespace {

using Clock = std::chrono::steady_clock;
using rotator_parts::FixedDegrees;
using rotator_parts::ReadNumber;
using rotator_parts::Trimmed;

// Hamlib's error codes (its RIG_E* values), as rotctld reports them.
struct HamlibCode {
  int code;
  const char* meaning;
};
constexpr HamlibCode HamlibCodes[] = {
    {-1, "invalid parameter"},
    {-2, "invalid configuration"},
    {-3, "memory shortage"},
    {-4, "not implemented"},
    {-5, "communication timed out"},
    {-6, "input or output error"},
    {-7, "internal Hamlib error"},
    {-8, "protocol error"},
    {-9, "command rejected by the rotator"},
    {-10, "command performed, but its argument truncated"},
    {-11, "function not available"},
    {-12, "target VFO unavailable"},
    {-13, "error talking on the bus"},
    {-14, "collision on the bus"},
    {-15, "invalid argument"},
    {-16, "invalid VFO"},
    {-17, "argument out of domain"},
    {-18, "function deprecated"},
    {-19, "security error"},
    {-20, "rotator not powered on"},
};

std::string CodeMeaning(int code) {
  for (const HamlibCode& known : HamlibCodes) {
    if (known.code == code) return known.meaning;
  }
  return "an error Hamlib does not name";
}

// The n of "RPRT n", when the line is one.
std::optional<int> ReportCode(std::string_view line) {
  line = Trimmed(line);
  if (line.substr(0, 5) != "RPRT ") return std::nullopt;
  std::optional<double> code = ReadNumber(line.substr(5));
  if (!code || *code != std::floor(*code) || std::abs(*code) > 1e6) return std::nullopt;
  return static_cast<int>(*code);
}

// "5 seconds", "1 second", "0.2 seconds".
std::string Seconds(std::chrono::milliseconds limit) {
  double seconds = static_cast<double>(limit.count()) / 1000;
  return rotator_parts::ShortDegrees(seconds) + (seconds == 1 ? " second" : " seconds");
}

std::string Quoted(std::string_view text) {
  std::string quoted;
  quoted.reserve(text.size() + 2);
  quoted.append(1, '"').append(text).append(1, '"');
  return quoted;
}

// Of \dump_caps's lines, the one that begins with `label`, as a number.
std::optional<double> CapsValue(std::string_view line, std::string_view label) {
  if (line.substr(0, label.size()) != label) return std::nullopt;
  return ReadNumber(line.substr(label.size()));
}

constexpr std::size_t MostAnswerBytes = 1 << 16;  // \dump_caps is about 2 KB

}  // namespace

RotatorClient::RotatorClient(RotatorAddress address, RotatorLimits limits)
    : address_(std::move(address)), limits_(limits), socket_(socket_layer::NoSocket) {
  std::string reason;
  std::intptr_t socket = socket_layer::NoSocket;
  std::string where = address_.Text();
  switch (socket_layer::Connect(address_.host, address_.port, Clock::now() + limits_.connect,
                                socket, reason)) {
    case socket_layer::Outcome::Done:
      socket_ = socket;
      return;
    case socket_layer::Outcome::Refused:
      throw RotatorError("Nothing is listening on " + where + ", where rotctld was looked for.");
    case socket_layer::Outcome::Unknown:
      throw RotatorError("The rotator's host " + Quoted(address_.host) + " (" + where +
                         ") is not known.");
    case socket_layer::Outcome::TimedOut:
      throw RotatorError("The rotator on " + where + " did not take the connection within " +
                         Seconds(limits_.connect) + ".");
    default:
      throw RotatorError("The rotator on " + where + " cannot be reached: " + reason + ".");
  }
}

RotatorClient::~RotatorClient() {
  socket_layer::Close(socket_);
}

void RotatorClient::Fail(const std::string& message) {
  socket_layer::Close(socket_);
  socket_ = socket_layer::NoSocket;
  pending_.clear();
  throw RotatorError(message);
}

void RotatorClient::Send(std::string_view command) {
  std::string where = address_.Text();
  if (socket_ == socket_layer::NoSocket) {
    throw RotatorError("The connection to the rotator on " + where +
                       " was closed after an earlier failure.");
  }
  std::string reason;
  std::string line = std::string(command) + "\n";
  switch (socket_layer::SendAll(socket_, line, Clock::now() + limits_.answer, reason)) {
    case socket_layer::Outcome::Done:
      return;
    case socket_layer::Outcome::Closed:
      Fail("The rotator on " + where + " closed the connection before " + Quoted(command) +
           " was sent.");
    case socket_layer::Outcome::TimedOut:
      Fail("The rotator on " + where + " took no command within " + Seconds(limits_.answer) + ".");
    default:
      Fail("The rotator on " + where + " could not be sent " + Quoted(command) + ": " + reason +
           ".");
  }
}

std::string RotatorClient::ReadLine(std::string_view command, Clock::time_point deadline) {
  std::string where = address_.Text();
  for (;;) {
    if (std::size_t end = pending_.find('\n'); end != std::string::npos) {
      std::string line = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return line;
    }
    if (pending_.size() > MostAnswerBytes) {
      Fail("The rotator on " + where + " answered " + Quoted(command) +
           " with a line too long to be an answer.");
    }
    char buffer[4096];
    std::size_t received = 0;
    std::string reason;
    switch (socket_layer::Receive(socket_, buffer, sizeof buffer, deadline, received, reason)) {
      case socket_layer::Outcome::Done:
        pending_.append(buffer, received);
        break;
      case socket_layer::Outcome::Closed:
        Fail("The rotator on " + where + " closed the connection without answering " +
             Quoted(command) + ".");
      case socket_layer::Outcome::TimedOut:
        Fail("The rotator on " + where + " did not answer " + Quoted(command) + " within " +
             Seconds(limits_.answer) + ".");
      default:
        Fail("The rotator on " + where + " could not be heard after " + Quoted(command) + ": " +
             reason + ".");
    }
  }
}

// A refusal is named by its code and meaning; anything else that is not
// the number asked for is quoted.
double RotatorClient::ReadValue(std::string_view command, std::string_view what,
                                Clock::time_point deadline) {
  std::string line = ReadLine(command, deadline);
  if (std::optional<double> value = rotator_parts::ReadNumber(line)) return *value;
  if (std::optional<int> code = ReportCode(line)) {
    Fail("The rotator on " + address_.Text() + " refused " + Quoted(command) + ": RPRT " +
         std::to_string(*code) + ", " + CodeMeaning(*code) + ".");
  }
  Fail("The rotator on " + address_.Text() + " answered " + Quoted(command) + " with " +
       Quoted(line) + ", which is not " + std::string(what) + ".");
}

void RotatorClient::ExpectSuccess(std::string_view command) {
  Send(command);
  std::string line = ReadLine(command, Clock::now() + limits_.answer);
  std::optional<int> code = ReportCode(line);
  if (code == 0) return;
  if (code) {
    Fail("The rotator on " + address_.Text() + " refused " + Quoted(command) + ": RPRT " +
         std::to_string(*code) + ", " + CodeMeaning(*code) + ".");
  }
  Fail("The rotator on " + address_.Text() + " answered " + Quoted(command) + " with " +
       Quoted(line) + ", where RPRT 0 was expected.");
}

RotatorPosition RotatorClient::Position() {
  // Both lines within the one answer's time.
  Clock::time_point deadline = Clock::now() + limits_.answer;
  Send("p");
  RotatorPosition position;
  position.azimuth = ReadValue("p", "an azimuth", deadline);
  position.elevation = ReadValue("p", "an elevation", deadline);
  return position;
}

void RotatorClient::SetPosition(double azimuth, double elevation) {
  ExpectSuccess("P " + FixedDegrees(azimuth, 1) + " " + FixedDegrees(elevation, 2));
}

void RotatorClient::Stop() {
  ExpectSuccess("S");
}

std::optional<RotatorRange> RotatorClient::Range() {
  constexpr std::string_view command = "\\dump_caps";
  Send(command);
  Clock::time_point deadline = Clock::now() + limits_.answer;
  std::optional<double> min, max;
  for (;;) {
    std::string line = ReadLine(command, deadline);
    if (std::optional<int> code = ReportCode(line)) {
      if (*code != 0 || !min || !max || *min >= *max) return std::nullopt;
      return RotatorRange{*min, *max};
    }
    if (auto value = CapsValue(line, "Min Azimuth:")) min = value;
    if (auto value = CapsValue(line, "Max Azimuth:")) max = value;
  }
}

double RotatorClient::TurnTo(int bearing, RotatorRange range) {
  RotatorPosition now = Position();
  std::optional<double> target = RotatorTarget(bearing, range, now.azimuth);
  if (!target) {
    throw RotatorError("The rotator on " + address_.Text() + " turns from " +
                       rotator_parts::ShortDegrees(range.min) + " to " +
                       rotator_parts::ShortDegrees(range.max) +
                       " degrees only, which leaves out the bearing of " +
                       std::to_string(((bearing % 360) + 360) % 360) + " degrees.");
  }
  SetPosition(*target, now.elevation);
  return *target;
}

RotatorPosition RotatorClient::WaitForArrival(double target, std::chrono::milliseconds limit,
                                              const std::function<void(double azimuth)>& progress) {
  Clock::time_point deadline = Clock::now() + limit;
  for (;;) {
    RotatorPosition now = Position();
    if (progress) progress(now.azimuth);
    if (std::abs(now.azimuth - target) <= ArrivalTolerance) return now;
    if (Clock::now() + ArrivalPollInterval > deadline) {
      throw RotatorError("The rotator on " + address_.Text() + " did not reach " +
                         FixedDegrees(target, 1) + " degrees within " + Seconds(limit) +
                         "; it stands at " + FixedDegrees(now.azimuth, 1) + " degrees.");
    }
    std::this_thread::sleep_for(ArrivalPollInterval);
  }
}

}  // namespace qth
