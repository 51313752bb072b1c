#include "texgen/generators.h"

#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <vector>

namespace terra {

// The target already is a copy of the previous layer, so there is nothing left to do.
void Empty(TextureOpContext&) {}

void ForRowBands(int size, const std::function<void(int, int)>& band) {
  // Small layers are done before a thread would have started.
  constexpr int kRowsPerChunk = 8;
  constexpr int kRowsForThreads = 128;
  const int hardware = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int chunks = (size + kRowsPerChunk - 1) / kRowsPerChunk;
  const int workers = std::min({hardware, 32, chunks});
  if (size < kRowsForThreads || workers <= 1) {
    band(0, size);
    return;
  }
  // Rows cost very different amounts (a fractal's inside against its outside), so the threads
  // take small chunks of rows as they come free rather than one fixed band each.
  std::atomic<int> next{0};
  auto work = [&] {
    for (int c = next.fetch_add(1); c < chunks; c = next.fetch_add(1))
      band(c * kRowsPerChunk, std::min(size, (c + 1) * kRowsPerChunk));
  };
  std::vector<std::thread> threads;
  threads.reserve(workers - 1);
  for (int t = 1; t < workers; ++t) {
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      break;  // no more threads to be had: the ones running and this one share the chunks
    }
  }
  work();
  for (std::thread& t : threads) t.join();
}

}  // namespace terra
