// The reading rules, through the fast block reader at several block sizes
// (so that every rule meets a block boundary) and through the byte reader;
// then the two readers against each other on lines of every length, with
// carriage returns and 0x1A at every offset of the fast reader's scans.
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "plainpath.h"
#include "reader.h"
#include "tempfiles.h"

namespace {

using engine::Read;
using Records = std::vector<std::string>;

struct ReadCase {
  const char* name;
  std::string bytes;
  Records records;
};

// Reads a whole file as records, each record that came in parts joined;
// "<error>" marks a read error.  Block 0 is the byte reader.  The block
// reader leaves carriage returns in its records for the cutters to drop:
// they are dropped here.  It must keep to its contract on the way: no part
// that is empty or only carriage returns, no end of input inside a record,
// and no piece longer than its buffer of two blocks, however long the line.
Records readblocks(int fd, std::size_t block, engine::Simd simd, const input::RawRead& read) {
  ::lseek(fd, 0, SEEK_SET);
  engine::BlockReader r(block, simd);
  r.attach(fd, read, engine::filesize(fd));
  Records out;
  const char* rec = nullptr;
  std::size_t len = 0;
  std::string parts;  // of the record under way
  bool inparts = false;
  Read got;
  while ((got = r.next(&rec, &len)) == Read::Record || got == Read::Part) {
    EXPECT_LE(len, 2 * block) << "a piece of " << len << " bytes";
    const std::string piece(rec, len);
    parts += piece;
    if (got == Read::Part) {
      EXPECT_NE(piece.find_first_not_of('\r'), std::string::npos) << "a part of carriage returns alone, or empty";
      inparts = true;
      continue;
    }
    std::erase(parts, '\r');
    out.push_back(parts);
    parts.clear();
    inparts = false;
  }
  EXPECT_FALSE(inparts && got == Read::End) << "the input ended inside a record in parts";
  if (got == Read::Error) out.emplace_back("<error>");
  return out;
}

// The records of the file at `path`, whose bytes are `bytes`, read from
// memory: blocks of a byte cost no system call each.
Records readall(const std::string& path, const std::string& bytes, std::size_t block) {
  const input::RawRead read = testing_support::memoryread(bytes);
  const int fd = engine::openregular(path.c_str());
  EXPECT_GE(fd, 0);
  Records out;
  if (block == 0) {
    plainpath::ByteReader r;
    r.attach(fd, read, engine::filesize(fd));
    std::string line;
    Read got;
    while ((got = r.next(line)) == Read::Record) out.push_back(line);
    if (got == Read::Error) out.emplace_back("<error>");
  } else {
    // Both instruction sets of the pass over each block.
    out = readblocks(fd, block, engine::Simd::Avx2, read);
    EXPECT_EQ(readblocks(fd, block, engine::Simd::Sse2, read), out) << "block " << block << ", 16 bytes at a time";
  }
  ::close(fd);
  return out;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadingRules : public testing::TestWithParam<std::tuple<ReadCase, std::size_t>> {};

TEST_P(ReadingRules, GiveTheseRecords) {
  const auto& [c, block] = GetParam();
  const std::string path = testing_support::writefile(std::string("read-") + c.name, c.bytes);
  EXPECT_EQ(readall(path, c.bytes, block), c.records);
}

// A line of exactly `length` bytes before its line feed, of 'L's with
// `middle` written in at `at`.
std::string line(std::size_t length, std::size_t at, const std::string& middle) {
  std::string s(length, 'L');
  s.replace(at, middle.size(), middle);
  return s + "\n";
}
std::string nocr(std::string s) {
  std::erase(s, '\r');
  return s;
}

const std::string mib = line(1 << 20, 262140, "\r\r,\"q, \r\"\r,");  // the middle across the default block

INSTANTIATE_TEST_SUITE_P(
    Files, ReadingRules,
    testing::Combine(
        testing::Values(
            ReadCase{"empty_file_has_no_records", "", Records{}},
            ReadCase{"last_line_needs_no_line_feed", "a\nb", Records{"a\n", "b"}},
            ReadCase{"empty_lines_are_records", "\n\nx\n", Records{"\n", "\n", "x\n"}},
            ReadCase{"crlf_reads_like_lf", "a,1\r\nb,2\r\n", Records{"a,1\n", "b,2\n"}},
            ReadCase{"lone_cr_vanishes_inside_a_line", "a\rb\n", Records{"ab\n"}},
            ReadCase{"only_carriage_returns", "\r\r\r\r", Records{}},
            ReadCase{"sub_ends_the_input_mid_line", "1\n2\n3x\x1A" "4\n5\n", Records{"1\n", "2\n", "3x"}},
            ReadCase{"sub_first_means_no_records", "\x1A" "abc\n", Records{}},
            ReadCase{"sub_right_after_a_line_feed", "a\n\x1A\n", Records{"a\n"}},
            ReadCase{"zero_bytes_are_delivered", std::string("a\0b\n", 4), Records{std::string("a\0b\n", 4)}},
            // A line is one record whatever its length.
            ReadCase{"line_of_9998_bytes_is_one_record", line(9998, 0, "") + "z", Records{line(9998, 0, ""), "z"}},
            ReadCase{"line_of_9999_bytes_is_one_record", line(9999, 0, "") + "z", Records{line(9999, 0, ""), "z"}},
            ReadCase{"line_of_10000_bytes_is_one_record", line(10000, 0, "") + "z", Records{line(10000, 0, ""), "z"}},
            ReadCase{"line_of_20000_bytes_is_one_record", line(20000, 0, "") + "z", Records{line(20000, 0, ""), "z"}},
            ReadCase{"line_of_1_MiB_is_one_record", "a\n" + mib + "b", Records{"a\n", nocr(mib), "b"}},
            ReadCase{"last_line_of_20000_bytes_needs_no_line_feed", "a\n" + std::string(20000, 'L'),
                     Records{"a\n", std::string(20000, 'L')}},
            ReadCase{"crs_around_byte_9999_vanish", line(10003, 9996, "\r\r\r\r\r") + "\r\r\n",
                     Records{nocr(line(10003, 9996, "\r\r\r\r\r")), "\n"}},
            ReadCase{"line_of_only_crs_past_9999_bytes_is_empty", std::string(12000, '\r') + "\nz",
                     Records{"\n", "z"}},
            ReadCase{"last_line_of_only_crs_longer_than_a_block_is_nothing", "a\n" + std::string(300000, '\r'),
                     Records{"a\n"}},
            ReadCase{"crs_longer_than_a_block_then_text_are_one_record", "a\n" + std::string(300000, '\r') + "b",
                     Records{"a\n", "b"}},
            ReadCase{"sub_just_past_byte_9999_ends_the_input", std::string(9999, 'L') + "\x1A\n",
                     Records{std::string(9999, 'L')}},
            ReadCase{"sub_after_20000_bytes_ends_the_last_line", "a\n" + std::string(20000, 'L') + "\x1A" "b\n",
                     Records{"a\n", std::string(20000, 'L')}},
            ReadCase{"zero_byte_at_9999_is_delivered", line(10000, 9999, std::string(1, '\0')),
                     Records{line(10000, 9999, std::string(1, '\0'))}}),
        testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{64}, std::size_t{4096},
                        engine::BlockReader::kBlockMax)),
    [](const auto& row) {
      const std::size_t block = std::get<1>(row.param);
      return std::string(std::get<0>(row.param).name) +
             (block == 0 ? "_bytewise" : "_block" + std::to_string(block));
    });

// Lines of every length from 0 to 300, then some around 9,999 bytes and
// around a block; carriage returns inside some lines, before some line
// feeds, and in runs of their own.
std::string manylines() {
  std::string bytes;
  for (int len = 0; len <= 300; ++len) {
    std::string line;
    for (int i = 0; i < len; ++i) line += static_cast<char>('a' + (i + len) % 26);
    if (len % 7 == 3) line.insert(static_cast<std::size_t>(len / 2), "\r");
    if (len % 11 == 5) line += "\r\r\r";
    bytes += line + (len % 5 == 0 ? "\r\n" : "\n");
  }
  for (int len : {9997, 9998, 9999, 10000, 10001, 19998, 19999, 262145})
    bytes += std::string(static_cast<std::size_t>(len), 'L') + (len % 2 == 0 ? "\r\n" : "\n");
  return bytes + "last line without a line feed";
}

TEST(FastReader, GivesTheRecordsOfTheByteReaderAtEveryBlockSize) {
  const std::string bytes = manylines();
  const std::string path = testing_support::writefile("fast-manylines", bytes);
  const Records want = readall(path, bytes, 0);
  ASSERT_GT(want.size(), 300u);
  for (std::size_t block : {1, 2, 63, 64, 65, 127, 128, 129, 4096, 1 << 18})
    EXPECT_EQ(readall(path, bytes, block), want) << "block " << block;
}

TEST(FastReader, StopsAtA1AWhereverItStands) {
  const std::string lines = manylines().substr(0, 3000);
  for (std::size_t at = 0; at < 400; at += 13) {
    std::string bytes = lines;
    bytes.insert(at, "\x1A");
    const std::string path = testing_support::writefile("fast-sub" + std::to_string(at), bytes);
    const Records want = readall(path, bytes, 0);
    for (std::size_t block : {1, 64, 100, 4096}) EXPECT_EQ(readall(path, bytes, block), want) << "0x1A at " << at << ", block " << block;
  }
}

// A reader attached to a part of a file, as each half of a split check is:
// the records from `from` to `limit`, where it tells the limit from the end
// of the file, and where the next record starts after each one.
TEST(FastReader, ReadsFromAnOffsetToALimit) {
  static const input::RawRead read = input::readat;
  const std::string path = testing_support::writefile("fast-range", "a\nbb\nccc\n\x1A" "dd\n");
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  struct Case {
    unsigned long long from, limit;
    Records records;
    std::vector<unsigned long long> offsets;  // after each record
    Read last;
    bool atlimit;
  };
  const Case cases[] = {
      {0, engine::kNoLimit, {"a\n", "bb\n", "ccc\n"}, {2, 5, 9}, Read::End, false},
      {2, 5, {"bb\n"}, {5}, Read::End, true},
      {2, 2, {}, {}, Read::End, true},
      {5, engine::kNoLimit, {"ccc\n"}, {9}, Read::End, false},       // and the 0x1A ends it
      {10, engine::kNoLimit, {"dd\n"}, {13}, Read::End, false},
      {10, 20, {"dd\n"}, {13}, Read::Error, false},                   // the file ends before its limit
  };
  for (std::size_t block : {5, 6, 4096}) {  // each line whole in one read
    for (const Case& c : cases) {
      engine::BlockReader r(block);
      r.attach(fd, read, engine::filesize(fd), c.from, c.limit);
      Records got;
      std::vector<unsigned long long> offsets;
      const char* rec = nullptr;
      std::size_t len = 0;
      Read last;
      while ((last = r.next(&rec, &len)) == Read::Record) {
        got.emplace_back(rec, len);
        offsets.push_back(r.offset());
      }
      const std::string where = "from " + std::to_string(c.from) + ", block " + std::to_string(block);
      EXPECT_EQ(got, c.records) << where;
      EXPECT_EQ(offsets, c.offsets) << where;
      EXPECT_EQ(last, c.last) << where;
      EXPECT_EQ(r.atlimit(), c.atlimit) << where;
    }
  }
  ::close(fd);
}

TEST(OpenRegular, RefusesWhatIsNoRegularFile) {
  EXPECT_EQ(engine::openregular(nullptr), -1);
  EXPECT_EQ(engine::openregular(""), -1);
  EXPECT_EQ(engine::openregular("/nonexistent/file"), -1);
  EXPECT_EQ(engine::openregular("/tmp"), -1);
  EXPECT_EQ(engine::openregular("/dev/zero"), -1);
  const std::string fifo = testing_support::tempdir() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(engine::openregular(fifo.c_str()), -1);  // and does not wait for a writer
}

}  // namespace
