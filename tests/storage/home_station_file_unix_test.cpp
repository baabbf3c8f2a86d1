// The file rules that rest on Unix itself: locks, modes, links, processes
// and signals.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "storage.h"
#include "storage_test_support.h"

namespace qth {
namespace {

using namespace testing_support;

HomeStation Station(float latD, float latM, float latS, const char* ns, float lonD, float lonM,
                    float lonS, const char* ew, const char* locator) {
  return {true, latD, latM, latS, ns, lonD, lonM, lonS, ew, locator};
}

// Files limited to a few bytes while it lives, the way a full disc cuts a
// write short; root cannot override this limit as it can permissions.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    previous_ = ::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &limited);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    ::signal(SIGXFSZ, previous_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  sighandler_t previous_ = SIG_DFL;
};

class HomeStationFileOnUnix : public ::testing::Test {
 protected:
  ScratchDirectory dir;
  std::filesystem::path file = dir / "QTHGR30.DAT";
};

TEST_F(HomeStationFileOnUnix, AFullDiscLeavesTheOldFileAndNoTemporary) {
  WriteBytes(file, MelbourneFile());
  {
    FileSizeLimit discFull(20);
    EXPECT_FALSE(SaveHomeStationFile(Station(0, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"), file));
  }
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
  EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"});
}

TEST_F(HomeStationFileOnUnix, TheReplacementKeepsTheOldFilesPermissions) {
  WriteBytes(file, std::string(500, 'x'));
  ::chmod(file.c_str(), 0640);
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  EXPECT_EQ(std::filesystem::status(file).permissions(), std::filesystem::perms::owner_read |
                                                             std::filesystem::perms::owner_write |
                                                             std::filesystem::perms::group_read);
}

// A temporary is judged by its lock, not by a process id, which a container
// hands out again and again: one that nobody holds is left over and goes.
TEST_F(HomeStationFileOnUnix, StartingRemovesOnlyTemporariesThatNobodyHolds) {
  const std::string stale = "QTHGR30.DAT.saving.a1B2c3", held = "QTHGR30.DAT.saving.Held00";
  const std::set<std::string> notOurs = {"QTHGR30.DAT.notes.tmp",     "QTHGR30.DAT.saving.short",
                                         "QTHGR30.DAT.saving.a-b_c.", "QTHGR30.DAT.saving.a1B2c3d",
                                         "QTHGR30.DAT.1.0.tmp",       "OTHER.DAT.saving.a1B2c3",
                                         "QTHGR30.DAT.saving.Dir000", "QTHGR30.DAT.saving.Link00",
                                         "QTHGR30.DAT.saving.Twin00", "target"};
  for (const std::string& name : {stale, held}) WriteBytes(dir.path() / name, "half a station");
  for (const std::string& name : notOurs) WriteBytes(dir.path() / name, "not ours");
  // A second name of a file that is not ours.
  std::filesystem::remove(dir.path() / "QTHGR30.DAT.saving.Twin00");
  std::filesystem::create_hard_link(dir.path() / "target",
                                    dir.path() / "QTHGR30.DAT.saving.Twin00");
  std::filesystem::remove(dir.path() / "QTHGR30.DAT.saving.Dir000");
  std::filesystem::create_directory(dir.path() / "QTHGR30.DAT.saving.Dir000");
  std::filesystem::remove(dir.path() / "QTHGR30.DAT.saving.Link00");
  std::filesystem::create_symlink("target", dir.path() / "QTHGR30.DAT.saving.Link00");
  const int holder = ::open((dir.path() / held).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_EQ(::flock(holder, LOCK_EX), 0);

  HomeStation home;
  LoadHomeStation(home, file);
  ::close(holder);
  std::set<std::string> left = notOurs;
  left.insert({held, "QTHGR30.DAT"});
  EXPECT_EQ(EntriesOf(dir.path()), left);
  EXPECT_EQ(ReadBytes(dir / "target"), "not ours");
}

// With no file to keep the permissions of, the new one gets those of any new
// file, not the temporary's private ones.
TEST_F(HomeStationFileOnUnix, ANewFileGetsTheModeOfAnyNewFile) {
  const mode_t previous = ::umask(022);
  const bool saved = SaveHomeStationFile(Melbourne(), file);
  ::umask(previous);
  ASSERT_TRUE(saved);
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0644u);
}

// A user who made the file read-only asked for it to be kept, and so does a
// file the user may not write into; the rename the store writes by must get
// round neither. A file with no write bit is kept even for root, who may
// write into anything: the second case tries as nobody.
TEST_F(HomeStationFileOnUnix, AFileTheUserMayNotWriteIntoIsKept) {
  struct Case {
    const char* name;
    mode_t mode;
    bool asNobody;
  };
  const Case cases[] = {
      {"no write bit, as this user", 0444, false},
      {"no write bit for others, as nobody", 0644, true},
  };
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
  for (const Case& c : cases) {
    // Only root can become nobody; any other user owns the file and may write.
    if (c.asNobody && ::geteuid() != 0) continue;
    WriteBytes(file, MelbourneFile());
    ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      constexpr uid_t Nobody = 65534;
      if (c.asNobody && (::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) ::_exit(2);
      ::_exit(SaveHomeStationFile(Station(0, 0, 0, "N", 0, 0, 0, "E", "JJ00AA"), file) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status)) << c.name;
    EXPECT_EQ(WEXITSTATUS(status), 0) << c.name << ": 1 saved, 2 could not become nobody";
    EXPECT_EQ(ReadBytes(file), MelbourneFile()) << c.name;
    EXPECT_EQ(EntriesOf(dir.path()), std::set<std::string>{"QTHGR30.DAT"}) << c.name;
    ::chmod(file.c_str(), 0644);
  }
}

// A link planted in the file's place must not make the start create, nor the
// store write, the file it names, wherever that is; the store replaces the
// link itself, and the target is left as it was.
TEST_F(HomeStationFileOnUnix, ALinkInTheFilesPlaceIsNeverFollowedToCreateOrWrite) {
  const std::filesystem::path elsewhere = dir / "elsewhere";
  std::filesystem::create_directory(elsewhere);
  std::filesystem::create_symlink(elsewhere / "nologin", file);
  HomeStation home = Melbourne();
  LoadHomeStation(home, file);
  EXPECT_FALSE(home.Known);
  EXPECT_TRUE(std::filesystem::is_empty(elsewhere)) << "the start created the link's target";
  EXPECT_TRUE(std::filesystem::is_symlink(file));

  WriteBytes(elsewhere / "target", "not ours");
  std::filesystem::remove(file);
  std::filesystem::create_symlink(elsewhere / "target", file);
  LoadHomeStation(home, file);
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  EXPECT_EQ(ReadBytes(elsewhere / "target"), "not ours");
  EXPECT_FALSE(std::filesystem::is_symlink(file));
  EXPECT_EQ(ReadBytes(file), MelbourneFile());
}

// The stored file is plain data: whatever it replaces, it never carries the
// set-id, sticky or execute bits, and a link's target lends it no mode.
TEST_F(HomeStationFileOnUnix, AStoredFileTakesNoSpecialOrExecuteBits) {
  struct Case {
    const char* name;
    mode_t replaced;
    bool link;
    mode_t stored;
  };
  const Case cases[] = {
      {"a plain file", 0640, false, 0640},
      {"a plain file with every bit", 07777, false, 0666},
      {"a plain executable", 0755, false, 0644},
      {"a link to a set-id file", 06755, true, 0644},
      {"a link to a private file", 0600, true, 0644},
  };
  const mode_t previous = ::umask(022);
  for (const Case& c : cases) {
    std::filesystem::remove(file);
    const std::filesystem::path target = c.link ? dir / "target" : file;
    WriteBytes(target, "x");
    ASSERT_EQ(::chmod(target.c_str(), c.replaced), 0) << c.name;
    if (c.link) std::filesystem::create_symlink(target, file);
    EXPECT_TRUE(SaveHomeStationFile(Melbourne(), file)) << c.name;
    struct stat info {};
    ASSERT_EQ(::lstat(file.c_str(), &info), 0) << c.name;
    EXPECT_TRUE(S_ISREG(info.st_mode)) << c.name;
    EXPECT_EQ(info.st_mode & 07777, c.stored) << c.name;
    if (c.link) std::filesystem::remove(target);
  }
  ::umask(previous);
}

TEST_F(HomeStationFileOnUnix, SignalsAreHeldOnlyWhileSaving) {
  sigset_t before, after;
  ::sigprocmask(SIG_SETMASK, nullptr, &before);
  ASSERT_TRUE(SaveHomeStationFile(Melbourne(), file));
  EXPECT_FALSE(SaveHomeStationFile(Melbourne(), dir / "missing" / "x"));
  ::sigprocmask(SIG_SETMASK, nullptr, &after);
  for (int signal : {SIGINT, SIGTERM, SIGHUP})
    EXPECT_EQ(sigismember(&after, signal), sigismember(&before, signal)) << signal;
}

}  // namespace
}  // namespace qth
