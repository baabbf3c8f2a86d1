#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "stations.h"

namespace qth {
namespace {

bool SameCoordinate(const Coordinate& a, const Coordinate& b) {
  return a.degrees == b.degrees && a.minutes == b.minutes && a.seconds == b.seconds &&
         a.negative == b.negative && a.exact == b.exact;
}

// ADIF's XDDD MM.MMM is read by the same reader as D:M:S and a letter: its
// minutes' fraction becomes seconds exactly, and the limits and the pole cap
// are those of every other form.
struct AdifCase {
  const char* name;
  const char* adif;
  Axis axis;
  const char* written;  // the same coordinate as D:M:S and its letter
};

void PrintTo(const AdifCase& c, std::ostream* out) {
  *out << c.adif;
}

class AdifCoordinate : public ::testing::TestWithParam<AdifCase> {};

TEST_P(AdifCoordinate, ReadAsItsDegreesMinutesAndSeconds) {
  const AdifCase& c = GetParam();
  for (Arithmetic arithmetic : {Arithmetic::Shortcuts, Arithmetic::Reference}) {
    const Coordinate adif = ReadAdifCoordinate(c.adif, c.axis, arithmetic);
    const Coordinate written = ReadCoordinate(c.written, c.axis, c.written, arithmetic);
    EXPECT_TRUE(SameCoordinate(adif, written)) << c.adif;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, AdifCoordinate,
    ::testing::Values(AdifCase{"Minutes", "N051 30.500", Axis::Latitude, "51:30:30N"},
                      AdifCase{"Thousandths", "W000 07.001", Axis::Longitude, "0:7:0.06W"},
                      AdifCase{"FineFraction", "S033 12.34567", Axis::Latitude, "33:12:20.7402S"},
                      AdifCase{"WholeMinutes", "E180 00", Axis::Longitude, "180:0E"},
                      AdifCase{"PoleCapped", "N090 00.000", Axis::Latitude, "90N"}),
    [](const ::testing::TestParamInfo<AdifCase>& info) { return std::string(info.param.name); });

// What no coordinate is comes back as the station library's own error, the
// word named in its message.
struct RefusedCase {
  const char* name;
  const char* text;
  bool adif;
  const char* message;
};

void PrintTo(const RefusedCase& c, std::ostream* out) {
  *out << c.text;
}

class RefusedCoordinate : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCoordinate, NamesTheWordAndTheFault) {
  const RefusedCase& c = GetParam();
  try {
    if (c.adif)
      ReadAdifCoordinate(c.text, Axis::Latitude, Arithmetic::Shortcuts);
    else
      ReadCoordinate(c.text, Axis::Latitude, c.text, Arithmetic::Shortcuts);
    ADD_FAILURE() << c.text << " was read";
  } catch (const StationError& error) {
    EXPECT_EQ(error.message, c.message);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Texts, RefusedCoordinate,
    ::testing::Values(RefusedCase{"PastThePole", "90.1", false,
                                  "\"90.1\": the latitude is above 90 degrees"},
                      RefusedCase{"PastTheMinuteLimit", "10:60N", false,
                                  "\"10:60N\": the minutes are above 59.99"},
                      RefusedCase{"PoleWithMinutes", "90:0:0.01N", false,
                                  "\"90:0:0.01N\": the latitude is above 90 degrees"},
                      RefusedCase{"AdifPastThePole", "N090 00.001", true,
                                  "\"N090 00.001\": the latitude is above 90 degrees"},
                      RefusedCase{"AdifWithoutMinutes", "N051", true,
                                  "\"N051\": no ADIF location (XDDD MM.MMM)"}),
    [](const ::testing::TestParamInfo<RefusedCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace qth
