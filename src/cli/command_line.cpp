#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>
#include <vector>

#include "cli_parts.h"

namespace qth {
namespace cli {
namespace {

// A batch line longer than this is refused and skipped, so that memory stays
// the same whatever the input.
constexpr std::size_t MostLineLength = 4096;
constexpr std::string_view ProgramName = "qthgrids";

constexpr std::string_view HelpText =
    R"(Maidenhead locators, distances and bearings for radio amateurs.

Usage:
  qthgrids                                the full-screen program
  qthgrids locator LAT LON [--length 4|6|8|10]
  qthgrids position LOCATOR
  qthgrids path [FROM] TO [--units km|mi|nmi]
  qthgrids --help | --version

Commands:
  locator    the locator of a position, 6 characters unless --length says
             otherwise
  position   the centre of a locator's square: signed decimal degrees, then
             degrees, minutes and seconds with the hemisphere
  path       the short path and the long path, and the great circle bearing
             from FROM to TO with the bearing the long way round, in whole
             degrees; without FROM, from the home station stored in
             QTHGR30.DAT in the current directory. Two stations in one place
             are 0.0 apart, the long path is once round the earth, and there
             is no bearing (null in JSON, an empty field in TSV)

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

Formats:
  --format=text   readable lines (the default)
  --format=tsv    tab-separated values, a header line first
  --format=json   one JSON object a line; an error line is
                  {"line": N, "error": "..."}

Exit status:
  0  every query answered
  1  a query could not be answered: a bad station, no home station stored,
     or a batch line that failed
  2  the command line itself was wrong
)";

// What the command line asks for, before any station is read.
struct Invocation {
  bool help = false, version = false;
  bool commandGiven = false;
  Options options;
  std::vector<std::string_view> words;
};

// An option begins with "--", or with "-" and a letter; a negative number
// is a coordinate, never an option.
bool IsOption(std::string_view word) {
  if (word.size() < 2 || word[0] != '-') return false;
  if (word[1] == '-') return true;
  const char ch = word[1];
  return ((ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z')) && !IsNonNumberWord(word);
}

Command ReadCommand(std::string_view word) {
  if (word == "locator") return Command::Locator;
  if (word == "position") return Command::Position;
  if (word == "path") return Command::Path;
  FailUsage(Quoted(word) + ": no such command (locator, position or path)");
}

Format ReadFormat(std::string_view value) {
  if (value == "text") return Format::Text;
  if (value == "tsv") return Format::Tsv;
  if (value == "json") return Format::Json;
  FailUsage(Quoted(value) + ": no such format (text, tsv or json)");
}

int ReadLength(std::string_view value) {
  for (int length : {4, 6, 8, 10})
    if (value == std::to_string(length)) return length;
  FailUsage(Quoted(value) + ": a locator length is 4, 6, 8 or 10");
}

// "--name=value" or "--name value".
std::string_view OptionValue(std::string_view name, std::string_view word, int argc,
                             const char* const* argv, int& i) {
  if (word.size() > name.size()) return word.substr(name.size() + 1);
  if (i + 1 >= argc) FailUsage(std::string(name) + " needs a value");
  return argv[++i];
}

bool OptionIs(std::string_view word, std::string_view name) {
  return word == name ||
         (word.starts_with(name) && word.size() > name.size() && word[name.size()] == '=');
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
  bool lengthGiven = false, unitGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (OptionIs(word, "--format")) {
      invocation.options.format = ReadFormat(OptionValue("--format", word, argc, argv, i));
    } else if (OptionIs(word, "--length")) {
      invocation.options.length = ReadLength(OptionValue("--length", word, argc, argv, i));
      lengthGiven = true;
    } else if (OptionIs(word, "--units")) {
      invocation.options.unit = ReadDistanceUnit(OptionValue("--units", word, argc, argv, i));
      unitGiven = true;
    } else if (IsOption(word)) {
      FailUsage(Quoted(word) + ": no such option (see qthgrids --help)");
    } else if (!invocation.commandGiven) {
      invocation.options.command = ReadCommand(word);
      invocation.commandGiven = true;
    } else {
      invocation.words.push_back(word);
    }
  }
  if (!invocation.commandGiven) FailUsage("no command given (locator, position or path)");
  if (lengthGiven && invocation.options.command != Command::Locator)
    FailUsage("--length belongs to the locator command");
  if (unitGiven && invocation.options.command != Command::Path)
    FailUsage("--units belongs to the path command");
  return invocation;
}

// Results gathered and written in blocks of about this size.
constexpr std::size_t OutputBlock = 64 * 1024;
// Input taken from the stream's buffer in pieces of at most this size.
constexpr std::size_t InputBlock = 64 * 1024;

// The batch's results, gathered and written in blocks rather than line by
// line.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out) : out_(out) { pending_.reserve(OutputBlock + 256); }
  // The line and its line end; false once the output has failed.
  bool Line(std::string_view line) {
    pending_.append(line).append(1, '\n');
    if (pending_.size() >= OutputBlock) WritePending();
    return static_cast<bool>(out_);
  }
  // Everything so far, on its way out at once.
  void Flush() {
    WritePending();
    out_.flush();
  }

 private:
  void WritePending() {
    out_.write(pending_.data(), static_cast<std::streamsize>(pending_.size()));
    pending_.clear();
  }

  std::ostream& out_;
  std::string pending_;
};

// Lines from a stream, holding no more than MostLineLength of any. Before a
// read that may have to wait, the results so far go out: a batch fed by
// hand answers each line as it comes, one fed from a file writes in blocks.
class LineReader {
 public:
  LineReader(std::istream& in, BlockWriter& out) : in_(in.rdbuf()), out_(out) {}

  // False at the end of the input, or when it could not be read (ReadError
  // says why). A line cut short is flagged.
  bool Next(std::string& text, bool& tooLong) {
    text.clear();
    tooLong = false;
    bool any = false;
    for (;;) {
      if (next_ == end_ && !Refill()) break;
      any = true;
      const auto* newline = static_cast<const char*>(std::memchr(next_, '\n', end_ - next_));
      const char* stop = newline != nullptr ? newline : end_;
      Keep(text, next_, static_cast<std::size_t>(stop - next_), tooLong);
      next_ = stop;
      if (newline != nullptr) {
        ++next_;
        break;
      }
    }
    if (!text.empty() && text.back() == '\r') text.pop_back();
    return any;
  }

  const std::string& ReadError() const { return readError_; }

 private:
  static void Keep(std::string& text, const char* from, std::size_t count, bool& tooLong) {
    const std::size_t room = MostLineLength - std::min(text.size(), MostLineLength);
    if (count > room) tooLong = true;
    text.append(from, std::min(count, room));
  }

  // What the stream holds now, or, when that is nothing, what one read
  // brings once the results so far are out. False at the end of the input.
  // A file stream throws when the read itself fails (a directory, a
  // terminal gone): the input ends there, and the answers so far still go.
  bool Refill() {
    try {
      return RefillFromStream();
    } catch (const std::ios_base::failure& failure) {
      readError_ = failure.code().message();
      return false;
    }
  }

  bool RefillFromStream() {
    if (in_ == nullptr) return false;
    std::streamsize ready = in_->in_avail();
    if (ready <= 0) {
      out_.Flush();
      if (in_->sgetc() == std::char_traits<char>::eof()) return false;
      ready = std::max<std::streamsize>(in_->in_avail(), 1);
    }
    const auto count =
        static_cast<std::streamsize>(std::min(static_cast<std::size_t>(ready), buffer_.size()));
    next_ = buffer_.data();
    end_ = next_ + in_->sgetn(buffer_.data(), count);
    return next_ != end_;
  }

  std::streambuf* in_;
  BlockWriter& out_;
  std::string readError_;
  std::vector<char> buffer_ = std::vector<char>(InputBlock);
  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// A word that begins with # begins a comment, to the end of the line.
void SplitWords(std::string_view text, std::vector<std::string_view>& words) {
  words.clear();
  std::size_t i = 0;
  while (i < text.size()) {
    if (IsBlank(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == '#') return;
    const std::size_t start = i;
    while (i < text.size() && !IsBlank(text[i])) ++i;
    words.push_back(text.substr(start, i - start));
  }
}

void WriteMessage(std::ostream& err, std::string_view message) {
  err << ProgramName << ": " << message << '\n';
}

bool Written(std::ostream& out, std::ostream& err) {
  out.flush();
  if (out) return true;
  WriteMessage(err, "standard output: write error");
  return false;
}

int RunBatch(const Options& options, std::istream& in, std::ostream& out, std::ostream& err) {
  if (options.format == Format::Tsv) out << TsvHeader(options) << '\n';
  QueryContext context(options);
  BlockWriter writer(out);
  LineReader reader(in, writer);
  std::string text, line;
  std::vector<std::string_view> words;
  bool tooLong = false, failed = false;
  for (long number = 1; reader.Next(text, tooLong); ++number) {
    SplitWords(text, words);
    if (words.empty()) continue;
    line.clear();
    try {
      if (tooLong) FailQuery("longer than " + std::to_string(MostLineLength) + " characters");
      AnswerQuery(context, words, line);
    } catch (const CommandError& error) {
      failed = true;
      // The results before it go out first, so that output and messages
      // sent to one place stay in order.
      writer.Flush();
      WriteMessage(err, "line " + std::to_string(number) + ": " + error.message);
      line.clear();
      AppendErrorLine(options.format, number, error.message, line);
    }
    if (!writer.Line(line)) break;
  }
  writer.Flush();
  if (!Written(out, err)) return QueryStatus;
  if (!reader.ReadError().empty()) {
    WriteMessage(err, "standard input: " + reader.ReadError());
    return QueryStatus;
  }
  return failed ? QueryStatus : 0;
}

int RunOnce(const Options& options, std::span<const std::string_view> words, std::ostream& out) {
  QueryContext context(options);
  std::string line;
  AnswerQuery(context, words, line);
  if (options.format == Format::Tsv) out << TsvHeader(options) << '\n';
  out << line << '\n';
  return 0;
}

int Run(int argc, const char* const* argv, std::istream& in, std::ostream& out, std::ostream& err,
        NumberRoutes routes) {
  Invocation invocation = ReadInvocation(argc, argv);
  if (invocation.help) {
    out << HelpText;
    return Written(out, err) ? 0 : QueryStatus;
  }
  if (invocation.version) {
    out << ProgramName << ' ' << QTH_VERSION << '\n';
    return Written(out, err) ? 0 : QueryStatus;
  }
  invocation.options.routes = routes;
  const std::vector<std::string_view>& words = invocation.words;
  const bool batch = words.size() == 1 && words[0] == "-";
  if (!batch)
    for (std::string_view word : words)
      if (word == "-") FailUsage("\"-\": stands alone, in place of all the stations");
  if (batch) return RunBatch(invocation.options, in, out, err);
  const int status = RunOnce(invocation.options, words, out);
  return Written(out, err) ? status : QueryStatus;
}

}  // namespace
}  // namespace cli

int RunCommandLine(int argc, const char* const* argv, std::istream& in, std::ostream& out,
                   std::ostream& err, NumberRoutes routes) {
  try {
    return cli::Run(argc, argv, in, out, err, routes);
  } catch (const cli::CommandError& error) {
    cli::WriteMessage(err, error.message);
    return error.status;
  }
}

}  // namespace qth
