#pragma once
// What a run made, as one number (FNV-1a over its bytes): two runs of one input, one from a
// fresh start and one after other inputs, must give the same, or a crash found by the fuzzer
// would not come back when its input is run alone.
#include <cstddef>
#include <cstdint>

namespace terra::fuzz {

inline uint64_t Digest(const void* data, size_t bytes, uint64_t h = 14695981039346656037ull) {
  const auto* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < bytes; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace terra::fuzz
