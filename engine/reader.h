// Reading an input file as records.
//
// Reading rules, the same on every platform:
//   - every carriage return (0x0D) is dropped wherever it stands;
//   - a record ends after a line feed (0x0A), which belongs to it;
//   - the first 0x1A ends the input for good: it and all after it are never read;
//   - a record holds at most 9,999 bytes, line feed included; the rest of a
//     longer line comes as the next record(s);
//   - the last line needs no line feed; every read, an empty line too, is a record.
// Zero bytes are delivered as they stand; the record's text ends at the first one.
#pragma once

#include <cstddef>

namespace engine {

constexpr std::size_t kMaxRecord = 9999;
// Bytes after the end of every record that BlockReader hands out which may be
// read (their values are unspecified), so that scans can take whole groups.
constexpr std::size_t kRecordSlack = 128;

enum class Read { Record, End, Error };

// Opens `path` for reading if it names a regular file (links followed).
// Returns the descriptor, or -1.  Never blocks on a FIFO or device.
int openregular(const char* path);

// True when the file behind `fd` is now shorter than `consumed` bytes: it was
// truncated while it was being read, so its end was never reached.
bool shrunk(int fd, unsigned long long consumed);

// The fast reader: large blocks into one fixed buffer; records are handed out
// as views into it, valid until the next call, each followed by at least
// kRecordSlack readable bytes.
class BlockReader {
 public:
  void attach(int fd);
  Read next(const char** rec, std::size_t* len);
  // Block size for reads; tests use tiny ones to hit every boundary.
  static void setblock(std::size_t bytes);

 private:
  Read refill();
  int fd_ = -1;
  std::size_t cur_ = 0, end_ = 0;  // unread records are buf[cur_, end_)
  bool final_ = false;             // end of file or 0x1A seen: no further read
  unsigned long long consumed_ = 0;
};

// The plain reader: byte by byte into a line buffer, the rules above spelt
// out one byte at a time.  It is the reference that the fast reader is
// tested against.
class ByteReader {
 public:
  void attach(int fd);
  // Reads the next record into line[0..len) and zero-terminates it.
  Read next(char line[kMaxRecord + 1], std::size_t* len);

 private:
  int getbyte();  // next raw byte, -1 at end, -2 on error
  int fd_ = -1;
  unsigned char buf_[4096];
  std::size_t pos_ = 0, have_ = 0;
  bool final_ = false;
  unsigned long long consumed_ = 0;
};

}  // namespace engine
