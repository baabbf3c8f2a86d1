// The reading and writing shared by the batch and the log: input taken in
// blocks as it comes, output gathered and written in blocks.
#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "cli_parts.h"

namespace qth::cli {

inline constexpr std::string_view ProgramName = "qthgrids";
// UTF-8's byte-order mark, which some editors put at the start of a file.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Threads for --jobs, at most.
inline constexpr int MostJobs = 256;

void WriteMessage(std::ostream& err, std::string_view message);

// Output gathered and written in blocks rather than line by line; the
// output is either a stream or a sink of one's own.
class BlockWriter {
 public:
  explicit BlockWriter(std::ostream& out);
  explicit BlockWriter(std::function<bool(std::string_view)> sink);
  // False once the output has failed.
  bool Write(std::string_view bytes);
  bool Line(std::string_view line);
  // Everything so far, on its way out at once.
  bool Flush();

 private:
  bool WritePending();
  bool WriteBytes(std::string_view bytes);

  std::ostream* out_ = nullptr;
  std::function<bool(std::string_view)> sink_;
  std::string pending_;
  bool failed_ = false;
};

// Bytes from a stream as they come, read ahead by a thread of their own a
// few blocks at a time. When none has come for a moment, `beforeWait` runs
// before the wait goes on, so that the results so far go out: a batch or a
// log fed by hand is answered as it comes, one from a file or a full pipe
// keeps every thread busy. An input that has nothing yet (a non-blocking
// descriptor) is waited for.
class InputSource {
 public:
  InputSource(std::istream& in, std::function<void()> beforeWait);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;
  // At most `most` bytes into `into`, at least one unless the input has
  // ended or could not be read (ReadError then says why).
  std::size_t Read(char* into, std::size_t most);
  const std::string& ReadError() const { return readError_; }
  void BeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }
  // Reads nothing more: the input ends here.
  void Stop();

  struct Ahead;  // what the reading thread shares

 private:
  std::shared_ptr<Ahead> ahead_;
  std::thread reader_;
  std::function<void()> beforeWait_;
  std::string readError_;
  std::string block_;  // the block being handed out, from taken_
  std::size_t taken_ = 0;
};

// Splits a line at its blanks and tabs.
void SplitWords(std::string_view text, std::vector<std::string_view>& words);

// What the log command takes beside the common options.
struct AdifOptions {
  std::string_view input = "-";
  std::string_view output;  // empty: standard output
  std::vector<std::string_view> from;
  bool overwrite = false;
};

int RunBatch(const Options& options, int jobs, std::istream& in, std::ostream& out,
             std::ostream& err);
int RunAdif(const Options& options, const AdifOptions& adif, int jobs, std::istream& in,
            std::ostream& out, std::ostream& err);

}  // namespace qth::cli
