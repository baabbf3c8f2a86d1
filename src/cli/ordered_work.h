// Work spread over threads, its results handed back in the order it was
// given, so that the output is that of one thread whatever the number.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace qth::cli {

// Items go in with Submit and come out with Next, in the same order. With
// one thread the work is done at once by the caller, no thread started.
// At most a few items a thread are held at a time, so memory stays bounded
// however many pass.
template <class Item>
class OrderedWork {
 public:
  // `work` gets the item and the number of the thread doing it (below
  // `threads`), for any state a thread keeps to itself.
  OrderedWork(int threads, std::function<void(Item&, int)> work)
      : work_(std::move(work)), threads_(threads) {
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

  // Whether another item would be one too many to hold: Next first.
  bool Full() const { return slots_.size() >= MostHeld(); }
  bool Empty() const { return slots_.empty(); }

  void Submit(Item item) {
    if (threads_ <= 1) {
      work_(item, 0);
      slots_.push_back({std::move(item), true, true});
      return;
    }
    {
      std::lock_guard lock(mutex_);
      slots_.push_back({std::move(item), false, false});
    }
    workToDo_.notify_one();
  }

  // The oldest item once its work is done, waiting for it; false when
  // nothing is held.
  bool Next(Item& item) {
    if (slots_.empty()) return false;
    std::unique_lock lock(mutex_);
    workDone_.wait(lock, [this] { return slots_.front().done; });
    item = std::move(slots_.front().item);
    slots_.pop_front();
    return true;
  }

 private:
  struct Slot {
    Item item;
    bool taken, done;
  };

  std::size_t MostHeld() const { return 2 * static_cast<std::size_t>(threads_); }

  void Serve(int thread) {
    std::unique_lock lock(mutex_);
    for (;;) {
      Slot* slot = nullptr;
      workToDo_.wait(lock, [&] {
        for (Slot& candidate : slots_)
          if (!candidate.taken) {
            slot = &candidate;
            return true;
          }
        return stopping_;
      });
      if (slot == nullptr) return;
      slot->taken = true;
      lock.unlock();
      work_(slot->item, thread);
      lock.lock();
      slot->done = true;
      workDone_.notify_all();
    }
  }

  std::function<void(Item&, int)> work_;
  int threads_;
  std::mutex mutex_;
  std::condition_variable workToDo_, workDone_;
  std::deque<Slot> slots_;  // a deque keeps its elements in place as it grows
  bool stopping_ = false;
  std::vector<std::thread> workers_;
};

}  // namespace qth::cli
