#include "texgen/generators.h"

#include <algorithm>

#include "platform/worker_pool.h"

namespace terra {

// The target already is a copy of the previous layer, so there is nothing left to do.
void Empty(TextureOpContext&) {}

void ForRowBands(int size, const std::function<void(int, int)>& band) {
  // Small layers are done before a worker would have woken.
  constexpr int kRowsPerChunk = 8;
  constexpr int kRowsForThreads = 128;
  if (size < kRowsForThreads || ThreadBudget() <= 1) {
    band(0, size);
    return;
  }
  // Rows cost very different amounts (a fractal's inside against its outside), so the threads
  // take small chunks of rows as they come free rather than one fixed band each.
  const int chunks = (size + kRowsPerChunk - 1) / kRowsPerChunk;
  ParallelFor(chunks, 0, [&](int c) { band(c * kRowsPerChunk, std::min(size, (c + 1) * kRowsPerChunk)); });
}

}  // namespace terra
