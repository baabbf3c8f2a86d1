#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <istream>
#include <mutex>
#include <ostream>
#include <system_error>
#include <thread>

#include "batch_parts.h"
#include "ordered_work.h"

namespace qth::cli {
namespace {

// A batch line longer than this is refused and skipped, so that memory stays
// the same whatever the input.
constexpr std::size_t MostLineLength = 4096;
// Results gathered and written in blocks of about this size.
constexpr std::size_t OutputBlock = 64 * 1024;
// Input taken from the stream's buffer in pieces of at most this size.
constexpr std::size_t InputBlock = 64 * 1024;
// Lines handed to a thread at a time: enough to outweigh the handing over.
constexpr std::size_t ChunkLines = 256;
// Blocks read ahead of their use, at most.
constexpr std::size_t BlocksAhead = 4;
// Input that has not come within this is waited for with the results so
// far sent out: long enough for a file or a full pipe to keep up, short
// enough that nobody sees it.
constexpr auto PauseBeforeAnswering = std::chrono::milliseconds(2);
// A reading thread still reading after this, when the input is done with,
// waits on an input that may never come.
constexpr auto LongestWaitForReader = std::chrono::milliseconds(500);
// An input with nothing yet is looked at again after a pause that grows
// from the first to the longest, so that a pause in a feed costs little
// and a long wait little more.
constexpr auto FirstRetry = std::chrono::milliseconds(1);
constexpr auto LongestRetry = std::chrono::milliseconds(50);

bool IsBlank(char ch) {
  return ch == ' ' || ch == '\t';
}

bool WouldWait(const std::ios_base::failure& failure) {
  return failure.code() == std::errc::resource_unavailable_try_again ||
         failure.code() == std::errc::operation_would_block;
}

// Lines from the input, holding no more than MostLineLength of any. A byte
// order mark before the first line, and the CR of a CR LF, are not part of
// the line and do not count towards its length.
class LineReader {
 public:
  explicit LineReader(InputSource& input) : input_(input) {}

  // False at the end of the input. A line cut short is flagged.
  bool Next(std::string& text, bool& tooLong) {
    text.clear();
    tooLong = false;
    // Room for the longest line, its CR, and on the first line the mark.
    const std::size_t room = MostLineLength + 1 + (first_ ? ByteOrderMark.size() : 0);
    bool any = false;
    for (;;) {
      if (next_ == end_ && !Refill()) break;
      any = true;
      const auto* newline = static_cast<const char*>(std::memchr(next_, '\n', end_ - next_));
      const char* stop = newline != nullptr ? newline : end_;
      const auto count = static_cast<std::size_t>(stop - next_);
      if (text.size() + count > room) tooLong = true;
      text.append(next_, std::min(count, room - std::min(room, text.size())));
      next_ = stop;
      if (newline != nullptr) {
        ++next_;
        break;
      }
    }
    if (first_ && text.starts_with(ByteOrderMark)) text.erase(0, ByteOrderMark.size());
    first_ = false;
    if (!text.empty() && text.back() == '\r') text.pop_back();
    if (text.size() > MostLineLength) tooLong = true;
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
  std::vector<char> buffer_ = std::vector<char>(InputBlock);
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

void AnswerLines(LineChunk& chunk, QueryContext& context) {
  std::vector<std::string_view> words;
  std::string line;
  for (const LineChunk::Line& each : chunk.lines) {
    const std::string_view text = std::string_view(chunk.text).substr(each.begin, each.length);
    SplitWords(text, words);
    if (!each.tooLong && words.empty()) continue;
    line.clear();
    try {
      if (each.tooLong) FailQuery("longer than " + std::to_string(MostLineLength) + " characters");
      AnswerQuery(context, words, line);
    } catch (const CommandError& error) {
      chunk.failed = true;
      chunk.messages.emplace_back(chunk.output.size(),
                                  "line " + std::to_string(each.number) + ": " + error.message);
      line.clear();
      AppendErrorLine(context.options().format, each.number, error.message, line);
    }
    chunk.output.append(line).append(1, '\n');
  }
}

}  // namespace

void WriteMessage(std::ostream& err, std::string_view message) {
  err << ProgramName << ": " << message << '\n';
}

BlockWriter::BlockWriter(std::ostream& out) : out_(&out) {
  pending_.reserve(OutputBlock + 256);
}
BlockWriter::BlockWriter(std::function<bool(std::string_view)> sink) : sink_(std::move(sink)) {
  pending_.reserve(OutputBlock + 256);
}

bool BlockWriter::Write(std::string_view bytes) {
  // A block of its own goes out as it is, not copied on the way.
  if (pending_.empty() && bytes.size() >= OutputBlock) return WriteBytes(bytes);
  pending_.append(bytes);
  if (pending_.size() >= OutputBlock) WritePending();
  return !failed_;
}

bool BlockWriter::Line(std::string_view line) {
  pending_.append(line).append(1, '\n');
  if (pending_.size() >= OutputBlock) WritePending();
  return !failed_;
}

bool BlockWriter::Flush() {
  WritePending();
  if (out_ != nullptr && !failed_) failed_ = !out_->flush();
  return !failed_;
}

bool BlockWriter::WritePending() {
  if (!pending_.empty()) WriteBytes(pending_);
  pending_.clear();
  return !failed_;
}

bool BlockWriter::WriteBytes(std::string_view bytes) {
  if (failed_) return false;
  if (out_ != nullptr) {
    failed_ = !out_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  } else {
    failed_ = !sink_(bytes);
  }
  return !failed_;
}

struct InputSource::Ahead {
  std::streambuf* in;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> blocks;
  std::string error;
  bool ended = false, stop = false, finished = false;
};

namespace {

// What the stream can give now, or, when that is nothing, what one read
// brings, waiting for it; none at the end. The stream says how much it has
// without waiting: what its buffer holds, and past that what the system
// has ready (the rest of a file, what a pipe holds). A file stream throws
// when the read itself fails (a directory, a terminal gone); one with
// nothing yet to give, from a non-blocking descriptor, is asked again
// after a pause.
std::size_t ReadAhead(InputSource::Ahead& ahead, std::string& block) {
  auto pause = FirstRetry;
  for (;;) {
    try {
      std::streamsize ready = ahead.in->in_avail();
      if (ready <= 0) {
        if (ahead.in->sgetc() == std::char_traits<char>::eof()) return 0;
        ready = std::max<std::streamsize>(ahead.in->in_avail(), 1);
      }
      const auto count =
          static_cast<std::streamsize>(std::min(static_cast<std::size_t>(ready), block.size()));
      return static_cast<std::size_t>(ahead.in->sgetn(block.data(), count));
    } catch (const std::ios_base::failure& failure) {
      if (!WouldWait(failure)) {
        std::lock_guard lock(ahead.mutex);
        ahead.error = failure.code().message();
        return 0;
      }
    }
    {
      std::lock_guard lock(ahead.mutex);
      if (ahead.stop) return 0;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, LongestRetry);
  }
}

void ReadAll(std::shared_ptr<InputSource::Ahead> ahead) {
  for (;;) {
    std::string block(InputBlock, '\0');
    block.resize(ahead->in == nullptr ? 0 : ReadAhead(*ahead, block));
    std::unique_lock lock(ahead->mutex);
    if (block.empty() || ahead->stop) {
      ahead->ended = ahead->finished = true;
      ahead->changed.notify_all();
      return;
    }
    ahead->blocks.push_back(std::move(block));
    ahead->changed.notify_all();
    ahead->changed.wait(lock, [&] { return ahead->blocks.size() < BlocksAhead || ahead->stop; });
  }
}

}  // namespace

InputSource::InputSource(std::istream& in, std::function<void()> beforeWait)
    : ahead_(std::make_shared<Ahead>()), beforeWait_(std::move(beforeWait)) {
  ahead_->in = in.rdbuf();
  reader_ = std::thread(ReadAll, ahead_);
}

// A reading thread that waits on an input that never comes is left to the
// end of the program; any other is gone before its stream is.
InputSource::~InputSource() {
  Stop();
  std::unique_lock lock(ahead_->mutex);
  const bool finished =
      ahead_->changed.wait_for(lock, LongestWaitForReader, [this] { return ahead_->finished; });
  lock.unlock();
  if (finished) {
    reader_.join();
  } else {
    reader_.detach();
  }
}

void InputSource::Stop() {
  std::lock_guard lock(ahead_->mutex);
  ahead_->stop = true;
  ahead_->changed.notify_all();
}

std::size_t InputSource::Read(char* into, std::size_t most) {
  if (taken_ == block_.size()) {
    std::unique_lock lock(ahead_->mutex);
    const auto arrived = [this] {
      return !ahead_->blocks.empty() || ahead_->ended || ahead_->stop;
    };
    if (!ahead_->changed.wait_for(lock, PauseBeforeAnswering, arrived)) {
      lock.unlock();
      if (beforeWait_) beforeWait_();
      lock.lock();
      ahead_->changed.wait(lock, arrived);
    }
    if (ahead_->blocks.empty() || ahead_->stop) {
      readError_ = ahead_->error;
      return 0;
    }
    block_ = std::move(ahead_->blocks.front());
    ahead_->blocks.pop_front();
    taken_ = 0;
    ahead_->changed.notify_all();
  }
  const std::size_t count = std::min(most, block_.size() - taken_);
  std::memcpy(into, block_.data() + taken_, count);
  taken_ += count;
  return count;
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

int RunBatch(const Options& options, int jobs, std::istream& in, std::ostream& out,
             std::ostream& err) {
  if (options.format == Format::Tsv) out << TsvHeader(options) << '\n';
  HomeStationOnce home;
  std::vector<std::unique_ptr<QueryContext>> contexts;
  for (int i = 0; i < jobs; ++i) contexts.push_back(std::make_unique<QueryContext>(options, &home));
  OrderedWork<LineChunk> work(
      jobs, [&contexts](LineChunk& chunk, int thread) { AnswerLines(chunk, *contexts[thread]); });
  BlockWriter writer(out);
  bool failed = false, writing = true;
  // Chunks are used over and over, so that no thread allocates what another
  // frees.
  std::vector<LineChunk> spare;
  // The results before a message go out first, so that output and
  // messages sent to one place stay in order.
  const auto writeDone = [&](bool wait) {
    LineChunk done;
    while (writing && !work.Empty() && (wait || work.Full()) && work.Next(done)) {
      std::size_t from = 0;
      for (const auto& [at, message] : done.messages) {
        writer.Write(std::string_view(done.output).substr(from, at - from));
        writer.Flush();
        WriteMessage(err, message);
        from = at;
      }
      writing = writer.Write(std::string_view(done.output).substr(from));
      failed = failed || done.failed;
      done.Reset();
      spare.push_back(std::move(done));
    }
  };
  LineChunk chunk;
  const auto handOver = [&] {
    if (chunk.lines.empty()) return;
    work.Submit(std::move(chunk));
    chunk = LineChunk();
    if (!spare.empty()) {
      chunk = std::move(spare.back());
      spare.pop_back();
    }
    writeDone(false);
  };
  InputSource input(in, [&] {
    handOver();
    writeDone(true);
    writer.Flush();
  });
  LineReader reader(input);
  std::string text;
  bool tooLong = false;
  for (long number = 1; writing && reader.Next(text, tooLong); ++number) {
    chunk.lines.push_back({number, chunk.text.size(), text.size(), tooLong});
    chunk.text += text;
    if (chunk.lines.size() >= ChunkLines) handOver();
  }
  handOver();
  writeDone(true);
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
