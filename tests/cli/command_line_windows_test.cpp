#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>

#include "cli_test_support.h"
#include "storage.h"

namespace qth {
namespace {

const std::string GiveBoth =
    "; give both stations, or store yours with option 5 of the full screen (qthgrids alone)\n";

// Windows' own reasons, not the "Permission denied" its C library gives
// for both: a home station file that another program holds open, and a
// directory given as a log.
TEST(CommandLineOnWindows, NamesWindowsReasons) {
  ScratchDirectory scratch;
  std::ofstream(HomeStationFileName, std::ios::binary) << "held";
  HANDLE holder = CreateFileW(L"QTHGR30.DAT", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  const Outcome held = RunLine("path FN20");
  CloseHandle(holder);
  EXPECT_EQ(held.err,
            "qthgrids: no home station: QTHGR30.DAT cannot be read: in use by another program" +
                GiveBoth);
  const Outcome directory = RunLine("adif .");
  EXPECT_EQ(directory.status, 1);
  EXPECT_EQ(directory.err, "qthgrids: \".\": Is a directory\n");
}

}  // namespace
}  // namespace qth
