// The few socket calls the rotator's conversation needs, one file a system
// (POSIX sockets or Winsock). Every wait is bounded by a deadline, so no
// call can hang; `reason` gets the system's own words for a failure.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace qth::socket_layer {

using Deadline = std::chrono::steady_clock::time_point;
inline constexpr std::intptr_t NoSocket = -1;

enum class Outcome {
  Done,
  Refused,   // nothing listens at the address
  Unknown,   // the host name is not known
  TimedOut,  // the deadline passed first
  Closed,    // the other end closed the connection
  Failed,    // anything else; see the reason
};

// Connecting to each of a host's addresses in turn: the first address's
// failure is the one told, unless a later one was refused outright (then
// something is there, only not listening); the deadline ends the trying.
struct AddressAttempts {
  Outcome outcome = Outcome::Failed;
  std::string reason = "no address";
  bool first = true;
  // Whether to try the next address.
  bool Failed(Outcome tried, std::string why) {
    if (first || tried == Outcome::Refused) {
      outcome = tried;
      reason = std::move(why);
    }
    first = false;
    return tried != Outcome::TimedOut;
  }
};

// A TCP connection to the host (a name or an address) and port, trying
// each of the host's addresses in turn until the deadline.
Outcome Connect(const std::string& host, std::uint16_t port, Deadline deadline,
                std::intptr_t& socket, std::string& reason);
Outcome SendAll(std::intptr_t socket, std::string_view bytes, Deadline deadline,
                std::string& reason);
// Waits for at least one byte; `received` is how many came.
Outcome Receive(std::intptr_t socket, char* buffer, std::size_t size, Deadline deadline,
                std::size_t& received, std::string& reason);
void Close(std::intptr_t socket);

}  // namespace qth::socket_layer
