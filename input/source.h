// An input as a sequence of bytes of text, whatever it is underneath: a
// regular file, a stream (pipe, FIFO, character device, standard input), or
// either of them holding gzip, zstd, xz or bzip2 data.  What the data is is
// told by its first bytes, never by the file's name.
//
// The standard library, POSIX and the decoders' C libraries; no Qt.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "rawread.h"

namespace input {

// What an opened input holds.
enum class Kind {
  Regular,  // a regular file of plain text: can be read at any offset, has a size
  Stream,   // plain text from a stream: read once, from front to back, no size
  Gzip,     // gzip members, one after another
  Zstd,     // zstd frames, skippable frames among them
  Xz,       // xz streams, one after another
  Bzip2,    // bzip2 streams, one after another
};

// The format's name in a message: "plain text", "gzip", "zstd", "xz", "bzip2".
const char* kindname(Kind kind);

// The formats that open() decodes, for --version: "gzip, zstd, xz, bzip2".
const char* formats();

// Opens `path` for reading if it names a regular file, a FIFO or a
// character device (links followed).  Returns the descriptor, or -errno:
// -EISDIR for a directory, -EINVAL for a socket or block device, else the
// open(2) error.  Opening a FIFO waits for a writer, as cat(1) does.
int openpath(const char* path);

// What open() finds a regular file to hold, told by its first bytes read
// at offsets: Regular for plain text (and for a file whose first read
// fails), else the compressed format.  Anything but a regular file answers
// Stream without a byte being read, whatever it holds.
Kind kindof(int fd);

// An opened input: its text, one read at a time.  A source never closes its
// descriptor, which must stay open while the source lives.  One thread
// reads it (read, reason, setread); rawconsumed() may be asked from any.
// A compressed regular file is decoded ahead, a few blocks of text at most,
// when the process may run on more than one core, on a thread that the
// source owns: started when it opens, stopped and
// joined by its destructor, which waits for the block under way (a raw read
// of a regular file never waits long); read() waits for it only while no
// decoded text is at hand.  Anything else is decoded in the reader's own
// reads.  Either way the text, its end and its failure are the same.
class Source {
 public:
  virtual ~Source() = default;
  Source(const Source&) = delete;
  Source& operator=(const Source&) = delete;

  Kind kind() const { return kind_; }

  // The next bytes of text into `into`, at most n (n >= 1).  Outcomes:
  //   > 0  that many bytes;
  //   0    the end of the text: the whole input was read and, when
  //        compressed, decoded and its checks passed; 0 again on each later call;
  //   < 0  reading failed for good: -errno of a raw read that failed, or
  //        -EBADMSG for compressed data that is corrupt, cut short, or asks
  //        for more memory than allowed.  reason() says which; the same
  //        failure again on each later call.
  // Text handed out before a failure was decoded in full; it is the input's
  // when the failure is a raw read's or data cut short, but may be wrong
  // when the data is corrupt, as a checksum is checked only at the end of
  // the member, frame or block it covers.  Never throws: an
  // exception from the raw read, or memory running out while decoding, is
  // a failure (-EIO or -ENOMEM) whose reason is the exception's text.
  virtual long read(void* into, std::size_t n) = 0;

  // Why the last read failed: the system's text for a raw read's errno
  // ("Input/output error"), or what is wrong with the data in plain words
  // ("truncated gzip data", "corrupt zstd data (...)", "zstd frame needs a
  // window larger than 128 MiB").  Empty while no read has failed.
  const std::string& reason() const { return reason_; }

  // Raw bytes taken from the descriptor so far (for compressed data, its
  // compressed bytes; a decoder reads somewhat ahead of the text handed out).
  virtual unsigned long long rawconsumed() const = 0;
  // The size of the raw input as the file reported it when opened; 0 for a
  // stream or a file that reports none.
  unsigned long long rawsize() const { return rawsize_; }

  // Takes raw bytes through `read` from the next raw read on (an empty
  // function: the default for the kind of descriptor, as open() set it).
  // Decoding ahead, that is the next raw read that the thread starts after
  // this call, which it may then make while other calls go on: `read` must
  // bear being called on that thread.
  virtual void setread(RawRead read) = 0;

 protected:
  Source(Kind kind, unsigned long long rawsize) : kind_(kind), rawsize_(rawsize) {}
  std::string reason_;

 private:
  const Kind kind_;
  const unsigned long long rawsize_;
};

// Opens the input behind `fd`, a regular file (at its first byte, whatever
// the descriptor's file offset) or a stream (from its next byte), by its
// first bytes: the magic of gzip (1f 8b), zstd (28 b5 2f fd, or a skippable
// frame), xz (fd 37 7a 58 5a 00), bzip2 ("BZh", a level '1'..'9', then the
// magic of a block or of the stream's end) gives a decoding source; anything
// else is plain text, Regular or Stream by the descriptor.  Reading those
// first bytes takes place here, through `read` (empty: readat for a regular
// file, readwaking on `wake` for anything else, so that a caller stops a
// read waiting on a silent stream by making `wake` readable: that read, and
// each after it while `wake` stays readable, fails with -ECANCELED); a
// stream's are handed out again first.  The default is the same for every
// later raw read, and for setread() given none.
//
// Never fails: when reading the first bytes fails, the source is plain text
// and its first read() gives the failure.  A Regular source reads through
// readat-shaped offsets; a caller with a faster way to read a plain regular
// file of its own may use that instead, at offset 0, and drop the source.
//
// A compressed regular file whose data falls into units that decode apart
// (zstd frames, xz blocks, bzip2 blocks, gzip members) is decoded on
// `threads` threads at once (0: as many as the processors this process may
// run on), the text handed out in order; its text, end and failures are
// the same as on one thread.
std::unique_ptr<Source> open(int fd, RawRead read = {}, int wake = -1, int threads = 0);

}  // namespace input
