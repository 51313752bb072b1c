/*
 * Owns one anonymous mapping per block: the constructor maps it, a move hands it over and leaves
 * the source empty, and the destructor unmaps it.
 */
#include "platform/page_block.h"

#include <sys/mman.h>

#include <new>
#include <utility>

namespace terra {

PageBlock::PageBlock(size_t bytes) : size_(bytes) {
  // mmap fails for length 0, so an empty block keeps its null pointer.
  if (bytes == 0) return;
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  data_ = static_cast<uint8_t*>(p);
}

PageBlock::~PageBlock() {
  if (data_) munmap(data_, size_);
}

PageBlock::PageBlock(PageBlock&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}

PageBlock& PageBlock::operator=(PageBlock&& other) noexcept {
  if (this != &other) {
    if (data_) munmap(data_, size_);
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
  }
  return *this;
}

}  // namespace terra
