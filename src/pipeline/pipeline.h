// The work a batch and a log share: the input read ahead in blocks as it
// comes, the output gathered and written in blocks, and the work between
// spread over threads and handed back in the order it was given, so that
// the output is that of one thread whatever the number.
#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <iosfwd>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace qth {

// UTF-8's byte-order mark, which some editors put at the start of a file.
inline constexpr std::string_view ByteOrderMark = "\xEF\xBB\xBF";
// Threads for --jobs, at most.
inline constexpr int MostJobs = 256;
// The input bytes handed to threads and not yet written, at most, whatever
// the number of threads: with what a thread makes of them, a few times this
// in memory. An item larger than this is held alone.
inline constexpr std::size_t MostBytesInFlight = 2 * 1024 * 1024;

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

// Text as it is read: UTF-16, little- or big-endian, after its byte-order
// mark (as Windows PowerShell writes a file) is turned into UTF-8, its mark
// into UTF-8's; any other input passes as it is, block for block. A
// character cut between two blocks waits for the rest; one that cannot be
// whole (a lone surrogate, an odd byte at the end) is U+FFFD.
class TextDecoding {
 public:
  // The block's text so far, perhaps none while the form is not yet known.
  std::string Decode(std::string block);
  // What is left once the input has ended.
  std::string Finish();

 private:
  enum class Form { Unknown, AsItIs, LittleEndian, BigEndian };
  Form form_ = Form::Unknown;
  std::string pending_;
};

// Bytes from a stream as they come, read ahead by a thread of their own a
// few blocks at a time. When none has come for a moment, `beforeWait` runs
// before the wait goes on, so that the results so far go out: a batch or a
// log fed by hand is answered as it comes, one from a file or a full pipe
// keeps every thread busy. A feed that never pauses that long but comes no
// faster than it is read, a line or a byte at a time, has `beforeWait` run
// at least every few tens of milliseconds as well. An input that has
// nothing yet (a non-blocking descriptor) is waited for. UTF-16 is read as UTF-8 (TextDecoding).
class InputSource {
 public:
  InputSource(std::istream& in, std::function<void()> beforeWait);
  ~InputSource();
  InputSource(const InputSource&) = delete;
  InputSource& operator=(const InputSource&) = delete;
  // At most `most` bytes into `into`, at least one unless the input has
  // ended or could not be read (ReadError then says why).
  std::size_t Read(char* into, std::size_t most);
  // The same bytes in place, valid until the next Take or Read: no copy.
  std::string_view Take(std::size_t most);
  const std::string& ReadError() const { return readError_; }
  void BeforeWait(std::function<void()> beforeWait) { beforeWait_ = std::move(beforeWait); }
  // Reads nothing more: the input ends here.
  void Stop();

  struct Queue;  // the blocks read ahead, shared with the reading thread

 private:
  std::shared_ptr<Queue> queue_;
  std::thread reader_;
  std::function<void()> beforeWait_;
  std::string readError_;
  std::string block_;  // the block being handed out, from taken_
  std::size_t taken_ = 0;
  std::chrono::steady_clock::time_point lastAnswer_ = std::chrono::steady_clock::now();
  TextDecoding decoding_;
};

// Items a thread held by OrderedWork at most: enough that a thread the
// system holds back for a moment stalls the others only once they have
// done the items after its own.
inline constexpr std::size_t HeldPerThread = 4;

// Items go in with Submit and come out in the same order: either taken back
// with Next by the caller, or handed to a delivery of one's own by whichever
// thread finishes the oldest, so that the caller goes on giving items while
// the results go out. With one thread the work is done at once by the
// caller, no thread started. At most a few items a thread are held at a
// time, and items of a weight (their bytes, say) up to a budget, so memory
// stays bounded however many pass, however large, and whatever the number
// of threads.
template <class Item>
class OrderedWork {
 public:
  // `work` gets the item and the number of the thread doing it (below
  // `threads`), for any state a thread keeps to itself.
  using Work = std::function<void(Item&, int)>;
  // Gets each item once its work is done, in the order they were given, one
  // at a time.
  using Delivery = std::function<void(Item&)>;

  // Items taken back with Next; the caller sees to Full.
  OrderedWork(int threads, Work work, std::size_t budget = MostBytesInFlight)
      : OrderedWork(threads, std::move(work), nullptr, budget) {}
  // Items handed to `deliver`; Submit waits while the items held are too
  // many, Drain for every item to have been delivered.
  OrderedWork(int threads, Work work, Delivery deliver, std::size_t budget,
              std::size_t heldPerThread = HeldPerThread)
      : work_(std::move(work)),
        deliver_(std::move(deliver)),
        threads_(threads),
        budget_(budget),
        mostHeld_(heldPerThread * static_cast<std::size_t>(std::max(threads, 1))) {
    if (threads_ <= 1) return;
    for (int i = 0; i < threads_; ++i) workers_.emplace_back([this, i] { Serve(i); });
  }
  ~OrderedWork() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  OrderedWork(const OrderedWork&) = delete;
  OrderedWork& operator=(const OrderedWork&) = delete;

  // Whether another item would be one too many to hold: Next first (where
  // items are delivered, Submit waits instead). The items held weigh less
  // than the budget once it is not full, so that with the next they weigh
  // at most the budget and that item.
  bool Full() const { return slots_.size() >= mostHeld_ || weight_ >= budget_; }
  bool Empty() const { return slots_.empty(); }

  void Submit(Item item, std::size_t weight) {
    if (threads_ <= 1) {
      work_(item, 0);
      if (deliver_) {
        deliver_(item);
        spare_.push_back(std::move(item));
        return;
      }
      weight_ += weight;
      slots_.push_back({std::move(item), weight, true});
      ++next_;
      return;
    }
    bool wake = false;
    {
      std::unique_lock lock(mutex_);
      // Once full, the caller waits for a few items to have gone out, so
      // that it is woken once for several rather than for each.
      if (deliver_ && Full()) delivered_.wait(lock, [this] { return RoomForSeveral(); });
      weight_ += weight;
      slots_.push_back({std::move(item), weight, false});
      wake = idle_ > 0;
    }
    if (wake) workToDo_.notify_one();
  }

  // The oldest item once its work is done, waiting for it; false when
  // nothing is held.
  bool Next(Item& item) {
    if (slots_.empty()) return false;
    std::unique_lock lock(mutex_);
    workDone_.wait(lock, [this] { return slots_.front().done; });
    item = std::move(slots_.front().item);
    weight_ -= slots_.front().weight;
    Pop();
    return true;
  }

  // Waits until every item submitted has been delivered.
  void Drain() {
    if (threads_ <= 1) return;
    std::unique_lock lock(mutex_);
    delivered_.wait(lock, [this] { return slots_.empty() && !delivering_; });
  }

  // An item that has been delivered, to be filled again, so that no thread
  // allocates what another frees; a new one when there is none.
  Item Spare() {
    std::lock_guard lock(mutex_);
    if (spare_.empty()) return Item();
    Item item = std::move(spare_.back());
    spare_.pop_back();
    return item;
  }

 private:
  struct Slot {
    Item item;
    std::size_t weight;
    bool done;
  };

  bool RoomForSeveral() const {
    return 4 * slots_.size() <= 3 * mostHeld_ && 4 * weight_ <= 3 * budget_;
  }

  void Pop() {
    slots_.pop_front();
    --next_;
  }

  void Serve(int thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
      // Once stopping, no item is begun.
      if (stopping_) return;
      if (next_ == slots_.size()) {
        ++idle_;
        workToDo_.wait(lock, [this] { return next_ < slots_.size() || stopping_; });
        --idle_;
        continue;
      }
      // Items are taken in their order, so those before the next are all
      // taken.
      Slot& slot = slots_[next_++];
      lock.unlock();
      work_(slot.item, thread);
      lock.lock();
      slot.done = true;
      if (&slot != &slots_.front()) continue;
      // Next waits for the oldest item alone, and sees any other done as
      // soon as it is the oldest.
      if (!deliver_) {
        workDone_.notify_one();
      } else if (!delivering_) {
        Deliver(lock);
      }
    }
  }

  // The items done at the front go out, one after another, until the oldest
  // is not yet done; one thread delivers at a time, and sees to any item
  // another finished meanwhile.
  void Deliver(std::unique_lock<std::mutex>& lock) {
    delivering_ = true;
    while (!stopping_ && !slots_.empty() && slots_.front().done) {
      Item item = std::move(slots_.front().item);
      const std::size_t weight = slots_.front().weight;
      Pop();
      lock.unlock();
      deliver_(item);
      lock.lock();
      weight_ -= weight;
      spare_.push_back(std::move(item));
      if (RoomForSeveral()) delivered_.notify_one();
    }
    delivering_ = false;
    delivered_.notify_one();
  }

  Work work_;
  Delivery deliver_;
  int threads_;
  std::size_t budget_, mostHeld_;
  // The items held, and their weight: the caller's alone when taken back
  // with Next, the mutex's when delivered.
  std::size_t weight_ = 0;
  std::deque<Slot> slots_;  // a deque keeps its elements in place as it grows
  std::size_t next_ = 0;    // the first item no thread has taken
  std::size_t idle_ = 0;    // threads waiting for an item
  bool delivering_ = false, stopping_ = false;
  std::vector<Item> spare_;
  std::mutex mutex_;
  std::condition_variable workToDo_, workDone_, delivered_;
  std::vector<std::thread> workers_;
};

}  // namespace qth
