// What the rotator's tests need of the system, one file a system: a
// listening socket on the loopback for the scripted rotctld, and starting
// and stopping Debian's real rotctld.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qth::test_platform {

inline constexpr std::intptr_t NoSocket = -1;

// A socket listening on 127.0.0.1 only, on a port the system picks.
std::intptr_t ListenOnLoopback(std::uint16_t& port);
// NoSocket when nothing connects within the time.
std::intptr_t AcceptWithin(std::intptr_t listener, std::chrono::milliseconds time);
// Bytes received (> 0), 0 when the other end closed, -1 when nothing came.
int ReceiveWithin(std::intptr_t socket, char* buffer, int size, std::chrono::milliseconds time);
void SendAll(std::intptr_t socket, std::string_view bytes);
void CloseSocket(std::intptr_t socket);
// A loopback port nothing listened on a moment ago: bound, read, released.
std::uint16_t FreeLoopbackPort();

// rotctld with Hamlib's dummy rotator (model 1) on the loopback's `port`.
// Why it cannot be started, when it cannot (not installed, say).
class RealRotctld {
 public:
  static std::string WhyNotAvailable();
  explicit RealRotctld(std::uint16_t port);
  RealRotctld(const RealRotctld&) = delete;
  RealRotctld& operator=(const RealRotctld&) = delete;
  ~RealRotctld();  // stops it by its process id
  bool HasExited();

 private:
  std::intptr_t id_ = -1;
  std::string exitFile_;
};

// What `rotctl -m 2 -r 127.0.0.1:PORT p` prints.
std::string RotctlPosition(std::uint16_t port);

}  // namespace qth::test_platform
