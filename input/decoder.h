// What the sources share inside the library: the raw input that a decoder
// takes its compressed bytes from, and the decoders behind one interface.
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "rawread.h"

namespace input {

// Memory a decoder may ask for its window or dictionary: a zstd frame or an
// xz stream that needs more is refused, not decoded.
constexpr unsigned long long kWindowMax = 128ull << 20;

// The raw bytes of one input, a buffer at a time, for a decoder to take
// through data()/avail()/take().  The bytes that open() read to tell the
// format are handed out again first.  One thread reads it (refill);
// setread(), reader(), following() and consumed() may be called from any.
class RawInput {
 public:
  static constexpr std::size_t kBufSize = 128 * 1024;

  // `head`: the first bytes of the input, read already (a regular file's
  // next raw read is at offset head.size()); `fallback`: the raw read of
  // the kind of descriptor, taken when setread() is given none; `ended`:
  // the input ended after them (a terminal's end of input comes once), so
  // that no raw read follows.
  RawInput(int fd, RawRead read, RawRead fallback, std::string_view head, bool ended = false);

  const unsigned char* data() const { return buf_.get() + pos_; }
  std::size_t avail() const { return end_ - pos_; }
  void take(std::size_t n) { pos_ += n; }

  // Reads more raw bytes once those at hand are all taken.  Outcomes:
  //   > 0   that many bytes more at hand;
  //   0     the raw input is at its end (and nothing is at hand);
  //   < 0   -errno of the raw read that failed.
  long refill();

  // Raw bytes read so far (for reads at offsets, the furthest byte read);
  // may be asked from any thread.
  unsigned long long consumed() const { return consumed_.load(std::memory_order_relaxed); }

  // See Source::setread.
  void setread(RawRead read) {
    const std::lock_guard lock(mu_);
    read_ = read ? std::move(read) : fallback_;
  }
  // The raw read as setread() last left it.
  RawRead reader() const {
    const std::lock_guard lock(mu_);
    return read_;
  }
  int fd() const { return fd_; }
  // A raw read that reads through whatever reader() is at each call and
  // counts what it reads into consumed(): for readers at offsets on other
  // threads, which must not outlive this input.
  RawRead following();
  // The same raw input again from its first byte (of a regular file), read
  // through following().
  std::unique_ptr<RawInput> fromstart();

 private:
  const int fd_;
  const bool ended_;
  const RawRead fallback_;
  mutable std::mutex mu_;
  RawRead read_;  // under mu_
  std::unique_ptr<unsigned char[]> buf_;
  std::size_t pos_ = 0, end_ = 0;
  unsigned long long offset_ = 0;  // of the next raw read, for a regular file
  std::atomic<unsigned long long> consumed_{0};
};

// One format's decoder over a RawInput.
class Decoder {
 public:
  explicit Decoder(std::unique_ptr<RawInput> in) : in_(std::move(in)) {}
  virtual ~Decoder() = default;

  // Decoded text into out[0, cap), cap >= 1: fills it whole unless the data
  // ends first.  Outcomes as Source::read, the failure's text in reason().
  // Text decoded before
  // a failure is handed out first, the failure on the next call.  May throw
  // std::bad_alloc.
  //
  // The text is decoded in chunks of kChunk bytes, each by one call of the
  // format's decoder, whatever `cap` is: straight into `out` when it has
  // room for a whole chunk, else into a chunk of the decoder's own and
  // copied out from there.  How much text comes before a failure then
  // depends on the data alone, not on how much each reader asks for at a
  // time (a library may decode into its own space or straight into the
  // caller's as that space allows, and stop at different places in each),
  // nor on how many raw bytes are at hand at each call (a file's, or a
  // pipe's written in pieces of any size): each format's run() sees to it.
  static constexpr std::size_t kChunk = 64 * 1024;
  long decode(char* out, std::size_t cap);

  const std::string& reason() const { return reason_; }
  RawInput& raw() { return *in_; }

 protected:
  // Decodes into out[done, cap), moving `done` on.  Returns 0 when out is
  // full, or at the clean end of the data after setting ended_; < 0 on a
  // failure, with reason_ set.
  virtual long run(char* out, std::size_t cap, std::size_t& done) = 0;

  // Makes sure raw bytes are at hand unless the raw input is at its end
  // (then eof_ is set and none are).  Returns 0, or the raw read's failure.
  long fill();
  // A failure of the data: reason_ = text, and -EBADMSG.
  long badmsg(std::string text);

  std::unique_ptr<RawInput> in_;
  std::string reason_;
  bool eof_ = false;    // the raw input is at its end
  bool ended_ = false;  // the data ended cleanly

 private:
  long failed_ = 0;     // < 0 once decoding has failed
  // A chunk decoded for a caller with less room: stage_[at_, len_) is
  // still to be handed out.  Allocated at its first use.
  std::unique_ptr<char[]> stage_;
  std::size_t stageat_ = 0, stagelen_ = 0;
};

std::unique_ptr<Decoder> gzipdecoder(std::unique_ptr<RawInput> in);
// One gzip member of a regular file of `size` bytes decoded on `threads`
// threads of its own, in chunks of `chunk` compressed bytes (gzpar.cpp):
// the text, the end and the failures of gzipdecoder, faster.
std::unique_ptr<Decoder> gzipparallel(std::unique_ptr<RawInput> in, unsigned long long size, int threads,
                                      std::size_t chunk);
std::unique_ptr<Decoder> zstddecoder(std::unique_ptr<RawInput> in);
std::unique_ptr<Decoder> xzdecoder(std::unique_ptr<RawInput> in);
// On `threads` threads: the blocks whose headers give their sizes at once,
// as long as their buffers fit in kThreadingMax; the text and failures are
// those of one thread.
std::unique_ptr<Decoder> xzdecoder(std::unique_ptr<RawInput> in, int threads);
constexpr unsigned long long kThreadingMax = 48ull << 20;
std::unique_ptr<Decoder> bzip2decoder(std::unique_ptr<RawInput> in);

}  // namespace input
