// The whole text of a key longer than its slot (KeySet::spill), as the
// standard rules keep it: a run of bytes that grows as the key's pieces
// come, zero-terminated.
#pragma once

#include <cstddef>
#include <cstring>
#include <string_view>
#include <utility>

namespace engine {

// Up to kMapped bytes a Spill lives on the heap; past that in a mapping of
// its own, which grows by being remapped, so that growing moves no byte and
// touches no page twice, and which asks for large pages, so that a key of
// megabytes costs a few page faults rather than one a page.  Its room is
// kept when it is cleared, for the next record's key.  Copies are deep.
//   empty(), size(), data() (never null), c_str() (zero-terminated);
//   clear() keeps the room; assign() and append() grow it as they need.
class Spill {
 public:
  static constexpr std::size_t kMapped = std::size_t{1} << 20;

  Spill() = default;
  Spill(const Spill& other) { assign(other.data(), other.size()); }
  Spill& operator=(const Spill& other) {
    if (this != &other) assign(other.data(), other.size());
    return *this;
  }
  Spill(Spill&& other) noexcept { swap(other); }
  Spill& operator=(Spill&& other) noexcept {
    swap(other);
    return *this;
  }
  ~Spill() { release(); }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }
  const char* data() const { return p_ != nullptr ? p_ : ""; }
  const char* c_str() const { return data(); }
  operator std::string_view() const { return {data(), size_}; }

  void clear() {
    size_ = 0;
    if (p_ != nullptr) p_[0] = '\0';
  }
  void assign(const char* p, std::size_t n) {
    size_ = 0;
    append(p, n);
  }
  void assign(std::string_view text) { assign(text.data(), text.size()); }
  void append(const char* p, std::size_t n) {
    if (n == 0) {  // no room taken for nothing: an empty Spill copies for free
      if (p_ != nullptr) p_[size_] = '\0';
      return;
    }
    if (size_ + n + 1 > room_) grow(size_ + n + 1);
    std::memcpy(p_ + size_, p, n);
    size_ += n;
    p_[size_] = '\0';
  }
  void push_back(char c) { append(&c, 1); }

 private:
  void swap(Spill& other) noexcept {
    std::swap(p_, other.p_);
    std::swap(size_, other.size_);
    std::swap(room_, other.room_);
  }
  void grow(std::size_t need);  // room for at least `need` bytes, the text kept
  void release();
  char* p_ = nullptr;
  std::size_t size_ = 0;
  std::size_t room_ = 0;  // bytes at p_; above kMapped: a mapping's
};

}  // namespace engine
