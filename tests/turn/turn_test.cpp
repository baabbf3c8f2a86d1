// The turn command: the bearing path shows, sent where the program says,
// and every failure a message and a status, never a hang.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "cli_test_support.h"
#include "dummy_rotctld.h"
#include "scripted_rotctld.h"
#include "test_platform.h"

namespace qth {
namespace {

using Reply = ScriptedRotctld::Reply;

std::string Loopback(std::uint16_t port) {
  return "127.0.0.1:" + std::to_string(port);
}

// The azimuth rotctl, Hamlib's own client, reads.
double RotctlAzimuth(std::uint16_t port) {
  std::istringstream rotctl(test_platform::RotctlPosition(port));
  double azimuth = -1000;
  rotctl >> azimuth;
  return azimuth;
}

// From JJ00 the bearing to IJ95 is 338 degrees, to II95 201: the dummy,
// at 0 and turning between -180 and 450, takes the first as -22 and the
// long path of the second, 21, as it is; both are a few seconds away.
TEST(TurnCommand, TurnsTheRealRotatorWhereItSaysAndWaitsForArrival) {
  if (std::string why = test_platform::RealRotctld::WhyNotAvailable(); !why.empty()) {
    GTEST_SKIP() << why;
  }
  DummyRotctld dummy;
  const std::string where = Loopback(dummy.Port());
  Outcome turned = RunWords({"turn", "JJ00", "IJ95", "--rotator", where, "--wait"});
  EXPECT_EQ(turned.status, 0) << turned.err;
  EXPECT_EQ(turned.out,
            "turning to -22.0 degrees (bearing 338.0), the short path to IJ95, on " + where + "\n");
  // Not a terminal: the one line at the end.
  EXPECT_TRUE(std::regex_match(turned.err,
                               std::regex(R"(azimuth -2[0-4]\.\d degrees, arrived at -22\.0\n)")))
      << turned.err;
  EXPECT_NEAR(RotctlAzimuth(dummy.Port()), -22, ArrivalTolerance);

  turned = RunWords(
      {"turn", "JJ00", "II95", "--long-path", "--range=0:360", "--rotator=" + where, "--wait"});
  EXPECT_EQ(turned.status, 0) << turned.err;
  EXPECT_EQ(turned.out, "turning to 21.0 degrees, the long path to II95, on " + where + "\n");
  EXPECT_NEAR(RotctlAzimuth(dummy.Port()), 21, ArrivalTolerance);
}

// A rotator of the tests' own that answers as its script says.
struct ScriptCase {
  const char* what;
  ScriptedRotctld::Script script;
  std::vector<std::string> words;  // the rotator's address follows them
  int status;
  std::string out, err;  // "@" stands for the address
  std::string received;
};

std::string WithAddress(std::string text, const std::string& where) {
  for (std::size_t at; (at = text.find('@')) != std::string::npos;) text.replace(at, 1, where);
  return text;
}

// Standing at 0, but answering `command` with `reply`.
ScriptedRotctld::Script Answering(std::string command, Reply reply) {
  return [command, reply](const std::string& line) {
    return line == command ? reply : StandingRotator("0.00\n0.00\n")(line);
  };
}

TEST(TurnCommand, SendsTheTargetTheRangeCallsForAndTellsEveryFailure) {
  const ScriptCase cases[] = {
      {"a 450-degree rotator at 400 turns on through the overlap",
       StandingRotator("400.00\n12.50\n", "0.00", "450.00"),
       {"turn", "JJ00", "JJ14"},
       0,
       "turning to 386.0 degrees (bearing 26.0), the short path to JJ14, on @\n",
       "",
       "\\dump_caps\np\nP 386.0 12.50\n"},
      {"a range given is not asked for",
       StandingRotator("0.00\n0.00\n"),
       {"turn", "JJ00", "IJ95", "--range=-180:180"},
       0,
       "turning to -22.0 degrees (bearing 338.0), the short path to IJ95, on @\n",
       "",
       "p\nP -22.0 0.00\n"},
      {"a rotator that names no limits turns from 0 to 360",
       Answering("\\dump_caps", Reply::Answer("RPRT -4\n")),
       {"turn", "JJ00", "IJ95"},
       0,
       "turning to 338.0 degrees, the short path to IJ95, on @\n",
       "",
       "\\dump_caps\np\nP 338.0 0.00\n"},
      {"a refusal is named with its meaning",
       Answering("P 26.0 0.00", Reply::Answer("RPRT -1\n")),
       {"turn", "JJ00", "JJ14", "--range=0:360"},
       1,
       "",
       "qthgrids: The rotator on @ refused \"P 26.0 0.00\": RPRT -1, invalid parameter.\n",
       "p\nP 26.0 0.00\n"},
      {"a closed connection",
       Answering("p", Reply::HangUp()),
       {"turn", "JJ00", "JJ14", "--range=0:360"},
       1,
       "",
       "qthgrids: The rotator on @ closed the connection without answering \"p\".\n",
       "p\n"},
      {"an answer that is no number",
       Answering("p", Reply::Answer("north\n0.00\n")),
       {"turn", "JJ00", "JJ14", "--range=0:360"},
       1,
       "",
       "qthgrids: The rotator on @ answered \"p\" with \"north\", which is not an azimuth.\n",
       "p\n"},
      {"an antenna that never arrives",
       StandingRotator("0.00\n0.00\n"),
       {"turn", "JJ00", "JJ14", "--range=0:360", "--wait", "--timeout=0.6"},
       1,
       "turning to 26.0 degrees, the short path to JJ14, on @\n",
       "qthgrids: The rotator on @ did not reach 26.0 degrees within 0.6 seconds; it stands at "
       "0.0 degrees.\n",
       "p\nP 26.0 0.00\np\np\np\n"},
      {"a rotator that never answers, within the answer's time",
       Answering("p", Reply::Silence()),
       {"turn", "JJ00", "JJ14", "--range=0:360"},
       1,
       "",
       "qthgrids: The rotator on @ did not answer \"p\" within 5 seconds.\n",
       "p\n"},
  };
  for (const ScriptCase& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptedRotctld daemon(c.script);
    const std::string where = Loopback(daemon.Port());
    std::vector<std::string> words = c.words;
    words.insert(words.end(), {"--rotator", where});
    Outcome outcome = RunWords(words);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.out, WithAddress(c.out, where));
    EXPECT_EQ(outcome.err, WithAddress(c.err, where));
    EXPECT_EQ(daemon.Received(), c.received);
  }
}

TEST(TurnCommand, NamesTheAddressWhereNothingListens) {
  const std::string where = Loopback(test_platform::FreeLoopbackPort());
  Outcome outcome = RunWords({"turn", "JJ00", "JJ14", "--rotator", where});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err,
            "qthgrids: Nothing is listening on " + where + ", where rotctld was looked for.\n");
}

// One station is the far end of a path from the stored home station, and
// without one nothing is sent.
TEST(TurnCommand, ReadsOneStationFromTheStoredHomeStation) {
  ScratchDirectory scratch;
  ScriptedRotctld daemon(StandingRotator("0.00\n0.00\n"));
  const std::string where = Loopback(daemon.Port());
  Outcome outcome = RunWords({"turn", "IJ95", "--rotator", where});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err,
            "qthgrids: no home station: there is no QTHGR30.DAT in this directory; give both "
            "stations, or store yours with option 5 of the full screen (qthgrids alone)\n");
  EXPECT_EQ(daemon.Received(), "");
}

}  // namespace
}  // namespace qth
