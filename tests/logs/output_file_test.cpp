#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_test_support.h"

namespace qth {
namespace {

const std::string Log = "<CALL:4>W1AW<GRIDSQUARE:4>FN31<EOR>\n";
const std::string LogWithDistance = "<CALL:4>W1AW<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR>\n";

std::string FirstLine(const std::string& text) {
  return text.substr(0, text.find('\n'));
}

// What -o names is refused, whole, before the log is read, with the name
// quoted as an input's is, and nothing is left or made; "-" is standard
// output.
TEST(OutputFile, RefusedPlacesNamedAndKept) {
  ScratchDirectory scratch;
  WriteFile("log.adi", Log);
  std::filesystem::create_directory("folder");
  WriteFile("kept.adi", "a file made read-only");
  std::filesystem::permissions("kept.adi",
                               std::filesystem::perms::owner_write |
                                   std::filesystem::perms::group_write |
                                   std::filesystem::perms::others_write,
                               std::filesystem::perm_options::remove);
  WriteFile("linked.adi", "a file with two names");
  std::filesystem::create_hard_link("linked.adi", "other-name.adi");
  const struct {
    std::string output;
    int status;
    std::string message;
  } cases[] = {
      {"folder", 1, "qthgrids: \"folder\": Is a directory"},
      {"kept.adi", 1, "qthgrids: \"kept.adi\": has no write permission, and is kept as it is"},
      {"linked.adi", 1,
       "qthgrids: \"linked.adi\": has 2 names (hard links), which a new file would part; write "
       "the log to another file, then copy it over"},
      {"QTHGR30.DAT", 2,
       "qthgrids: \"QTHGR30.DAT\": is the home station file, which the command line never "
       "writes"},
      {"folder/../QTHGR30.DAT", 2,
       "qthgrids: \"folder/../QTHGR30.DAT\": is the home station file, which the command line "
       "never writes"},
      {"no such folder/x\x1b[2J\n.adi", 1, "qthgrids: \"no such folder/x\\x1b[2J\\x0a.adi\": "},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunWords({"adif", "-", "-o", c.output, "--from", "JO01"}, Log);
    EXPECT_EQ(outcome.status, c.status) << c.output;
    EXPECT_TRUE(FirstLine(outcome.err).starts_with(c.message)) << outcome.err;
    EXPECT_EQ(outcome.out, "") << c.output;
  }
  EXPECT_EQ(Contents("kept.adi"), "a file made read-only");
  EXPECT_EQ(Contents("linked.adi"), "a file with two names");
  EXPECT_EQ(Contents("other-name.adi"), "a file with two names");
  EXPECT_FALSE(std::filesystem::exists("QTHGR30.DAT"));
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 5);  // the log, the folder, the read-only file and the two names
  EXPECT_TRUE(std::filesystem::is_empty("folder"));

  const Outcome dash = RunWords({"adif", "log.adi", "-o", "-", "--from", "JO01"});
  EXPECT_EQ(dash.status, 0) << dash.err;
  EXPECT_EQ(dash.out, LogWithDistance);
  EXPECT_FALSE(std::filesystem::exists("-"));
}

// A log given as a folder says so, and speaks of no output.
TEST(OutputFile, InputFolderNamed) {
  ScratchDirectory scratch;
  std::filesystem::create_directory("folder");
  const Outcome outcome = RunWords({"adif", "folder", "--from", "JO01"});
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.err, "qthgrids: \"folder\": Is a directory\n");
}

}  // namespace
}  // namespace qth
