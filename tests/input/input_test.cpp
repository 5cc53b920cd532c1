// The input library: every format decodes to the text it was made from, in
// one member or several, and a stream that is cut short, corrupt or hostile
// is a failure, never a clean end; the format is told by the first bytes
// alone; pipes and FIFOs are read as streams, whose waits a wake-up ends;
// and a raw read that fails keeps its reason.
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <lzma.h>
#include <stdexcept>
#include <string>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "compressed.h"
#include "source.h"
#include "tempfiles.h"

namespace {

using input::Kind;
using testing_support::compressed;
using testing_support::tempdir;
using testing_support::writefile;

constexpr Kind kFormats[] = {Kind::Gzip, Kind::Zstd, Kind::Xz, Kind::Bzip2};

// Lines of a CSV file in order, pseudo-random enough that the compressed
// data spans several raw reads and the text several decoded blocks.
std::string csvtext(int lines, unsigned seed) {
  std::string text;
  for (int i = 0; i < lines; ++i) {
    seed = seed * 1103515245u + 12345u;
    text += "AC" + std::to_string(1000000 + i) + "," + std::to_string(seed % 100000) + ",\"x, y\"," +
            std::to_string(seed >> 7) + "\n";
  }
  return text;
}
const std::string& bigtext() {
  static const std::string text = csvtext(20000, 1);  // about 700 KB
  return text;
}

// What reading a whole input gave: its kind, the text, and how it ended.
struct Got {
  Kind kind;
  std::string text;
  long end;  // 0, or the failure
  std::string reason;
};

Got readall(int fd, input::RawRead read = {}, std::size_t piece = 6151, int wake = -1) {
  const auto src = input::open(fd, std::move(read), wake);
  Got got{src->kind(), {}, 0, {}};
  std::vector<char> buf(piece);
  long n;
  while ((n = src->read(buf.data(), buf.size())) > 0) got.text.append(buf.data(), static_cast<std::size_t>(n));
  got.end = n;
  got.reason = src->reason();
  EXPECT_EQ(src->read(buf.data(), buf.size()), n) << "the end is the same on the next call";
  EXPECT_EQ(n < 0, !got.reason.empty()) << "a failure says why, and only a failure";
  return got;
}

Got readfile(const std::string& bytes, const char* name = "input") {
  const int fd = ::open(writefile(name, bytes).c_str(), O_RDONLY);
  Got got = readall(fd);
  ::close(fd);
  return got;
}

// One decoding case: input bytes made in a format; the text they give, in
// whole, or for a failure what the text before it must be a start of (empty
// when that may be anything: corrupt data can decode to wrong text before a
// check finds it); and a failure's reason (a part of it), or nullptr for a
// clean end.
struct DecodeCase {
  const char* name;
  std::string (*bytes)(Kind);
  std::string text;
  const char* failure;
};

std::string half(const std::string& s) { return s.substr(0, s.size() / 2); }
std::string flipped(std::string s) {
  s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x55);
  return s;
}
std::string hostile(Kind kind) {
  std::string bytes = compressed(kind, "a\n").substr(0, kind == Kind::Bzip2 ? 10 : 6);
  unsigned x = 7;
  for (int i = 0; i < 4000; ++i) bytes += static_cast<char>((x = x * 1664525u + 1013904223u) >> 24);
  return bytes;
}

const DecodeCase kDecodeCases[] = {
    {"TextDecodesToItself", [](Kind k) { return compressed(k, bigtext()); }, bigtext(), nullptr},
    {"MembersDecodeOneAfterAnother",
     [](Kind k) { return compressed(k, "b,2\nc,3\n") + compressed(k, "") + compressed(k, bigtext()); },
     "b,2\nc,3\n" + bigtext(), nullptr},
    {"AnEmptyTextDecodesToNothing", [](Kind k) { return compressed(k, ""); }, "", nullptr},
    {"DataCutInTheMiddleIsTruncated", [](Kind k) { return half(compressed(k, bigtext())); }, bigtext(), "truncated"},
    {"DataCutByItsLastByteIsTruncated",
     [](Kind k) {
       const std::string all = compressed(k, bigtext());
       return all.substr(0, all.size() - 1);
     },
     bigtext(), "truncated"},
    {"AFlippedByteIsAFailure", [](Kind k) { return flipped(compressed(k, bigtext())); }, "", ""},
    {"TextAfterTheLastMemberIsCorruptData", [](Kind k) { return compressed(k, "a\n") + "b,text\nc,text\n"; },
     "a\n", "corrupt"},
    {"TheMagicBeforeHostileBytesIsAFailure", hostile, "", ""},
};

// Zero bytes after the last gzip member, as a tape or disk pads it, are
// skipped as gzip skips them; anything after them is no member.
TEST(Decode, ZeroBytesAfterTheLastGzipMemberAreSkipped) {
  const std::string text = bigtext();
  const std::string gz = compressed(Kind::Gzip, text);
  for (const std::size_t zeros : {std::size_t{1}, std::size_t{512}, std::size_t{300000}}) {
    const Got padded = readfile(gz + std::string(zeros, '\0'));
    EXPECT_EQ(padded.end, 0) << zeros << " zero bytes: " << padded.reason;
    EXPECT_TRUE(padded.text == text) << zeros << " zero bytes";
    const Got more = readfile(gz + std::string(zeros, '\0') + compressed(Kind::Gzip, "a\n"));
    EXPECT_EQ(more.reason, "corrupt gzip data (bytes after the last member are not gzip)") << zeros << " zero bytes";
  }
}

struct DecodeRow {
  Kind kind;
  const DecodeCase* c;
};

class Decode : public testing::TestWithParam<DecodeRow> {};

TEST_P(Decode, GivesTheTextOrAFailureNamingTheFormat) {
  const auto [kind, c] = GetParam();
  const Got got = readfile(c->bytes(kind));
  EXPECT_EQ(got.kind, kind);
  if (c->failure == nullptr) {
    EXPECT_EQ(got.end, 0) << got.reason;
    EXPECT_TRUE(got.text == c->text) << "decoded " << got.text.size() << " bytes of " << c->text.size();
    return;
  }
  EXPECT_EQ(got.end, -EBADMSG) << "never a clean end: " << got.text.size() << " bytes";
  EXPECT_NE(got.reason.find(input::kindname(kind)), std::string::npos) << got.reason;
  EXPECT_NE(got.reason.find(c->failure), std::string::npos) << got.reason;
  EXPECT_TRUE(c->text.empty() || c->text.starts_with(got.text)) << "the text before the failure is the text's start";
}

// However much each read asks for, the same text comes, and the same end:
// readers of different block sizes see the same records before a failure.
TEST_P(Decode, GivesTheSameTextWhateverEachReadAsksFor) {
  const auto [kind, c] = GetParam();
  const std::string bytes = c->bytes(kind);
  const int fd = ::open(writefile("pieces", bytes).c_str(), O_RDONLY);
  const Got want = readall(fd);
  for (const std::size_t piece : {std::size_t{3}, std::size_t{4096}, std::size_t{100000}, std::size_t{256 * 1024}}) {
    const Got got = readall(fd, {}, piece);
    EXPECT_TRUE(got.text == want.text) << "reads of " << piece << " bytes: " << got.text.size() << " bytes of text, "
                                       << want.text.size() << " in reads of 6151";
    EXPECT_EQ(got.end, want.end) << "reads of " << piece << " bytes";
  }
  ::close(fd);
}

// However the raw bytes of `bytes` arrive, a few at a time as from a pipe
// written in pieces or all at once from a file, the same text comes, and
// the same end: what a check counts before a failure depends on the data
// alone.
void expectsametexthowevertheyarrive(const std::string& bytes, const std::string& what) {
  const int fd = ::open(writefile("arriving", bytes).c_str(), O_RDONLY);
  const Got want = readall(fd);
  for (const std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, std::size_t{65536}}) {
    // The file's bytes from memory: a read of a byte at a time costs no
    // system call each.
    const auto inpieces = [piece, read = testing_support::memoryread(bytes)](int f, void* into, std::size_t n,
                                                                             unsigned long long offset) {
      return read(f, into, std::min(n, piece), offset);
    };
    const Got got = readall(fd, inpieces);
    EXPECT_TRUE(got.text == want.text) << what << ", raw bytes in pieces of " << piece << ": " << got.text.size()
                                       << " bytes of text, " << want.text.size() << " from the whole file";
    EXPECT_EQ(got.end, want.end) << what << ", raw bytes in pieces of " << piece;
    EXPECT_EQ(got.reason, want.reason) << what << ", raw bytes in pieces of " << piece;
  }
  ::close(fd);
}

TEST_P(Decode, GivesTheSameTextHoweverTheBytesArrive) {
  const auto [kind, c] = GetParam();
  expectsametexthowevertheyarrive(c->bytes(kind), c->name);
}

// The same for data corrupt at many places in each format.
TEST(Decode, CorruptDataGivesTheSameTextHoweverTheBytesArrive) {
  for (const Kind kind : kFormats) {
    const std::string good = compressed(kind, bigtext());
    for (int at = 1; at < 8; ++at) {
      std::string bytes = good;
      bytes[bytes.size() * static_cast<std::size_t>(at) / 8] ^= 0x21;
      expectsametexthowevertheyarrive(bytes, std::string(input::kindname(kind)) + " flipped at " +
                                                        std::to_string(at) + "/8");
    }
  }
}

std::vector<DecodeRow> decoderows() {
  std::vector<DecodeRow> rows;
  for (const Kind k : kFormats)
    for (const DecodeCase& c : kDecodeCases) rows.push_back({k, &c});
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EachFormat, Decode, testing::ValuesIn(decoderows()), [](const auto& row) {
  return std::string(input::kindname(row.param.kind)) + "_" + row.param.c->name;
});

// A zstd frame of raw blocks that declares a window of 2^log bytes.
std::string zstdframe(int log, const std::string& text) {
  std::string f = "\x28\xb5\x2f\xfd";
  f += '\x00';                                    // no content size, no checksum
  f += static_cast<char>((log - 10) << 3);        // the window: 2^(10 + exponent)
  const unsigned header = 1u | (static_cast<unsigned>(text.size()) << 3);  // last block, raw
  f += {static_cast<char>(header), static_cast<char>(header >> 8), static_cast<char>(header >> 16)};
  return f + text;
}

// An xz stream of `text` whose block asks for a dictionary of 256 MiB.
std::string xzhugedictionary(const std::string& text) {
  std::string x = compressed(Kind::Xz, text);
  // The block header after the stream header of 12 bytes: its size byte,
  // flags, the LZMA2 filter (id 0x21, one byte of properties: the dictionary),
  // padding, and its CRC-32.
  EXPECT_EQ(x.substr(12, 4), std::string("\x02\x00\x21\x01", 4));
  x[16] = 0x20;
  const std::uint32_t crc = lzma_crc32(reinterpret_cast<const std::uint8_t*>(x.data() + 12), 8, 0);
  for (int i = 0; i < 4; ++i) x[20 + i] = static_cast<char>(crc >> (8 * i));
  return x;
}

TEST(Decode, AskingForMoreMemoryThanAllowedIsRefusedSayingSo) {
  EXPECT_EQ(readfile(zstdframe(27, "a,1\n")).text, "a,1\n") << "128 MiB is allowed";
  const Got zstd = readfile(zstdframe(28, "a,1\n"));
  EXPECT_EQ(zstd.end, -EBADMSG);
  EXPECT_EQ(zstd.reason, "zstd frame needs a window larger than 128 MiB");
  const Got xz = readfile(xzhugedictionary("a,1\n"));
  EXPECT_EQ(xz.end, -EBADMSG);
  EXPECT_EQ(xz.reason, "xz data needs a dictionary larger than 128 MiB");
}

// What the first bytes of a file say, whatever its name.
struct SniffCase {
  const char* name;
  const char* filename;
  std::string bytes;
  Kind kind;
  std::string text;
};

std::string skippable(const std::string& payload) {
  std::string f = "\x5e\x2a\x4d\x18";
  for (int i = 0; i < 4; ++i) f += static_cast<char>(payload.size() >> (8 * i));
  return f + payload;
}

TEST(Sniff, TheFirstBytesTellTheFormatNeverTheName) {
  const SniffCase cases[] = {
      {"text that begins like bzip2 is text", "a.csv", "BZh9,a,b\nBZh1\n", Kind::Regular, "BZh9,a,b\nBZh1\n"},
      {"bzip2's magic with no block after it is text", "a.bz2", "BZh91AY&SX\n", Kind::Regular, "BZh91AY&SX\n"},
      {"plain text named .gz is text", "x.csv.gz", "a,b\n", Kind::Regular, "a,b\n"},
      {"gzip's first byte alone is text", "one", "\x1f", Kind::Regular, "\x1f"},
      {"an empty file is text with nothing in it", "empty", "", Kind::Regular, ""},
      {"gzip in data.dat is gzip", "data.dat", compressed(Kind::Gzip, "a\n"), Kind::Gzip, "a\n"},
      {"zstd after a skippable frame is zstd", "data.dat", skippable("meta") + compressed(Kind::Zstd, "a\n"),
       Kind::Zstd, "a\n"},
      {"skippable frames between frames are skipped", "f",
       compressed(Kind::Zstd, "a\n") + skippable("") + skippable("xyz") + compressed(Kind::Zstd, "b\n"), Kind::Zstd,
       "a\nb\n"},
      {"xz in a .txt is xz", "notes.txt", compressed(Kind::Xz, "a\n"), Kind::Xz, "a\n"},
      {"an empty bzip2 stream is bzip2", "e", compressed(Kind::Bzip2, ""), Kind::Bzip2, ""},
  };
  for (const SniffCase& c : cases) {
    const Got got = readfile(c.bytes, c.filename);
    EXPECT_EQ(got.kind, c.kind) << c.name;
    EXPECT_EQ(got.text, c.text) << c.name;
    EXPECT_EQ(got.end, 0) << c.name << ": " << got.reason;
  }
}

// Writes `bytes` to `fd` a few bytes at a time on a thread of its own, so
// that the reader gets short reads, then closes it.
std::jthread trickle(int fd, std::string bytes) {
  return std::jthread([fd, bytes = std::move(bytes)] {
    for (std::size_t at = 0; at < bytes.size();) {
      const std::size_t n = std::min<std::size_t>(at < 64 ? 3 : 65536, bytes.size() - at);
      const ssize_t put = ::write(fd, bytes.data() + at, n);
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    ::close(fd);
  });
}

TEST(Streams, APipeIsReadOnceFromFrontToBackPlainOrCompressed) {
  const std::pair<std::string, Kind> inputs[] = {{bigtext(), Kind::Stream},
                                                 {"BZh9,text\n", Kind::Stream},
                                                 {"", Kind::Stream},
                                                 {compressed(Kind::Gzip, bigtext()), Kind::Gzip},
                                                 {compressed(Kind::Zstd, bigtext()), Kind::Zstd}};
  for (const auto& [bytes, kind] : inputs) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    auto writer = trickle(p[1], bytes);
    const Got got = readall(p[0]);
    writer.join();
    ::close(p[0]);
    EXPECT_EQ(got.kind, kind);
    EXPECT_EQ(got.end, 0) << got.reason;
    const std::string& want = kind == Kind::Stream ? bytes : bigtext();
    EXPECT_TRUE(got.text == want) << input::kindname(kind) << ": " << got.text.size() << " bytes";
  }
}

// A terminal ends its input once (Ctrl-D), however few bytes came before:
// a stream that ended while its first bytes were being told is read no
// further, plain or compressed, as the terminal would wait for another end.
TEST(Streams, OneEndOfInputEndsATerminalsInput) {
  const std::pair<std::string, Got> inputs[] = {
      {"a\n", {Kind::Stream, "a\n", 0, ""}},
      {"", {Kind::Stream, "", 0, ""}},
      {"\x1f\x8b\x08", {Kind::Gzip, "", -EBADMSG, "truncated gzip data"}},
  };
  for (const auto& [typed, want] : inputs) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    int reads = 0;
    // What the terminal gives: the bytes typed, then an end, then more.
    const auto terminal = [&, typed = typed](int, void* into, std::size_t n, unsigned long long) -> long {
      const std::string give = ++reads == 1 ? typed : reads == 2 ? "" : "b\n";
      const std::size_t k = std::min(n, give.size());
      std::memcpy(into, give.data(), k);
      return static_cast<long>(k);
    };
    const Got got = readall(p[0], terminal);
    ::close(p[0]);
    ::close(p[1]);
    EXPECT_EQ(got.kind, want.kind);
    EXPECT_EQ(got.text, want.text);
    EXPECT_EQ(got.end, want.end);
    EXPECT_EQ(got.reason, want.reason);
    EXPECT_EQ(reads, typed.empty() ? 1 : 2) << "no read after the end";
  }
}

// A stream's reads wait with poll(2) on the stream and on a wake-up
// descriptor: a pipe set not to block is waited for as any other, to its
// end; once the wake-up is readable, a read waiting on a silent pipe fails
// with ECANCELED, wherever the reads stood, and so does each after it.
TEST(Streams, AWakeUpEndsTheWaitOfAPipeThatSendsNothing) {
  const int wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  ASSERT_GE(wake, 0);
  for (const auto& bytes : {bigtext(), compressed(Kind::Gzip, bigtext())}) {
    int p[2];
    ASSERT_EQ(::pipe(p), 0);
    ASSERT_EQ(::fcntl(p[0], F_SETFL, O_NONBLOCK), 0);  // the reader's end only
    auto writer = trickle(p[1], bytes);
    const Got got = readall(p[0], {}, 6151, wake);
    writer.join();
    ::close(p[0]);
    EXPECT_EQ(got.end, 0) << got.reason;
    EXPECT_TRUE(got.text == bigtext()) << got.text.size() << " bytes";
  }
  const std::string silent[] = {"", "a\nb\n", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03", 10)};
  for (const std::string& sent : silent) {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    ASSERT_EQ(::write(p[1], sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    std::jthread waker([wake] {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      const std::uint64_t one = 1;
      EXPECT_EQ(::write(wake, &one, sizeof one), 8);
    });
    const Got got = readall(p[0], {}, 6151, wake);
    waker.join();
    std::uint64_t count;
    EXPECT_EQ(::read(wake, &count, sizeof count), 8);  // not readable for the next case
    ::close(p[0]);
    ::close(p[1]);
    EXPECT_EQ(got.end, -ECANCELED) << sent.size() << " bytes sent";
    EXPECT_EQ(got.reason, std::strerror(ECANCELED));
  }
  ::close(wake);
}

TEST(Streams, AFifoIsOpenedByItsPathAndReadAsAStream) {
  const std::string fifo = tempdir() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  std::jthread writer([&] { trickle(::open(fifo.c_str(), O_WRONLY), compressed(Kind::Xz, "a\nb\n")); });
  const int fd = input::openpath(fifo.c_str());  // waits for the writer
  ASSERT_GE(fd, 0);
  const Got got = readall(fd);
  ::close(fd);
  EXPECT_EQ(got.kind, Kind::Xz);
  EXPECT_EQ(got.text, "a\nb\n");
  EXPECT_EQ(input::openpath(tempdir().c_str()), -EISDIR);
  EXPECT_EQ(input::openpath((tempdir() + "/missing").c_str()), -ENOENT);
}

// A compressed regular file is decoded ahead on the source's own thread, a
// stream in the reader's own reads: both give the same text, the same end
// and the same reason, whatever the data.
TEST(Ahead, AFileDecodedAheadGivesWhatAStreamDecodedInlineGives) {
  std::string text;
  for (int i = 0; i < 4; ++i) text += bigtext();  // several slots of decoded text
  const std::pair<const char*, std::string (*)(const std::string&)> cases[] = {
      {"whole", [](const std::string& s) { return s; }},
      {"cut short", half},
      {"a flipped byte", [](const std::string& s) { return flipped(s); }},
      {"text after the last member", [](const std::string& s) { return s + "b,text\n"; }},
  };
  for (const Kind kind : kFormats)
    for (const auto& [what, change] : cases) {
      const std::string bytes = change(compressed(kind, text));
      const Got ahead = readfile(bytes);
      int p[2];
      ASSERT_EQ(::pipe(p), 0);
      auto writer = trickle(p[1], bytes);
      const Got inlined = readall(p[0]);
      char rest[65536];
      while (::read(p[0], rest, sizeof rest) > 0) {}  // what a failure left unread, for the writer to end
      writer.join();
      ::close(p[0]);
      const std::string name = std::string(input::kindname(kind)) + ", " + what;
      EXPECT_TRUE(ahead.text == inlined.text) << name << ": " << ahead.text.size() << " bytes ahead, "
                                              << inlined.text.size() << " inline";
      EXPECT_EQ(ahead.end, inlined.end) << name;
      EXPECT_EQ(ahead.reason, inlined.reason) << name;
    }
}

// A source dropped before its text is read to the end, or before any of
// it, stops and joins its thread at once, a new raw read still pending.
TEST(Ahead, ASourceDroppedMidwayStopsItsThread) {
  std::string text;
  for (int i = 0; i < 16; ++i) text += bigtext();
  for (const Kind kind : kFormats) {
    // At level 1: xz takes over 5 s on these 10 MB at its default.
    const int fd = ::open(writefile("dropped", compressed(kind, text, 1)).c_str(), O_RDONLY);
    for (const int reads : {0, 1, 40}) {
      const auto start = std::chrono::steady_clock::now();
      {
        const auto src = input::open(fd);
        char buf[6151];
        for (int i = 0; i < reads; ++i) ASSERT_GT(src->read(buf, sizeof buf), 0);
        if (reads > 1) src->setread([](int, void*, std::size_t, unsigned long long) -> long { return -EIO; });
      }
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5))
          << input::kindname(kind) << " after " << reads << " reads";
    }
    ::close(fd);
  }
}

TEST(RawRead, AFailureKeepsTheSystemsReasonAfterTheTextBeforeIt) {
  const std::string inputs[] = {bigtext(), compressed(Kind::Gzip, bigtext()), compressed(Kind::Zstd, bigtext()),
                                compressed(Kind::Xz, bigtext()), compressed(Kind::Bzip2, bigtext())};
  for (const std::string& bytes : inputs) {
    const unsigned long long good = bytes.size() / 2;
    const input::RawRead failing = [good](int fd, void* into, std::size_t n, unsigned long long at) -> long {
      if (at >= good) return -EIO;
      return input::readat(fd, into, std::min<unsigned long long>(n, good - at), at);
    };
    const int fd = ::open(writefile("failing", bytes).c_str(), O_RDONLY);
    const Got got = readall(fd, failing);
    ::close(fd);
    EXPECT_EQ(got.end, -EIO) << input::kindname(got.kind);
    EXPECT_EQ(got.reason, std::strerror(EIO));
    // A bzip2 block of 900 kB holds all of this text: none of it comes before the failure.
    EXPECT_TRUE(got.kind == Kind::Bzip2 || !got.text.empty()) << input::kindname(got.kind);
    EXPECT_TRUE(bigtext().starts_with(got.text));
  }
  // The first bytes cannot be read: plain text that fails on its first read.
  const int fd = ::open(writefile("unreadable", "a\n").c_str(), O_RDONLY);
  const Got got = readall(fd, [](int, void*, std::size_t, unsigned long long) -> long { return -EACCES; });
  ::close(fd);
  EXPECT_EQ(got.kind, Kind::Regular);
  EXPECT_EQ(got.end, -EACCES);
}

TEST(RawRead, SetReadTakesEffectFromTheNextRawReadAndAThrowIsAFailure) {
  // Text of several raw buffers, so that raw reads are still to come after
  // the first read.
  std::string text;
  for (int i = 0; i < 8; ++i) text += bigtext();
  const std::string bytes = compressed(Kind::Gzip, text);
  const int fd = ::open(writefile("switch", bytes).c_str(), O_RDONLY);
  const auto src = input::open(fd);
  char buf[4096];
  ASSERT_GT(src->read(buf, sizeof buf), 0);
  EXPECT_GT(src->rawconsumed(), 0u);
  EXPECT_EQ(src->rawsize(), bytes.size());
  src->setread([](int, void*, std::size_t, unsigned long long) -> long { throw std::runtime_error("boom"); });
  long n;
  while ((n = src->read(buf, sizeof buf)) > 0) {}
  EXPECT_EQ(n, -EIO);
  EXPECT_EQ(src->reason(), "boom");
  // Anything else thrown is a failure too, on the decoding thread or not.
  const Got got = readall(fd, [](int f, void* into, std::size_t size, unsigned long long at) -> long {
    if (at >= 10) throw 42;  // past the first bytes, which tell the format
    return input::readat(f, into, size, at);
  });
  EXPECT_EQ(got.kind, Kind::Gzip);
  EXPECT_EQ(got.end, -EIO);
  EXPECT_EQ(got.reason, "the raw read failed");
  ::close(fd);
}

}  // namespace
