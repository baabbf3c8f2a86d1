#include <istream>
#include <ostream>
#include <vector>

#include "batch_parts.h"
#include "cli.h"
#include "logs.h"
#include "pipeline.h"
#include "turn.h"

namespace qth {
namespace cli {
namespace {

constexpr std::string_view HelpText =
    R"(Maidenhead locators, distances and bearings for radio amateurs.

Usage:
  qthgrids                                the full-screen program
  qthgrids locator LAT LON [--length 4|6|8|10] [--format=FORMAT]
  qthgrids position LOCATOR [--format=FORMAT]
  qthgrids path [FROM] TO [--units km|mi|nmi] [--format=FORMAT]
  qthgrids adif [FILE|-] [--from STATION] [--overwrite] [--fill-grids]
                [--keep-placeholders] [--units km|mi|nmi] [-o OUTPUT]
                [--format=FORMAT] [--jobs N]
  qthgrids contest [FILE|-] [--rules=NAME] [--from STATION] [--fix] [-o OUTPUT]
                [--format=FORMAT]
  qthgrids turn [FROM] TO [--long-path] [--rotator HOST[:PORT]]
                [--range=MIN:MAX] [--wait [--timeout SECONDS]]
  qthgrids --rotator HOST[:PORT] [--range=MIN:MAX]
                                          the full-screen program, its
                                          distance screens turning the
                                          antenna (T and L)
  qthgrids --help | --version

Commands:
  locator    the locator of a position, 6 characters unless --length says
             otherwise
  position   the centre of a locator's square: signed decimal degrees, then
             degrees, minutes and seconds with the hemisphere
  path       the short path and the long path, and the great circle bearing
             from FROM to TO with the bearing the long way round, in whole
             degrees; without FROM, from the home station stored in
             QTHGR30.DAT in the current directory, which option 5 of the
             full screen (qthgrids alone) stores. Two stations in one place
             are 0.0 apart, the long path is once round the earth, and there
             is no bearing (null in JSON, an empty field in TSV)
  adif       the distance of every contact in an ADIF log (.adi), FILE or
             standard input: the log again, every byte kept, with DISTANCE
             in km (the long path where ANT_PATH is L) added to each record
             that lacks one, and a summary on standard error. A record's
             path runs from MY_GRIDSQUARE, else MY_LAT/MY_LON, else --from,
             else the stored home station; to GRIDSQUARE, else LAT/LON. A
             station on a grid line or corner is the point its VUCC_GRIDS
             (MY_VUCC_GRIDS) share, unless its grid is finer; a
             LAT/LON inside the grid is used, one outside it is counted and
             the grid used. A record that cannot be computed is passed on
             unchanged, an empty DISTANCE filled. The summary counts why
             records got none, with their numbers, and gives the ODX
             overall and on each band, in --units (DISTANCE stays in km).
               --from STATION     the home station of records that name none
               --overwrite        replace the DISTANCE a record already has
               --fill-grids       add GRIDSQUARE where a record has only
                                  LAT/LON, and MY_GRIDSQUARE where the home
                                  side came from MY_LAT/MY_LON, --from or
                                  the stored home station
               --keep-placeholders
                                  take what logs write for no place, which
                                  gives no distance, as places: the grids
                                  JJ00, JJ00AA, AA00, AA00AA, RR73, and
                                  LAT/LON of 0 0 (RRR and 73 are then bad
                                  grids)
               -o OUTPUT          write to OUTPUT (- standard output), which
                                  is replaced only once the whole log is
                                  written (a pipe or a device is written
                                  through); never the input itself, the
                                  home station file or a read-only file
               --format=tsv|json  a line a contact instead of the log: call,
                                  date, time, band, mode, the locators, the
                                  paths and bearings (in --units); with
                                  json the summary too is one JSON object

  turn       turns the antenna to the bearing path gives, in whole degrees,
             through Hamlib's rotctld, and says so on standard output:
             "turning to 289.0 degrees, the short path to FN20, on
             127.0.0.1:4533". The elevation is kept as it is.
               --long-path        the long-path bearing instead
               --rotator HOST[:PORT]
                                  where rotctld listens: an IPv4 address,
                                  an IPv6 address in brackets or a host
                                  name; else $QTHGRIDS_ROTATOR, else
                                  127.0.0.1:4533 (the port 4533 unless
                                  given)
               --range=MIN:MAX    the azimuths the rotator turns between
                                  (-180:180, 0:450); else what rotctld's
                                  \dump_caps says, else 0:360. The bearing
                                  plus or minus 360 inside it is sent, the
                                  one nearer the antenna where two fit, and
                                  the line then names the bearing too:
                                  "turning to -71.0 degrees (bearing
                                  289.0), ..."
               --wait             wait until the antenna is within 2
                                  degrees, its azimuth on standard error
               --timeout SECONDS  the longest wait (120 unless given)

  contest    the points of every contact in a VHF contest log, EDI
             (REG1TEST) or ADIF, told apart by what it holds: a line a
             contact with its km, points and a note where it scores 0 or
             the log's claim differs, and on standard error the
             total against the claimed one, the ODX, the large squares and,
             for EDI, the header's claims against the computed ones. An
             ADIF contact runs from MY_GRIDSQUARE, else --from, else the
             stored home station, to GRIDSQUARE; its band is BAND or FREQ's.
               --rules=iaru-r1    one point per commenced km between the
                                  centres of the 6-character locators, 111.2
                                  km a degree of the sphere (the default)
               --rules=ellipse    the same on this program's short path
               --fix              the EDI log written back instead, with
                                  the rule's points and claimed-score lines
               -o OUTPUT          as for adif
               --format=tsv|json  the contact lines as a table

Units:
  --units=km      kilometres, as the full screen shows them (the default)
  --units=mi      statute miles of 1.609344 km
  --units=nmi     nautical miles of 1.852 km
  Miles are the kilometres shown, to 0.1 km, converted and rounded half up
  to 0.1.

Stations:
  A locator of 4, 6, 8 or 10 characters in either case stands for the centre
  of its square: JO01, io91wm, EM97WC84.
  A position is LAT LON (two words) or LAT,LON (one word). A coordinate is
  signed decimal degrees, north and east positive (51.5, -0.1275), or
  D[:M[:S]] followed by N, S, E or W (51:30N, 0:7:39W, 37:48:30.5S, 144.97E).
  Degrees go up to 90 or 180, minutes and seconds up to 59.99, and a decimal
  point may stand only in the last part given. A latitude of 90 degrees is
  taken as 89 degrees 59 minutes, as the full screen takes it.
  Positions are also read as maps and logs write them: 51.5074, -0.1278
  (a blank after the comma), with degree, minute and second signs
  (51°30'30"N, 51° 30.5′ N) and with the hemisphere first (N051 30.500).
  A position with blanks between its parts (40 42 51 N 74 0 21 W) is read
  where its words give no answer as they stand.
  A decimal comma (51,5) is refused: write 51.5.
  Examples:
    qthgrids locator 51:30N 0:7:39W
    qthgrids locator -37.8 144.9667 --length 8
    qthgrids position QF22me
    qthgrids path 51.5,-0.1275 FN20
    qthgrids path IO91WM

  A single - in place of the stations reads one query a line from standard
  input (the same words; blank lines skipped, and a word beginning with #
  begins a comment to the end of its line) and writes one line for each, in
  order, as it goes. A bad line gives an error line in its place and a
  message on standard error; the rest goes on.
  --jobs N spreads a batch, or adif, over N threads; the output is the same,
  in the same order.

Formats:
  --format=text   readable lines (the default)
  --format=tsv    tab-separated values, a header line first
  --format=json   one JSON object a line; an error line is
                  {"line": N, "error": "..."}

Exit status:
  0  every query answered
  1  a query could not be answered: a bad station, no home station stored,
     a batch line that failed, a log that is no ADIF or is cut short, or
     a contest log that cannot be read; or the rotator could not be
     reached, refused or did not arrive in time
  2  the command line itself was wrong
)";

// What the command line asks for, before any station is read.
struct Invocation {
  bool help = false, version = false;
  bool commandGiven = false;
  bool adif = false, contest = false;
  bool turn = false;
  int jobs = 1;
  Options options;
  logs::AdifOptions adifOptions;
  logs::ContestOptions contestOptions;
  TurnRequest turnRequest;
  // What is left once the options and the command are taken out: the stations, a lone "-" for a
  // batch, or adif's log.
  std::vector<std::string_view> words;
};

// An option begins with "--", or with "-" and a letter; a negative number
// is a coordinate, never an option.
bool IsOption(std::string_view word) {
  // A lone "-" is no option but a word, standing for standard input.
  if (word.size() < 2 || word[0] != '-') return false;
  if (word[1] == '-') return true;
  const char ch = word[1];
  // "-inf" and "-nan" begin like an option but go on as words, so that they are treated as a
  // coordinate and not as an unknown option. "-0.1278" has no letter after the sign and is a word
  // as well.
  return ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) && !IsNonNumberWord(word);
}

Command ReadCommand(std::string_view word) {
  if (word == "locator") return Command::Locator;
  if (word == "position") return Command::Position;
  if (word == "path") return Command::Path;
  FailUsage(Quoted(word) + ": no such command (locator, position, path, adif, contest or turn)");
}

Format ReadFormat(std::string_view value) {
  if (value == "text") return Format::Text;
  if (value == "tsv") return Format::Tsv;
  if (value == "json") return Format::Json;
  FailUsage(Quoted(value) + ": no such format (text, tsv or json)");
}

// Digits only: a sign, a blank or an empty value leaves jobs at 0, which the range check below
// refuses. Leading zeros do no harm, so "008" is 8.
int ReadJobs(std::string_view value) {
  int jobs = 0;
  for (char ch : value) {
    // The size is checked before the next digit is added, so a long number cannot overflow: jobs
    // is at most 256 when multiplied and so never passes 2569. For "25700", 257 is reached after
    // three digits and the fourth stops the loop.
    if (ch < '0' || ch > '9' || jobs > MostJobs) {
      jobs = 0;
      break;
    }
    jobs = jobs * 10 + (ch - '0');
  }
  if (jobs < 1 || jobs > MostJobs)
    FailUsage(Quoted(value) + ": --jobs takes a number of threads from 1 to " +
              std::to_string(MostJobs));
  return jobs;
}

int ReadLength(std::string_view value) {
  // Compared as text, so only the plain spelling passes: "8" is taken, "08" and "+8" are not.
  for (int length : {4, 6, 8, 10})
    if (value == std::to_string(length)) return length;
  FailUsage(Quoted(value) + ": a locator length is 4, 6, 8 or 10");
}

// "--name=value" or "--name value".
std::string_view OptionValue(std::string_view name, std::string_view word, int argc,
                             const char* const* argv, int& i) {
  // The caller has already matched the word to the name, so a longer word has "=" right after the
  // name: "--length=8" gives "8", and "--length=" gives an empty value, left for the caller to
  // judge.
  if (word.size() > name.size()) return word.substr(name.size() + 1);
  if (i + 1 >= argc) FailUsage(std::string(name) + " needs a value");
  // Moving i on makes the caller's loop skip the value, which would otherwise be read again as a
  // command or a station. The next word is taken whatever it looks like, even if it begins with
  // "-".
  return argv[++i];
}

// The "=" is looked for right after the name, so that "--formats" is not taken for "--format".
bool OptionIs(std::string_view word, std::string_view name) {
  return word == name ||
         (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=');
}

// The turn command takes its own options only.
Invocation ReadTurnInvocation(Invocation& invocation, bool otherOptionGiven) {
  TurnRequest& turn = invocation.turnRequest;
  if (otherOptionGiven)
    FailUsage("turn takes --long-path, --rotator, --range, --wait and --timeout only");
  if (turn.timeout && !turn.wait) FailUsage("--timeout belongs to --wait");
  turn.stations = invocation.words;
  return invocation;
}

// --help and --version answer whatever else stands beside them.
Invocation ReadInvocation(int argc, const char* const* argv) {
  Invocation invocation;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    invocation.help = invocation.help || word == "--help" || word == "-h";
    invocation.version = invocation.version || word == "--version";
  }
  if (invocation.help || invocation.version) return invocation;
  bool lengthGiven = false, unitGiven = false, jobsGiven = false, formatGiven = false;
  std::string_view adifOnly, contestOnly, turnOnly;
  TurnRequest& turn = invocation.turnRequest;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (OptionIs(word, "--format")) {
      invocation.options.format = ReadFormat(OptionValue("--format", word, argc, argv, i));
      formatGiven = true;
    } else if (OptionIs(word, "--length")) {
      invocation.options.length = ReadLength(OptionValue("--length", word, argc, argv, i));
      lengthGiven = true;
    } else if (OptionIs(word, "--units")) {
      invocation.options.unit = ReadDistanceUnit(OptionValue("--units", word, argc, argv, i));
      unitGiven = true;
    } else if (OptionIs(word, "--jobs")) {
      invocation.jobs = ReadJobs(OptionValue("--jobs", word, argc, argv, i));
      jobsGiven = true;
    } else if (OptionIs(word, "--from")) {
      SplitWords(OptionValue("--from", word, argc, argv, i), invocation.adifOptions.from);
      if (invocation.adifOptions.from.empty()) FailUsage("--from needs a station");
      adifOnly = "--from";
    } else if (word == "-o" || OptionIs(word, "--output")) {
      invocation.adifOptions.output =
          OptionValue(word == "-o" ? word : "--output", word, argc, argv, i);
      if (invocation.adifOptions.output.empty()) FailUsage("-o needs a file name");
      adifOnly = "-o";
    } else if (word == "--overwrite") {
      invocation.adifOptions.overwrite = true;
      adifOnly = "--overwrite";
    } else if (word == "--long-path" || word == "--wait") {
      (word == "--wait" ? turn.wait : turn.longPath) = true;
      turnOnly = word;
    } else if (OptionIs(word, "--rotator")) {
      turn.rotator = OptionValue("--rotator", word, argc, argv, i);
      turnOnly = "--rotator";
    } else if (OptionIs(word, "--range")) {
      turn.range = OptionValue("--range", word, argc, argv, i);
      turnOnly = "--range";
    } else if (OptionIs(word, "--timeout")) {
      turn.timeout = OptionValue("--timeout", word, argc, argv, i);
      turnOnly = "--timeout";
    } else if (word == "--keep-placeholders") {
      invocation.adifOptions.keepPlaceholders = true;
      adifOnly = "--keep-placeholders";
    } else if (word == "--fill-grids") {
      invocation.adifOptions.fillGrids = true;
      adifOnly = "--fill-grids";
    } else if (OptionIs(word, "--rules")) {
      invocation.contestOptions.rules = OptionValue("--rules", word, argc, argv, i);
      contestOnly = "--rules";
    } else if (word == "--fix") {
      invocation.contestOptions.fix = true;
      contestOnly = "--fix";
    } else if (IsOption(word)) {
      FailUsage(Quoted(word) + ": no such option (see qthgrids --help)");
    } else if (!invocation.commandGiven) {
      invocation.adif = word == "adif";
      invocation.turn = word == "turn";
      invocation.contest = word == "contest";
      if (!invocation.adif && !invocation.turn && !invocation.contest)
        invocation.options.command = ReadCommand(word);
      invocation.commandGiven = true;
    } else {
      invocation.words.push_back(word);
    }
  }
  if (!invocation.commandGiven)
    FailUsage("no command given (locator, position, path, adif, contest or turn)");
  const Options& options = invocation.options;
  if (invocation.turn)
    return ReadTurnInvocation(invocation, lengthGiven || unitGiven || jobsGiven || formatGiven);
  if (!turnOnly.empty()) FailUsage(std::string(turnOnly) + " belongs to the turn command");
  const bool log = invocation.adif || invocation.contest;
  if (lengthGiven && (log || options.command != Command::Locator))
    FailUsage("--length belongs to the locator command");
  if (invocation.adifOptions.fillGrids && options.format != Format::Text)
    FailUsage("--fill-grids writes into the log, not into its table (--format)");
  if (unitGiven && (invocation.contest || (!invocation.adif && options.command != Command::Path)))
    FailUsage("--units belongs to the path and adif commands");
  // A contest log takes its home (--from) and its output (-o) as adif does.
  const bool contestTakes = adifOnly == "--from" || adifOnly == "-o";
  if (!adifOnly.empty() && !invocation.adif && !(invocation.contest && contestTakes))
    FailUsage(std::string(adifOnly) + " belongs to the adif command");
  if (!contestOnly.empty() && !invocation.contest)
    FailUsage(std::string(contestOnly) + " belongs to the contest command");
  if (invocation.contestOptions.fix && formatGiven)
    FailUsage("--format belongs to the contact lines, which --fix writes the log in place of");
  const bool batch = invocation.words.size() == 1 && invocation.words[0] == "-";
  if (jobsGiven && (invocation.contest || (!invocation.adif && !batch)))
    FailUsage("--jobs belongs to a batch (-) and to the adif command");
  if (log) {
    if (invocation.words.size() > 1)
      FailUsage(Quoted(invocation.words[1]) + (invocation.adif ? ": adif" : ": contest") +
                " reads one log");
    if (!invocation.words.empty()) invocation.adifOptions.input = invocation.words[0];
  }
  if (invocation.contest) {
    logs::ContestOptions& contest = invocation.contestOptions;
    contest.input = invocation.adifOptions.input;
    contest.output = invocation.adifOptions.output;
    contest.from = invocation.adifOptions.from;
  }
  return invocation;
}

// Flushes first, because a failed write may show only when buffered output really goes out, as on
// a full disk. Without this the program could report success for output that was lost.
bool Written(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return true;
  WriteMessage(err, "standard output: write error");
  return false;
}

// The query is answered before anything is written, so one that fails leaves no header line behind
// on the output.
int RunOnce(const Options& options, std::span<const std::string_view> words, std::ostream& out) {
  QueryContext context(options);
  std::string line;
  AnswerQuery(context, words, line);
  if (options.format == Format::Tsv) out << TsvHeader(options) << '\n';
  out << line << '\n';
  return 0;
}

int Run(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
        Arithmetic arithmetic) {
  Invocation invocation = ReadInvocation(argc, argv);
  if (invocation.help) {
    out << HelpText;
    return Written(out, err) ? 0 : QueryStatus;
  }
  if (invocation.version) {
    out << ProgramName << ' ' << QTH_VERSION << '\n';
    return Written(out, err) ? 0 : QueryStatus;
  }
  invocation.options.arithmetic = arithmetic;
  if (invocation.turn) {
    invocation.turnRequest.arithmetic = arithmetic;
    return RunTurn(invocation.turnRequest, out, err);
  }
  if (invocation.adif)
    return logs::RunAdif(invocation.options, invocation.adifOptions, invocation.jobs, in, out, err);
  if (invocation.contest)
    return logs::RunContest(invocation.options, invocation.contestOptions, in, out, err);
  const std::vector<std::string_view>& words = invocation.words;
  const bool batch = words.size() == 1 && words[0] == "-";
  if (!batch)
    for (std::string_view word : words)
      if (word == "-") FailUsage("\"-\": stands alone, in place of all the stations");
  if (batch) return RunBatch(invocation.options, invocation.jobs, in, out, err);
  const int status = RunOnce(invocation.options, words, out);
  return Written(out, err) ? status : QueryStatus;
}

}  // namespace
}  // namespace cli

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, Arithmetic arithmetic) {
  try {
    return cli::Run(argc, argv, in, out, err, arithmetic);
  } catch (const CommandError& error) {
    WriteMessage(err, error.message);
    return error.status;
  }
}

}  // namespace qth
