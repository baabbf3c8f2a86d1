// The file rules that rest on Windows itself: the read-only attribute, and
// temporaries held open by a running store.
#include <gtest/gtest.h>
#include <windows.h>

#include "storage.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

class HomeStationFileOnWindows : public ::testing::Test {
 protected:
  ScratchDirectory dir;
  std::filesystem::path file = dir / "QTHGR30.DAT";
  HomeStation origin{true, 0, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"};
};

TEST_F(HomeStationFileOnWindows, TheReadOnlyAttributeKeepsTheFile) {
  WriteBytes(file, MelbourneFile());
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(SaveHomeStationFile(origin, file));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));
}

// A store that is still writing holds its temporary open; the start leaves
// that one, and removes the one nobody holds, but nothing that cannot be a
// temporary of ours (a directory, a file with a second name).
TEST_F(HomeStationFileOnWindows, StartingRemovesOnlyTemporariesThatNobodyHolds) {
  const std::string stale = "QTHGR30.DAT.saving.a1B2c3", held = "QTHGR30.DAT.saving.Held00";
  WriteBytes(dir / stale.c_str(), "x");
  WriteBytes(dir / held.c_str(), "x");
  WriteBytes(dir / "target", "x");
  ASSERT_TRUE(CreateHardLinkW((dir / "QTHGR30.DAT.saving.Twin00").c_str(), (dir / "target").c_str(),
                              nullptr));
  std::filesystem::create_directory(dir / "QTHGR30.DAT.saving.Dir000");
  WriteBytes(dir / "QTHGR30.DAT.saving.short", "x");  // not six letters
  HANDLE holder = CreateFileW((dir / held.c_str()).c_str(), GENERIC_WRITE, 0, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(holder, INVALID_HANDLE_VALUE);
  HomeStation home;
  LoadHomeStation(home, file);
  CloseHandle(holder);
  EXPECT_EQ(EntriesOf(dir.path()),
            (std::set<std::string>{"QTHGR30.DAT", held, "target", "QTHGR30.DAT.saving.Twin00",
                                   "QTHGR30.DAT.saving.Dir000", "QTHGR30.DAT.saving.short"}));
  LoadHomeStation(home, file);
  EXPECT_EQ(EntriesOf(dir.path()).count(held), 0u) << "its writer has gone";
}

// Windows lets no file open in another program be replaced: the store then
// fails, and the old file and nothing else stay behind.
TEST_F(HomeStationFileOnWindows, AFileHeldOpenElsewhereIsKept) {
  WriteBytes(file, MelbourneFile());
  HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  const bool saved = SaveHomeStationFile(origin, file);
  CloseHandle(reader);
  EXPECT_FALSE(saved);
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});
}

}  // namespace
}  // namespace qth
