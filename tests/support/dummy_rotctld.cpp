#include "dummy_rotctld.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace qth {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Connected once rotctld listens, and only to the dummy: anything else
// that took the port would name other limits.
std::unique_ptr<RotatorClient> ConnectWithin(test_platform::RealRotctld& daemon, std::uint16_t port,
                                             Clock::duration limit) {
  auto deadline = Clock::now() + limit;
  while (Clock::now() < deadline && !daemon.HasExited()) {
    try {
      auto client = std::make_unique<RotatorClient>(RotatorAddress{"127.0.0.1", port});
      if (client->Range() == RotatorRange{-180, 450} && !daemon.HasExited()) return client;
      return nullptr;
    } catch (const RotatorError&) {
      std::this_thread::sleep_for(20ms);
    }
  }
  return nullptr;
}

}  // namespace

DummyRotctld::DummyRotctld() {
  for (int attempt = 0; attempt < 5 && !client_; ++attempt) {
    port_ = test_platform::FreeLoopbackPort();
    daemon_ = std::make_unique<test_platform::RealRotctld>(port_);
    client_ = ConnectWithin(*daemon_, port_, 20s);
    if (!client_) daemon_.reset();
  }
  if (!client_) throw std::runtime_error("rotctld never listened");
}

}  // namespace qth
