// Hamlib's rotctl, with its dummy rotator, computes distances by the same
// 111.2 km per degree of a sphere: an independent check of iaru-r1.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "contest.h"
#include "contest_parts.h"

namespace qth {
namespace {

// What rotctl prints for one command, or nothing where it cannot be run.
std::optional<std::string> Rotctl(const std::string& arguments) {
#ifdef _WIN32
  (void)arguments;
  return std::nullopt;
#else
  FILE* pipe = ::popen(("rotctl -m 1 " + arguments + " 2>/dev/null").c_str(), "r");
  if (!pipe) return std::nullopt;
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
  return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
#endif
}

// The numbers rotctl printed, one a line.
std::vector<double> Numbers(const std::string& output) {
  std::vector<double> numbers;
  std::size_t at = 0;
  while (at < output.size()) {
    const auto end = output.find('\n', at);
    numbers.push_back(std::stod(output.substr(at, end - at)));
    at = end == std::string::npos ? output.size() : end + 1;
  }
  return numbers;
}

std::string Degrees(ArcSeconds seconds) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", seconds / 3600);
  return text;
}

class RotctlTest : public testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "Hamlib's rotctl is run only by the Unix build's tests";
#else
    if (!Rotctl("l JO55WW"))
      GTEST_SKIP() << "rotctl (Debian's libhamlib-utils) is not installed here";
#endif
  }
};

TEST_F(RotctlTest, ItsCentresAndKilometresAreIaruR1s) {
  struct Pair {
    std::string_view home, dx;
  };
  // The worked example, the same square, neighbours on every side, across
  // the equator, the prime meridian and the date line, and a long way.
  const Pair pairs[] = {
      {"JO55WW", "JO65FR"}, {"JO55WW", "JO55WW"}, {"JO55WW", "JO55WX"}, {"JO55WW", "JO55XW"},
      {"JO55WW", "JO65AA"}, {"JJ00AA", "JI09AX"}, {"IO91WM", "JO01AM"}, {"RB32ID", "AB32KD"},
      {"KN17AA", "KN16XX"}, {"FN31PR", "IO91WM"}, {"JO55WW", "KP20LE"}, {"QF56OD", "RE78IR"},
      {"AR09AX", "BR00XX"}, {"GG66RL", "GF15VR"},
  };
  const ContestRule& rule = ContestRules().front();
  for (const Pair& pair : pairs) {
    SCOPED_TRACE(std::string(pair.home) + " " + std::string(pair.dx));
    const Position home = *SquareCentre(pair.home), dx = *SquareCentre(pair.dx);
    for (const auto& [locator, centre] : {std::pair(pair.home, home), std::pair(pair.dx, dx)}) {
      const std::vector<double> lonLat = Numbers(*Rotctl("l " + std::string(locator)));
      ASSERT_EQ(lonLat.size(), 2u);
      EXPECT_NEAR(lonLat[0], centre.lon / 3600, 0.5e-6);
      EXPECT_NEAR(lonLat[1], centre.lat / 3600, 0.5e-6);
    }
    const std::vector<double> printed =
        Numbers(*Rotctl("B " + Degrees(home.lon) + ' ' + Degrees(home.lat) + ' ' + Degrees(dx.lon) +
                        ' ' + Degrees(dx.lat)));
    ASSERT_EQ(printed.size(), 2u);  // the distance, then the bearing
    EXPECT_NEAR(RuleKm(rule, home, dx), printed[0], 0.5e-6 + 1e-9);
  }
}

TEST_F(RotctlTest, TheWorkedExampleFromItsPrintedCentresIs43Point171323) {
  // rotctl prints a centre to six places; from those figures, not the exact
  // centres (43.171360 km), it gives the published example 43.171323.
  const std::vector<double> from = Numbers(*Rotctl("l JO55WW"));
  const std::vector<double> to = Numbers(*Rotctl("l JO65FR"));
  const double km = SphereKm({from[1] * 3600, from[0] * 3600}, {to[1] * 3600, to[0] * 3600}, 111.2);
  EXPECT_NEAR(km, 43.171323, 0.5e-6);
}

}  // namespace
}  // namespace qth
