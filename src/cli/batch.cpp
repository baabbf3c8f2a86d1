#include <algorithm>
#include <atomic>
#include <cstdint>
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
// Whole lines handed to a thread at a time, about this many bytes of them:
// enough to outweigh the handing over, few enough that a chunk's lines and
// its output stay in the cache of the core that works them and on their way
// out, and that one thread holds the memory of a thousand lines for ten
// million.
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

// The newlines in the text, eight bytes at a time: a byte of the word is
// zero where it was a newline, and each zero byte, alone, leaves its top bit
// clear after adding 0x7F to its low seven bits and or-ing the byte back;
// those bits, one a byte, are summed into the top byte by a multiply.
long CountNewlines(std::string_view text) {
  constexpr std::uint64_t Ones = 0x0101010101010101, Low = 0x7F * Ones, High = 0x80 * Ones;
  long count = 0;
  std::size_t at = 0;
  for (; at + 8 <= text.size(); at += 8) {
    std::uint64_t word;
    std::memcpy(&word, text.data() + at, 8);
    word ^= '\n' * Ones;
    const std::uint64_t zeros = ~(((word & Low) + Low) | word) & High;
    count += static_cast<long>(((zeros >> 7) * Ones) >> 56);
  }
  for (; at < text.size(); ++at) count += text[at] == '\n' ? 1 : 0;
  return count;
}

// The room a line is held in: the longest line, its CR, and on the first
// line the byte-order mark; a line longer than that is cut at one byte
// more, enough to tell it is too long.
std::size_t RoomFor(bool first) {
  return MostLineLength + 1 + (first ? ByteOrderMark.size() : 0);
}

// Whole lines from the input, block by block, each ended by its newline
// (the last perhaps not), for a thread to split; the part of a line read
// so far waits for the rest. A line longer than its room is held to one
// byte more and the rest of it skipped, so that memory stays the same
// whatever the input. A DOS end-of-file mark, Ctrl+Z, within a line's room
// ends the input where it stands: the text before it on its line is the
// last, and nothing after it is read.
class BlockReader {
 public:
  explicit BlockReader(InputSource& input) : input_(input) {}

  // Lines appended to `text` from at most `most` bytes read; false at the
  // end of the input, the last line, unended, appended.
  bool Next(std::string& text, std::size_t most) {
    if (ended_) return false;
    std::string_view bytes = input_.Take(most);
    if (bytes.empty()) {
      ended_ = true;
      text += partial_;
      return false;
    }
    const bool stopped = CutAtEndOfFile(bytes);
    const char* next = bytes.data();
    const char* const end = next + bytes.size();
    if (const auto* newline = static_cast<const char*>(std::memchr(next, '\n', bytes.size()))) {
      Hold(next, newline);
      text.append(partial_).append(1, '\n');
      partial_.clear();
      held_ = 0;
      first_ = false;
      next = newline + 1;
      if (const char* last = LastNewline(next, end); last != nullptr) {
        text.append(next, last + 1);
        next = last + 1;
      }
    }
    Hold(next, end);
    if (stopped) {
      ended_ = atMark_ = true;
      text += partial_;
      input_.Stop();
      return false;
    }
    return true;
  }
  // Whether the input ended at a Ctrl+Z.
  bool AtMark() const { return atMark_; }

 private:
  static const char* LastNewline(const char* from, const char* end) {
    for (const char* at = end; at != from; --at) {
      if (at[-1] == '\n') return at - 1;
    }
    return nullptr;
  }

  // Whether the bytes hold a mark that ends the input, and if so the bytes
  // up to it. A mark past its line's room is part of a line too long.
  bool CutAtEndOfFile(std::string_view& bytes) const {
    std::size_t from = 0;
    for (;;) {
      const std::size_t mark = bytes.find(DosEndOfFile, from);
      if (mark == std::string_view::npos) return false;
      const std::size_t newline = bytes.rfind('\n', mark);
      const bool inPartial = newline == std::string_view::npos;
      const std::size_t at = inPartial ? held_ + mark : mark - newline - 1;
      if (at < RoomFor(inPartial && first_)) {
        bytes = bytes.substr(0, mark);
        return true;
      }
      from = mark + 1;
    }
  }

  // The bytes of the line read so far, up to its room and one byte more.
  void Hold(const char* from, const char* to) {
    const auto count = static_cast<std::size_t>(to - from);
    const std::size_t keep = RoomFor(first_) + 1;
    if (partial_.size() < keep) partial_.append(from, std::min(count, keep - partial_.size()));
    held_ += count;
  }

  InputSource& input_;
  bool first_ = true;
  bool ended_ = false;
  bool atMark_ = false;
  std::string partial_;
  std::size_t held_ = 0;  // the bytes of the line so far, kept or not
};

// Lines on their way to a thread, and what it made of them: the output, and
// each message with the place in the output before which it goes.
struct LineChunk {
  struct Line {
    long number;
    std::size_t begin, length;
    bool tooLong;
  };
  std::string text;  // whole lines, each ended by a newline but perhaps the last
  long firstNumber = 1;
  bool endsAtMark = false;  // the last line cut short by a Ctrl+Z, its CR kept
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
    endsAtMark = false;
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

// The chunk's lines, numbered from its first: a byte-order mark before the
// input's first line, and the CR of a CR LF, are not part of a line and do
// not count towards its length.
void SplitLines(LineChunk& chunk) {
  chunk.lines.clear();
  const std::string_view text = chunk.text;
  std::size_t begin = 0;
  long number = chunk.firstNumber;
  if (number == 1 && text.starts_with(ByteOrderMark)) begin = ByteOrderMark.size();
  while (begin < text.size()) {
    std::size_t end = text.find('\n', begin);
    const bool cut = end == std::string_view::npos && chunk.endsAtMark;
    if (end == std::string_view::npos) end = text.size();
    const std::size_t next = end + 1;
    if (end > begin && text[end - 1] == '\r' && !cut) --end;
    const std::size_t length = end - begin;
    chunk.lines.push_back({number++, begin, length, length > MostLineLength});
    begin = next;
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
        SplitLines(chunk);
        AnswerLines(chunk, *contexts[thread], *rooms[thread]);
      },
      deliver, chunkBytes * ChunksPerThread * static_cast<std::size_t>(jobs), ChunksPerThread);
  LineChunk chunk;
  long number = 1;
  const auto handOver = [&] {
    if (chunk.text.empty()) return;
    chunk.firstNumber = number;
    number += CountNewlines(chunk.text);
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
  BlockReader reader(input);
  // Read in pieces several to a chunk, and a chunk handed over before the
  // next piece would take it past its bytes, so that it holds no more than
  // those and the part of a line read before.
  const std::size_t piece = std::min(InputBlock, chunkBytes / 8);
  while (writing && reader.Next(chunk.text, piece)) {
    if (chunk.text.size() + piece > chunkBytes) handOver();
  }
  chunk.endsAtMark = reader.AtMark();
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
