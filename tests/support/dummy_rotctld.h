// Debian's rotctld with Hamlib's dummy rotator, which turns about 6 degrees
// a second from 0 and says its limits are -180 to 450 degrees, started on a
// free loopback port and stopped by its process id when it goes.
#pragma once

#include <cstdint>
#include <memory>

#include "rotator.h"
#include "test_platform.h"

namespace qth {

class DummyRotctld {
 public:
  // Listening once made: a port taken by another program between its
  // finding and rotctld's start makes rotctld end at once, and then
  // another port is tried. Throws when rotctld never listens.
  DummyRotctld();
  std::uint16_t Port() const { return port_; }
  RotatorAddress Address() const { return {"127.0.0.1", port_}; }
  // The connection that found it listening.
  RotatorClient& Client() { return *client_; }

 private:
  std::uint16_t port_ = 0;
  std::unique_ptr<test_platform::RealRotctld> daemon_;
  std::unique_ptr<RotatorClient> client_;
};

}  // namespace qth
