#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_test_support.h"

namespace qth {
namespace {

// --from is read as `path` reads a station: every pasted form a query takes,
// the hemisphere-first one with ADIF's limits, gives the distances its plain
// D:M:S form gives.
TEST(AdifFrom, ReadAsAQueryReadsAStation) {
  ScratchDirectory scratch;
  const std::string log = "<CALL:4>W1AW<GRIDSQUARE:4>FN31<EOR>\n";
  const struct {
    const char* pasted;
    const char* plain;
  } cases[] = {
      {"51.5, -0.1", "51.5,-0.1"},
      {"N051 30.000 W000 06.000", "51:30N 0:6W"},
      {"N051 59.995 W000 06.000", "51:59:59.7N 0:6W"},
      {"51° 30′ N, 0° 6′ W", "51:30N,0:6W"},
  };
  for (const auto& c : cases) {
    const Outcome pasted = RunWords({"adif", "--from", c.pasted}, log);
    const Outcome plain = RunWords({"adif", "--from", c.plain}, log);
    EXPECT_EQ(pasted.status, 0) << c.pasted << ": " << pasted.err;
    EXPECT_EQ(pasted.out, plain.out) << c.pasted;
    EXPECT_NE(pasted.out.find("<DISTANCE:"), std::string::npos) << c.pasted;
  }
  // Past the limits it is refused as a query's station is.
  const Outcome past = RunWords({"adif", "--from", "N051 60.000 W000 06.000"}, log);
  EXPECT_EQ(past.status, 1);
  EXPECT_EQ(past.err, "qthgrids: \"N051 60.000\": the minutes are above 59.99\n");
}

}  // namespace
}  // namespace qth
