#pragma once
// A small pool of persistent worker threads that splits a range of grid rows among itself and
// the calling thread. Every row is computed exactly as the sequential loop computes it, so the
// grid is the same bits for any thread count.
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

namespace terra {

class RowPool {
 public:
  explicit RowPool(int threads);  // threads - 1 workers; the caller is the last one
  ~RowPool();
  RowPool(const RowPool&) = delete;
  RowPool& operator=(const RowPool&) = delete;

  int Threads() const { return static_cast<int>(workers_.size()) + 1; }
  // Calls fn(user, begin, end) on disjoint row ranges covering [0, count); returns when all
  // have finished.
  void Run(int count, void (*fn)(void* user, int begin, int end), void* user);

 private:
  void WorkerLoop();
  void TakeChunks();

  std::vector<std::thread> workers_;
  std::mutex mutex_;
  std::condition_variable start_, done_;
  uint64_t generation_ = 0;
  bool stopping_ = false;
  int busy_ = 0;
  // The job of the current generation.
  void (*fn_)(void*, int, int) = nullptr;
  void* user_ = nullptr;
  int count_ = 0;
  int chunk_ = 1;
  int next_ = 0;  // next row to hand out, under mutex_
};

}  // namespace terra
