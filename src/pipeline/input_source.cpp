#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <istream>
#include <mutex>
#include <system_error>
#include <thread>

#include "pipeline.h"

namespace qth {
namespace {

// Input read queue in blocks of at most this size.
constexpr std::size_t InputBlock = 64 * 1024;
// Blocks read queue of their use, at most.
constexpr std::size_t BlocksAhead = 4;
// Input that has not come within this is waited for with the results so
// far sent out: long enough for a file or a full pipe to keep up, short
// enough that nobody sees it.
constexpr auto PauseBeforeAnswering = std::chrono::milliseconds(2);
// A feed whose pauses are all shorter than the one above, read as fast as
// it comes, has the results so far sent at least this often.
constexpr auto LongestWithoutAnswer = std::chrono::milliseconds(50);
// A reading thread still reading after this, when the input is done with,
// waits on an input that may never come.
constexpr auto LongestWaitForReader = std::chrono::milliseconds(500);
// An input with nothing yet is looked at again after a pause that grows
// from the first to the longest, so that a pause in a feed costs little
// and a long wait little more.
constexpr auto FirstRetry = std::chrono::milliseconds(1);
constexpr auto LongestRetry = std::chrono::milliseconds(50);

bool WouldWait(const std::ios_base::failure& failure) {
  return failure.code() == std::errc::resource_unavailable_try_again ||
         failure.code() == std::errc::operation_would_block;
}

}  // namespace

// The blocks read ahead, and the state the reading thread shares.
struct InputSource::Queue {
  std::streambuf* in;
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::string> blocks;
  std::vector<std::string> spare;  // blocks handed out and given back, to be read into again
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
std::size_t ReadBlock(InputSource::Queue& queue, std::string& block) {
  auto pause = FirstRetry;
  for (;;) {
    try {
      std::streamsize ready = queue.in->in_avail();
      if (ready <= 0) {
        if (queue.in->sgetc() == std::char_traits<char>::eof()) return 0;
        ready = std::max<std::streamsize>(queue.in->in_avail(), 1);
      }
      const auto count =
          static_cast<std::streamsize>(std::min(static_cast<std::size_t>(ready), block.size()));
      return static_cast<std::size_t>(queue.in->sgetn(block.data(), count));
    } catch (const std::ios_base::failure& failure) {
      if (!WouldWait(failure)) {
        std::lock_guard lock(queue.mutex);
        queue.error = failure.code().message();
        return 0;
      }
    }
    {
      std::lock_guard lock(queue.mutex);
      if (queue.stop) return 0;
    }
    std::this_thread::sleep_for(pause);
    pause = std::min(pause * 2, LongestRetry);
  }
}

void ReadToTheEnd(std::shared_ptr<InputSource::Queue> queue) {
  for (;;) {
    std::string block;
    {
      std::lock_guard lock(queue->mutex);
      if (!queue->spare.empty()) {
        block = std::move(queue->spare.back());
        queue->spare.pop_back();
      }
    }
    // A block given back keeps its room: only the part it lacks is filled.
    block.resize(InputBlock);
    block.resize(queue->in == nullptr ? 0 : ReadBlock(*queue, block));
    std::unique_lock lock(queue->mutex);
    if (block.empty() || queue->stop) {
      queue->ended = queue->finished = true;
      queue->changed.notify_all();
      return;
    }
    queue->blocks.push_back(std::move(block));
    queue->changed.notify_all();
    queue->changed.wait(lock, [&] { return queue->blocks.size() < BlocksAhead || queue->stop; });
  }
}

}  // namespace

InputSource::InputSource(std::istream& in, std::function<void()> beforeWait)
    : queue_(std::make_shared<Queue>()), beforeWait_(std::move(beforeWait)) {
  queue_->in = in.rdbuf();
  reader_ = std::thread(ReadToTheEnd, queue_);
}

// A reading thread that waits on an input that never comes is left to the
// end of the program; any other is gone before its stream is.
InputSource::~InputSource() {
  Stop();
  std::unique_lock lock(queue_->mutex);
  const bool finished =
      queue_->changed.wait_for(lock, LongestWaitForReader, [this] { return queue_->finished; });
  lock.unlock();
  if (finished) {
    reader_.join();
  } else {
    reader_.detach();
  }
}

void InputSource::Stop() {
  std::lock_guard lock(queue_->mutex);
  queue_->stop = true;
  queue_->changed.notify_all();
}

std::string_view InputSource::Take(std::size_t most) {
  while (taken_ == block_.size()) {
    std::unique_lock lock(queue_->mutex);
    if (block_.capacity() >= InputBlock && queue_->spare.size() < BlocksAhead) {
      queue_->spare.push_back(std::move(block_));
    }
    block_.clear();
    taken_ = 0;
    const auto arrived = [this] {
      return !queue_->blocks.empty() || queue_->ended || queue_->stop;
    };
    // Nothing read ahead: the input is no faster than its reading.
    const bool due = queue_->blocks.empty() &&
                     std::chrono::steady_clock::now() - lastAnswer_ >= LongestWithoutAnswer;
    if (due || !queue_->changed.wait_for(lock, PauseBeforeAnswering, arrived)) {
      lock.unlock();
      if (beforeWait_) beforeWait_();
      lastAnswer_ = std::chrono::steady_clock::now();
      lock.lock();
      queue_->changed.wait(lock, arrived);
    }
    if (queue_->blocks.empty() || queue_->stop) {
      readError_ = queue_->error;
      block_ = decoding_.Finish();
      taken_ = 0;
      if (block_.empty()) return {};
      break;
    }
    std::string read = std::move(queue_->blocks.front());
    queue_->blocks.pop_front();
    queue_->changed.notify_all();
    lock.unlock();
    block_ = decoding_.Decode(std::move(read));
    taken_ = 0;
  }
  const std::size_t count = std::min(most, block_.size() - taken_);
  const std::string_view bytes(block_.data() + taken_, count);
  taken_ += count;
  return bytes;
}

std::size_t InputSource::Read(char* into, std::size_t most) {
  const std::string_view bytes = Take(most);
  if (!bytes.empty()) std::memcpy(into, bytes.data(), bytes.size());
  return bytes.size();
}

}  // namespace qth
