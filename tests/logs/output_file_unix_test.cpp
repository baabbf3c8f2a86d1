#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_test_support.h"

namespace qth {
namespace {

struct stat Stat(const std::filesystem::path& file) {
  struct stat info {};
  EXPECT_EQ(::lstat(file.c_str(), &info), 0) << file;
  return info;
}

const std::string Log = "<CALL:4>W1AW<GRIDSQUARE:4>FN31<EOR>\n";
const std::string LogWithDistance = "<CALL:4>W1AW<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR>\n";

Outcome RunTo(const std::string& output) {
  return RunWords({"adif", "log.adi", "-o", output, "--from", "JO01"});
}

// A link keeps being a link: its target is replaced, beside itself, with
// its own mode; a link to nothing makes the file it names.
TEST(OutputFileUnix, LinkKeptTargetReplaced) {
  ScratchDirectory scratch;
  WriteFile("log.adi", Log);
  std::filesystem::create_directory("logs");
  WriteFile("logs/target.adi", "the old log");
  ::chmod("logs/target.adi", 0640);
  std::filesystem::create_symlink("logs/target.adi", "link.adi");
  std::filesystem::create_symlink("link.adi", "link-to-link.adi");
  std::filesystem::create_symlink("logs/new.adi", "dangling.adi");
  for (const char* link : {"link.adi", "link-to-link.adi", "dangling.adi"}) {
    const Outcome outcome = RunTo(link);
    EXPECT_EQ(outcome.status, 0) << link << outcome.err;
    EXPECT_TRUE(S_ISLNK(Stat(link).st_mode)) << link;
  }
  EXPECT_EQ(Contents("logs/target.adi"), LogWithDistance);
  EXPECT_EQ(Contents("logs/new.adi"), LogWithDistance);
  EXPECT_EQ(Stat("logs/target.adi").st_mode & 07777, 0640u);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("logs"), {}), 2);
}

// A device, a FIFO and a name for standard output are written straight
// through and stay what they are.
TEST(OutputFileUnix, DevicesWrittenThrough) {
  ScratchDirectory scratch;
  WriteFile("log.adi", Log);
  const Outcome null = RunTo("/dev/null");
  EXPECT_EQ(null.status, 0) << null.err;
  EXPECT_TRUE(S_ISCHR(Stat("/dev/null").st_mode));
  if (std::filesystem::exists("/dev/full")) {
    const Outcome full = RunTo("/dev/full");
    EXPECT_EQ(full.status, 1);
    EXPECT_EQ(full.err.substr(0, full.err.find('\n')),
              "qthgrids: \"/dev/full\": No space left on device");
    EXPECT_TRUE(S_ISCHR(Stat("/dev/full").st_mode));
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
}

// Root replacing a user's file leaves it the user's, with its mode; a file
// with no write bit is kept from root too.
TEST(OutputFileUnix, OwnerGroupAndReadOnlyKeptForRoot) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ScratchDirectory scratch;
  WriteFile("log.adi", Log);
  WriteFile("theirs.adi", "their old log");
  ASSERT_EQ(::chown("theirs.adi", 4321, 8765), 0);
  ::chmod("theirs.adi", 0600);
  const Outcome outcome = RunTo("theirs.adi");
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(Contents("theirs.adi"), LogWithDistance);
  const struct stat info = Stat("theirs.adi");
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  ::chmod("theirs.adi", 0444);
  WriteFile("log.adi", "<CALL:2>K1<EOR>");
  EXPECT_EQ(RunTo("theirs.adi").status, 1);
  EXPECT_EQ(Contents("theirs.adi"), LogWithDistance);
}

}  // namespace
}  // namespace qth
