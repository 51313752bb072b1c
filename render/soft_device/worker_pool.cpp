// A small pool whose workers spin briefly between runs: a frame is hundreds of draw calls, and
// waking a sleeping thread for each would cost more than the work.
#include <immintrin.h>

#include "render/soft_device/soft_core.h"

namespace terra::soft {

WorkerPool::WorkerPool(int threads) {
  for (int i = 1; i < threads; ++i) workers_.emplace_back([this, i] { WorkerLoop(i); });
}

WorkerPool::~WorkerPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
    generation_.fetch_add(1);
  }
  wake_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void WorkerPool::TakeJobs() {
  for (;;) {
    int i = next_.fetch_add(1, std::memory_order_relaxed);
    if (i >= count_) return;
    (*job_)(i);
  }
}

void WorkerPool::Run(int count, const std::function<void(int)>& job) {
  if (count <= 0) return;
  if (workers_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) job(i);
    return;
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    job_ = &job;
    count_ = count;
    next_.store(0, std::memory_order_relaxed);
    finished_.store(0, std::memory_order_relaxed);
    generation_.fetch_add(1, std::memory_order_release);
  }
  wake_.notify_all();
  TakeJobs();
  // Every worker must have left this generation before job_ may change.
  const int n = static_cast<int>(workers_.size());
  // Spin briefly, then give the core away: on a loaded machine a worker may be waiting for it.
  for (int spin = 0; finished_.load(std::memory_order_acquire) < n; ++spin) {
    if (spin < 4000)
      _mm_pause();
    else
      std::this_thread::yield();
  }
}

void WorkerPool::WorkerLoop(int) {
  uint64_t seen = 0;
  for (;;) {
    uint64_t g = generation_.load(std::memory_order_acquire);
    for (int spin = 0; g == seen && spin < 20000; ++spin) {
      if (spin < 4000)
        _mm_pause();
      else
        std::this_thread::yield();
      g = generation_.load(std::memory_order_acquire);
    }
    if (g == seen) {
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait(lock, [&] { return generation_.load() != seen; });
      g = generation_.load();
    }
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stop_) return;
      g = generation_.load();
    }
    seen = g;
    TakeJobs();
    finished_.fetch_add(1, std::memory_order_acq_rel);
  }
}

}  // namespace terra::soft
