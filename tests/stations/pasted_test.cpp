#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "stations.h"

namespace qth {
namespace {

// The hemisphere-first form, N051 59.995, is ADIF's wherever it is read, with
// ADIF's limits: minutes below 60 to its third decimal. The other forms keep
// the entry form's 59.99.
struct LimitCase {
  const char* text;
  const char* refusal;  // empty when read
};

void PrintTo(const LimitCase& c, std::ostream* out) {
  *out << c.text;
}

class HemisphereFirst : public ::testing::TestWithParam<LimitCase> {};

TEST_P(HemisphereFirst, TakesAdifsLimitsAndNoOtherForm) {
  const LimitCase& c = GetParam();
  try {
    const Coordinate read = ReadCoordinate(c.text, Axis::Latitude, c.text, Arithmetic::Shortcuts);
    EXPECT_STREQ(c.refusal, "") << c.text << " was read";
    // Read as a log reads it, to the digit.
    const Coordinate logged = ReadAdifCoordinate(c.text, Axis::Latitude, Arithmetic::Shortcuts);
    EXPECT_EQ(read.exact, logged.exact);
    EXPECT_EQ(read.seconds, logged.seconds);
  } catch (const StationError& error) {
    EXPECT_EQ(error.message, c.refusal);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Forms, HemisphereFirst,
    ::testing::Values(LimitCase{"N051 59.995", ""}, LimitCase{"n051 59.999", ""},
                      LimitCase{"S51  00.5", ""},
                      LimitCase{"N051 59.9999", "\"N051 59.9999\": the seconds are above 59.99"},
                      LimitCase{"N051 60.000", "\"N051 60.000\": the minutes are above 59.99"},
                      LimitCase{
                          "51° 59.995′ N",
                          R"("51\xc2\xb0 59.995\xe2\x80\xb2 N": the minutes are above 59.99)"},
                      LimitCase{"51:59.995N", "\"51:59.995N\": the minutes are above 59.99"}));

std::vector<std::string> PastedOf(const std::vector<std::string_view>& words) {
  PastedWords pasted;
  const auto joined = pasted.Of(words);
  return {joined.begin(), joined.end()};
}

// Joining costs a line's length once: marks by the hundred thousand in one
// argument, which a join that reads its word again at each piece takes
// minutes over, come back as one word at once. bench/ measures the growth.
TEST(PastedWords, ManyMarksInOneArgumentJoinInOnePass) {
  std::string marks;
  constexpr int Count = 200000;
  for (int i = 0; i < Count; ++i) marks += "1\u2032 ";
  const std::vector<std::string> joined = PastedOf({marks});
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].size(), marks.size() - 1);
  // A comma between the pieces, and a hemisphere letter at the end, as
  // they come.
  EXPECT_EQ(PastedOf({"N051", "30.000", "W000", "06.000"}),
            (std::vector<std::string>{"N051 30.000", "W000 06.000"}));
  EXPECT_EQ(PastedOf({"51.5,", "-0.1"}), (std::vector<std::string>{"51.5,-0.1"}));
  EXPECT_EQ(PastedOf({"51\u00b0", "30\u2032", "N,", "0\u00b0", "5\u2032", "W"}),
            (std::vector<std::string>{"51\u00b0 30\u2032 N,0\u00b0 5\u2032 W"}));
}

}  // namespace
}  // namespace qth
