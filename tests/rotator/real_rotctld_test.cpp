// The client against Debian's real rotctld and Hamlib's dummy rotator.
#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <thread>
#include <vector>

#include "dummy_rotctld.h"
#include "rotator.h"
#include "test_platform.h"

namespace qth {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class DummyRotator : public testing::Test {
 protected:
  void SetUp() override {
    if (std::string why = test_platform::RealRotctld::WhyNotAvailable(); !why.empty()) {
      GTEST_SKIP() << why;
    }
    dummy_ = std::make_unique<DummyRotctld>();
    client_ = &dummy_->Client();
    port_ = dummy_->Port();
  }

  std::unique_ptr<DummyRotctld> dummy_;
  RotatorClient* client_ = nullptr;
  std::uint16_t port_ = 0;
};

TEST_F(DummyRotator, TurnsWhereAskedAndWaitsForArrival) {
  RotatorRange range = *client_->Range();
  // Short turns keep the test quick. From 0, 10 fits as 10 and 370: the
  // nearer is taken.
  double target = client_->TurnTo(10, range);
  EXPECT_EQ(target, 10);
  std::vector<double> seen;
  RotatorPosition arrived =
      client_->WaitForArrival(target, 60s, [&](double azimuth) { seen.push_back(azimuth); });
  EXPECT_NEAR(arrived.azimuth, 10, ArrivalTolerance);
  EXPECT_EQ(arrived.elevation, 0);
  ASSERT_FALSE(seen.empty());
  EXPECT_NEAR(seen.back(), 10, ArrivalTolerance);

  // rotctl, Hamlib's own client, finds the antenna where this one said.
  std::istringstream rotctl(test_platform::RotctlPosition(port_));
  double azimuth = -1000, elevation = -1000;
  rotctl >> azimuth >> elevation;
  EXPECT_NEAR(azimuth, 10, ArrivalTolerance);
  EXPECT_EQ(elevation, 0);

  // From 10, 355 is nearer as -5, inside the dummy's -180 to 450.
  target = client_->TurnTo(355, range);
  EXPECT_EQ(target, -5);
  EXPECT_NEAR(client_->WaitForArrival(target, 60s, nullptr).azimuth, -5, ArrivalTolerance);
}

TEST_F(DummyRotator, StopsTurningOnS) {
  client_->SetPosition(200, 0);
  // Under way first, then stopped well short of the target.
  client_->WaitForArrival(4, 60s, nullptr);
  client_->Stop();
  double stopped = client_->Position().azimuth;
  EXPECT_LT(stopped, 20);
  // Turning on, it would be 6 degrees further within the second.
  auto until = Clock::now() + 1s;
  while (Clock::now() < until) {
    EXPECT_NEAR(client_->Position().azimuth, stopped, 0.01);
    std::this_thread::sleep_for(ArrivalPollInterval);
  }
}

TEST_F(DummyRotator, NamesTheRefusalOfAnAzimuthOutsideItsLimits) {
  try {
    client_->SetPosition(500, 0);
    ADD_FAILURE() << "taken";
  } catch (const RotatorError& error) {
    EXPECT_EQ(error.what(), "The rotator on 127.0.0.1:" + std::to_string(port_) +
                                " refused \"P 500.0 0.00\": RPRT -1, invalid parameter.");
  }
}

}  // namespace
}  // namespace qth
