// The input of one check: what it reads and how, and the stamps that tell
// whether the file changed under it.  A plain regular file is read at
// offsets through a raw read; anything else (a stream, compressed data)
// through an input::Source, front to back.  Owned by a Checker; no thread
// of its own.
#pragma once

#include <cstddef>
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "checksum.h"
#include "reader.h"
#include "source.h"

namespace engine {

class CheckInput {
 public:
  // `wake`: the descriptor on which the reads of a stream wait beside it
  // (input::open), so that a read of a stream that sends nothing fails with
  // -ECANCELED once `wake` is readable; -1 for none.  `threads`: how many
  // threads decode a compressed regular file whose units decode apart
  // (input::open), 0 for as many as the processors this process may run on.
  explicit CheckInput(int wake, int threads = 0) : wake_(wake), threads_(threads) {}
  ~CheckInput() { close(); }
  CheckInput(const CheckInput&) = delete;
  CheckInput& operator=(const CheckInput&) = delete;

  // Where a start finds its input: a path, opened here and closed with the
  // check, or a descriptor of the caller's, never closed here.
  struct Where {
    const char* path;
    int fd;
  };

  // Opens the input of a start (closing one still open) and tells what it
  // holds by its first bytes (input::open): true, with from() where its
  // text starts, a byte-order mark passed over; false when the path names
  // no regular file or the descriptor is negative (nothing is then open).
  bool open(Where where);
  // Closes the input: the source goes (and its thread with it, if it has
  // one), and a path's descriptor is closed.  Open or not, the kind stays.
  void close();
  bool isopen() const { return fd_ >= 0; }

  // Starts `reader` (a BlockReader, or a Pass's reader) on the text at `from`:
  // a plain regular file's byte `from`, or a source's next text.
  template <class Reader>
  void attach(Reader& reader, unsigned long long from) const {
    if (source_) reader.attach(fd_, fromsource_, 0);
    else reader.attach(fd_, text_, size_, from);
  }
  // Where the text starts: past a byte-order mark.
  unsigned long long from() const { return from_; }

  // What the last start's input held; Regular before any start.
  input::Kind kind() const { return kind_; }
  void forget() { kind_ = input::Kind::Regular; }
  // True for a plain regular file, read at offsets (and split, and stamped).
  bool regular() const { return fd_ >= 0 && !source_; }
  int fd() const { return fd_; }
  // A plain regular file's size at the start, or since it grew; 0 when
  // unknown or not a plain regular file.
  unsigned long long size() const { return size_; }
  // The size to show in the progress: the file's, or a compressed file's raw size.
  unsigned long long shownsize() const { return source_ ? source_->rawsize() : size_; }
  // Bytes taken so far: a source's raw bytes, else `offset`, where the
  // caller's reader has read to.
  unsigned long long consumed(unsigned long long offset) const {
    return source_ ? source_->rawconsumed() : offset;
  }
  // The source of anything but a plain regular file, else null.
  const input::Source* source() const { return source_.get(); }
  // A plain regular file's read of its text, for readers of parts of it:
  // its raw bytes, or with every carriage return read as a line feed
  // (readcrlines()).
  const input::RawRead& rawread() const { return text_; }

  // True when the text's first line end, looked for by a start in its
  // first 64 KiB, is a carriage return with no line feed after it: the
  // lines of such a file (old exports) end in carriage returns alone.
  bool crlines() const { return crlines_; }
  // From now on, for a text with crlines(), reads every carriage return as
  // a line feed (`on`), or reads the bytes as they are.  The readers
  // attached through attach() and rawread() read so, the threads of parts
  // under way too: the caller stops them first when readschanges(on).
  // Nothing is written when the reading stays as it is.
  void readcrlines(bool on) {
    if (readschanges(on)) crtolf_ = !crtolf_;
  }
  // True when readcrlines(on) would change how the text is read.
  bool readschanges(bool on) const { return crtolf_ != (on && crlines_); }

  // How a continue finds a plain regular file that reported a size at the
  // start, against the last call: the same; changed (grown, or written),
  // its new size now size(); or cut, shorter than it has been, or no
  // longer answering fstat.  Anything else is always the same.
  enum class Change { Same, Changed, Cut };
  Change changed();
  // Where the next record starts in the file as it is now, for a reader
  // that stopped at `at`: `at` when a line feed ends the record before it;
  // when that record ended at the end of the file, which has since grown,
  // past the line feed that now ends its line (the bytes up to it are that
  // record's, read already); at the 0x1A that ended the input, if one does.
  unsigned long long linestart(unsigned long long at);
  // True when a plain regular file that reported a size is now shorter
  // than that: cut under the check, wherever its readers stood.
  bool cut() const;

  // Whether text (more than line ends and 0x1A bytes) stands after a 0x1A
  // that ended the input: in `after`, the bytes read with the 0x1A, and,
  // for a plain file, in the file past `consumed`.
  bool textafter(std::string_view after, unsigned long long consumed);
  // Compressed data whose text ended is still decoded to its end, for its
  // checks: 0 when they pass (and for plain text), else the error number
  // of the failure.  Sets *text when `text` is given and what it decoded
  // holds text.
  int drain(bool* text);
  // Why reading failed, in words, for the reader's `error`: a source's
  // reason when it has one, else readreason().
  std::string reason(int error) const;

  // The raw read from now on (setread()); empty: each kind's default.
  void setread(input::RawRead read);

  // Sums the records of the text by `rules` (RecordSum) from the next open
  // on, for input that is not a plain regular file opened by descriptor:
  // every byte that the source's text gives, to the check or to drain(),
  // is fed in the order given, once.  nullopt: no sum (the default).
  void sumwith(std::optional<SumRules> rules);
  // Whether the input open now, or the last one, is being summed.
  bool summing() const { return sum_ != nullptr; }
  // Ends the sum: reads on, summing only, from where the check left the
  // source to the end of its text, and answers the tally.  Call once the
  // input is closed (close() keeps a source with text still to sum).
  // Complete only when the source answered the end of its text; a source
  // that failed answers its reason; a stop asked through `stop` (looked at
  // between reads) answers "stopped".  The sum then goes, and sumwith()
  // with it; nullopt when nothing was summed.
  std::optional<SumResult> endsum(const std::atomic<bool>* stop);

 private:
  const int wake_;
  const int threads_;
  int fd_ = -1;
  bool owns_ = false;  // fd_ was opened by open(), and is closed with the check
  input::Kind kind_ = input::Kind::Regular;
  // The input when it is not a plain regular file, read front to back
  // through fromsource_; null for a plain regular file, read at offsets
  // through read_.
  std::unique_ptr<input::Source> source_;
  unsigned long long from_ = 0;
  unsigned long long size_ = 0;
  FileStamp seen_;  // a plain regular file as the last call found it before reading
  // The first bytes of a source's text, read by the start to look for a
  // byte-order mark (passed over) and the first line end, and handed to
  // the readers first; then the error that reading them met, if any.
  std::string lead_;
  std::size_t leadfrom_ = 0;
  long leaderror_ = 0;
  bool crlines_ = false;  // crlines()
  bool crtolf_ = false;   // readcrlines(): carriage returns are read as line feeds
  input::RawRead read_ = input::readat;  // a plain regular file's raw read
  input::RawRead given_;                 // the read given to setread(); empty: each kind's default
  // The readers' read of a plain regular file: read_, through readcrlines().
  const input::RawRead text_ = [this](int fd, void* into, std::size_t n, unsigned long long offset) -> long {
    return taketext(fd, into, n, offset);
  };
  long taketext(int fd, void* into, std::size_t n, unsigned long long offset) const;
  // The readers' read of a source: its text, in order; the offset is of no use.
  const input::RawRead fromsource_ = [this](int, void* into, std::size_t n, unsigned long long) -> long {
    return takesource(into, n);
  };
  long takesource(void* into, std::size_t n);

  // The sum of a source's text (sumwith()): what it has been fed, and how
  // the source's reads came out for it.
  std::optional<SumRules> sumrules_;
  std::unique_ptr<RecordSum> sum_;
  enum class SumState { Reading, Ended, Failed } sumstate_ = SumState::Reading;
  std::string sumwhy_;  // the source's reason, once Failed
  // A source that the check closed before the end of its text: kept for
  // endsum() to read on.
  std::unique_ptr<input::Source> rest_;
  // source.read(), its text fed to the sum.
  long pull(input::Source& source, void* into, std::size_t n);
};

}  // namespace engine
