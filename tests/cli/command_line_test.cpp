#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <random>

#include "cli_test_support.h"
#include "stations.h"
#include "storage.h"

namespace qth {
namespace {

// One successful query. The line is split at blanks by RunLine, so no argument in it can be empty
// or hold a blank; rows that need either use a vector of words instead.
struct ResultCase {
  const char* line;
  // Written without the final line feed, which ExpectResults adds. A tsv row still holds the inner
  // line feed between its header and its data.
  const char* out;
};

// Takes a half-open range of rows and holds each to three things: status 0, exactly the expected
// output, and nothing on standard error. The checks are EXPECT, so one wrong row does not hide the
// rows after it, and each failure carries the command line that caused it.
void ExpectResults(const ResultCase* begin, const ResultCase* end) {
  for (const ResultCase* c = begin; c != end; ++c) {
    const Outcome outcome = RunLine(c->line);
    EXPECT_EQ(outcome.status, 0) << c->line << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, std::string(c->out) + "\n") << c->line;
    EXPECT_EQ(outcome.err, "") << c->line;
  }
}

// What option 1 shows on row 20 for the same entries, the date-line rule
// and the pole cap included.
TEST(CommandLine, LocatorAsTheScreenShowsIt) {
  // The first row by hand: 144:58 E is 324:58 from the date line, which is 16 fields of 20 degrees
  // (Q), 2 squares of 2 degrees, and 58 minutes or 11 steps of 5 (L); 37:48 S is 52:12 from the
  // south pole, giving F, 2 and E. At the date line, 180 with no sign stays in the last cell,
  // RJ90XA, while -180 is the first, AJ00AA, and 180:30E runs on past the line to AJ00GA, 30
  // minutes being 6 steps of 5.
  const ResultCase cases[] = {
      {"locator 37:48:0S 144:58:0E", "QF22LE"},
      {"locator 37:48s 144:58e", "QF22LE"},
      {"locator 0:0:0N 0:0:0W", "JJ00AA"},
      {"locator 89:59N 180E", "RR99XX"},
      {"locator 0 180", "RJ90XA"},
      {"locator 0 -180", "AJ00AA"},
      {"locator 0N 0:0:0.5W", "IJ90XA"},
      {"locator 0 180:30E", "AJ00GA"},
      {"locator 0 180:59:59.99E", "AJ00LA"},
      {"locator 0 180:59:59.99W", "RJ90MA"},
      {"locator 90 0", "JR09AX"},
      {"locator 90.0N 0E", "JR09AX"},
      {"locator 00090N 0E", "JR09AX"},
      {"locator 51.5,-0.1275", "IO91WM"},
      {"locator -37.8 144.9667 --length 4", "QF22"},
      {"locator --length=6 -37.8 144.9667", "QF22LE"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

// Worked by hand from the digits as written: a coordinate on a cell edge
// lies in the cell that begins there, where binary arithmetic (37.1 as a
// float is 37.0999985) puts it in the cell before.
TEST(CommandLine, FineLocatorsFromTheDigitsAsWritten) {
  // The smallest cell is 1.25 seconds of longitude by 0.625 of latitude, so 0:0:0.625N 0:0:1.25E
  // begins cell BB and a ten-thousandth of a second less stays in AA. The pole itself gives 06AA,
  // the cell that begins at 89:59:00, but 89.9999999999 is not capped and reaches 09AX. A rounding
  // step put anywhere before the cell is chosen would break the rows with many decimals, such as
  // the one that must fall just below zero into II99XX99XX.
  const ResultCase cases[] = {
      {"locator 37.1 -80.1 --length 8", "EM97WC84"},
      {"locator 37.1 -80.1 --length 10", "EM97WC84AA"},
      {"locator 37:6N 80:6W --length 10", "EM97WC84AA"},
      {"locator 51.5 -0.1 --length 10", "IO91WM80AA"},
      {"locator 51:30N 0:6W --length 8", "IO91WM80"},
      {"locator -37.8 144.9667 --length 10", "QF22LE68AA"},
      {"locator 0 0 --length 10", "JJ00AA00AA"},
      {"locator -0 -0 --length 10", "JJ00AA00AA"},
      {"locator -0.00000000000000000001 -0.00000000000000000001 --length 10", "II99XX99XX"},
      {"locator 0:0:0.625N 0:0:1.25E --length 10", "JJ00AA00BB"},
      {"locator 0:0:0.6249N 0:0:1.2499E --length 10", "JJ00AA00AA"},
      {"locator 0 180 --length 10", "RJ90XA90XA"},
      {"locator 0 180:0:1.25E --length 10", "AJ00AA00BA"},
      {"locator 0 180:0:2.5W --length 10", "RJ90XA90WA"},
      {"locator 0 180:0:0.0000000001W", "RJ90XA"},
      {"locator 0 180:0:0.0000000001W --length 10", "RJ90XA90XA"},
      {"locator 90 0 --length 10", "JR09AX06AA"},
      {"locator 89:59:59.99S 179:59:59.99W --length 10", "AA00AA00AA"},
      // Below the pole as written, though single precision makes it 90.
      {"locator 89.9999999999 0 --length 10", "JR09AX09AX"},
      {"locator -89.9999999999 0 --length 8", "JA00AA00"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

// Positions as maps, logs and web pages give them, one argument or many;
// each gives what the same position as D:M:S and a letter gives. A part
// left out between two signed ones is 0: 51°30" is 51:0:30.
TEST(CommandLine, CoordinatesAsPeoplePasteThem) {
  // Holds the arguments already separated, since many of them contain blanks that RunLine would
  // split.
  struct PastedCase {
    std::vector<std::string> words;
    const char* out;
  };
  // Two rows turn on which mark follows a number. In 0º7''W the two apostrophes mean seconds, so
  // the longitude is 0:0:7 and the locator begins IO91XM; read as 7 minutes it would begin IO91WM.
  // In 51°30"N the 30 is seconds too, two steps of 15 seconds above 51 degrees, hence the 2 in
  // JO01AA02AA.
  const PastedCase cases[] = {
      {{"locator", "51.5074, -0.1278"}, "IO91WM"},
      {{"locator", "51.5074,", "-0.1278"}, "IO91WM"},
      {{"locator", "51.5074", ",", "-0.1278"}, "IO91WM"},
      {{"locator", "51\u00b030'30\"N", "0\u00b07'39\"W"}, "IO91WM"},
      {{"locator", "51\u00b0 30.5\u2032 N", "0\u00b0 7.65\u2032 W"}, "IO91WM"},
      {{"locator", "51\u00b0", "30\u2032", "30\u2033", "N,", "0\u00b0", "7\u2032", "39\u2033", "W"},
       "IO91WM"},
      {{"locator", "51\u00ba30\u201930\u201dN 0\u00ba7''W", "--length", "8"}, "IO91XM92"},
      {{"locator", "51\u00b030\"N", "0E", "--length", "10"}, "JO01AA02AA"},
      {{"locator", "N051 30.500", "W000 07.668"}, "IO91WM"},
      {{"locator", "N051", "30.500", "w000", "07.668", "--length", "8"}, "IO91WM42"},
      {{"locator", "51.5", "n", "0.1275", "W"}, "IO91WM"},
      {{"path", "N051 30.500 W000 07.668", "FN20"},
       "IO91WM to FN20: short path 5665.6 km, long path 34366.4 km, bearing 288.0 degrees, "
       "long-path bearing 108.0 degrees"},
  };
  for (const PastedCase& c : cases) {
    const Outcome outcome = RunWords(c.words);
    // The second word labels a failure because the first is just the command name; a new row
    // therefore needs at least two words.
    EXPECT_EQ(outcome.status, 0) << c.words[1] << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, std::string(c.out) + "\n") << c.words[1];
  }
}

// A position written with blanks between its parts, in one argument a
// coordinate, split at every blank, or as a batch line, reads as D:M:S and
// its letter. Words that read as they stand keep that reading (0 0 51 N 0 E
// is two positions), and a bad coordinate is named as written.
TEST(CommandLine, PositionsWrittenWithBlanks) {
  struct SpacedCase {
    std::vector<std::string> words;
    std::string input;
    std::vector<std::string> same;
    std::string sameInput;
  };
  const SpacedCase cases[] = {
      {{"locator", "40 42 51 N", "74 0 21 W"}, "", {"locator", "40:42:51N", "74:0:21W"}, ""},
      {{"locator", "40", "42", "51n", "74", "0", "21", "w", "--length", "8"},
       "",
       {"locator", "40:42:51N", "74:0:21W", "--length", "8"},
       ""},
      {{"path", "FN20", "51 30 N", "0 7.65 W"}, "", {"path", "FN20", "51:30N", "0:7.65W"}, ""},
      {{"locator", "51.5 N", "0 7 39 W"}, "", {"locator", "51.5N", "0:7:39W"}, ""},
      {{"path", "-"},
       "40 42 51 N 74 0 21 W FN20\n40 42 N 74 W FN20\n0 0 51 N 0 E\n",
       {"path", "-"},
       "40:42:51N 74:0:21W FN20\n40:42N 74W FN20\n0 0 51N 0E\n"},
  };
  for (const SpacedCase& c : cases) {
    const Outcome spaced = RunWords(c.words, c.input), same = RunWords(c.same, c.sameInput);
    EXPECT_EQ(spaced.status, same.status) << c.words[1] << c.input;
    EXPECT_EQ(spaced.out, same.out) << c.words[1] << c.input;
    EXPECT_EQ(spaced.err, same.err) << c.words[1] << c.input;
  }
  EXPECT_EQ(RunWords({"locator", "40 75 N", "74 W"}).err,
            "qthgrids: \"40 75 N\": the minutes are above 59.99\n");
  EXPECT_EQ(RunWords({"locator", "40 42 51 N", "74 0 21 W", "JJ00"}).err,
            "qthgrids: \"JJ00\": locator takes one position\n");
}

// What option 2 shows for the same locators.
TEST(CommandLine, PositionAsTheScreenShowsIt) {
  // The answer is the centre of the cell, not its corner. QF22ME begins at 37:50 S 145:00 E and
  // measures 2.5 by 5 minutes, so half a cell each way gives 37:48:45 S 145:02:30 E. Trailing
  // zeros are dropped from the decimal degrees (0.5 1), and seconds below one are printed with no
  // zero before the point (.3125).
  const ResultCase cases[] = {
      {"position QF22ME", "-37.8125 145.041667  37 48 45 S  145 2 30 E"},
      {"position qf22me", "-37.8125 145.041667  37 48 45 S  145 2 30 E"},
      {"position jj00", "0.5 1  0 30 0 N  1 0 0 E"},
      {"position JJ00AA", "0.020833 0.041667  0 1 15 N  0 2 30 E"},
      {"position II99XX", "-0.020833 -0.041667  0 1 15 S  0 2 30 W"},
      {"position RR99XX", "89.979167 179.958333  89 58 45 N  179 57 30 E"},
      {"position AA00", "-89.5 -179  89 30 0 S  179 0 0 W"},
      {"position JJ00AA00AA", "0.000087 0.000174  0 0 .3125 N  0 0 .625 E"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

// What options 3 and 4 show: the table of distances and bearings, the
// bearings that single precision decides, and a path below 1 km.
TEST(CommandLine, PathAsTheScreensShowIt) {
  // Bare numbers pair up in order, so 0 0 0 45 is two stations on the equator. Rows with the same
  // start have short and long paths that add up to the same total: 40032.0 km from 51:30N and
  // 40074.2 km from 0N. Some bearings look one degree off and are meant to: due west along the
  // equator is 269, not 270. A hundredth of a second west is lost at 80N (bearing 0) but still
  // counts at 10N (bearing 359).
  const ResultCase cases[] = {
      {"path 51:30N,0E 40:42N,74W",
       "JO01AM to FN30AQ: short path 5594.5 km, long path 34437.5 km, bearing 288.0 degrees, "
       "long-path bearing 108.0 degrees"},
      {"path 37:48S 144:58E 51:30N 0E",
       "QF22LE to JO01AM: short path 16888.5 km, long path 23159.9 km, bearing 310.0 degrees, "
       "long-path bearing 130.0 degrees"},
      {"path 0 0 0 45",
       "JJ00AA to LJ20MA: short path 5009.3 km, long path 35064.9 km, bearing 90.0 degrees, "
       "long-path bearing 270.0 degrees"},
      {"path 0 0 0 100",
       "JJ00AA to OJ00AA: short path 11131.7 km, long path 28942.5 km, bearing 90.0 degrees, "
       "long-path bearing 270.0 degrees"},
      {"path 0 0 89:59N 0E",
       "JJ00AA to JR09AX: short path 9999.4 km, long path 30074.8 km, bearing 0.0 degrees, "
       "long-path bearing 180.0 degrees"},
      {"path 0 0 10S 0E",
       "JJ00AA to JI00AA: short path 1105.6 km, long path 38968.6 km, bearing 180.0 degrees, "
       "long-path bearing 0.0 degrees"},
      {"path 0 0 0 -90",
       "JJ00AA to EJ50AA: short path 10018.5 km, long path 30055.7 km, bearing 269.0 degrees, "
       "long-path bearing 89.0 degrees"},
      {"path 0N,0E 80N,0:0:0.01W",
       "JJ00AA to IR90XA: short path 8884.4 km, long path 31189.8 km, bearing 0.0 degrees, "
       "long-path bearing 180.0 degrees"},
      {"path 0N,0E 80N,0:0:1W",
       "JJ00AA to IR90XA: short path 8884.4 km, long path 31189.8 km, bearing 359.0 degrees, "
       "long-path bearing 179.0 degrees"},
      {"path 0N,0E 10N,0:0:0.01W",
       "JJ00AA to IK90XA: short path 1105.6 km, long path 38968.6 km, bearing 359.0 degrees, "
       "long-path bearing 179.0 degrees"},
      {"path 0 0 0:0:10N 0E",
       "JJ00AA to JJ00AA: short path 0.3 km, long path 40073.9 km, bearing 0.0 degrees, long-path "
       "bearing 180.0 degrees"},
      {"path jj00 IO91wm",
       "JJ00 to IO91WM: short path 5654.9 km, long path 34419.3 km, bearing 359.0 degrees, "
       "long-path bearing 179.0 degrees"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

TEST(CommandLine, FormatsForScripts) {
  // Options are accepted before or after the command, and with an equals sign or a blank before
  // the value. In tsv even a single answer has its header line. In JSON the numbers are unquoted,
  // while the degrees, minutes and seconds are strings because they carry a hemisphere letter.
  const ResultCase cases[] = {
      {"path 51:30N,0E 40:42N,74W --format=json",
       R"({"from_locator": "JO01AM", "to_locator": "FN30AQ", "short_path_km": 5594.5, )"
       R"("long_path_km": 34437.5, "bearing_deg": 288.0, "long_path_bearing_deg": 108.0})"},
      {"--format tsv path 51:30N,0E 40:42N,74W",
       "from_locator\tto_locator\tshort_path_km\tlong_path_km\tbearing_deg\tlong_path_bearing_deg\n"
       "JO01AM\tFN30AQ\t5594.5\t34437.5\t288.0\t108.0"},
      {"locator 37.1 -80.1 --length 8 --format=json", R"({"locator": "EM97WC84"})"},
      {"locator 37.1 -80.1 --format=tsv", "locator\nEM97WC"},
      {"position io91wm --format=json",
       R"({"locator": "IO91WM", "latitude": 51.520833, "longitude": -0.125, )"
       R"("latitude_dms": "51 31 15 N", "longitude_dms": "0 7 30 W"})"},
      {"position IO91WM --format=tsv",
       "locator\tlatitude\tlongitude\tlatitude_dms\tlongitude_dms\n"
       "IO91WM\t51.520833\t-0.125\t51 31 15 N\t0 7 30 W"},
      {"--format=text position JJ00", "0.5 1  0 30 0 N  1 0 0 E"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

// Miles are the kilometres shown converted exactly and rounded half up:
// 5594.5 km is 3476.27 mi and 3020.79 nmi, 0.1 km 0.06 mi, and 1257.3 km
// exactly 781.25 mi. The long-path bearing is the opposite one, across
// north as well.
TEST(CommandLine, UnitsAndTheLongPathBearing) {
  // The unit is part of the tsv column and JSON key names, so a script that reads short_path_km
  // finds no such field once --units=mi is given. The km row shows that naming the default unit
  // prints the same wording as leaving it out.
  const ResultCase cases[] = {
      {"path 51:30N,0E 40:42N,74W --units=mi",
       "JO01AM to FN30AQ: short path 3476.3 mi, long path 21398.5 mi, bearing 288.0 degrees, "
       "long-path bearing 108.0 degrees"},
      {"path 51:30N,0E 40:42N,74W --units nmi --format=json",
       R"({"from_locator": "JO01AM", "to_locator": "FN30AQ", "short_path_nmi": 3020.8, )"
       R"("long_path_nmi": 18594.8, "bearing_deg": 288.0, "long_path_bearing_deg": 108.0})"},
      {"--units=mi --format=tsv path 0 0 0:0:3N 0E",
       "from_locator\tto_locator\tshort_path_mi\tlong_path_mi\tbearing_deg\tlong_path_bearing_deg\n"
       "JJ00AA\tJJ00AA\t0.1\t24900.9\t0.0\t180.0"},
      {"path 0 0 0N 11:17:40E --units=mi",
       "JJ00AA to JJ50PA: short path 781.3 mi, long path 24119.7 mi, bearing 90.0 degrees, "
       "long-path bearing 270.0 degrees"},
      {"path 0 0 0 0:0:1W --units=km",
       "JJ00AA to IJ90XA: short path 0.0 km, long path 40074.2 km, bearing 269.0 degrees, "
       "long-path bearing 89.0 degrees"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

// Centimetres apart is a path of 0.0 km with a bearing, never NAN.
TEST(CommandLine, StationsCentimetresApart) {
  // A thousandth of a second of latitude is about 3 cm. Both orders of the pair are tried because
  // the bearing must still tell north (0.0) from south (180.0) although the distance shown is
  // zero.
  const ResultCase cases[] = {
      {"path 51:30:0N 0E 51:30:0.001N 0E",
       "JO01AM to JO01AM: short path 0.0 km, long path 40032.0 km, bearing 0.0 degrees, "
       "long-path bearing 180.0 degrees"},
      {"path 51:30:0.001N 0E 51:30:0N 0E --format=json --units=mi",
       R"({"from_locator": "JO01AM", "to_locator": "JO01AM", "short_path_mi": 0.0, )"
       R"("long_path_mi": 24874.7, "bearing_deg": 180.0, "long_path_bearing_deg": 0.0})"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

// One place twice is 0 apart with the whole great ellipse as the long path,
// and has no bearing, in every format; it is an answer, not an error.
TEST(CommandLine, SamePlaceIsNoError) {
  // Sameness is judged by position, not by how it was typed or by the locator: JJ00 stands for its
  // centre, 0:30N 1E, so it equals that coordinate although the other end is shown as JJ00MM. The
  // missing bearings are null in JSON and two empty columns in tsv, which keeps the column count
  // of a normal row.
  const ResultCase cases[] = {
      {"path 0 0 0S 0W",
       "JJ00AA to JJ00AA: short path 0.0 km, long path 40074.2 km, no bearing: "
       "the same place"},
      {"path JJ00 0:30N,1E --units=mi",
       "JJ00 to JJ00MM: short path 0.0 mi, long path 24901.0 mi, no bearing: the same place"},
      {"path 51:30N,0E 51.5,0 --format=json",
       R"({"from_locator": "JO01AM", "to_locator": "JO01AM", "short_path_km": 0.0, )"
       R"("long_path_km": 40032.0, "bearing_deg": null, "long_path_bearing_deg": null})"},
      {"path 51:30N,0E 51.5,0 --format=tsv --units=nmi",
       "from_locator\tto_locator\tshort_path_nmi\tlong_path_nmi\tbearing_deg\tlong_path_bearing_"
       "deg\n"
       "JO01AM\tJO01AM\t0.0\t21615.6\t\t"},
  };
  ExpectResults(std::begin(cases), std::end(cases));
}

// One command line that must fail, as separate words so that an empty argument or one with odd
// bytes can be given.
struct ErrorCase {
  std::vector<std::string> words;
  int status;
  // The text after the program's name and before the line feed. It is a std::string because some
  // rows build it with DecimalComma.
  std::string message;
};

// Builds the message shared by the rows with a comma between digits. The word is quoted just as
// given, so this suits plain printable words; bytes that the program shows as escapes need their
// message written out.
std::string DecimalComma(const char* word) {
  return std::string("\"") + word +
         "\": a decimal comma; write a decimal point, or a blank after the comma between the "
         "latitude and the longitude";
}

// One line on standard error naming the argument, nothing on standard
// output, and status 2 for a usage error or 1 for a bad query.
TEST(CommandLine, Errors) {
  const ErrorCase cases[] = {
      {{"frobnicate"},
       2,
       R"("frobnicate": no such command (locator, position, path, adif, contest or turn))"},
      {{"path", "JJ00", "--verbose"}, 2, R"("--verbose": no such option (see qthgrids --help))"},
      {{"path", "JJ00", "-x"}, 2, R"("-x": no such option (see qthgrids --help))"},
      {{"--format=xml", "path", "JJ00"}, 2, R"("xml": no such format (text, tsv or json))"},
      {{"locator", "0", "0", "--length", "5"}, 2, R"("5": a locator length is 4, 6, 8 or 10)"},
      {{"locator", "0", "0", "--length"}, 2, "--length needs a value"},
      {{"path", "JJ00", "FN20", "--length=8"}, 2, "--length belongs to the locator command"},
      {{"path", "JJ00", "FN20", "--units=miles"}, 2, R"("miles": no such unit (km, mi or nmi))"},
      {{"locator", "0", "0", "--units=mi"}, 2, "--units belongs to the path and adif commands"},
      {{"--format=json"}, 2, "no command given (locator, position, path, adif, contest or turn)"},
      {{"path"}, 2, "path needs one or two stations"},
      {{"path", "JJ00", "FN20", "IO91"}, 2, R"("IO91": path takes two stations at most)"},
      {{"path", "51.5", "0", "40.7"}, 2, R"("40.7": a latitude needs its longitude after it)"},
      {{"path", "51.5", "JJ00"}, 2, R"("51.5": a latitude needs its longitude after it)"},
      {{"locator"}, 2, "locator needs a latitude and a longitude"},
      {{"locator", "JJ00"}, 2, R"("JJ00": locator takes a latitude and a longitude)"},
      {{"locator", "0", "0", "0", "0"}, 2, R"("0": locator takes one position)"},
      {{"position"}, 2, "position needs a locator"},
      {{"position", "51.5", "0"}, 2, R"("51.5": position takes a locator)"},
      {{"position", "JJ00", "FN20"}, 2, R"("FN20": position takes one locator)"},
      {{"path", "JJ00", "-"}, 2, R"("-": stands alone, in place of all the stations)"},
      // The turn command's words are judged before any rotator is asked.
      {{"turn", "FN20", "--rotator", "[::1"},
       2,
       R"(--rotator "[::1" is no rotator address (HOST[:PORT]): the "]" that ends the IPv6 )"
       R"(address is missing.)"},
      {{"turn", "FN20", "--range=450:0"},
       2,
       R"(--range "450:0" is no rotator range (MIN:MAX, as 0:450 or -180:180): MIN must be )"
       "below MAX."},
      {{"turn", "FN20", "--wait", "--timeout=0"},
       2,
       R"(--timeout "0" is no time to wait: it is a number of seconds above 0 and up to 86400.)"},
      {{"turn", "FN20", "--timeout=5"}, 2, "--timeout belongs to --wait"},
      {{"path", "FN20", "--rotator=127.0.0.1"}, 2, "--rotator belongs to the turn command"},
      {{"turn", "FN20", "--units=mi"},
       2,
       "turn takes --long-path, --rotator, --range, --wait and --timeout only"},
      {{"turn"}, 2, "turn needs one or two stations"},
      {{"turn", "JJ00", "FN20", "IO91"}, 2, R"("IO91": turn takes two stations at most)"},
      {{"turn", "JJ00", "JJ00"},
       1,
       "JJ00 and JJ00 are in one place: there is no bearing to turn to"},
      {{"path", "W1AW"},
       1,
       R"("W1AW": neither a locator nor a coordinate (a station is a locator or a position))"},
      {{"path", "JO01", "N1QQ"},
       1,
       R"("N1QQ": neither a locator nor a coordinate (a station is a locator or a position))"},
      {{"adif", "--fill-grids", "--format=tsv"},
       2,
       "--fill-grids writes into the log, not into its table (--format)"},
      {{"path", "JJ00A", "FN20"}, 1, R"("JJ00A": a locator has 4, 6, 8 or 10 characters, not 5)"},
      {{"position", "JJ00AA0"}, 1, R"("JJ00AA0": a locator has 4, 6, 8 or 10 characters, not 7)"},
      {{"position", "JJ00AA00AA00"},
       1,
       R"("JJ00AA00AA00": a locator has 4, 6, 8 or 10 characters, not 12)"},
      {{"position", "JS00"}, 1, R"("JS00": character 2 must be a letter A to R)"},
      {{"position", "JJ0A"}, 1, R"("JJ0A": character 4 must be a digit 0 to 9)"},
      {{"position", "JJ00AY"}, 1, R"("JJ00AY": character 6 must be a letter A to X)"},
      {{"position", "JJ00AA0A"}, 1, R"("JJ00AA0A": character 8 must be a digit 0 to 9)"},
      {{"position", "JJ00AA00AZ"}, 1, R"("JJ00AA00AZ": character 10 must be a letter A to X)"},
      {{"position", "JJ\x1b[2J"}, 1, R"("JJ\x1b[2J": character 3 must be a digit 0 to 9)"},
      {{"locator", "91", "0"}, 1, R"("91": the latitude is above 90 degrees)"},
      {{"locator", "0", "180.1"}, 1, R"("180.1": the longitude is above 180 degrees)"},
      {{"locator", "0", "-181"}, 1, R"("-181": the longitude is above 180 degrees)"},
      {{"locator", "1e400", "0"},
       1,
       R"("1e400": the degrees are not a plain decimal number (digits, at most one point))"},
      {{"locator", "90:0:1N", "0E"}, 1, R"("90:0:1N": the latitude is above 90 degrees)"},
      // Past a limit by digits that single precision drops, at every length.
      {{"locator", "0", "-180.00000000000000000001"},
       1,
       R"("-180.00000000000000000001": the longitude is above 180 degrees)"},
      {{"locator", "0", "-180.00000000000000000001", "--length", "10"},
       1,
       R"("-180.00000000000000000001": the longitude is above 180 degrees)"},
      {{"locator", "90.00000000000000000001", "0", "--length", "8"},
       1,
       R"("90.00000000000000000001": the latitude is above 90 degrees)"},
      {{"locator", "90:0:0.00000000000000000001N", "0E"},
       1,
       R"("90:0:0.00000000000000000001N": the latitude is above 90 degrees)"},
      {{"locator", "0", "180:59.99000000000000000001E", "--length", "10"},
       1,
       R"("180:59.99000000000000000001E": the minutes are above 59.99)"},
      {{"locator", "10:60N", "0E"}, 1, R"("10:60N": the minutes are above 59.99)"},
      {{"locator", "10:0:59.995N", "0E"}, 1, R"("10:0:59.995N": the seconds are above 59.99)"},
      {{"locator", "nan", "0"}, 1, R"("nan": not a number)"},
      {{"locator", "0", "inf"}, 1, R"("inf": not a number)"},
      {{"locator", "0", "-Infinity"}, 1, R"("-Infinity": not a number)"},
      {{"path", "NaN", "0", "JJ00"}, 1, R"("NaN": not a number)"},
      {{"locator", "0x10", "0"},
       1,
       R"("0x10": the degrees are not a plain decimal number (digits, at most one point))"},
      {{"locator", "1.2.3", "0"},
       1,
       R"("1.2.3": the degrees are not a plain decimal number (digits, at most one point))"},
      {{"locator", ".", "0"},
       1,
       R"(".": the degrees are not a plain decimal number (digits, at most one point))"},
      {{"locator", "10::5N", "0E"}, 1, R"("10::5N": the minutes are missing)"},
      {{"locator", "37.5:30N", "0E"},
       1,
       R"("37.5:30N": a decimal point only in the last part given)"},
      {{"locator", "1:2:3:4N", "0E"}, 1, R"("1:2:3:4N": more than degrees, minutes and seconds)"},
      {{"locator", "-37:30", "0"},
       1,
       R"("-37:30": minutes and seconds need a hemisphere letter after them)"},
      {{"locator", "-37N", "0"}, 1, R"("-37N": a sign or a hemisphere letter, not both)"},
      {{"locator", "37E", "0"}, 1, R"("37E": a latitude takes N or S, not E)"},
      {{"locator", "0", "37N"}, 1, R"("37N": a longitude takes E or W, not N)"},
      {{"locator", "37X", "0"}, 1, R"("37X": no hemisphere letter X (N, S, E or W))"},
      {{"locator", "37,0,0"}, 1, R"("37,0,0": more than one comma)"},
      // A comma between digits may be a decimal comma or a separator; it is
      // taken for neither.
      {{"locator", "51,5", "0"}, 1, DecimalComma("51,5")},
      {{"locator", "51.5", "-0,1278"}, 1, DecimalComma("-0,1278")},
      {{"locator", "0,0"}, 1, DecimalComma("0,0")},
      {{"locator", "51:30,5N", "0E"}, 1, DecimalComma("51:30,5N")},
      {{"locator", "30'51\u00b0N", "0E"},
       1,
       R"("30'51\xc2\xb0N": degrees, minutes and seconds out of order)"},
      {{"locator", "51\u00b030x", "0"},
       1,
       R"("51\xc2\xb030x": no hemisphere letter X (N, S, E or W))"},
      {{"locator", "N51N", "0E"},
       1,
       R"("N51N": not a coordinate (degrees, minutes and seconds, then N, S, E or W))"},
      {{"locator", "37,"}, 1, R"("37,": the degrees are missing)"},
      {{"locator", "0.000000000000000000001", "0"},
       1,
       R"("0.000000000000000000001": the degrees have more than 20 decimal places)"},
      {{"path", ""}, 1, R"("": an empty argument)"},
      {{"path", "JJ00", std::string(200, '1')},
       1,
       R"("1111111111111111111111111111111111111111...": longer than 160 characters)"},
  };
  for (const ErrorCase& c : cases) {
    const Outcome outcome = RunWords(c.words);
    EXPECT_EQ(outcome.status, c.status) << c.message;
    EXPECT_EQ(outcome.err, "qthgrids: " + c.message + "\n");
    EXPECT_EQ(outcome.out, "") << c.message;
  }
}

// A request for help wins over whatever else is on the line, even an unknown option that alone
// would give status 2.
TEST(CommandLine, HelpAndVersion) {
  for (const char* line : {"--help", "-h", "path JJ00 --help", "--bogus --help"}) {
    const Outcome help = RunLine(line);
    EXPECT_EQ(help.status, 0) << line;
    EXPECT_EQ(help.err, "") << line;
    // Just these fragments are required, so the rest of the help text can be reworded without
    // touching the test.
    for (const char* part :
         {"qthgrids locator LAT LON [--length 4|6|8|10]", "qthgrids position LOCATOR",
          "qthgrids path [FROM] TO", "37:48:30.5S", "--format=tsv", "--format=json",
          "Exit status:", "  2  the command line itself was wrong"})
      EXPECT_NE(help.out.find(part), std::string::npos) << line << ": " << part;
  }
  const Outcome version = RunLine("--version");
  EXPECT_EQ(version.status, 0);
  // QTH_VERSION is joined to the literals around it at compile time, so the build has to define it
  // as a quoted string.
  EXPECT_EQ(version.out, "qthgrids " QTH_VERSION "\n");
  EXPECT_EQ(version.err, "");
}

// Comments and blank lines give nothing; a bad line gives an error line in
// its place and a message naming it; the rest goes on; the status says.
TEST(Batch, BadLineInTheMiddle) {
  const std::string input =
      "# the night's log\n"
      "51:30N 0E 40:42N 74W # New York, 20 m\n"
      "\n"
      "  JJ00 FN2O\n"
      "37\u00b048'S, 144\u00b058'E 51:30N,0E\t#\r\n"
      "  # done\n"
      "jj00\tio91wm";
  const Outcome text = RunLine("path -", input);
  EXPECT_EQ(text.status, 1);
  // The error takes the place of the answer in the output, so the four output lines still match
  // the four queries in order.
  EXPECT_EQ(text.out,
            "JO01AM to FN30AQ: short path 5594.5 km, long path 34437.5 km, bearing 288.0 degrees, "
            "long-path bearing 108.0 degrees\n"
            "error: line 4: \"FN2O\": character 4 must be a digit 0 to 9\n"
            "QF22LE to JO01AM: short path 16888.5 km, long path 23159.9 km, bearing 310.0 degrees, "
            "long-path bearing 130.0 "
            "degrees\n"
            "JJ00 to IO91WM: short path 5654.9 km, long path 34419.3 km, bearing 359.0 degrees, "
            "long-path bearing 179.0 degrees\n");
  // The same message as in the output, with the program's name where the output has the word
  // error.
  EXPECT_EQ(text.err, "qthgrids: line 4: \"FN2O\": character 4 must be a digit 0 to 9\n");

  const Outcome json = RunLine("--format=json path -", input);
  EXPECT_EQ(json.status, 1);
  // The error object carries the line number as a number, and the quotes around FN2O are escaped
  // so that the line stays valid JSON.
  EXPECT_NE(
      json.out.find(
          "\n{\"line\": 4, \"error\": \"\\\"FN2O\\\": character 4 must be a digit 0 to 9\"}\n"),
      std::string::npos)
      << json.out;
  const Outcome tsv = RunLine("--format=tsv path -", input);
  // The header comes before the first row. An error row then starts with the word error, followed
  // by the line number and the message, so a reader can tell it by its first column.
  EXPECT_EQ(tsv.out.substr(0, tsv.out.find('\n')),
            "from_locator\tto_locator\tshort_path_km\tlong_path_km\tbearing_deg\t"
            "long_path_bearing_deg");
  EXPECT_NE(tsv.out.find("\nerror\t4\t\"FN2O\": character 4 must be a digit 0 to 9\n"),
            std::string::npos);
}

// A batch or a log as Windows saves it reads as the same text: UTF-16 after
// its mark (PowerShell's > and Out-File), or ended by a DOS Ctrl+Z, after
// which nothing is read.
TEST(Batch, InputAsWindowsSavesIt) {
  const auto utf16 = [](std::string_view ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char ch : ascii) bytes += bigEndian ? std::string{'\0', ch} : std::string{ch, '\0'};
    return bytes;
  };
  const std::string batch = "IO91WM FN20\r\nJO01 QF22\r\n";
  const std::string log = "<ADIF_VER:5>3.1.4 <EOH>\r\n<CALL:4>W1AW <GRIDSQUARE:4>FN31 <EOR>\r\n";
  const struct {
    const char* command;
    std::string input, same;
  } cases[] = {
      {"path -", utf16(batch, false), batch},
      {"path - --format=tsv", utf16(batch, true), batch},
      {"path -", batch + "\x1a", batch},
      {"path -", batch + "\x1aJJ00\n", batch},
      {"path -", "IO91WM FN20\r\nJO01 QF22\x1a", batch},
      {"adif --from IO91WM", utf16(log, false), "\xEF\xBB\xBF" + log},
  };
  for (const auto& c : cases) {
    const Outcome outcome = RunLine(c.command, c.input), same = RunLine(c.command, c.same);
    EXPECT_EQ(same.status, 0) << c.command;
    EXPECT_EQ(outcome.status, 0) << c.command << "\n" << outcome.err;
    EXPECT_EQ(outcome.out, same.out) << c.command;
    EXPECT_EQ(outcome.err, same.err) << c.command;
  }
}

TEST(Batch, EveryCommandAndItsErrors) {
  // The length given once applies to every line. The last line also pins the order of a comma
  // pair, latitude first: -0.1,51.5 is just south of the equator, hence LI59SV06.
  const Outcome locators = RunLine("locator - --length 8", "37.1 -80.1\n91 0\n-0.1,51.5\n");
  EXPECT_EQ(locators.status, 1);
  EXPECT_EQ(locators.out,
            "EM97WC84\nerror: line 2: \"91\": the latitude is above 90 degrees\nLI59SV06\n");
  // A second locator is a usage error with status 2 on the command line, but here it spoils just
  // its own line, and the query after the blank line is still answered.
  const Outcome positions = RunLine("position -", "JJ00\nJJ00 FN20\n\nqf22me\n");
  EXPECT_EQ(positions.out,
            "0.5 1  0 30 0 N  1 0 0 E\n"
            "error: line 2: \"FN20\": position takes one locator\n"
            "-37.8125 145.041667  37 48 45 S  145 2 30 E\n");
  // The same place twice is a normal row with two empty bearing columns, while the error row below
  // it has three columns instead of six.
  const Outcome paths = RunLine("path - --units=mi --format=tsv", "0 0 0S 0W\nJJ00 FN2\n");
  EXPECT_EQ(paths.out,
            "from_locator\tto_locator\tshort_path_mi\tlong_path_mi\tbearing_deg\t"
            "long_path_bearing_deg\n"
            "JJ00AA\tJJ00AA\t0.0\t24901.0\t\t\n"
            "error\t2\t\"FN2\": a locator has 4, 6, 8 or 10 characters, not 3\n");
}

// The first half of a path is kept for the last few homes: homes taken in
// turn, more of them than are kept, and back to an early one, each line
// gives what it gives alone.
TEST(Batch, HomesInTurnAnswerAsAlone) {
  const char* homes[] = {"JO01AM", "FN30AQ", "QF22LE", "JJ00", "PM95VQ", "KP20LE"};
  std::string input, expected;
  for (int round = 0; round < 3; ++round)
    for (int i = 0; i < 6; ++i) {
      const std::string line = std::string(homes[(i * (round + 1)) % 6]) + " " + homes[5 - i];
      input += line + "\n";
      expected += RunLine("path " + line).out;
    }
  const Outcome batch = RunLine("path -", input);
  EXPECT_EQ(batch.status, 0) << batch.err;
  EXPECT_EQ(batch.out, expected);
}

// The forms most batch lines take, four plain decimal degrees or two
// locators, near and past every limit, each line as its own query gives it.
TEST(Batch, PlainLinesAnswerAsAlone) {
  std::mt19937 random(20270104);
  const auto number = [&random](int whole) {
    std::string text = std::string("-+ ").substr(random() % 3, 1);
    if (text == " ") text.clear();
    const int pick = static_cast<int>(random() % 8);
    if (pick == 0) return text + (whole == 90 ? "90" : "180");
    if (pick == 1) return text + (whole == 90 ? "89.99999999" : "179.999999999999");
    for (int d = static_cast<int>(random() % 4); d > 0; --d)
      text += static_cast<char>('0' + random() % 10);
    text += '.';
    for (int d = static_cast<int>(random() % 17); d > 0; --d)
      text += static_cast<char>('0' + random() % 10);
    return text;
  };
  const auto locator = [&random] {
    std::string text;
    const std::size_t length = 4 + 2 * (random() % 4) - (random() % 9 == 0 ? 1 : 0);
    for (std::size_t at = 0; at < length; ++at) {
      const LocatorLevel& level = LocatorLevels[std::min<std::size_t>(at / 2, 4)];
      const int span = level.digits + (random() % 12 == 0 ? 1 : 0);
      char ch = static_cast<char>(level.base + random() % static_cast<unsigned>(span));
      if (level.base == 'A' && random() % 2 == 0) ch = static_cast<char>(ch - 'A' + 'a');
      text += ch;
    }
    return text;
  };
  for (const char* options : {"", " --units=nmi", " --format=json"}) {
    std::string input, expected;
    for (int line = 1; line <= 600; ++line) {
      const std::string query =
          line % 2 == 0 ? locator() + " " + locator()
                        : number(90) + " " + number(180) + "\t" + number(90) + " " + number(180);
      input += query + "\n";
      const Outcome alone = RunLine("path" + std::string(options) + " " + query);
      if (alone.status == 0) {
        expected += alone.out;
        continue;
      }
      const std::string message = alone.err.substr(sizeof "qthgrids: " - 1);
      if (std::string(options) != " --format=json") {
        expected += "error: line " + std::to_string(line) + ": " + message;
        continue;
      }
      std::string escaped;
      for (char ch : message.substr(0, message.size() - 1))
        escaped += ch == '"' || ch == '\\' ? std::string{'\\', ch} : std::string{ch};
      expected += "{\"line\": " + std::to_string(line) + ", \"error\": \"" + escaped + "\"}\n";
    }
    const Outcome batch = RunLine("path -" + std::string(options), input);
    EXPECT_EQ(batch.out, expected) << options;
  }
}

TEST(Batch, EmptyInputAndOverlongLines) {
  // No input is no queries, which counts as success and prints nothing in text form.
  EXPECT_EQ(RunLine("path -", "").out, "");
  EXPECT_EQ(RunLine("path -", "").status, 0);
  // With tsv the header is written even when no line holds a query, so a reader can count on
  // finding it.
  EXPECT_EQ(RunLine("path - --format=tsv", "# nothing\n").out,
            "from_locator\tto_locator\tshort_path_km\tlong_path_km\tbearing_deg\t"
            "long_path_bearing_deg\n");
  // The rest of an overlong line has to be skipped up to its line feed; otherwise the leftover
  // digits would be read as another query and the answer for 0 0 would not come second.
  const Outcome overlong = RunLine("locator -", std::string(5000, '1') + "\n0 0\n");
  EXPECT_EQ(overlong.out, "error: line 1: longer than 4096 characters\nJJ00AA\n");
  EXPECT_EQ(overlong.status, 1);
}

// Every line past the cap is refused, whatever it holds; the CR of CR LF
// and a byte-order mark before the first line are not counted.
TEST(Batch, OverlongLinesWhateverTheyHold) {
  // Three characters and 4093 blanks, exactly the 4096 allowed, so one more blank tips the line
  // over.
  const std::string atCap = "0 0" + std::string(4096 - 3, ' ');
  struct Case {
    std::string input;
    const char* out;
  };
  // The first row hides a valid query behind 4096 blanks: it must be refused, not taken for a
  // blank line or cut to one. The rows at the cap pass with LF and with CR LF, and fail with one
  // blank more. The byte-order mark would add three bytes to a full line if it were counted, and
  // in the last row it would keep the # from being seen as the start of a comment.
  const Case cases[] = {
      {std::string(4096, ' ') + "0 0\n", "error: line 1: longer than 4096 characters\n"},
      {std::string(5000, '\t') + "\n", "error: line 1: longer than 4096 characters\n"},
      {"# " + std::string(5000, 'x') + "\n", "error: line 1: longer than 4096 characters\n"},
      {atCap + "\n", "JJ00AA\n"},
      {atCap + "\r\n", "JJ00AA\n"},
      {atCap + " \r\n", "error: line 1: longer than 4096 characters\n"},
      {"\xEF\xBB\xBF" + atCap + "\r\n0 0", "JJ00AA\nJJ00AA\n"},
      {"\xEF\xBB\xBF# a file an editor marked\n", ""},
  };
  for (const Case& c : cases) {
    const Outcome outcome = RunLine("locator -", c.input);
    EXPECT_EQ(outcome.out, c.out) << c.input.size();
    // The expected status is derived from the expected output, 1 when that begins with an error. A
    // new row whose error follows a good line would need this changed.
    EXPECT_EQ(outcome.status, std::string(c.out).find("error") == 0 ? 1 : 0) << c.input.size();
  }
}

// Lines are read in pieces and handed to the threads whole: a line, its CR
// LF, a line too long or a Ctrl+Z across the edge of a piece (at 10 KiB,
// 64 KiB and a byte or two either side) answers as it does anywhere else,
// numbered as one line after another, with one thread or several.
TEST(Batch, LinesAcrossTheEdgesOfWhatIsRead) {
  const std::string tooLong = "error: line @: longer than 4096 characters\n";
  const std::string overlong = std::string(4100, '1');
  struct Case {
    std::string line;  // from the edge less a few bytes, line @ on
    std::string out;   // the answers from line @ on
  };
  const Case cases[] = {
      {"0 0\r\n1 1\n", "JJ00AA\nJJ01MA\n"},
      {"  \t 1 1  \r\n\r\n0 0", "JJ01MA\nJJ00AA\n"},
      {overlong + "\r\n1 1\n", tooLong + "JJ01MA\n"},
      {std::string(70000, ' ') + "\n1 1\n", tooLong + "JJ01MA\n"},
      {"1 1\x1a\n0 0\n", "JJ01MA\n"},
      {"1 1\r\n\x1a"
       "0 0\n",
       "JJ01MA\n"},
      {overlong + "\x1a\n1 1\n", tooLong + "JJ01MA\n"},
  };
  for (const std::size_t edge : {std::size_t{10 * 1024}, std::size_t{64 * 1024}}) {
    for (std::size_t before = 1; before <= 6; ++before) {
      // A query after the byte-order mark, then comments and a blank line
      // up to the edge less `before`.
      const std::size_t rest = edge - before - 7, comments = (rest - 1) / 2;
      std::string start =
          "\xEF\xBB\xBF"
          "0 0\n";
      for (std::size_t i = 0; i < comments; ++i) start += "#\n";
      start += std::string((rest - 1) % 2, ' ') + "\n";
      const std::string number = std::to_string(comments + 3);
      for (const Case& c : cases) {
        std::string out = c.out;
        if (const std::size_t at = out.find('@'); at != std::string::npos)
          out.replace(at, 1, number);
        for (const char* jobs : {"--jobs 1", "--jobs 4"}) {
          const Outcome outcome = RunLine(std::string(jobs) + " locator -", start + c.line);
          EXPECT_EQ(outcome.out, "JJ00AA\n" + out) << edge << " " << before << " " << c.line;
        }
      }
    }
  }
}

// A file name with characters outside ASCII is named the same way in every
// message: a log that cannot be opened, an output that cannot be made.
TEST(Batch, FileNamesAlikeInEveryMessage) {
  ScratchDirectory scratch;
  std::ofstream("log.adi", std::ios::binary) << "<EOH><CALL:4>W1AW <EOR>";
  const Outcome input = RunWords({"adif", "n\u00f6ne.adi"});
  const Outcome output = RunWords({"adif", "log.adi", "-o", "n\u00f6-dir/new.adi"});
  for (const Outcome& outcome : {input, output}) {
    EXPECT_EQ(outcome.status, 1) << outcome.err;
    EXPECT_EQ(outcome.err.rfind("qthgrids: \"n\\xc3\\xb6", 0), 0u) << outcome.err;
  }
}

// A home station written by the store screen, in the test's own directory.
class HomeStationFile : public ::testing::Test {
 protected:
  // Replaces the whole file under its relative name, so it lands in the scratch directory. Binary
  // mode keeps the line ends as given, and the stream closes at the end of the statement, before a
  // command reads the file.
  void Write(const std::string& bytes) {
    std::ofstream(HomeStationFileName, std::ios::binary) << bytes;
  }
  // Returns the file byte for byte, to show that a command left it alone.
  std::string Contents() {
    std::ifstream file(HomeStationFileName, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
  }
  static HomeStation Melbourne() { return {true, 37, 48, 0, "S", 144, 58, 0, "E", "QF22LE"}; }
  // Built anew for each test and gone after it, so a file stored by one test is never seen by
  // another. Its constructor changes the current directory, which has to happen before Write or a
  // command runs.
  ScratchDirectory scratch;
};

TEST_F(HomeStationFile, OneStationIsReachedFromTheStoredHome) {
  // A file written by hand with plain line feeds holds the same station.
  std::string lineFeeds = HomeStationFileText(Melbourne());
  // Searches again from the start after each erased CR and ends when none is left.
  for (std::size_t at; (at = lineFeeds.find('\r')) != std::string::npos;) lineFeeds.erase(at, 1);
  Write(lineFeeds);
  const std::string fromMelbourne =
      "QF22LE to JO01AM: short path 16888.5 km, long path 23159.9 km, bearing 310.0 degrees, "
      "long-path bearing 130.0 degrees";
  // The one station given is the destination; the stored one is the start, as the order of the
  // locators shows.
  EXPECT_EQ(RunLine("path 51:30N 0E").out, fromMelbourne + "\n");
  Write(HomeStationFileText(Melbourne()));
  EXPECT_EQ(RunLine("path 51:30N 0E").out, fromMelbourne + "\n");
  // The home station fills in for each line that gives one station. The middle line gives two, and
  // its start must come from the line itself.
  const Outcome batch = RunLine("path -", "51:30N 0E\n0 0 0 45\nJO01AM\n");
  EXPECT_EQ(batch.status, 0);
  EXPECT_EQ(batch.out.substr(0, batch.out.find('\n')), fromMelbourne);
  EXPECT_NE(batch.out.find("\nJJ00AA to LJ20MA: short path 5009.3 km"), std::string::npos);
  // The stored station typed again is the same place, as on the screen.
  const Outcome same = RunLine("path 37:48S 144:58E");
  EXPECT_EQ(same.status, 0);
  EXPECT_EQ(same.out,
            "QF22LE to QF22LE: short path 0.0 km, long path 40048.4 km, no bearing: the same "
            "place\n");
}

TEST_F(HomeStationFile, NoneKnownFailsAndLeavesTheDirectoryAsItWas) {
  const Outcome absent = RunLine("path JJ00");
  EXPECT_EQ(absent.status, 1);
  EXPECT_EQ(absent.err,
            "qthgrids: no home station: there is no QTHGR30.DAT in this directory; give both "
            "stations, or store yours with option 5 of the full screen (qthgrids alone)\n");
  EXPECT_TRUE(std::filesystem::is_empty(scratch.path()));

  Write("");
  EXPECT_EQ(RunLine("path JJ00").err,
            "qthgrids: no home station: no home station is stored in QTHGR30.DAT; give both "
            "stations, or store yours with option 5 of the full screen (qthgrids alone)\n");
  const std::string cutShort = HomeStationFileText(Melbourne()).substr(0, 60);
  Write(cutShort);
  const Outcome corrupt = RunLine("path -", "JJ00\nJJ00 FN20\n");
  EXPECT_EQ(corrupt.status, 1);
  EXPECT_EQ(corrupt.err,
            "qthgrids: line 1: no home station: QTHGR30.DAT holds no usable home station; give "
            "both stations, or store yours with option 5 of the full screen (qthgrids alone)\n");
  EXPECT_NE(corrupt.out.find("\nJJ00 to FN20: "), std::string::npos);
  EXPECT_EQ(Contents(), cutShort);

  std::filesystem::remove(HomeStationFileName);
  std::filesystem::create_directory(HomeStationFileName);
  EXPECT_EQ(RunLine("path JJ00").err,
            "qthgrids: no home station: QTHGR30.DAT is not a regular file; give both stations, or "
            "store yours with option 5 of the full "
            "screen (qthgrids alone)\n");
}

}  // namespace
}  // namespace qth
