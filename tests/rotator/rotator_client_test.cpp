// The conversation with a scripted rotctld: the bytes sent, and every way
// the daemon can fail the client.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "rotator.h"
#include "scripted_rotctld.h"
#include "test_platform.h"

namespace qth {
namespace {

using namespace std::chrono_literals;
using Reply = ScriptedRotctld::Reply;

// Short limits, so that the silent daemon costs the tests little.
constexpr RotatorLimits kQuick{2000ms, 300ms};

RotatorAddress OnLoopback(std::uint16_t port) {
  return {"127.0.0.1", port};
}

TEST(RotatorClientTest, TurnsAnOverlappingRotatorTheShortWayKeepingItsElevation) {
  // A 450-degree rotator standing at 400 in the overlap, its beam raised.
  ScriptedRotctld daemon(StandingRotator("400.00\n12.50\n", "0.00", "450.00"));
  RotatorClient rotator(OnLoopback(daemon.Port()), kQuick);
  std::optional<RotatorRange> range = rotator.Range();
  ASSERT_EQ(range, (RotatorRange{0, 450}));
  EXPECT_EQ(rotator.TurnTo(46, *range), 406);
  rotator.Stop();
  EXPECT_EQ(daemon.Received(), "\\dump_caps\np\nP 406.0 12.50\nS\n");
}

TEST(RotatorClientTest, SendsSignedAzimuthsWithOneDecimal) {
  ScriptedRotctld daemon(StandingRotator("-5.25\n0.00\n"));
  RotatorClient rotator(OnLoopback(daemon.Port()), kQuick);
  EXPECT_EQ(rotator.TurnTo(289, {-180, 180}), -71);
  rotator.SetPosition(-0.04, -0.001);
  EXPECT_EQ(daemon.Received(), "p\nP -71.0 0.00\nP 0.0 0.00\n");
}

TEST(RotatorClientTest, ReadsTheLimitsOnlyWhereTheCapsGiveUsableOnes) {
  struct Case {
    const char* name;
    ScriptedRotctld::Reply caps;
    std::optional<RotatorRange> range;
  };
  const Case cases[] = {
      {"signed degrees",
       Reply::Answer("Model name:\tX\nMin Azimuth:\t-180.00\nMax Azimuth:\t180.00\nRPRT 0\n"),
       RotatorRange{-180, 180}},
      {"CR LF", Reply::Answer("Min Azimuth:\t\t0.00\r\nMax Azimuth:\t\t450.00\r\nRPRT 0\r\n"),
       RotatorRange{0, 450}},
      {"refused", Reply::Answer("RPRT -4\n"), std::nullopt},
      {"no limits named", Reply::Answer("Model name:\tX\nRPRT 0\n"), std::nullopt},
      {"limits of nothing", Reply::Answer("Min Azimuth:\t0.00\nMax Azimuth:\t0.00\nRPRT 0\n"),
       std::nullopt},
      {"limits not numbers", Reply::Answer("Min Azimuth:\tnone\nMax Azimuth:\t360\nRPRT 0\n"),
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRotctld daemon([&](const std::string&) { return c.caps; });
    RotatorClient rotator(OnLoopback(daemon.Port()), kQuick);
    EXPECT_EQ(rotator.Range(), c.range);
    EXPECT_EQ(daemon.Received(), "\\dump_caps\n");
  }
}

// What the client is asked to do of a daemon that then fails it.
using Action = std::function<void(RotatorClient&)>;
const Action kReadPosition = [](RotatorClient& r) { r.Position(); };
const Action kTurn = [](RotatorClient& r) { r.TurnTo(289, {0, 360}); };
const Action kStop = [](RotatorClient& r) { r.Stop(); };
const Action kCaps = [](RotatorClient& r) { r.Range(); };

// A rotator at 10 degrees that answers `failing` with `reply`.
ScriptedRotctld::Script FailingAt(std::string failing, ScriptedRotctld::Reply reply) {
  auto standing = StandingRotator("10.00\n0.00\n");
  return [=](const std::string& command) {
    return command.substr(0, failing.size()) == failing ? reply : standing(command);
  };
}

TEST(RotatorClientTest, NamesEveryFailureWithHostAndPort) {
  struct Case {
    const char* name;
    std::string failing;
    ScriptedRotctld::Reply reply;
    Action action;
    std::string message;  // after "The rotator on 127.0.0.1:PORT "
  };
  const Case cases[] = {
      {"refused", "P", Reply::Answer("RPRT -1\n"), kTurn,
       "refused \"P 289.0 0.00\": RPRT -1, invalid parameter."},
      {"bus busy", "S", Reply::Answer("RPRT -14\n"), kStop,
       "refused \"S\": RPRT -14, collision on the bus."},
      {"out of domain", "p", Reply::Answer("RPRT -17\n"), kReadPosition,
       "refused \"p\": RPRT -17, argument out of domain."},
      {"powered off", "P", Reply::Answer("RPRT -20\n"), kTurn,
       "refused \"P 289.0 0.00\": RPRT -20, rotator not powered on."},
      {"unknown code", "P", Reply::Answer("RPRT -42\n"), kTurn,
       "refused \"P 289.0 0.00\": RPRT -42, an error Hamlib does not name."},
      {"silent", "p", Reply::Silence(), kReadPosition, "did not answer \"p\" within 0.3 seconds."},
      {"silent half way", "p", Reply::Answer("10.00\n"), kReadPosition,
       "did not answer \"p\" within 0.3 seconds."},
      {"silent caps", "\\dump_caps", Reply::Answer("Min Azimuth:\t0.00\n"), kCaps,
       "did not answer \"\\dump_caps\" within 0.3 seconds."},
      {"hung up", "p", Reply::HangUp(), kReadPosition,
       "closed the connection without answering \"p\"."},
      {"hung up after P", "P", Reply::HangUp(), kTurn,
       "closed the connection without answering \"P 289.0 0.00\"."},
      {"no number", "p", Reply::Answer("north\n0.00\n"), kReadPosition,
       "answered \"p\" with \"north\", which is not an azimuth."},
      {"no elevation", "p", Reply::Answer("10.00\nnan\n"), kReadPosition,
       "answered \"p\" with \"nan\", which is not an elevation."},
      {"no report", "S", Reply::Answer("stopped\n"), kStop,
       "answered \"S\" with \"stopped\", where RPRT 0 was expected."},
      {"outside the range", "-", Reply::Answer(""),
       [](RotatorClient& r) {
         r.TurnTo(300, {0, 270});
       },
       "turns from 0 to 270 degrees only, which leaves out the bearing of 300 degrees."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedRotctld daemon(FailingAt(c.failing, c.reply));
    RotatorClient rotator(OnLoopback(daemon.Port()), kQuick);
    std::string where = "The rotator on 127.0.0.1:" + std::to_string(daemon.Port()) + " ";
    try {
      c.action(rotator);
      ADD_FAILURE() << "no failure";
    } catch (const RotatorError& error) {
      EXPECT_EQ(error.what(), where + c.message);
    }
  }
}

TEST(RotatorClientTest, GivesUpTheConnectionAfterAFailure) {
  int answers = 0;
  ScriptedRotctld daemon([&](const std::string&) -> ScriptedRotctld::Reply {
    // The first answer comes too late; had it been taken for the second's,
    // the client would report the wrong position.
    return ++answers == 1 ? Reply::Silence() : Reply::Answer("10.00\n0.00\n");
  });
  RotatorClient rotator(OnLoopback(daemon.Port()), kQuick);
  EXPECT_THROW(rotator.Position(), RotatorError);
  try {
    rotator.Position();
    ADD_FAILURE() << "no failure";
  } catch (const RotatorError& error) {
    EXPECT_EQ(error.what(),
              "The connection to the rotator on 127.0.0.1:" + std::to_string(daemon.Port()) +
                  " was closed after an earlier failure.");
  }
}

TEST(RotatorClientTest, NamesWhatCannotBeReached) {
  std::uint16_t port = test_platform::FreeLoopbackPort();
  try {
    RotatorClient rotator(OnLoopback(port), kQuick);
    ADD_FAILURE() << "connected";
  } catch (const RotatorError& error) {
    EXPECT_EQ(error.what(), "Nothing is listening on 127.0.0.1:" + std::to_string(port) +
                                ", where rotctld was looked for.");
  }
  try {
    RotatorClient rotator({"no-such-rotator.invalid", 4533}, kQuick);
    ADD_FAILURE() << "connected";
  } catch (const RotatorError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The rotator's host \"no-such-rotator.invalid\" (no-such-rotator.invalid:4533) "
              "is not known.");
  }
}

// A rotator that moves `step` degrees toward its target between readings.
struct MovingRotator {
  double azimuth, step;
  double target;
  ScriptedRotctld::Reply operator()(const std::string& command) {
    if (command.rfind("P ", 0) == 0) {
      target = std::stod(command.substr(2));
      return Reply::Answer("RPRT 0\n");
    }
    if (command == "p") {
      double left = target - azimuth;
      azimuth += std::abs(left) < step ? left : (left < 0 ? -step : step);
      return Reply::Answer(std::to_string(azimuth) + "\n0.000000\n");
    }
    return Reply::Answer("RPRT 0\n");
  }
};

TEST(RotatorClientTest, WaitsForArrivalReportingEachAzimuth) {
  ScriptedRotctld daemon(MovingRotator{100, 30, 100});
  RotatorClient rotator(OnLoopback(daemon.Port()), kQuick);
  double target = rotator.TurnTo(10, {0, 360});
  std::vector<double> seen;
  RotatorPosition arrived =
      rotator.WaitForArrival(target, 10s, [&](double azimuth) { seen.push_back(azimuth); });
  EXPECT_EQ(seen, (std::vector<double>{70, 40, 10}));
  EXPECT_EQ(arrived.azimuth, 10);
  EXPECT_EQ(daemon.Received(), "p\nP 10.0 0.00\np\np\np\n");
}

TEST(RotatorClientTest, StopsWaitingAtTheLimitSayingWhereTheAntennaStands) {
  ScriptedRotctld daemon(MovingRotator{0, 0.5, 0});
  RotatorClient rotator(OnLoopback(daemon.Port()), kQuick);
  double target = rotator.TurnTo(90, {0, 360});
  int readings = 0;
  try {
    rotator.WaitForArrival(target, 600ms, [&](double) { ++readings; });
    ADD_FAILURE() << "arrived";
  } catch (const RotatorError& error) {
    std::string message = error.what();
    std::string start = "The rotator on 127.0.0.1:" + std::to_string(daemon.Port()) +
                        " did not reach 90.0 degrees within 0.6 seconds; it stands at ";
    EXPECT_EQ(message.substr(0, start.size()), start);
    EXPECT_EQ(message.substr(message.size() - 9), " degrees.");
  }
  // Readings every ArrivalPollInterval within the limit, and no more.
  EXPECT_GE(readings, 2);
  EXPECT_LE(readings, 600ms / ArrivalPollInterval + 1);
}

}  // namespace
}  // namespace qth
