#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <ostream>

#include "batch_parts.h"
#include "pipeline.h"

namespace qth::cli {
namespace {

// A batch line longer than this is refused and skipped, so that memory stays
// the same whatever the input.
constexpr std::size_t MostLineLength = 4096;
// Input taken from the read-ahead in pieces of at most this size.
constexpr std::size_t InputBlock = 64 * 1024;
// Lines handed to a thread at a time: at first enough to outweigh the
// handing over, then, as the input goes on coming, twice as many a chunk up
// to the most, so that a large input wakes the threads a few times less
// often than its lines; and no more than about this many bytes of them, so
// that long lines keep the bytes in flight as few as short ones: few
// enough that a chunk's lines and its output stay in the cache of the core
// that works them and on their way out, and that one thread holds the
// memory of a thousand lines for ten million.
constexpr std::size_t FirstChunkLines = 256;
constexpr std::size_t MostChunkLines = 8192;
constexpr std::size_t MostChunkBytes = 40 * 1024;
// Chunks held a thread: enough that a thread the system holds back for a
// few milliseconds stalls the others only once they have done every chunk
// after its own. Their bytes in flight, at most, whatever the number of
// threads.
constexpr std::size_t ChunksPerThread = 8;
constexpr std::size_t MostBatchBytesInFlight = 8 * 1024 * 1024;
constexpr char DosEndOfFile = '\x1a';

std::size_t ChunkBytesFor(int jobs) {
  if (jobs <= 1) return MostChunkBytes;
  // As many chunks as are held at most fit in the budget.
  return std::min(MostChunkBytes,
                  MostBatchBytesInFlight / (ChunksPerThread * static_cast<std::size_t>(jobs)));
}

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

// Lines from the input, holding no more than MostLineLength of any. A byte
// order mark before the first line, and the CR of a CR LF, are not part of
// the line and do not count towards its length.
class LineReader {
 public:
  explicit LineReader(InputSource& input) : input_(input) {}

  // The next line appended to `text`, `length` bytes; false at the end of
  // the input, `text` as it was. A line cut short is flagged. Reading more
  // may hand `text` on and leave it empty (see RunBatch), so the part of a
  // line read before is kept aside meanwhile.
  bool Next(std::string& text, std::size_t& length, bool& tooLong) {
    tooLong = false;
    length = 0;
    if (ended_) return false;
    // Room for the longest line, its CR, and on the first line the mark.
    const std::size_t room = MostLineLength + 1 + (first_ ? ByteOrderMark.size() : 0);
    bool any = false;
    for (;;) {
      if (next_ == end_) {
        partial_.assign(text, text.size() - length, length);
        text.resize(text.size() - length);
        const bool more = Refill();
        text += partial_;
        if (!more) break;
      }
      any = true;
      const auto* newline = static_cast<const char*>(std::memchr(next_, '\n', end_ - next_));
      const char* stop = newline != nullptr ? newline : end_;
      const auto count = static_cast<std::size_t>(stop - next_);
      if (length + count > room) tooLong = true;
      const std::size_t kept = std::min(count, room - std::min(room, length));
      text.append(next_, kept);
      length += kept;
      next_ = stop;
      if (newline != nullptr) {
        ++next_;
        break;
      }
    }
    const std::size_t start = text.size() - length;
    if (first_ && std::string_view(text).substr(start).starts_with(ByteOrderMark)) {
      text.erase(start, ByteOrderMark.size());
      length -= ByteOrderMark.size();
    }
    first_ = false;
    if (length > 0 && text.back() == '\r') {
      text.pop_back();
      --length;
    }
    if (length > MostLineLength) tooLong = true;
    // A DOS end-of-file mark, Ctrl+Z, ends the input where it stands: the
    // text before it on its line is the last, and nothing after it is read.
    if (const std::size_t mark = text.find(DosEndOfFile, start); mark != std::string::npos) {
      text.erase(mark);
      length = mark - start;
      ended_ = true;
      input_.Stop();
      return length > 0;
    }
    return any;
  }

 private:
  bool Refill() {
    next_ = buffer_.data();
    end_ = next_ + input_.Read(buffer_.data(), buffer_.size());
    return next_ != end_;
  }

  InputSource& input_;
  bool first_ = true;
  bool ended_ = false;
  std::vector<char> buffer_ = std::vector<char>(InputBlock);
  std::string partial_;
  const char* next_ = nullptr;
  const char* end_ = nullptr;
};

// Lines on their way to a thread, and what it made of them: the output, and
// each message with the place in the output before which it goes.
struct LineChunk {
  struct Line {
    long number;
    std::size_t begin, length;
    bool tooLong;
  };
  std::string text;
  std::vector<Line> lines;
  std::string output;
  std::vector<std::pair<std::size_t, std::string>> messages;
  bool failed = false;
  // Empty again, keeping the room it had.
  void Reset() {
    text.clear();
    lines.clear();
    output.clear();
    messages.clear();
    failed = false;
  }
};

// A line's error in place of its result, and its message.
void AppendError(LineChunk& chunk, long number, const std::string& message, Format format,
                 std::string& line) {
  chunk.failed = true;
  chunk.messages.emplace_back(chunk.output.size(),
                              "line " + std::to_string(number) + ": " + message);
  line.clear();
  AppendErrorLine(format, number, message, line);
}

std::string TooLong() {
  return "longer than " + std::to_string(MostLineLength) + " characters";
}

// A thread's room for a chunk's lines, kept from one chunk to the next: a
// chunk's worth is large enough that an allocator may map it afresh each
// time (Windows' does), every page of it then a fault and zeroed.
struct LineRoom {
  struct Answer {
    long number;
    std::optional<std::string> error;
  };
  std::vector<std::string_view> words;
  std::vector<PathQuery> queries;
  std::vector<Answer> answers;
};

// Path queries: the stations of every line first, then the paths of the
// chunk together, several at a time, then the lines in order.
void AnswerPathLines(LineChunk& chunk, QueryContext& context, LineRoom& room) {
  using Answer = LineRoom::Answer;
  std::vector<std::string_view>& words = room.words;
  std::vector<PathQuery>& queries = room.queries;
  std::vector<Answer>& answers = room.answers;
  queries.clear();
  answers.clear();
  for (const LineChunk::Line& each : chunk.lines) {
    const std::string_view text = std::string_view(chunk.text).substr(each.begin, each.length);
    if (!each.tooLong) {
      if (ReadPlainPathLine(context.options(), text, queries.emplace_back())) {
        answers.push_back({each.number, std::nullopt});
        continue;
      }
      queries.pop_back();
    }
    SplitWords(text, words);
    if (!each.tooLong && words.empty()) continue;
    try {
      if (each.tooLong) FailQuery(TooLong());
      queries.push_back(ReadPathStations(context, words));
      answers.push_back({each.number, std::nullopt});
    } catch (const CommandError& error) {
      answers.push_back({each.number, error.message});
    }
  }
  context.Paths(queries);
  std::string line;
  std::size_t next = 0;
  for (const Answer& answer : answers) {
    if (answer.error) {
      line.clear();
      AppendError(chunk, answer.number, *answer.error, context.options().format, line);
      chunk.output.append(line);
    } else {
      AppendPathAnswer(context.options(), queries[next++], chunk.output);
    }
    chunk.output.append(1, '\n');
  }
}

void AnswerLines(LineChunk& chunk, QueryContext& context, LineRoom& room) {
  if (context.options().command == Command::Path) return AnswerPathLines(chunk, context, room);
  std::vector<std::string_view>& words = room.words;
  std::string line;
  for (const LineChunk::Line& each : chunk.lines) {
    const std::string_view text = std::string_view(chunk.text).substr(each.begin, each.length);
    SplitWords(text, words);
    if (!each.tooLong && words.empty()) continue;
    line.clear();
    try {
      if (each.tooLong) FailQuery(TooLong());
      AnswerQuery(context, words, line);
    } catch (const CommandError& error) {
      AppendError(chunk, each.number, error.message, context.options().format, line);
    }
    chunk.output.append(line).append(1, '\n');
  }
}

}  // namespace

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

int RunBatch(const Options& options, int jobs, std::istream& in, std::ostream& out,
             std::ostream& err) {
  if (options.format == Format::Tsv) out << TsvHeader(options) << '\n';
  HomeStationOnce home;
  std::vector<std::unique_ptr<QueryContext>> contexts;
  std::vector<std::unique_ptr<LineRoom>> rooms;
  for (int i = 0; i < jobs; ++i) {
    contexts.push_back(std::make_unique<QueryContext>(options, &home));
    rooms.push_back(std::make_unique<LineRoom>());
  }
  BlockWriter writer(out);
  bool failed = false;
  std::atomic<bool> writing = true;
  const std::size_t chunkBytes = ChunkBytesFor(jobs);
  // The results before a message go out first, so that output and
  // messages sent to one place stay in order.
  const auto deliver = [&](LineChunk& done) {
    if (writing) {
      std::size_t from = 0;
      for (const auto& [at, message] : done.messages) {
        writer.Write(std::string_view(done.output).substr(from, at - from));
        writer.Flush();
        WriteMessage(err, message);
        from = at;
      }
      writing = writer.Write(std::string_view(done.output).substr(from));
      failed = failed || done.failed;
    }
    done.Reset();
  };
  OrderedWork<LineChunk> work(
      jobs,
      [&contexts, &rooms](LineChunk& chunk, int thread) {
        AnswerLines(chunk, *contexts[thread], *rooms[thread]);
      },
      deliver, chunkBytes * ChunksPerThread * static_cast<std::size_t>(jobs), ChunksPerThread);
  LineChunk chunk;
  std::size_t chunkLines = FirstChunkLines;
  const auto handOver = [&] {
    if (chunk.lines.empty()) return;
    if (chunk.lines.size() >= chunkLines) chunkLines = std::min(2 * chunkLines, MostChunkLines);
    const std::size_t weight = chunk.text.size();
    work.Submit(std::move(chunk), weight);
    // Chunks are used over and over, so that no thread allocates what
    // another frees.
    chunk = work.Spare();
  };
  InputSource input(in, [&] {
    handOver();
    work.Drain();
    writer.Flush();
  });
  LineReader reader(input);
  bool tooLong = false;
  std::size_t length = 0;
  for (long number = 1; writing && reader.Next(chunk.text, length, tooLong); ++number) {
    chunk.lines.push_back({number, chunk.text.size() - length, length, tooLong});
    if (chunk.lines.size() >= chunkLines || chunk.text.size() >= chunkBytes) handOver();
  }
  handOver();
  work.Drain();
  writer.Flush();
  if (!out.flush()) {
    WriteMessage(err, "standard output: write error");
    return QueryStatus;
  }
  if (!input.ReadError().empty()) {
    WriteMessage(err, "standard input: " + input.ReadError());
    return QueryStatus;
  }
  return failed ? QueryStatus : 0;
}

}  // namespace qth::cli
