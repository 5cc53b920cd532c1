// Compressed text decoded on a thread of its own, a few blocks ahead of the
// reader, so that decoding and checking take a core each.
#include <array>
#include <cassert>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <exception>
#include <new>
#include <stop_token>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "decodethread.h"

namespace input {

namespace {

// The decoding thread belongs to this source alone: the constructor starts
// it, the destructor stops and joins it (waiting for the decode under way,
// and on a stream never for more input), and nothing else does either.
// The thread fills the free blocks of a ring; the reader copies out of the
// oldest full one and gives it back once it has taken all of it.
class ThreadedSource final : public Source {
 public:
  static constexpr std::size_t kBlock = 256 * 1024;
  static constexpr std::size_t kBlocks = 4;  // 1 MiB of text ahead at most

  // Throws std::system_error when no thread or signal can be had.
  ThreadedSource(Kind kind, unsigned long long rawsize, std::unique_ptr<Decoder>& dec)
      : Source(kind, rawsize), wakefd_(::eventfd(0, EFD_CLOEXEC)) {
    if (wakefd_ < 0) throw std::system_error(errno, std::generic_category());
    for (Block& b : blocks_) b.bytes = std::make_unique<char[]>(kBlock);
    dec->raw().wakeon(wakefd_);
    try {
      thread_ = std::jthread([this, &d = *dec](std::stop_token stop) { decodeall(d, stop); });
    } catch (...) {
      ::close(wakefd_);
      throw;
    }
    dec_ = std::move(dec);
  }

  ~ThreadedSource() override {
    thread_.request_stop();  // wakes it from waiting for a free block
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t w = ::write(wakefd_, &one, sizeof one);  // and from waiting for a stream
    thread_.join();
    ::close(wakefd_);
  }

  long read(void* into, std::size_t n) override {
    if (final_ <= 0) return final_;
    if (!holding_) {
      std::unique_lock lock(m_);
      cv_.wait(lock, [&] { return count_ > 0 || status_ <= 0; });
      if (count_ == 0) {  // the thread is done, and every block was taken
        final_ = status_;
        if (final_ < 0) reason_ = why_;
        return final_;
      }
      holding_ = true;
      at_ = 0;
    }
    // Block head_ is ours until given back: the thread writes only others.
    const Block& b = blocks_[head_];
    const std::size_t take = std::min(n, b.len - at_);
    std::memcpy(into, b.bytes.get() + at_, take);
    at_ += take;
    if (at_ == b.len) {
      const std::lock_guard lock(m_);
      head_ = (head_ + 1) % kBlocks;
      --count_;
      holding_ = false;
      cv_.notify_all();
    }
    return static_cast<long>(take);
  }

  unsigned long long rawconsumed() const override { return dec_->raw().consumed(); }
  void setread(RawRead read) override { dec_->raw().setread(std::move(read)); }

 private:
  struct Block {
    std::unique_ptr<char[]> bytes;
    std::size_t len = 0;
  };

  // The thread: decodes into free blocks until the end, a failure, or a stop.
  void decodeall(Decoder& dec, const std::stop_token& stop) {
    long got = 0;
    std::string why;
    try {
      for (;;) {
        std::size_t slot;
        {
          std::unique_lock lock(m_);
          if (!cv_.wait(lock, stop, [&] { return count_ < kBlocks; })) return;
          slot = (head_ + count_) % kBlocks;
        }
        got = dec.decode(blocks_[slot].bytes.get(), kBlock);
        if (got <= 0) break;
        const std::lock_guard lock(m_);
        blocks_[slot].len = static_cast<std::size_t>(got);
        ++count_;
        cv_.notify_all();
      }
      why = dec.reason();
    } catch (const std::bad_alloc&) {
      got = -ENOMEM;
      why = "out of memory while decoding";
    } catch (const std::exception& e) {
      got = -EIO;
      why = e.what();
    }
    const std::lock_guard lock(m_);
    status_ = got;
    why_ = std::move(why);
    cv_.notify_all();
  }

  const int wakefd_;
  std::unique_ptr<Decoder> dec_;
  std::array<Block, kBlocks> blocks_;

  std::mutex m_;
  std::condition_variable_any cv_;  // a block filled or given back, the thread done
  // Under m_: full blocks are head_ .. head_ + count_ - 1 (mod kBlocks).
  std::size_t head_ = 0, count_ = 0;
  long status_ = 1;  // the thread's end: 0 clean, < 0 failed; 1 while it runs
  std::string why_;  // the failure's reason

  // The reader's own.
  bool holding_ = false;  // reading block head_, from at_
  std::size_t at_ = 0;
  long final_ = 1;        // what read() answers for good once <= 0

  std::jthread thread_;   // last: started once everything it uses is made
};

}  // namespace

std::unique_ptr<Source> threadedsource(Kind kind, unsigned long long rawsize, std::unique_ptr<Decoder>& dec) {
  try {
    return std::make_unique<ThreadedSource>(kind, rawsize, dec);
  } catch (const std::system_error&) {
    return nullptr;  // no thread to be had: the caller decodes inline
  }
}

}  // namespace input
