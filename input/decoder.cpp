/*
 * Moves raw bytes through a fixed buffer to a format's decoder and hands its text on in whole
 * chunks. A format's run() calls fill(), which refills the buffer only when it is empty, and then
 * takes bytes from it. decode() drives run() and keeps leftover text, a failure or the end across
 * calls.
 */
#include "decoder.h"

#include <algorithm>
#include <cassert>
#include <cerrno>
#include <cstring>
#include <string_view>

namespace input {

RawInput::RawInput(int fd, RawRead read, RawRead fallback, std::string_view head, bool ended)
    : fd_(fd),
      ended_(ended),
      fallback_(std::move(fallback)),
      read_(std::move(read)),
      buf_(new unsigned char[kBufSize]) {
  assert(head.size() <= kBufSize);
  // The empty view from fromstart() has a null data(), which memcpy must not be given even for
  // zero bytes.
  if (!head.empty()) std::memcpy(buf_.get(), head.data(), head.size());
  end_ = head.size();
  offset_ = head.size();
  consumed_.store(head.size(), std::memory_order_relaxed);
}

long RawInput::refill() {
  // The read overwrites the buffer from its first byte, so bytes not yet taken would be lost.
  assert(pos_ == end_);
  if (ended_) return 0;
  const long got = reader()(fd_, buf_.get(), kBufSize, offset_);
  if (got <= 0) return got < 0 ? got : 0;
  assert(static_cast<std::size_t>(got) <= kBufSize);
  pos_ = 0;
  end_ = static_cast<std::size_t>(got);
  offset_ += static_cast<unsigned long long>(got);
  consumed_.store(std::max(offset_, consumed()), std::memory_order_relaxed);
  return got;
}

RawRead RawInput::following() {
  return [this](int fd, void* into, std::size_t n, unsigned long long offset) -> long {
    const long got = reader()(fd, into, n, offset);
    if (got > 0) {
      const unsigned long long reach = offset + static_cast<unsigned long long>(got);
      unsigned long long was = consumed();
      // A failed exchange reloads `was`, so the loop stops once another thread has counted as far,
      // and the count never drops here.
      while (was < reach && !consumed_.compare_exchange_weak(was, reach, std::memory_order_relaxed)) {
      }
    }
    return got;
  };
}

std::unique_ptr<RawInput> RawInput::fromstart() {
  return std::make_unique<RawInput>(fd_, following(), following(), std::string_view());
}

long Decoder::decode(char* out, std::size_t cap) {
  assert(cap >= 1);
  std::size_t given = 0;
  while (given < cap) {
    if (stageat_ < stagelen_) {
      const std::size_t n = std::min(cap - given, stagelen_ - stageat_);
      std::memcpy(out + given, stage_.get() + stageat_, n);
      stageat_ += n;
      given += n;
      continue;
    }
    if (failed_ < 0 || ended_) break;
    // With nothing staged and cap 100 KiB, the first 64 KiB go straight to out; the next chunk is
    // staged, giving 36 KiB now and 28 KiB to the next call.
    const bool direct = cap - given >= kChunk;
    if (!direct && !stage_) stage_ = std::make_unique<char[]>(kChunk);
    char* const to = direct ? out + given : stage_.get();
    std::size_t done = 0;
    const long r = run(to, kChunk, done);
    assert(r <= 0 && done <= kChunk && (r < 0 || done == kChunk || ended_));
    if (direct) {
      given += done;
    } else {
      stageat_ = 0;
      stagelen_ = done;
    }
    if (r < 0) failed_ = r;  // the text decoded before the failure goes out first
  }
  if (given > 0) return static_cast<long>(given);
  return failed_ < 0 ? failed_ : 0;
}

long Decoder::fill() {
  // Once eof_ is set, no further raw read is made, which matters where an end of input is reported
  // once.
  if (in_->avail() > 0 || eof_) return 0;
  const long got = in_->refill();
  if (got == 0) eof_ = true;
  if (got >= 0) return 0;
  reason_ = std::strerror(static_cast<int>(-got));
  return got;
}

long Decoder::badmsg(std::string text) {
  reason_ = std::move(text);
  return -EBADMSG;
}

}  // namespace input
