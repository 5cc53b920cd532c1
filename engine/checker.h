// One check as an object: everything a check keeps between its calls, and
// every buffer it reads and cuts with.  Two Checkers in one process are fully
// independent; each user owns the one it checks with (seqcheck() keeps its
// own).
#pragma once

#include <atomic>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>

#include "checksum.h"
#include "description.h"
#include "fault.h"
#include "checkprogress.h"
#include "seam.h"
#include "vocabulary.h"
#include "simd.h"
#include "cutpoints.h"
#include "source.h"
#include "surprises.h"

namespace engine {

class Pass;  // pass.h

class Checker {
 public:
  static constexpr std::size_t kDefaultBlock = 256 * 1024;

  // Allocates every buffer of the check; nothing more is allocated per call
  // or per record, but for the readers of the parts, allocated at the first
  // split into that many.  `block` is the size of one read on the fast
  // path, clamped to 1..kDefaultBlock (tests use tiny blocks to hit every
  // boundary); `simd` the fast path's instruction set, taken only if the
  // processor has it.
  //
  // `split`: on the fast path, a call with at least two parts' worth of a
  // plain regular file left (as its size at the start tells), not to be
  // read as one stream, cuts them at line ends into as many parts as
  // split.most allows and each has bytes for, near equal; the caller's
  // thread checks the first part and a thread of its own each further
  // part, its first record only its base, with the kernel told that each
  // is read front to back.  A call with parts still under way cuts nothing,
  // nor does one that starts less than split.part bytes past where the
  // check under way last tried a cut, whatever came of it (faults close
  // together would otherwise have the rest cut, or the disk asked, anew at
  // each of them),
  // and none cuts before the check has cut a record's keys (firstkeys()):
  // until then the caller's thread reads a record at a time.
  // The answers are those of one pass from start to end, whatever happens
  // to the file:
  //   - When the check reaches a part with no fault, it waits for that
  //     part's thread, and takes its answer only if the open file has not
  //     changed since the parts began (the same size, modification and
  //     change times as fstat reports them); its first record is then
  //     compared with the last record before it.  A part that ran to the
  //     next with no fault hands over its last record, and the next part
  //     is taken in turn.  When the file has changed, every part still
  //     under way is dropped, and the check reads on into the rest itself,
  //     as one pass would.
  //   - When the check stops at a fault first, run() returns and the
  //     threads of the parts further on go on to their own answers, which
  //     are kept for the continues that get there: cores stay busy
  //     meanwhile.  progress() after run() has returned no longer counts them.
  //   - The threads are stopped and waited for by: a start, a continue with
  //     another Description, reset(), setread(), and the destructor; a
  //     call that reaches a part waits for that part's thread.  No other
  //     call waits for them.
  //   - An exception thrown on a part's thread (by the read function)
  //     reaches the caller of the run() whose one pass would have met it,
  //     as one from the first part does.
  //
  // `pass`, when not null, reads, cuts and compares the records in place of
  // the fast path (pass.h), with no split and `block` and `simd` unused:
  // the way the tests hold the fast path to their plain reference.  The
  // answers are the same either way.
  explicit Checker(std::size_t block = kDefaultBlock, Simd simd = bestsimd(), Split split = {});
  Checker(std::size_t block, Simd simd, Split split, std::unique_ptr<Pass> pass);
  ~Checker();
  Checker(const Checker&) = delete;
  Checker& operator=(const Checker&) = delete;

  // seqcheck() on this Checker's state, for the check that `d` describes:
  // the same modes and outcomes, with `records` and `position` returned in
  // the result, and these for the options:
  //   d.delimiter  cuts fields in place of the comma, by the same rules: a
  //                delimiter inside quotes is text, and so is a comma that
  //                is not the delimiter.
  //   d.header     a start takes the file's first line as record 1 without
  //                cutting, comparing or making it the base: the second
  //                line is the first base.  A file of only that line
  //                completes with records = 1.
  //   d.unique     a record equal to its base in every key is a fault:
  //                6 SEQ_DUPLICATE, records = its number, position =
  //                d.nkeys; the check stays open, and a continue takes the
  //                next record as the new base, as after any fault.  With
  //                no keys nothing is compared, so nothing is a duplicate.
  //   d.rules      Rules::Own, the rules above; or Rules::Standard, the
  //                common standard of CSV (StandardStepper, stepper.h): a
  //                record ends at a line feed outside quotes, so it may
  //                span lines (line() tells where it starts; the header is
  //                the first record, whatever its lines), and keys are
  //                compared whole, whatever their length.  A text that
  //                ends inside a quoted field answers 8 SEQ_OPEN_QUOTE,
  //                records = the number of that record (counted, neither
  //                cut nor compared), position = 0, and ends the check: a
  //                continue then answers SEQ_OPEN_ERROR; a read error met
  //                at that end (a file cut under the check, compressed
  //                data cut short) answers SEQ_READ_ERROR in its place.
  //                A split by these rules starts each part where both
  //                readings of the quoting (outside, inside) agree that a
  //                record starts (recordstart(), stepper.h), or, where
  //                they do not within 64 KiB, at a line start taken as
  //                outside quotes; when the check reaches a part that
  //                started inside a record, every part is dropped and the
  //                check reads on itself from that record's start, as when
  //                the file has changed.
  // A UTF-8 byte-order mark (EF BB BF) at the very start of the text (of
  // a file, a stream or what compressed data decodes to) is no part of the
  // first record: it is passed over.
  // SEQ_BAD_KEYS also answers a Description that makeplan() refuses, a bad
  // delimiter included.  A continue may be given another Description than
  // its start; it then reads on by the new one.  A start opens only a
  // regular file (never waiting on a FIFO or device), and reads its text:
  // plain, or compressed as run(fd) below tells it.  An exception from the
  // read function of a plain file leaves run() after the check under way
  // has been ended, as a read error ends it: a continue then answers
  // SEQ_OPEN_ERROR.
  // A continue on a plain regular file reads on in the bytes the file holds
  // then: when the file has changed since the last call began (its size,
  // modification or change time as fstat reports them), what the check holds
  // of it past the next record is dropped and read again from there, to
  // the file's new end when it grew (the rest of a last line that had no
  // line feed going with the record read already); a file now shorter than
  // it was at the start, or than it grew to, answers SEQ_READ_ERROR at once
  // ("the file is shorter than at the start").  A file that reported no
  // size at the start is read on as it is read.
  SeqResult run(const char* path, int mode, const Description& d);

  // The same for the input behind the open descriptor `fd`, which the
  // Checker reads but never closes: it must stay open until the check has
  // ended (SEQ_COMPLETED, SEQ_READ_ERROR, a start, reset() or the
  // destructor).  A continue ignores `fd`.  What the input holds is told by
  // its first bytes, whatever its name (input::open):
  //   - a regular file of plain text is read as run(path) reads one, from
  //     its first byte whatever the descriptor's offset: block reads at
  //     offsets, a split when it is big enough, its size in the progress,
  //     and a file cut under the check a read error;
  //   - anything else is read once, front to back, through an input::Source:
  //     a stream (pipe, FIFO, character device, socket) of plain text, or
  //     gzip, zstd, xz or bzip2 data from a file or a stream, decoded in
  //     the readers' own reads (a stream's reads wait as cancel() tells).
  //     No split and no shrink test.  The
  //     progress counts the raw bytes taken (compressed ones, when
  //     compressed) against the file's size for a compressed regular file,
  //     and against no size (0) for a stream.  Compressed data that is
  //     corrupt, cut short or needs too much memory, and an exception from
  //     the read function, answer SEQ_READ_ERROR with the source's reason;
  //     compressed text that ends at a 0x1A is still decoded to its end
  //     for that, and a stream of plain text is not read past it.  The
  //     source lives while the check is open and goes when it ends, by
  //     whichever call ends it.
  // Outcomes as run(path), but for the start: SEQ_OPEN_ERROR only for a
  // negative `fd`.  A descriptor of a directory or of nothing readable
  // answers SEQ_READ_ERROR at the first read.
  SeqResult run(int fd, int mode, const Description& d);

  // Why the last call answered SEQ_READ_ERROR, in words: the system's
  // message for the read function's error ("Input/output error"), "the
  // file is shorter than at the start", or what is wrong with compressed
  // data ("truncated gzip data").  Empty after any other answer.
  std::string readerror() const;

  // Reads through `read` in place of pread(2) from now on, in the check
  // under way too: a seam for tests, to feed a check or make reading fail
  // at a chosen place.  A check is stopped with cancel(), not through here.
  // It answers as input::RawRead does: bytes, 0 at the end, or -errno.  It
  // takes the raw bytes of a source as well (a compressed file's compressed
  // bytes, a stream's bytes with the offset of no use), from the first
  // bytes that tell the format on.  An empty function restores the default
  // of each kind of input (pread(2) for a regular file; for a stream, read(2)
  // waiting as cancel() tells).  A read given here is not woken by
  // cancel().  `read` is called from the threads of every part of a split
  // check at once.
  void setread(input::RawRead read);

  // The records' checksum from the check's own read (checksum.h): from
  // the next start of run(fd) on, input that is not a plain regular file
  // (a stream, compressed data) has its records summed by `rules` as the
  // check decodes and reads its text, so that it is read and decoded once.
  // A plain regular file is not summed here: its parts are read at offsets
  // by several threads, a continue after a change re-reads bytes, and a
  // check that stops at a fault leaves the rest unread, so it is summed by
  // a pass of its own (sumfd()), which the caller runs beside the check.
  // Nor is the input of run(path).  nullopt (the default): no sum.
  void sumwith(std::optional<SumRules> rules);
  // Ends the check under way, as reset() does but for the state of its
  // answers, and then the sum: what the check left unread of the text is
  // read to its end, summed only.  Answers the tally as sumfd() would
  // (complete only when the text was read to its end; else the source's
  // reason, or "stopped" for a stop asked through `stop` or a cancel());
  // nullopt when the last start summed nothing (a plain regular file, no
  // sumwith(), or no start).  Ends sumwith() too.
  std::optional<SumResult> takesum(const std::atomic<bool>* stop = nullptr);

  // Back to the state of a new Checker: a check under way is closed, and a
  // continue answers as before any start.  A cancel() not yet answered stays.
  void reset();

  // What the input of the last start held, as its first bytes told
  // (input::open): Regular for plain text in a regular file, Stream for
  // plain text from a stream, else the compressed format.  Regular before
  // any start, after reset(), and after a start that opened nothing.
  input::Kind format() const;

  // Asks the call of run() under way, or the next call when none is under
  // way, to stop; callable from any thread, at any time, and never waits.
  // That call answers 7 SEQ_CANCELLED, records = the records counted when it
  // stopped (0 for a call that had not begun), position = 0: it stops at its
  // next read of a block (its parts' threads too; a Pass at its next
  // record), so within a block's reading and cutting time.  A read of a
  // stream, or of compressed data from one, waits with poll(2) on the
  // stream and on a wake-up descriptor of the Checker's (made with it,
  // closed with it) that cancel() makes readable: a read waiting on a
  // stream that sends nothing ends at once, and so does the call, with
  // SEQ_CANCELLED, never a read error (a read given to setread() is not
  // woken; without a descriptor to spare, the Checker has no wake-up
  // descriptor and such a read is waited for).  A regular file is read
  // with no wait but the read's own.  The
  // check is ended, as after a read error: no fault, no read error, the
  // surprises as after a read error, the parts' threads stopped and joined;
  // a continue then answers SEQ_OPEN_ERROR.  Each cancel() is answered once,
  // by one SEQ_CANCELLED: cancels before that answer are one.  A call that
  // has already answered otherwise when the cancel comes keeps its answer,
  // and the next call answers SEQ_CANCELLED without reading.
  void cancel();

  // How far the check under way has come; may be read from another thread
  // while run() runs.
  const Progress& progress() const;

  // What the last call compared where it stopped (fault.h), copied once
  // per fault, the same with a Pass and whether or not the check was
  // split:
  //   SEQ_ORDER, SEQ_DUPLICATE  the keys of the base and of the record at
  //                fault, every key, as compared;
  //   SEQ_SHORT    every field of the record at fault, as cut;
  //   any other answer, and before any call: empty (code SEQ_COMPLETED,
  //                no keys, no fields).
  // Valid until the next call of run() or reset().
  const Fault& fault() const;

  // The surprises (surprises.h) of the records that the check has read
  // since its start, numbered as `records` is, whichever calls read them
  // and with a Pass too: a start clears them, each call adds those of the
  // records it read, reset() clears them.  After SEQ_COMPLETED and every
  // fault they cover exactly the records counted so far, the same with a
  // Pass; after SEQ_READ_ERROR, or a call that threw, they cover some of
  // the records read; SEQ_BAD_KEYS, and a continue that answers
  // SEQ_OPEN_ERROR, leave them as they were.
  const Surprises& surprises() const;

  // The keys of the first and of the last record whose keys the check has
  // cut since its start (a record neither the header line nor short), as
  // cut, with their record numbers and the lines on which they start (by
  // the check's own rules the record numbers); null when there is none.  The same
  // with a Pass, whether or not the check was split.  A start clears both;
  // each call adds the records it cut:
  //   firstkeys()  kept from the first such record on; so a header line
  //                and short records before it are passed over (a file of
  //                a header and a short record has none yet, and the
  //                record after the short one becomes the first).
  //   lastkeys()   after SEQ_COMPLETED (and a continue confirming it) the
  //                last record of the input whose keys were cut, short
  //                records at the end passed over; after SEQ_ORDER and
  //                SEQ_DUPLICATE the record at fault; after SEQ_SHORT the
  //                last record cut before the short one; after
  //                SEQ_OPEN_QUOTE the last record cut before the one left
  //                open, if this call cut one.  After
  //                SEQ_READ_ERROR, and a call that threw, null: the
  //                records after those read are unknown, so none is known
  //                to be the last (firstkeys() stays as it was).
  // SEQ_BAD_KEYS and a continue that answers SEQ_OPEN_ERROR leave both as
  // they were; a start that answers SEQ_OPEN_ERROR, and reset(), leave
  // both null.  Valid until the next call of run() or reset().
  const RecordKeys* firstkeys() const;
  const RecordKeys* lastkeys() const;
  // Whether firstkeys() and lastkeys() hold every key whole (true, the
  // default), or a key longer than SEQ_FIELD_SIZE - 1 bytes only to that
  // many bytes: by the standard rules a key may be megabytes long, and a
  // caller that compares no record across inputs need not have it copied
  // twice more.  From the next start on.
  void keepwholekeys(bool whole);

  // The line of the input, counted from 1, on which the record that the
  // last call answered with (its `records`) starts.  By the own rules a
  // record is a line, so it is that `records`; by the standard rules a
  // record may span lines.  0 when `records` is 0, before any call and
  // after SEQ_BAD_KEYS and SEQ_OPEN_ERROR.
  long long line() const;

 private:
  struct State;
  std::unique_ptr<State> st_;
  SeqResult answer(SeqResult r);
};

}  // namespace engine
