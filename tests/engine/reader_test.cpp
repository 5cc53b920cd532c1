// The reading rules, through the fast block reader at several block sizes
// (so that every rule meets a block boundary) and through the byte reader;
// then the two readers against each other on lines of every length, with
// carriage returns and 0x1A at every offset of the fast reader's scans.
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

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

// Reads a whole file as records; "<error>" marks a read error.
Records readall(const std::string& path, std::size_t block) {
  static const engine::ReadFn read = engine::readfile;
  const int fd = engine::openregular(path.c_str());
  EXPECT_GE(fd, 0);
  Records out;
  if (block == 0) {
    engine::ByteReader r;
    r.attach(fd, read);
    static char line[engine::kMaxRecord + 1];
    std::size_t len = 0;
    Read got;
    while ((got = r.next(line, &len)) == Read::Record) out.emplace_back(line, len);
    if (got == Read::Error) out.emplace_back("<error>");
  } else {
    engine::BlockReader r(block);
    r.attach(fd, read);
    const char* rec = nullptr;
    std::size_t len = 0;
    Read got;
    while ((got = r.next(&rec, &len)) == Read::Record) out.emplace_back(rec, len);
    if (got == Read::Error) out.emplace_back("<error>");
  }
  ::close(fd);
  return out;
}

void PrintTo(const ReadCase& c, std::ostream* os) { *os << c.name; }

class ReadingRules : public testing::TestWithParam<std::tuple<ReadCase, std::size_t>> {};

TEST_P(ReadingRules, GiveTheseRecords) {
  const auto& [c, block] = GetParam();
  const std::string path = testing_support::writefile(std::string("read-") + c.name, c.bytes);
  EXPECT_EQ(readall(path, block), c.records);
}

const std::string longline(10000, 'L');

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
            ReadCase{"line_of_9998_bytes_is_one_record", std::string(9998, 'x') + "\n",
                     Records{std::string(9998, 'x') + "\n"}},
            ReadCase{"line_of_9999_bytes_leaves_its_line_feed_alone", std::string(9999, 'x') + "\n",
                     Records{std::string(9999, 'x'), "\n"}},
            ReadCase{"line_of_10000_bytes_is_two_records", longline + "\n",
                     Records{std::string(9999, 'L'), "L\n"}},
            ReadCase{"cr_does_not_count_toward_9999", std::string(9998, 'x') + "\r\r\n",
                     Records{std::string(9998, 'x') + "\n"}}),
        testing::Values(std::size_t{0}, std::size_t{1}, std::size_t{3}, std::size_t{4096},
                        std::size_t{1} << 20)),
    [](const auto& row) {
      const std::size_t block = std::get<1>(row.param);
      return std::string(std::get<0>(row.param).name) +
             (block == 0 ? "_bytewise" : "_block" + std::to_string(block));
    });

// Lines of every length from 0 to 300, then some around the 9,999-byte
// limit; carriage returns inside some lines, before some line feeds, and in
// runs of their own.
std::string manylines() {
  std::string bytes;
  for (int len = 0; len <= 300; ++len) {
    std::string line;
    for (int i = 0; i < len; ++i) line += static_cast<char>('a' + (i + len) % 26);
    if (len % 7 == 3) line.insert(static_cast<std::size_t>(len / 2), "\r");
    if (len % 11 == 5) line += "\r\r\r";
    bytes += line + (len % 5 == 0 ? "\r\n" : "\n");
  }
  for (int len : {9997, 9998, 9999, 10000, 10001, 19998, 19999})
    bytes += std::string(static_cast<std::size_t>(len), 'L') + (len % 2 == 0 ? "\r\n" : "\n");
  return bytes + "last line without a line feed";
}

TEST(FastReader, GivesTheRecordsOfTheByteReaderAtEveryBlockSize) {
  const std::string path = testing_support::writefile("fast-manylines", manylines());
  const Records want = readall(path, 0);
  ASSERT_GT(want.size(), 300u);
  for (std::size_t block : {1, 2, 63, 64, 65, 127, 128, 129, 4096, 1 << 18})
    EXPECT_EQ(readall(path, block), want) << "block " << block;
}

TEST(FastReader, StopsAtA1AWhereverItStands) {
  const std::string lines = manylines().substr(0, 3000);
  for (std::size_t at = 0; at < 400; at += 13) {
    std::string bytes = lines;
    bytes.insert(at, "\x1A");
    const std::string path = testing_support::writefile("fast-sub" + std::to_string(at), bytes);
    const Records want = readall(path, 0);
    for (std::size_t block : {1, 64, 100, 4096}) EXPECT_EQ(readall(path, block), want) << "0x1A at " << at << ", block " << block;
  }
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
