#pragma once
// A large zero-filled block whose pages are only paid for when touched (anonymous mmap), so the
// workspace's 120 MB cost nothing until an operation uses them and test fixtures are cheap.
#include <cstddef>
#include <cstdint>

namespace terra {

class PageBlock {
 public:
  PageBlock() = default;
  explicit PageBlock(size_t bytes);
  ~PageBlock();
  PageBlock(const PageBlock&) = delete;
  PageBlock& operator=(const PageBlock&) = delete;
  PageBlock(PageBlock&& other) noexcept;
  PageBlock& operator=(PageBlock&& other) noexcept;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace terra
