#include "spill.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace engine {

namespace {

// A mapping's room is a whole number of large pages.
constexpr std::size_t kLargePage = std::size_t{2} << 20;

// A new mapping of `room` bytes, asked to take large pages (a hint: where
// the system gives none, small ones serve).
char* newmapping(std::size_t room) {
  void* p = mmap(nullptr, room, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  madvise(p, room, MADV_HUGEPAGE);
  return static_cast<char*>(p);
}

}  // namespace

void Spill::grow(std::size_t need) {
  std::size_t room = room_ < 256 ? 256 : room_;
  while (room < need) room *= 2;
  char* p;
  if (room <= kMapped) {
    p = static_cast<char*>(std::malloc(room));
    if (p == nullptr) throw std::bad_alloc();
    if (p_ != nullptr) std::memcpy(p, p_, size_ + 1);
    std::free(p_);
  } else {
    room = (room + kLargePage - 1) / kLargePage * kLargePage;
    if (room_ > kMapped) {
      void* q = mremap(p_, room_, room, MREMAP_MAYMOVE);
      if (q == MAP_FAILED) throw std::bad_alloc();
      p = static_cast<char*>(q);
    } else {
      p = newmapping(room);
      if (p_ != nullptr) std::memcpy(p, p_, size_ + 1);
      std::free(p_);
    }
  }
  p_ = p;
  room_ = room;
}

void Spill::release() {
  if (room_ > kMapped) munmap(p_, room_);
  else std::free(p_);
  p_ = nullptr;
  size_ = room_ = 0;
}

}  // namespace engine
