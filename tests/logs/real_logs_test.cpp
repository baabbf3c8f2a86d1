// Logs as hams export them: placeholders for no place, stations on grid
// lines, positions that agree or disagree with their grids, untidy fields,
// the summary, and the logs of the common kinds of logger run whole.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "cli_test_support.h"

namespace qth {
namespace {

// The from and to locators of each record of the table, one a line.
std::vector<std::string> Locators(const std::string& table) {
  std::vector<std::string> locators;
  std::istringstream lines(table);
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::size_t at = 0;
    for (int i = 0; i < 5; ++i) at = line.find('\t', at) + 1;
    const std::size_t end = line.find('\t', line.find('\t', at) + 1);
    locators.push_back(line.substr(at, end - at));
  }
  return locators;
}

struct PlaceCase {
  const char* fields;
  const char* locators;  // from and to, empty where the record gets no path
};

void ExpectPlaces(const std::vector<std::string>& words, const std::vector<PlaceCase>& cases,
                  const std::string& summary) {
  std::string log;
  for (const PlaceCase& c : cases) log += std::string(c.fields) + "<EOR>\n";
  std::vector<std::string> all = {"adif", "--format=tsv", "--from", "JO01"};
  all.insert(all.end(), words.begin(), words.end());
  const Outcome outcome = RunWords(all, log);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  const std::vector<std::string> locators = Locators(outcome.out);
  ASSERT_EQ(locators.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const std::string expected = cases[i].locators;
    EXPECT_EQ(locators[i], expected.empty() ? "\t" : expected) << cases[i].fields;
  }
  EXPECT_NE(outcome.err.find(summary), std::string::npos) << outcome.err;
}

// What logs write for "unknown" gives no path and is counted as such; the
// other side of the record, or its other fields, still count.
TEST(RealLogs, PlaceholdersAreNoPlace) {
  const std::vector<PlaceCase> cases = {
      {"<GRIDSQUARE:4>JJ00", ""},
      {"<GRIDSQUARE:6>jj00aa", ""},
      {"<GRIDSQUARE:4>AA00", ""},
      {"<GRIDSQUARE:6>AA00AA", ""},
      {"<GRIDSQUARE:4>RR73", ""},
      {"<GRIDSQUARE:3>RRR", ""},
      {"<GRIDSQUARE:2>73", ""},
      {"<LAT:11>S000 00.000<LON:11>W000 00.000", ""},
      {"<LAT:11>N000 00.000<LON:11>E000 00.000", ""},
      {"<GRIDSQUARE:4>JJ00<LAT:11>N051 30.500<LON:11>W000 07.650", "JO01\tIO91WM"},
      {"<GRIDSQUARE:4>FN31<LAT:11>S000 00.000<LON:11>W000 00.000", "JO01\tFN31"},
      {"<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>JJ00", "JO01\tFN31"},
      {"<GRIDSQUARE:4>FN31<MY_LAT:11>N000 00.000<MY_LON:11>E000 00.000", "JO01\tFN31"},
      {"<LAT:11>N000 00.001<LON:11>E000 00.000", "JO01\tJJ00AA"},
  };
  ExpectPlaces({}, cases,
               "9 left without a path: 9 with a placeholder for no place (records 1, 2, 3, 4, 5, "
               "...; --keep-placeholders takes them as places)\nqthgrids: 2 records with a "
               "placeholder for its own place, the home station taken (records 12 and 13)\n");
  // Kept, they are the places they name; RRR and 73 name none.
  const std::vector<PlaceCase> kept = {
      {"<GRIDSQUARE:4>JJ00", "JO01\tJJ00"},
      {"<GRIDSQUARE:4>RR73", "JO01\tRR73"},
      {"<GRIDSQUARE:3>RRR", ""},
      {"<LAT:11>S000 00.000<LON:11>W000 00.000", "JO01\tJJ00AA"},
      {"<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:6>AA00AA", "AA00AA\tFN31"},
  };
  ExpectPlaces({"--keep-placeholders"}, kept,
               "1 left without a path: 1 with a bad locator or position (record 3)\n");
}

// A station on a line or corner is the point its squares share; the finer
// of that and the grid wins, and a position inside the grid finer still.
TEST(RealLogs, GridLinesCornersAndPositions) {
  const std::vector<PlaceCase> cases = {
      {"<VUCC_GRIDS:9>FN31,FN41", "JO01\tFN41AM"},
      {"<VUCC_GRIDS:19>fn20,FN31,FN21,FN30", "JO01\tFN31AA"},
      {"<GRIDSQUARE:6>FN31pr<VUCC_GRIDS:9>FN31,FN41", "JO01\tFN31PR"},
      {"<GRIDSQUARE:4>FN31<VUCC_GRIDS:9>FN31,FN41", "JO01\tFN41AM"},
      {"<VUCC_GRIDS:9>FN31,FN51", ""},
      {"<GRIDSQUARE:4>FN31<VUCC_GRIDS:9>FN31,FN51", "JO01\tFN31"},
      {"<GRIDSQUARE:4>FN31<LAT:11>N041 42.850<LON:11>W072 43.650", "JO01\tFN31PR"},
      {"<GRIDSQUARE:4>FN31<LAT:11>N041 00.000<LON:11>W074 00.000", "JO01\tFN31AA"},
      {"<GRIDSQUARE:4>FN31<LAT:11>S037 48.750<LON:11>E144 58.500", "JO01\tFN31"},
      {"<GRIDSQUARE:4>FN31<MY_VUCC_GRIDS:19>JO00,JO01,IO90,IO91", "JO01AA\tFN31"},
      {"<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>IO91<MY_LAT:11>S037 48.750<MY_LON:11>E144 58.500",
       "IO91\tFN31"},
      {"<GRIDSQUARE:4>FN31<MY_GRIDSQUARE:4>IO91<MY_LAT:11>N051 30.500<MY_LON:11>W000 07.650",
       "IO91WM\tFN31"},
  };
  ExpectPlaces({}, cases,
               "\nqthgrids: 2 bad locators or positions taken as absent (records 5 and 6)\n"
               "qthgrids: 2 records with a position outside its grid, the grid taken (records 9 "
               "and 11)\n");
}

// Fields as hand edits and loggers leave them are read, and the log comes
// back with every byte but the distances.
TEST(RealLogs, UntidyFieldsRead) {
  struct Case {
    const char* record;
    const char* out;
  };
  const Case cases[] = {
      {"<CALL: 4>W1AW<GRIDSQUARE:4 >FN31<EOR>",
       "<CALL: 4>W1AW<GRIDSQUARE:4 >FN31<DISTANCE:6>5539.2<EOR>"},
      {"<CALL:0000000004>W1AW<GRIDSQUARE:\t04:s >FN31<EOR>",
       "<CALL:0000000004>W1AW<GRIDSQUARE:\t04:s >FN31<DISTANCE:6>5539.2<EOR>"},
      {"<GRIDSQUARE:4>FN31<DISTANCE:0><EOR>", "<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR>"},
      {"<GRIDSQUARE:4>FN31<DISTANCE: 1:N> <EOR>", "<GRIDSQUARE:4>FN31<DISTANCE: 6:N>5539.2<EOR>"},
      {"<GRIDSQUARE:4>FN31<DISTANCE:4>5000<EOR>", "<GRIDSQUARE:4>FN31<DISTANCE:4>5000<EOR>"},
      {"<GRIDSQUARE:2>FN<EOR>", "<GRIDSQUARE:2>FN<EOR>"},
      {"<DISTANCE:0><EOR>", "<DISTANCE:0><EOR>"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunWords({"adif", "--from", "JO01"}, c.record);
    EXPECT_EQ(outcome.status, 0) << outcome.err;
    EXPECT_EQ(outcome.out, c.out);
  }
  EXPECT_EQ(RunWords({"adif", "--from", "JO01"}, "<GRIDSQUARE:2>fn<EOR>").err,
            "qthgrids: 1 record read, 0 with a path computed\n"
            "qthgrids: 1 left without a distance: 1 with a grid too coarse, a 2-character field "
            "(record 1)\n");
  EXPECT_EQ(RunWords({"adif"}, "<CALL:000000000000000004>W1AW<EOR>").status, 0);
  const Outcome large = RunWords({"adif"}, "<CALL:1000000000>W1AW<EOR>");
  EXPECT_EQ(large.err.substr(0, large.err.find('\n')),
            "qthgrids: standard input: record 1 at byte 0: the length of CALL is too large");

  // A log broken after whole records has them processed, and says what
  // was done with them.
  const Outcome broken = RunWords({"adif", "--from", "JO01"},
                                  "<GRIDSQUARE:4>FN31<EOR>\n<GRIDSQUARE:4>FN31<CALL:9>K1<EOR>");
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.out, "<GRIDSQUARE:4>FN31<DISTANCE:6>5539.2<EOR>\n");
  EXPECT_EQ(broken.err,
            "qthgrids: standard input: record 2 at byte 42: the field CALL has a length of 9 "
            "bytes, past the end of the data\n"
            "qthgrids: standard output holds the records before record 2 only: it is "
            "incomplete\n"
            "qthgrids: 1 record read, 1 with a path computed: 1 DISTANCE added\n"
            "qthgrids: ODX: no call at 5539.2 km (record 1)\n");
}

const std::string BandLog =
    "<CALL:2>K1<BAND:3>20M<GRIDSQUARE:4>FN31<EOR>"
    "<CALL:2>K2<FREQ:6>14.074<GRIDSQUARE:4>QF22<ANT_PATH:1>L<EOR>"
    "<CALL:2>K3<FREQ:7>50.3130<GRIDSQUARE:4>EM12<EOR>"
    "<CALL:2>K4<BAND:4>70cm<GRIDSQUARE:4>JO02<EOR>"
    "<CALL:2>K5<FREQ:4>13.0<GRIDSQUARE:4>PM95<EOR>"
    "<CALL:2>K6<GRIDSQUARE:2>FN<EOR>";

// The summary in the units asked for, overall and on each band (BAND, or
// the band FREQ lies in), from the longest wavelength; as one JSON object
// for the table in JSON. The log keeps its kilometres.
TEST(RealLogs, SummaryInUnitsAndOnEachBand) {
  const Outcome miles = RunWords({"adif", "--from", "JO01", "--units=mi"}, BandLog);
  ASSERT_EQ(miles.status, 0) << miles.err;
  EXPECT_NE(miles.out.find("<DISTANCE:6>5539.2<EOR>"), std::string::npos);
  EXPECT_EQ(miles.err,
            "qthgrids: 6 records read, 5 with a path computed: 5 DISTANCE fields added\n"
            "qthgrids: 1 left without a distance: 1 with a grid too coarse, a 2-character field "
            "(record 6)\n"
            "qthgrids: ODX: \"K2\" at 14434.4 mi by the long path (record 2)\n"
            "qthgrids: ODX on \"20m\": \"K2\" at 14434.4 mi by the long path (record 2)\n"
            "qthgrids: ODX on \"6m\": \"K3\" at 4824.8 mi (record 3)\n"
            "qthgrids: ODX on \"70cm\": \"K4\" at 69.2 mi (record 4)\n");
  const Outcome json =
      RunWords({"adif", "--from", "JO01", "--units=nmi", "--format=json"}, BandLog);
  ASSERT_EQ(json.status, 0) << json.err;
  EXPECT_EQ(json.err,
            "{\"records\": 6, \"computed\": 5, \"left\": {\"no_locator\": {\"count\": 0, "
            "\"records\": []}, \"placeholder\": {\"count\": 0, \"records\": []}, \"too_coarse\": "
            "{\"count\": 1, \"records\": [6]}, \"bad_locator\": {\"count\": 0, \"records\": []}, "
            "\"no_home\": {\"count\": 0, \"records\": []}}, \"no_home_reason\": null, "
            "\"bad_fields\": {\"count\": 0, \"records\": []}, \"home_placeholders\": {\"count\": "
            "0, \"records\": []}, \"contradictions\": {\"count\": 0, "
            "\"records\": []}, \"odx\": {\"call\": \"K2\", \"distance_nmi\": 12543.1, "
            "\"long_path\": true, \"record\": 2}, \"odx_by_band\": {\"20m\": {\"call\": \"K2\", "
            "\"distance_nmi\": 12543.1, \"long_path\": true, \"record\": 2}, \"6m\": {\"call\": "
            "\"K3\", \"distance_nmi\": 4192.7, \"long_path\": false, \"record\": 3}, \"70cm\": "
            "{\"call\": \"K4\", \"distance_nmi\": 60.1, \"long_path\": false, \"record\": 4}}}\n");
}

// Grids are written in only where a side has a position and no grid of
// its own; every other byte stays.
TEST(RealLogs, GridsFilledOnRequest) {
  const std::string log =
      "<LAT:11>N041 42.850<LON:11>W072 43.650 <EOR>\n"
      "<GRIDSQUARE:4>FN31<LAT:11>N041 42.850<LON:11>W072 43.650<MY_LAT:11>N051 30.500"
      "<MY_LON:11>W000 07.650<EOR>\n"
      "<VUCC_GRIDS:9>FN31,FN41<LAT:11>N041 30.000<LON:11>W072 00.000<MY_GRIDSQUARE:4>IO91<EOR>\n"
      "<GRIDSQUARE:4>JJ00<EOR>\n";
  const Outcome outcome = RunWords({"adif", "--from", "JO01", "--fill-grids"}, log);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "<LAT:11>N041 42.850<LON:11>W072 43.650 <GRIDSQUARE:6>FN31PR <MY_GRIDSQUARE:4>JO01 "
            "<DISTANCE:6>5506.7 <EOR>\n"
            "<GRIDSQUARE:4>FN31<LAT:11>N041 42.850<LON:11>W072 43.650<MY_LAT:11>N051 30.500"
            "<MY_LON:11>W000 07.650<MY_GRIDSQUARE:6>IO91WM<DISTANCE:6>5432.3<EOR>\n"
            "<VUCC_GRIDS:9>FN31,FN41<LAT:11>N041 30.000<LON:11>W072 00.000<MY_GRIDSQUARE:4>IO91"
            "<DISTANCE:6>5341.5<EOR>\n"
            "<GRIDSQUARE:4>JJ00<EOR>\n");
  EXPECT_NE(outcome.err.find("\nqthgrids: 1 GRIDSQUARE and 2 MY_GRIDSQUARE fields added "
                             "(--fill-grids)\n"),
            std::string::npos)
      << outcome.err;
}

// A log written down in another way is named for what it is.
TEST(RealLogs, OtherFormatsNamed) {
  struct Case {
    const char* log;
    const char* format;
  };
  const Case cases[] = {
      {"\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ADX>\n<HEADER>\n"
       "<xs:note>x</xs:note></HEADER><RECORDS><RECORD><CALL>W1AW</CALL></RECORD></RECORDS></ADX>",
       "an ADX file (ADIF as XML)"},
      {"<ADX><RECORDS></RECORDS></ADX>", "an ADX file (ADIF as XML)"},
      {"START-OF-LOG: 3.0\nCONTEST: CQ-WW-SSB\nQSO: 14000 PH 2026-01-05 1200 W1AW 59 05 G4ABC "
       "59 14\nEND-OF-LOG:\n",
       "a Cabrillo log"},
      {"CALL,QSO_DATE,GRIDSQUARE\nW1AW,20260105,FN31\n", "a CSV file"},
      {"call;band\nW1AW;20m\n", "a CSV file"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunWords({"adif"}, c.log);
    EXPECT_EQ(outcome.status, 1) << c.log;
    EXPECT_EQ(outcome.err, std::string("qthgrids: standard input: this is ") + c.format +
                               ": export the log as ADI\n");
    EXPECT_EQ(outcome.out, "");
  }
}

std::string Fixture(const std::string& name) {
  std::ifstream in(std::string(QTH_LOG_FIXTURES) + "/" + name, std::ios::binary);
  EXPECT_TRUE(in) << name;
  return {std::istreambuf_iterator<char>(in), {}};
}

// Logs in the styles of an online logbook's download (lower case, LF,
// zeros for unknown places, application fields), a desktop logger's
// export (a byte-order mark, CR LF, type indicators, UTF-8 names counted
// in bytes, a hand-edited length, comment lines, an empty DISTANCE) and a
// confirmation service's report (its own header and end mark), each run
// whole from its file.
TEST(RealLogs, LogsOfTheCommonLoggers) {
  ScratchDirectory scratch;
  for (const char* name : {"online_logbook", "desktop_logger", "confirmation_report"}) {
    const std::string log = std::string(QTH_LOG_FIXTURES) + "/" + name + ".adi";
    const Outcome outcome =
        RunWords({"adif", log, "--from", "IO91wm", "--fill-grids", "--units=mi"});
    EXPECT_EQ(outcome.status, 0) << name;
    EXPECT_EQ(outcome.out, Fixture(std::string(name) + ".expected")) << name;
    EXPECT_EQ(outcome.err, Fixture(std::string(name) + ".summary")) << name;
  }
}

}  // namespace
}  // namespace qth
