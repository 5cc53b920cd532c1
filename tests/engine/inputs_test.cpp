// Every way in holds to the plain text: a check of compressed data, of a
// pipe, a FIFO or an open descriptor answers, call for call, as the check of
// the same text in a plain regular file; and data cut short or corrupt ends
// in a read error that says why, never in success.
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "checker.h"
#include "compressed.h"
#include "keytables.h"
#include "plainpath.h"
#include "seqcheck.h"
#include "source.h"
#include "tempfiles.h"

namespace {

using input::Kind;
using testing_support::compressed;
using testing_support::tempdir;
using testing_support::writefile;

// In order by field 1, with numbers in field 2 that are not: about 330 KB,
// so that the compressed data spans several raw reads.
std::string inorder(int lines, int from = 0) {
  std::string text;
  for (int i = from; i < from + lines; ++i)
    text += "K" + std::to_string(1000000 + i) + "," + std::to_string((i * 7919) % 1000) + ",\"x, y\"\n";
  return text;
}
const std::string& bigtext() {
  static const std::string text = inorder(12000);
  return text;
}

// A whole check of an input as a run of the command with --all would make
// it: the start, a continue after every fault, and the reason of a read error.
struct Answers {
  std::vector<SeqResult> calls;
  std::string readerror;
};

template <class Start>
Answers checkall(engine::Checker& checker, Start start) {
  const engine::Description t = testing_support::describe({testing_support::CHAR1});
  Answers a;
  SeqResult r = start(t);
  a.calls.push_back(r);
  while (r.code == SEQ_ORDER || r.code == SEQ_SHORT || r.code == SEQ_DUPLICATE) {
    r = checker.run(-1, SEQ_CONTINUE, t);
    a.calls.push_back(r);
  }
  a.readerror = checker.readerror();
  return a;
}

Answers checkpath(engine::Checker& checker, const std::string& path) {
  return checkall(checker, [&](const engine::Description& t) {
    return checker.run(path.c_str(), SEQ_START, t);
  });
}
Answers checkfd(engine::Checker& checker, int fd) {
  return checkall(checker, [&](const engine::Description& t) {
    return checker.run(fd, SEQ_START, t);
  });
}

// How the bytes reach the check.
enum class Way { Path, Descriptor, Pipe, Fifo };
const char* wayname(Way w) {
  switch (w) {
    case Way::Path: return "Path";
    case Way::Descriptor: return "Descriptor";
    case Way::Pipe: return "Pipe";
    case Way::Fifo: return "Fifo";
  }
  return "?";
}

// Writes `bytes` to `fd` on a thread of its own, then closes it; stops
// early when the reader is gone.
std::jthread writer(int fd, std::string bytes) {
  return std::jthread([fd, bytes = std::move(bytes)] {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t put = ::write(fd, bytes.data() + at, std::min<std::size_t>(65536, bytes.size() - at));
      if (put <= 0) break;
      at += static_cast<std::size_t>(put);
    }
    ::close(fd);
  });
}

Answers checkway(engine::Checker& checker, Way way, const std::string& bytes) {
  static int n = 0;
  const std::string name = "in" + std::to_string(++n);
  switch (way) {
    case Way::Path: return checkpath(checker, writefile(name, bytes));
    case Way::Descriptor: {
      const int fd = ::open(writefile(name, bytes).c_str(), O_RDONLY);
      ::lseek(fd, 3, SEEK_SET);  // read from the first byte all the same
      Answers a = checkfd(checker, fd);
      ::close(fd);
      return a;
    }
    case Way::Pipe: {
      int p[2];
      if (::pipe(p) != 0) std::abort();
      auto w = writer(p[1], bytes);
      Answers a = checkfd(checker, p[0]);
      ::close(p[0]);  // a writer still writing gets EPIPE
      return a;
    }
    case Way::Fifo: {
      const std::string fifo = tempdir() + "/" + name;
      if (::mkfifo(fifo.c_str(), 0600) != 0) std::abort();
      std::jthread w([&] { writer(::open(fifo.c_str(), O_WRONLY), bytes); });
      const int fd = input::openpath(fifo.c_str());  // waits for the writer
      Answers a = checkfd(checker, fd);
      ::close(fd);
      return a;
    }
  }
  return {};
}

// One text, as it comes in: the bytes of the input and the text it stands for.
struct TextCase {
  const char* name;
  std::string (*bytes)(Kind);  // Regular: the text itself
  std::string text;            // what a plain file of it holds
  const char* failure;         // a part of the reason of the read error it must end in, or nullptr
};

std::string packed(Kind k, const std::string& text) { return k == Kind::Regular ? text : compressed(k, text); }
std::string half(const std::string& s) { return s.substr(0, s.size() / 2); }
const std::string kFaulty = inorder(10, 12000) + "K0,1\n" + inorder(10, 12010);

const TextCase kTexts[] = {
    {"InOrder", [](Kind k) { return packed(k, bigtext()); }, bigtext(), nullptr},
    {"AFaultInALaterMember", [](Kind k) { return packed(k, bigtext()) + packed(k, kFaulty); },
     bigtext() + kFaulty, nullptr},
    {"Empty", [](Kind k) { return packed(k, ""); }, "", nullptr},
    {"EndedByA1A", [](Kind k) { return packed(k, inorder(50) + "\x1a" + "K0,0\n" + bigtext()); },
     inorder(50) + "\x1a", nullptr},
    {"Truncated", [](Kind k) { return half(packed(k, bigtext())); }, "", "truncated"},
    {"Corrupt",
     [](Kind k) {
       std::string s = packed(k, bigtext());
       s[s.size() / 2] = static_cast<char>(s[s.size() / 2] ^ 0x55);
       return s;
     },
     "", ""},
};

struct Row {
  Kind kind;
  const TextCase* text;
  Way way;
  testing_support::Path path;
  int parts;  // 0: as a program splits, only big files; else every call, into that many
};

class Inputs : public testing::TestWithParam<Row> {
 protected:
  static void SetUpTestSuite() { std::signal(SIGPIPE, SIG_IGN); }
};

TEST_P(Inputs, AnswerAsThePlainTextInARegularFile) {
  const Row& r = GetParam();
  testing_support::Checker checker(r.path, engine::Checker::kDefaultBlock, engine::bestsimd(),
                          r.parts == 0 ? engine::Split{} : engine::Split{.part = 1, .most = r.parts, .onestream = {}});
  const Answers got = checkway(checker, r.way, r.text->bytes(r.kind));
  if (r.text->failure == nullptr) {
    testing_support::Checker reference(r.path);
    const Answers want = checkpath(reference, writefile("reference", r.text->text));
    EXPECT_EQ(got.calls, want.calls);
    EXPECT_EQ(got.readerror, want.readerror);
    return;
  }
  // Cut short or corrupt: never a success; corrupt data may give wrong
  // text, and so faults, before its checksum is checked.
  ASSERT_FALSE(got.calls.empty());
  EXPECT_EQ(got.calls.back().code, SEQ_READ_ERROR);
  EXPECT_NE(got.readerror.find(input::kindname(r.kind)), std::string::npos) << got.readerror;
  EXPECT_NE(got.readerror.find(r.text->failure), std::string::npos) << got.readerror;
}

std::vector<Row> rows() {
  std::vector<Row> rows;
  const Kind kinds[] = {Kind::Regular, Kind::Gzip, Kind::Zstd, Kind::Xz, Kind::Bzip2};
  for (const Kind k : kinds)
    for (const TextCase& t : kTexts) {
      if (k == Kind::Regular && t.failure != nullptr) continue;  // plain text has no checksum
      for (const Way w : {Way::Path, Way::Descriptor, Way::Pipe, Way::Fifo}) {
        rows.push_back({k, &t, w, testing_support::Path::Fast, 0});
        rows.push_back({k, &t, w, testing_support::Path::Plain, 0});
      }
      // Splitting on: a plain file cut into three parts, anything else read once.
      rows.push_back({k, &t, Way::Descriptor, testing_support::Path::Fast, 3});
      rows.push_back({k, &t, Way::Pipe, testing_support::Path::Fast, 3});
    }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(EachWayIn, Inputs, testing::ValuesIn(rows()), [](const auto& row) {
  const Row& r = row.param;
  return std::string(r.kind == Kind::Regular ? "plain" : input::kindname(r.kind)) + "_" + r.text->name + "_" +
         wayname(r.way) + (r.path == testing_support::Path::Plain ? "_PlainPath" : "") + (r.parts != 0 ? "_Parts" : "");
});

TEST(InputsState, TheWindowsPathsOpenOnlyRegularFilesCompressedOrNot) {
  engine::Checker checker;
  const engine::Description t = testing_support::describe({testing_support::CHAR1});
  const std::string fifo = tempdir() + "/lonely";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(checker.run(fifo.c_str(), SEQ_START, t).code, SEQ_OPEN_ERROR)
      << "never waits for a writer";
  EXPECT_EQ(checker.run("/dev/null", SEQ_START, t).code, SEQ_OPEN_ERROR);
  EXPECT_EQ(checker.run(-1, SEQ_START, t).code, SEQ_OPEN_ERROR);
  const std::string gz = writefile("data.dat", compressed(Kind::Gzip, "b\na\n"));
  EXPECT_EQ(checker.run(gz.c_str(), SEQ_START, t), (SeqResult{SEQ_ORDER, 2, 1}));
}

TEST(InputsState, ProgressCountsCompressedBytesAgainstTheFilesSizeAndAStreamHasNoSize) {
  const std::string bytes = compressed(Kind::Zstd, bigtext());
  engine::Checker checker;
  const engine::Description t = testing_support::describe({testing_support::CHAR1});
  const std::string path = writefile("progress.zst", bytes);
  EXPECT_EQ(checker.run(path.c_str(), SEQ_START, t).code, SEQ_COMPLETED);
  EXPECT_EQ(checker.progress().size.load(), bytes.size());
  EXPECT_EQ(checker.progress().bytes.load(), bytes.size());
  EXPECT_EQ(checker.progress().records.load(), 12000);

  int p[2];
  ASSERT_EQ(::pipe(p), 0);
  auto w = writer(p[1], bytes);
  EXPECT_EQ(checker.run(p[0], SEQ_START, t).code, SEQ_COMPLETED);
  ::close(p[0]);
  EXPECT_EQ(checker.progress().size.load(), 0u);
  EXPECT_EQ(checker.progress().records.load(), 12000);
}

TEST(InputsState, SetReadReachesTheRawReadsOfCompressedData) {
  const Kind kinds[] = {Kind::Gzip, Kind::Zstd, Kind::Xz, Kind::Bzip2};
  for (const testing_support::Path path : {testing_support::Path::Fast, testing_support::Path::Plain})
    for (const Kind k : kinds) {
      const std::string bytes = compressed(k, bigtext() + inorder(12000, 12000));
      const unsigned long long good = bytes.size() / 2;
      testing_support::Checker checker(path);
      checker.setread([good](int fd, void* into, std::size_t n, unsigned long long at) -> long {
        if (at >= good) return -EIO;
        return input::readat(fd, into, std::min<unsigned long long>(n, good - at), at);
      });
      const engine::Description t = testing_support::describe({testing_support::CHAR1});
      const std::string f = writefile("failing", bytes);
      const SeqResult r = checker.run(f.c_str(), SEQ_START, t);
      EXPECT_EQ(r.code, SEQ_READ_ERROR) << input::kindname(k);
      EXPECT_EQ(checker.readerror(), std::strerror(EIO)) << input::kindname(k);
      EXPECT_EQ(checker.run(f.c_str(), SEQ_CONTINUE, t), (SeqResult{SEQ_OPEN_ERROR, 0, 0}));
      checker.setread(nullptr);
      EXPECT_EQ(checker.run(f.c_str(), SEQ_START, t), (SeqResult{SEQ_COMPLETED, 24000, 0}))
          << "the default read back";
    }
}

}  // namespace
