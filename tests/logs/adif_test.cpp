#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "cli_test_support.h"
#include "storage.h"

namespace qth {
namespace {

// A log as loggers write them: a byte-order mark, a header with a user
// field, names in any case, CR LF, fields run together or on lines of their
// own, a field whose data holds "<EOR>", and an application field.
const std::string Log =
    "\xEF\xBB\xBF"
    "Exported by hand\r\n"
    "<adif_ver:5>3.1.4\r\n<USERDEF1:5:N>EPOCH\r\n<EOH>\r\n"
    "<CALL:4>W1AW <GRIDSQUARE:4>FN31 <MY_GRIDSQUARE:6>io91wm <APP_X_NOTE:11>see <EOR>! <EOR>\r\n"
    "<call:6>VK3ABC\r\n<gridsquare:6>qf22le\r\n<ant_path:1>L\r\n<my_gridsquare:4>IO91\r\n<eor>\r\n"
    "<CALL:3>K1X<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>JO01<DISTANCE:3:N>123<EOR>\r\n"
    "<CALL:3>K2X <COMMENT:6>no qth <EOR>\r\n";

// The same log with what the program adds: each DISTANCE placed before the
// <EOR> as the record's other fields are placed, the long path where the
// contact went the long way, the record that had one and the record with
// no locator as they were.
const std::string LogWithDistances =
    "\xEF\xBB\xBF"
    "Exported by hand\r\n"
    "<adif_ver:5>3.1.4\r\n<USERDEF1:5:N>EPOCH\r\n<EOH>\r\n"
    "<CALL:4>W1AW <GRIDSQUARE:4>FN31 <MY_GRIDSQUARE:6>io91wm <APP_X_NOTE:11>see <EOR>! "
    "<DISTANCE:6>5464.6<EOR>\r\n"
    "<call:6>VK3ABC\r\n<gridsquare:6>qf22le\r\n<ant_path:1>L\r\n<my_gridsquare:4>IO91\r\n"
    "<DISTANCE:7>23076.5\r\n<eor>\r\n"
    "<CALL:3>K1X<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>JO01<DISTANCE:3:N>123<EOR>\r\n"
    "<CALL:3>K2X <COMMENT:6>no qth <EOR>\r\n";

TEST(AdifLog, DistanceAddedAndEveryOtherByteKept) {
  ScratchDirectory scratch;
  const Outcome outcome = RunWords({"adif"}, Log);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, LogWithDistances);
  EXPECT_EQ(outcome.err,
            "qthgrids: 4 records read, 3 with a path computed: 2 DISTANCE fields added and 1 kept "
            "as the log had it (--overwrite replaces)\n"
            "qthgrids: 1 left without a distance: 1 with no locator or position (record 4)\n"
            "qthgrids: ODX: \"VK3ABC\" at 23076.5 km by the long path (record 2)\n");

  // Only the value and its length change; the name and type stay.
  const Outcome replaced = RunWords({"adif", "-", "--overwrite"}, Log);
  EXPECT_NE(replaced.out.find("<MY_GRIDSQUARE:4>JO01<DISTANCE:6:N>5539.2<EOR>"), std::string::npos)
      << replaced.out;
  EXPECT_NE(replaced.err.find(": 2 DISTANCE fields added and 1 replaced\n"), std::string::npos);
}

// Each end falls back in turn; a grid that is no locator counts as absent
// and is counted. The table shows the locators the path was taken between.
TEST(AdifLog, EachEndFromTheFirstFieldThatHoldsIt) {
  ScratchDirectory scratch;
  WriteFile(HomeStationFileName,
            HomeStationFileText({true, 37, 48, 0, "S", 144, 58, 0, "E", "QF22LE"}));
  struct Case {
    const char* fields;
    const char* locators;
  };
  const Case cases[] = {
      {"<GRIDSQUARE:8>FN31PR55<GRIDSQUARE_EXT:2>aa<MY_GRIDSQUARE:4>JO01", "JO01\tFN31PR55AA"},
      {"<GRIDSQUARE:8>FN31PR55<GRIDSQUARE_EXT:4>AA12<MY_GRIDSQUARE:4>JO01", "JO01\tFN31PR55AA"},
      {"<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>J001<MY_LAT:11>N051 30.500<MY_LON:11>W000 07.650",
       "IO91WM\tFN31"},
      {"<GRIDSQUARE:4>FN31<MY_LAT:11>S037 48.750<MY_LON:11>E145 02.500", "QF22ME\tFN31"},
      {"<GRIDSQUARE:4>FN31", "JO01\tFN31"},  // --from
      {"<GRIDSQUARE:2>FN<LAT:11>N040 42.767<LON:11>W074 00.367", "JO01\tFN20XR"},
      {"<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:3>IO9", "JO01\tFN31"},  // a bad home grid
  };
  std::string log;
  for (const Case& c : cases) log += std::string(c.fields) + "<EOR>\n";
  const Outcome table = RunWords({"adif", "--format=tsv", "--from", "JO01"}, log);
  ASSERT_EQ(table.status, 0) << table.err;
  std::istringstream lines(table.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line,
            "call\tqso_date\ttime_on\tband\tmode\tfrom_locator\tto_locator\tshort_path_km\t"
            "long_path_km\tbearing_deg\tlong_path_bearing_deg");
  for (const Case& c : cases) {
    std::getline(lines, line);
    EXPECT_EQ(line.substr(5, line.find('\t', line.find('\t', 5) + 1) - 5), c.locators) << c.fields;
  }
  // The grid of two characters is too coarse to stand for a place, and is
  // no bad locator.
  EXPECT_NE(table.err.find("\nqthgrids: 2 bad locators or positions taken as absent (records 3 "
                           "and 7)\n"),
            std::string::npos)
      << table.err;

  // Without --from the stored home station is the last resort.
  const Outcome stored = RunWords({"adif", "--format=tsv"}, "<GRIDSQUARE:4>FN31<EOR>");
  EXPECT_NE(stored.out.find("\tQF22LE\tFN31\t"), std::string::npos) << stored.out;
}

// An ADIF location is read to the digit: the same path as the command line
// gives for the same degrees, minutes and seconds.
TEST(AdifLog, LocationsAsExactAsTheCommandLine) {
  ScratchDirectory scratch;
  const Outcome log = RunWords(
      {"adif", "--format=json"},
      "<MY_LAT:11>S037 48.750<MY_LON:11>E144 58.500<LAT:11>N051 30.500<LON:11>W000 07.650<EOR>");
  const Outcome path =
      RunWords({"path", "37:48:45S,144:58:30E", "51:30:30N,0:7:39W", "--format=json"});
  ASSERT_EQ(log.status, 0) << log.err;
  EXPECT_EQ(log.out.substr(log.out.find("\"from_locator\"")),
            path.out.substr(path.out.find("\"from_locator\"")));
}

TEST(AdifLog, RecordsLeftWithoutADistanceAndWhy) {
  ScratchDirectory scratch;
  const Outcome outcome = RunWords({"adif"},
                                   "<CALL:2>K1<EOR>"
                                   "<CALL:2>K2<GRIDSQUARE:4>ZZ99<EOR>"
                                   "<CALL:2>K3<LAT:11>N091 00.000<LON:11>E000 00.000<EOR>"
                                   "<CALL:2>K4<GRIDSQUARE:4>FN31<EOR>"
                                   "<CALL:2>K5<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>FN31<EOR>");
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err,
            "qthgrids: 5 records read, 1 with a path computed: 1 DISTANCE added\n"
            "qthgrids: 4 left without a distance: 1 with no locator or position (record 1), 2 "
            "with a bad locator or position (records 2 and 3) and 1 with no home station "
            "(record 4; there is no QTHGR30.DAT in this directory; --from gives one)\n"
            "qthgrids: 2 bad locators or positions taken as absent (records 2 and 3)\n"
            "qthgrids: ODX: \"K5\" at 0.0 km (record 5)\n");
  // The same place is 0.0 km; the records left are passed on as they came.
  EXPECT_NE(outcome.out.find("<MY_GRIDSQUARE:4>FN31<DISTANCE:3>0.0<EOR>"), std::string::npos);
  EXPECT_NE(outcome.out.find("<CALL:2>K4<GRIDSQUARE:4>FN31<EOR>"), std::string::npos);
}

TEST(AdifLog, TableInEveryUnitWithNoBearingForOnePlace) {
  ScratchDirectory scratch;
  const std::string log =
      "<CALL:5>A\"\\\x01\xff<QSO_DATE:8>20261225<TIME_ON:4>2315<BAND:3>20M<MODE:3>SSB"
      "<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>JO01<EOR>"
      "<CALL:2>K5<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>FN31<EOR><CALL:2>K6<EOR>";
  const Outcome json = RunWords({"adif", "--format=json", "--units=nmi"}, log);
  EXPECT_EQ(json.out,
            "{\"call\": \"A\\\"\\\\\\u0001\\ufffd\", \"qso_date\": \"20261225\", \"time_on\": "
            "\"2315\", \"band\": \"20M\", \"mode\": \"SSB\", \"from_locator\": \"JO01\", "
            "\"to_locator\": \"FN31\", \"short_path_nmi\": 2990.9, \"long_path_nmi\": 18624.6, "
            "\"bearing_deg\": 289.0, \"long_path_bearing_deg\": 109.0}\n"
            "{\"call\": \"K5\", \"qso_date\": null, \"time_on\": null, \"band\": null, \"mode\": "
            "null, \"from_locator\": \"FN31\", \"to_locator\": \"FN31\", \"short_path_nmi\": 0.0, "
            "\"long_path_nmi\": 21622.0, \"bearing_deg\": null, \"long_path_bearing_deg\": null}\n"
            "{\"call\": \"K6\", \"qso_date\": null, \"time_on\": null, \"band\": null, \"mode\": "
            "null, \"from_locator\": null, \"to_locator\": null, \"short_path_nmi\": null, "
            "\"long_path_nmi\": null, \"bearing_deg\": null, \"long_path_bearing_deg\": null}\n");
  const Outcome tsv = RunWords({"adif", "--format=tsv", "--units=mi"}, log);
  EXPECT_NE(tsv.out.find("\nA\"\\ \xff\t20261225\t2315\t20M\tSSB\tJO01\tFN31\t3441.9\t"),
            std::string::npos)
      << tsv.out;
  EXPECT_NE(tsv.out.find("\nK5\t\t\t\t\tFN31\tFN31\t0.0\t24882.2\t\t\n"), std::string::npos);
}

// A log that cannot be read gives its record and byte, status 1, and says
// that what went out before it is not the whole log.
TEST(AdifLog, BrokenLogsNamedByRecordAndByte) {
  ScratchDirectory scratch;
  // What goes out is the whole records before the broken one, and the text
  // after them up to the broken record's first field or the fault.
  struct Case {
    std::string log;
    const char* message;
    const char* out;
  };
  const Case cases[] = {
      {"CALL GRID\nW1AW FN31\n", "no <EOH> or <EOR> in it: this is no ADIF log", ""},
      {"Log\x15 <EOH>\n<CALL:4>W1AW<EOR>",
       "record 1 at byte 3: binary data (byte 0x15) outside any field; is this an ADIF log?", ""},
      {"<CALL:4>W1AW<EOR><CALL:40>K1X<EOR>",
       "record 2 at byte 17: the field CALL has a length of 40 bytes, past the end of the data",
       "<CALL:4>W1AW<EOR>"},
      {std::string("<CALL:4>W1AW<EOR> \0\x01<CALL", 22),
       "record 2 at byte 18: binary data (byte 0x00) outside any field; is this an ADIF log?",
       "<CALL:4>W1AW<EOR> "},
      {"<CALL:4>W1AW<EOR><CALL:x>K1X<EOR>",
       "record 2 at byte 17: \"<CALL:...\" is no field: a field is <NAME:LENGTH>DATA",
       "<CALL:4>W1AW<EOR>"},
      {"<CALL:4>W1AW<EOR>\n<CALL:3>K1X<GRIDSQUARE:4>FN31",
       "record 2 at byte 18: the log ends before this record's <EOR>", "<CALL:4>W1AW<EOR>\n"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunWords({"adif", "--from", "JO01"}, c.log);
    EXPECT_EQ(outcome.status, 1) << c.log;
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')),
              std::string("qthgrids: standard input: ") + c.message);
    EXPECT_EQ(outcome.out, c.out);
    if (outcome.out.empty()) continue;
    EXPECT_NE(outcome.err.find("\nqthgrids: standard output holds the records before record 2 "
                               "only: it is incomplete\n"),
              std::string::npos)
        << outcome.err;
  }
  // Blank, or a header alone, is a log of no records.
  EXPECT_EQ(RunWords({"adif"}, " \r\n").status, 0);
  EXPECT_EQ(RunWords({"adif"}, "header <EOH>\n").out, "header <EOH>\n");
}

// The output file is replaced only by a whole log, never by a broken one
// and never when it is the input itself.
TEST(AdifLog, OutputFileReplacedOnlyWhenWhole) {
  ScratchDirectory scratch;
  WriteFile("log.adi", Log);
  WriteFile("out.adi", "the old output");
  EXPECT_EQ(RunWords({"adif", "log.adi", "-o", "out.adi"}).status, 0);
  EXPECT_EQ(Contents("out.adi"), LogWithDistances);

  WriteFile("broken.adi", "<CALL:4>W1AW<EOR><CALL:40>K1X<EOR>");
  WriteFile("out.adi", "the old output");
  const Outcome broken = RunWords({"adif", "broken.adi", "-o", "out.adi", "--from", "JO01"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_NE(broken.err.find("\nqthgrids: \"out.adi\" is left as it was\n"), std::string::npos);
  EXPECT_EQ(Contents("out.adi"), "the old output");

  std::filesystem::create_hard_link("log.adi", "same.adi");
  for (const char* output : {"log.adi", "./log.adi", "same.adi"}) {
    const Outcome itself = RunWords({"adif", "log.adi", "-o", output});
    EXPECT_EQ(itself.status, 2) << output;
    EXPECT_NE(itself.err.find("is the input itself"), std::string::npos) << itself.err;
  }
  EXPECT_EQ(Contents("log.adi"), Log);
  // Nothing but the files the test made is left.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 4);
}

// File names come as the arguments do, in UTF-8, on every system.
TEST(AdifLog, FileNamesBeyondAscii) {
  ScratchDirectory scratch;
  const std::filesystem::path log(u8"\u0141\u00f3d\u017a.adi"), out(u8"\u65e5\u5fd7.adi");
  WriteFile(log, Log);
  EXPECT_EQ(RunWords({"adif", "\u0141\u00f3d\u017a.adi", "-o", "\u65e5\u5fd7.adi"}).status, 0);
  EXPECT_EQ(Contents(out), LogWithDistances);
}

// The log is cut into chunks after an "<EOR>", which a field's data may
// hold; records and bytes are still counted from the start of the log.
TEST(AdifLog, LongLogsReadWhole) {
  ScratchDirectory scratch;
  const std::string record = "<CALL:3>K1X <GRIDSQUARE:4>FN31 <EOR>\n";
  const std::string computed = "<CALL:3>K1X <GRIDSQUARE:4>FN31 <DISTANCE:6>5539.2 <EOR>\n";
  const std::string tricky = "<CALL:3>K2X <COMMENT:100000>x<EOR>" + std::string(99994, 'y') +
                             " <GRIDSQUARE:4>FN31 <EOR>\n";
  std::string log, expected;
  for (int i = 0; i < 3000; ++i) {
    log += i == 1000 ? tricky : record;
    expected +=
        i == 1000 ? tricky.substr(0, tricky.size() - 6) + "<DISTANCE:6>5539.2 <EOR>\n" : computed;
  }
  for (const char* jobs : {"1", "3"}) {
    const Outcome outcome = RunWords({"adif", "--from", "JO01", "--jobs", jobs}, log);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_TRUE(outcome.out == expected) << jobs;
    EXPECT_EQ(outcome.err.substr(0, outcome.err.find('\n')),
              "qthgrids: 3000 records read, 3000 with a path computed: 3000 DISTANCE fields added");

    const Outcome broken =
        RunWords({"adif", "--from", "JO01", "--jobs", jobs}, log + "<CALL:9>K3X<EOR>");
    EXPECT_EQ(broken.status, 1);
    EXPECT_EQ(broken.err.substr(0, broken.err.find('\n')),
              "qthgrids: standard input: record 3001 at byte " + std::to_string(log.size()) +
                  ": the field CALL has a length of 9 bytes, past the end of the data");
    // The line end after the last whole record goes out with it, however
    // the log was cut into chunks.
    EXPECT_TRUE(broken.out == expected) << jobs;
  }
}

// Spread over threads, the output and the messages are those of one.
TEST(Jobs, SameBytesAsOneThread) {
  ScratchDirectory scratch;
  std::string log = "<EOH>\n", batch;
  for (int i = 0; i < 6000; ++i) {
    const std::string grid = std::string(1, static_cast<char>('A' + i % 18)) +
                             static_cast<char>('A' + i / 18 % 18) + std::to_string(i % 100 / 10) +
                             std::to_string(i % 10);
    log += "<CALL:4>K" + std::to_string(1000 + i % 9000).substr(1) + " <GRIDSQUARE:4>" + grid +
           (i % 7 == 0 ? "<MY_GRIDSQUARE:4>JO01" : "") + (i % 11 == 0 ? "<ANT_PATH:1>L" : "") +
           " <COMMENT:40>a comment to make the records long enough <EOR>\n";
    batch += i % 97 == 0 ? "JJ00 XX99\n" : "JJ00 " + grid + "\n";
  }
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"adif", "--from", "IO91wm"},
        std::vector<std::string>{"adif", "--format=json", "--from", "IO91wm"},
        std::vector<std::string>{"path", "-", "--format=tsv"}}) {
    const std::string& input = words[0] == "adif" ? log : batch;
    const Outcome one = RunWords(words, input);
    std::vector<std::string> spread = words;
    spread.insert(spread.end(), {"--jobs", "4"});
    const Outcome four = RunWords(spread, input);
    EXPECT_EQ(four.status, one.status) << words[0];
    EXPECT_EQ(four.out, one.out) << words[0];
    EXPECT_EQ(four.err, one.err) << words[0];
  }
}

}  // namespace
}  // namespace qth
