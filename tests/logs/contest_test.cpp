#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cli_test_support.h"

namespace qth {
namespace {

// A log as a contest's robot gets it: CR LF, a remark, a contact scored as
// claimed (the published JO55WW to JO65FR, 43.17 km and 44 points), the
// same call again on the band, one the log marks a duplicate, a claim one
// short, a contact without a locator, and claimed totals of its own.
const std::string Edi =
    "[REG1TEST;1]\r\n"
    "TName=Test Contest\r\n"
    "PCall=OZ9TST\r\n"
    "PWWLo=JO55WW\r\n"
    "PBand=144 MHz\r\n"
    "CQSOs=5;1\r\n"
    "CQSOP=200\r\n"
    "CWWLs=2;0;1\r\n"
    "CToSc=200\r\n"
    "CODXC=DL1XYZ;JO65FR;44\r\n"
    "[Remarks]\r\n"
    "a fine day\r\n"
    "[QSORecords;5]\r\n"
    "240101;1200;OZ1ABC;1;59;001;59;001;;JO65FR;44;;N;N;\r\n"
    "240101;1201;oz1abc;1;59;002;59;002;;JO65FR;44;;;;\r\n"
    "240101;1202;DL1XYZ;1;59;003;59;003;;JO65FS;30;;;;D\r\n"
    "240101;1203;SM7BBB;1;59;004;59;004;;IO91WM;927;;;;\r\n"
    "240101;1204;SM7AAA;1;59;005;59;005;;;0;;;;\r\n"
    "[END;Test]\r\n";

const std::string EdiSummary =
    "qthgrids: 5 contacts read from an EDI log: 2 valid, 2 duplicates, 1 without points\n"
    "qthgrids: 972 points by iaru-r1, 1045 claimed: 3 claims differ\n"
    "qthgrids: ODX: \"SM7BBB\" IO91WM at 927.85 km (record 4)\n"
    "qthgrids: 2 large squares\n"
    "qthgrids: the header claims CQSOP 200, CToSc 200, CODXC DL1XYZ;JO65FR;44; computed 972, "
    "972, SM7BBB;IO91WM;928\n";

TEST(ContestLog, EdiScoredInEachFormatWithItsSummary) {
  ScratchDirectory scratch;
  struct Case {
    std::string format;
    std::string out;
  };
  const Case cases[] = {
      {"text",
       "record 1: OZ1ABC JO65FR 43.17 km, 44 points\n"
       "record 2: oz1abc JO65FR 43.17 km, 0 points: duplicate of record 1; claim 44 differs by "
       "+44\n"
       "record 3: DL1XYZ JO65FS 40.85 km, 0 points: duplicate (marked in the log); claim 30 "
       "differs by +30\n"
       "record 4: SM7BBB IO91WM 927.85 km, 928 points: claim 927 differs by -1\n"
       "record 5: SM7AAA -, 0 points: no locator\n"},
      {"tsv",
       "record\tdate\ttime\tcall\tband\tlocator\tkm\tpoints\tclaimed_points\tnote\n"
       "1\t240101\t1200\tOZ1ABC\t144 MHz\tJO65FR\t43.17\t44\t44\t\n"
       "2\t240101\t1201\toz1abc\t144 MHz\tJO65FR\t43.17\t0\t44\tduplicate of record 1; claim 44 "
       "differs by +44\n"
       "3\t240101\t1202\tDL1XYZ\t144 MHz\tJO65FS\t40.85\t0\t30\tduplicate (marked in the log); "
       "claim 30 differs by +30\n"
       "4\t240101\t1203\tSM7BBB\t144 MHz\tIO91WM\t927.85\t928\t927\tclaim 927 differs by -1\n"
       "5\t240101\t1204\tSM7AAA\t144 MHz\t\t\t0\t0\tno locator\n"},
      {"json",
       R"({"record": 1, "date": "240101", "time": "1200", "call": "OZ1ABC", "band": "144 MHz", "locator": "JO65FR", "km": 43.17, "points": 44, "claimed_points": 44, "note": ""}
{"record": 2, "date": "240101", "time": "1201", "call": "oz1abc", "band": "144 MHz", "locator": "JO65FR", "km": 43.17, "points": 0, "claimed_points": 44, "note": "duplicate of record 1; claim 44 differs by +44"}
{"record": 3, "date": "240101", "time": "1202", "call": "DL1XYZ", "band": "144 MHz", "locator": "JO65FS", "km": 40.85, "points": 0, "claimed_points": 30, "note": "duplicate (marked in the log); claim 30 differs by +30"}
{"record": 4, "date": "240101", "time": "1203", "call": "SM7BBB", "band": "144 MHz", "locator": "IO91WM", "km": 927.85, "points": 928, "claimed_points": 927, "note": "claim 927 differs by -1"}
{"record": 5, "date": "240101", "time": "1204", "call": "SM7AAA", "band": "144 MHz", "locator": "", "km": null, "points": 0, "claimed_points": 0, "note": "no locator"}
)"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunWords({"contest", "--format=" + c.format}, Edi);
    EXPECT_EQ(outcome.status, 0) << c.format;
    EXPECT_EQ(outcome.out, c.out) << c.format;
    EXPECT_EQ(outcome.err, EdiSummary) << c.format;
  }
  // The short path of the ellipse is a rule of its own.
  const Outcome ellipse = RunWords({"contest", "-", "--rules=ellipse"}, Edi);
  EXPECT_EQ(ellipse.status, 0);
  EXPECT_NE(ellipse.err.find(" points by ellipse, 1045 claimed"), std::string::npos);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const auto end = text.find('\n', at);
    lines.push_back(text.substr(at, end + 1 - at));
    at = end + 1;
  }
  return lines;
}

TEST(ContestLog, FixedLogScoredAgainClaimsWhatTheRuleGives) {
  ScratchDirectory scratch;
  WriteFile("log.edi", Edi);
  WriteFile("fixed.edi", "the old output");
  const Outcome fix = RunWords({"contest", "log.edi", "--fix", "-o", "fixed.edi"});
  EXPECT_EQ(fix.status, 0) << fix.err;
  EXPECT_EQ(fix.out, "");
  EXPECT_EQ(fix.err, EdiSummary);
  const std::string fixed = Contents("fixed.edi");
  // Without -o the fixed log goes to standard output, byte for byte.
  EXPECT_EQ(RunWords({"contest", "--fix"}, Edi).out, fixed);

  const Outcome again = RunWords({"contest", "fixed.edi"});
  EXPECT_EQ(again.status, 0);
  EXPECT_NE(again.err.find("972 points by iaru-r1, 972 claimed: 0 claims differ\n"),
            std::string::npos)
      << again.err;
  EXPECT_NE(again.err.find("the header claims CQSOP 972, CToSc 972, CODXC SM7BBB;IO91WM;928; "
                           "computed 972, 972, SM7BBB;IO91WM;928\n"),
            std::string::npos)
      << again.err;

  const std::vector<std::string> before = Lines(Edi), after = Lines(fixed);
  ASSERT_EQ(before.size(), after.size());
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < before.size(); ++i)
    if (before[i] != after[i]) changed.push_back(after[i]);
  EXPECT_EQ(changed,
            (std::vector<std::string>{"CQSOs=2;1\r\n", "CQSOP=972\r\n", "CToSc=972\r\n",
                                      "CODXC=SM7BBB;IO91WM;928\r\n",
                                      "240101;1201;oz1abc;1;59;002;59;002;;JO65FR;0;;;;\r\n",
                                      "240101;1202;DL1XYZ;1;59;003;59;003;;JO65FS;0;;;;D\r\n",
                                      "240101;1203;SM7BBB;1;59;004;59;004;;IO91WM;928;;;;\r\n"}));

  // A broken log leaves the output as it was, and no temporary beside it.
  WriteFile("broken.edi", Edi.substr(0, Edi.find("[END")) + "240101;1205;OZ2X;1\r\n");
  const Outcome broken = RunWords({"contest", "broken.edi", "--fix", "-o", "fixed.edi"});
  EXPECT_EQ(broken.status, 1);
  EXPECT_EQ(broken.err,
            "qthgrids: \"broken.edi\": line 19: a contact with 4 fields, where 15 are expected "
            "(date;time;call;...)\n"
            "qthgrids: \"fixed.edi\" is left as it was\n");
  EXPECT_EQ(Contents("fixed.edi"), fixed);
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(".")) ++files;
  EXPECT_EQ(files, 3);
}

// The same call again on the same band, whether the band is BAND or FREQ's,
// is a duplicate; on another band it is not. The home is MY_GRIDSQUARE,
// else --from.
TEST(ContestLog, AdifScoredPerBandFromItsHome) {
  ScratchDirectory scratch;
  const std::string log =
      "Exported by hand\n[a bracket in the header]\n<ADIF_VER:5>3.1.4<EOH>\n"
      "<CALL:6>OZ1ABC<BAND:2>2M<GRIDSQUARE:6>JO65FR<QSO_DATE:8>20240101<TIME_ON:4>1200<EOR>\n"
      "<CALL:6>oz1abc<FREQ:7>144.300<GRIDSQUARE:6>JO65FR<EOR>\n"
      "<CALL:6>OZ1ABC<FREQ:7>432.200<GRIDSQUARE:6>JO65FR<MY_GRIDSQUARE:6>JO65FR<EOR>\n"
      "<CALL:6>DL1XYZ<BAND:2>2m<GRIDSQUARE:4>JO65<EOR>\n";
  const Outcome outcome = RunWords({"contest", "--format=tsv", "--from", "JO55WW"}, log);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out,
            "record\tdate\ttime\tcall\tband\tlocator\tkm\tpoints\tclaimed_points\tnote\n"
            "1\t20240101\t1200\tOZ1ABC\t2M\tJO65FR\t43.17\t44\t\t\n"
            "2\t\t\toz1abc\t2m\tJO65FR\t43.17\t0\t\tduplicate of record 1\n"
            "3\t\t\tOZ1ABC\t70cm\tJO65FR\t0.00\t1\t\t\n"
            "4\t\t\tDL1XYZ\t2m\tJO65\t\t0\t\tbad locator\n");
  EXPECT_EQ(outcome.err,
            "qthgrids: 4 contacts read from an ADIF log: 2 valid, 1 duplicate, 1 without points\n"
            "qthgrids: 45 points by iaru-r1 (an ADIF log claims none)\n"
            "qthgrids: ODX: \"OZ1ABC\" JO65FR at 43.17 km (record 1)\n"
            "qthgrids: 1 large square\n");

  // Without --from, and no home station stored, the contacts that name no
  // home score nothing, and the summary says why.
  const Outcome homeless = RunWords({"contest"}, log);
  EXPECT_EQ(homeless.status, 0);
  EXPECT_NE(homeless.out.find("record 1: OZ1ABC JO65FR, 0 points: bad home locator\n"),
            std::string::npos)
      << homeless.out;
  EXPECT_NE(homeless.err.find("qthgrids: 3 contacts without a home station (there is no "
                              "QTHGR30.DAT in this directory; --from gives one)\n"),
            std::string::npos)
      << homeless.err;
}

// A long log is cut into chunks after an <EOR>, here often one that stands
// in a comment's data; every contact is still read, once.
TEST(ContestLog, LongAdifLogReadWhole) {
  ScratchDirectory scratch;
  std::string log = "<EOH>\n";
  for (int i = 0; i < 5000; ++i)
    log += "<CALL:7>OZ" + std::to_string(10000 + i) + "<COMMENT:5><EOR><BAND:2>2m" +
           "<GRIDSQUARE:6>JO65FR<MY_GRIDSQUARE:6>JO55WW<EOR>\n";
  const Outcome outcome = RunWords({"contest", "--format=tsv"}, log);
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(std::count(outcome.out.begin(), outcome.out.end(), '\n'), 5001);
  EXPECT_NE(outcome.out.find("\n5000\t\t\tOZ14999\t2m\tJO65FR\t43.17\t44\t\t\n"),
            std::string::npos);
  EXPECT_TRUE(outcome.err.starts_with(
      "qthgrids: 5000 contacts read from an ADIF log: 5000 valid, 0 duplicates\n"
      "qthgrids: 220000 points by iaru-r1"))
      << outcome.err;
}

TEST(ContestLog, StatusesOfLogsThatCannotBeReadAndOfUsage) {
  ScratchDirectory scratch;
  WriteFile("log.adi", "<CALL:6>OZ1ABC<GRIDSQUARE:6>JO65FR<EOR>\n");
  struct Case {
    std::vector<std::string> words;
    std::string input;
    int status;
    std::string err;  // the first message
  };
  const Case cases[] = {
      {{"contest", "--rules=r2"}, Edi, 2, "\"r2\": no such rule (iaru-r1 or ellipse)"},
      {{"contest", "log.adi", "--fix", "-o", "out.edi"},
       "",
       2,
       "\"log.adi\": --fix writes an EDI log back; an ADIF log has no points to fix"},
      {{"contest", "--from", "JO01AA"},
       Edi,
       2,
       "--from belongs to an ADIF log: an EDI log names its own home (PWWLo)"},
      {{"contest", "--from", "JO55"},
       "",
       2,
       "\"JO55\": --from of a contest is a 6-character locator or a position"},
      {{"contest", "--fix", "--format=json"},
       Edi,
       2,
       "--format belongs to the contact lines, which --fix writes the log in place of"},
      {{"contest", "--overwrite"}, Edi, 2, "--overwrite belongs to the adif command"},
      {{"contest", "--units=mi"}, Edi, 2, "--units belongs to the path and adif commands"},
      {{"contest", "a", "b"}, "", 2, "\"b\": contest reads one log"},
      {{"adif", "--fix"}, "", 2, "--fix belongs to the contest command"},
      {{"contest"},
       "[REG1TEST;1]\nPWWLo=JO55WW\n[QSORecords;1]\n240101;1200;OZ1ABC;1;59\n",
       1,
       "standard input: line 4: a contact with 5 fields, where 15 are expected "
       "(date;time;call;...)"},
      {{"contest"},
       "<CALL:6>OZ1ABC<GRIDSQUARE:60>JO65FR<EOR>",
       1,
       "standard input: record 1 at byte 14: the field GRIDSQUARE has a length of 60 bytes, "
       "past the end of the data"},
      {{"contest"},
       "just words\n",
       1,
       "standard input: neither an EDI log (no [REG1TEST] or [QSORecords] line) nor an ADIF "
       "log (no <EOH>, <EOR> or field)"},
      {{"contest", "missing.edi"}, "", 1, "\"missing.edi\": No such file or directory"},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunWords(c.words, c.input);
    EXPECT_EQ(outcome.status, c.status) << c.words[1];
    EXPECT_TRUE(outcome.err.starts_with("qthgrids: " + c.err)) << outcome.err;
  }
  EXPECT_FALSE(std::filesystem::exists("out.edi"));
}

}  // namespace
}  // namespace qth
