#include <gtest/gtest.h>
#include <sys/stat.h>

#include "cli_test_support.h"
#include "storage.h"

namespace qth {
namespace {

// A FIFO in the file's place is no file, and must not make the query wait.
TEST(HomeStationFileOnUnix, AFifoInTheFilesPlaceIsNoFile) {
  ScratchDirectory scratch;
  ASSERT_EQ(::mkfifo(HomeStationFileName, 0600), 0);
  EXPECT_EQ(RunLine("path JJ00").err,
            "qthgrids: no home station: QTHGR30.DAT is not a regular file; give both stations, or "
            "store yours with option 5 of the full "
            "screen (qthgrids alone)\n");
}

}  // namespace
}  // namespace qth
