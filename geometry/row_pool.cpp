/*
 * Shares one job at a time between worker threads and the caller. Run stores the job, raises the
 * generation and wakes the workers; the threads then draw chunks through TakeChunks until no rows
 * remain, and Run returns once busy_ is zero.
 */
#include "geometry/row_pool.h"

#include <algorithm>

namespace terra {

RowPool::RowPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this] { WorkerLoop(); });
}

RowPool::~RowPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  start_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void RowPool::TakeChunks() {
  for (;;) {
    int begin, end;
    void (*fn)(void*, int, int);
    void* user;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (next_ >= count_) return;
      begin = next_;
      end = std::min(count_, next_ + chunk_);
      next_ = end;
      fn = fn_;
      user = user_;
    }
    // Called without the lock, so that chunks can run in parallel.
    fn(user, begin, end);
  }
}

void RowPool::WorkerLoop() {
  uint64_t seen = 0;
  for (;;) {
    {
      std::unique_lock<std::mutex> lock(mutex_);
      start_.wait(lock, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
      // Raised before the lock is released, so Run cannot see zero while this worker may still
      // take rows. One that wakes late finds none and counts itself out again.
      ++busy_;
    }
    TakeChunks();
    {
      std::lock_guard<std::mutex> lock(mutex_);
      --busy_;
    }
    done_.notify_all();
  }
}

void RowPool::Run(int count, void (*fn)(void*, int, int), void* user) {
  if (count <= 0) return;
  if (workers_.empty()) {
    fn(user, 0, count);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fn_ = fn;
    user_ = user;
    count_ = count;
    // A few chunks per thread even out rows of unequal cost.
    chunk_ = std::max(1, count / (Threads() * 4));
    next_ = 0;
    ++generation_;
  }
  start_.notify_all();
  TakeChunks();
  std::unique_lock<std::mutex> lock(mutex_);
  // Every row is handed out; wait for the workers still computing theirs.
  done_.wait(lock, [&] { return busy_ == 0 && next_ >= count_; });
}

}  // namespace terra
