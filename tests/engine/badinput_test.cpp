// Hostile input through a check: files and paths that a user may hand the
// checker by mistake or by malice, each with the answers it must give.  None
// may crash, hang or read outside a buffer, and none may end with result 0
// unless the file was read to its end.  Each row runs in a child process under
// an alarm, so that a hang or a crash fails that row and names it.
// Directories, /dev/zero, and a small file shrinking or deleted under the
// check are in seqcheck_test.cpp.
#include <csignal>
#include <cstdint>
#include <functional>
#include <grp.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "checker.h"
#include "keytables.h"
#include "seqcheck.h"
#include "tempfiles.h"

namespace {

using testing_support::tempdir;
using testing_support::writefile;

using testing_support::describe;
using Answer = SeqResult;

// An expected answer; with `upto` set, records may be anything from
// `records` to `upto` (how far a reader had read ahead is its own business).
struct Want {
  int code;
  long long records;
  int position;
  long long upto = -1;
  bool matches(const Answer& a) const {
    const bool counted = upto < 0 ? a.records == records : a.records >= records && a.records <= upto;
    return a.code == code && counted && a.position == position;
  }
};

std::ostream& operator<<(std::ostream& os, const Want& w) {
  os << "{code " << w.code << ", records " << w.records;
  if (w.upto >= 0) os << ".." << w.upto;
  return os << ", position " << w.position << "}";
}

struct BadInput {
  const char* name;
  std::function<std::string()> make;  // makes the input, returns its path
  engine::Description keys;
  std::vector<Want> answers;          // of the start and each continue after it
  std::function<void(const std::string&)> between = nullptr;  // after the start
  bool asnobody = false;              // run the check as user nobody
};

void PrintTo(const BadInput& c, std::ostream* os) { *os << c.name; }

constexpr int kAlarmSeconds = 60;
constexpr int kCannotDrop = -100;  // the child could not become user nobody

// Root becomes nobody (65534); any other user already lacks root's right to
// read what it may not.
bool dropprivileges() {
  if (::geteuid() != 0) return true;
  return ::setgroups(0, nullptr) == 0 && ::setgid(65534) == 0 && ::setuid(65534) == 0 &&
         ::geteuid() == 65534;
}

// Runs the row's calls in a child; returns its answers.  `failure` says why
// the child did not finish normally.
std::vector<Answer> answersinchild(const BadInput& row, const std::string& path, std::string* failure) {
  int fds[2];
  if (::pipe(fds) != 0) std::abort();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(kAlarmSeconds);
    if (row.asnobody && !dropprivileges()) {
      const Answer cannot{kCannotDrop, 0, 0};
      (void)!::write(fds[1], &cannot, sizeof cannot);
      ::_exit(0);
    }
    engine::Checker checker;
    for (std::size_t i = 0; i < row.answers.size(); ++i) {
      if (i == 1 && row.between) row.between(path);
      const Answer a = checker.run(path.c_str(), i == 0 ? SEQ_START : SEQ_CONTINUE, row.keys);
      if (::write(fds[1], &a, sizeof a) != sizeof a) ::_exit(3);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::vector<Answer> got;
  Answer a;
  while (::read(fds[0], &a, sizeof a) == sizeof a) got.push_back(a);
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFSIGNALED(status))
    *failure = WTERMSIG(status) == SIGALRM ? "hung for " + std::to_string(kAlarmSeconds) + " s"
                                           : "died of signal " + std::to_string(WTERMSIG(status));
  else if (WEXITSTATUS(status) != 0)
    *failure = "exited with " + std::to_string(WEXITSTATUS(status));
  return got;
}

class BadInputs : public testing::TestWithParam<BadInput> {};

TEST_P(BadInputs, GiveAClearAnswer) {
  const BadInput& row = GetParam();
  const std::string path = row.make();
  std::string failure;
  const std::vector<Answer> got = answersinchild(row, path, &failure);
  ASSERT_EQ(failure, "");
  if (!got.empty() && got[0].code == kCannotDrop)
    GTEST_SKIP() << "cannot become user nobody (65534) here, so unreadable files go untested";
  ASSERT_EQ(got.size(), row.answers.size());
  for (std::size_t i = 0; i < got.size(); ++i)
    EXPECT_TRUE(row.answers[i].matches(got[i]))
        << "call " << i + 1 << ": got " << got[i] << ", want " << row.answers[i];
}

// --- Makers of inputs ---

std::function<std::string()> bytes(const char* name, std::string content) {
  return [name, content] { return writefile(std::string("bad-") + name, content); };
}

// Lines of deterministic noise: every byte value except line feed, carriage
// return and 0x1A, so that each line is exactly one record.
std::string noise(int lines, int width) {
  std::string out;
  std::uint32_t x = 12345;
  for (int i = 0; i < lines; ++i) {
    for (int j = 0; j < width; ++j) {
      x = x * 1664525u + 1013904223u;
      char c = static_cast<char>(x >> 24);
      if (c == '\n' || c == '\r' || c == 0x1A) c = '?';
      out += c;
    }
    out += '\n';
  }
  return out;
}

std::string allbytevalues() {
  std::string out;
  for (int b = 0; b < 256; ++b) out += static_cast<char>(b);
  return out;
}

std::string numberedlines(int from, int count) {
  std::string out;
  for (int i = from; i < from + count; ++i) out += std::to_string(i) + "\n";
  return out;
}

std::string fields150(int past100) {
  std::string out;
  for (int i = 1; i <= 150; ++i) out += std::to_string(i <= 100 ? i : past100) + ",";
  return out + "\n";
}

// A directory that user nobody can pass through, with files of that mode.
std::function<std::string()> modefile(const char* name, mode_t mode) {
  return [name, mode] {
    ::chmod(tempdir().c_str(), 0711);
    const std::string path = writefile(name, "a\nb\n");
    ::chmod(path.c_str(), mode);
    return path;
  };
}

// A path of `length` characters under a directory of its own: directories
// of 200-character names, made when `make` is set, then a file name that
// fills it up.
std::function<std::string()> longpath(const char* name, std::size_t length, bool make) {
  return [name, length, make] {
    std::string path = tempdir() + "/" + name;
    if (make) ::mkdir(path.c_str(), 0700);
    while (path.size() + 201 + 10 < length) {
      path += "/" + std::string(200, 'd');
      if (make) ::mkdir(path.c_str(), 0700);
    }
    path += "/";
    path += std::string(length - path.size(), 'f');
    if (make) writefile(path.substr(tempdir().size() + 1), "a\nb\n");
    return path;
  };
}

std::function<std::string()> fifo() {
  return [] {
    const std::string path = tempdir() + "/bad-fifo";
    ::mkfifo(path.c_str(), 0600);
    return path;
  };
}

// A symbolic link to a fresh two-record file, or to itself.
std::function<std::string()> symlinkto(const char* name, bool toitself) {
  return [name, toitself] {
    const std::string path = tempdir() + "/" + name;
    const std::string target = toitself ? path : writefile(std::string(name) + "-target", "a\nb\n");
    ::symlink(target.c_str(), path.c_str());
    return path;
  };
}

void truncatetozero(const std::string& path) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }
void unlinkfile(const std::string& path) { ASSERT_EQ(::unlink(path.c_str()), 0); }

const std::string megaline = std::string(1 << 20, 'x') + "\n";
const std::string thousand(1000, 'a');

INSTANTIATE_TEST_SUITE_P(
    Files, BadInputs,
    testing::Values(
        // Bytes that are no text
        BadInput{"all_byte_values_stop_at_0x1A", bytes("allbytes", allbytevalues()), describe({1}), {{0, 2, 0}}},
        BadInput{"binary_noise_is_read_to_its_end", bytes("noise", noise(1000, 99)), describe({}), {{0, 1000, 0}}},
        BadInput{"only_zero_bytes_are_one_empty_record", bytes("zeros", std::string(20000, '\0')), describe({1}), {{0, 1, 0}}},
        BadInput{"only_carriage_returns_have_no_records", bytes("crs", std::string(30000, '\r')), describe({1}), {{0, 0, 0}}},
        BadInput{"only_0x1A_has_no_records", bytes("subs", std::string(100, '\x1A')), describe({1}), {{0, 0, 0}}},
        // Sizes
        BadInput{"one_line_of_1_MiB_is_one_record", bytes("megaline", megaline + megaline), describe({1}), {{0, 2, 0}}},
        BadInput{"a_million_empty_lines", bytes("emptylines", std::string(1000000, '\n')), describe({1}), {{0, 1000000, 0}}},
        BadInput{"fields_past_100_are_ignored", bytes("fields150", fields150(9) + fields150(1)), describe({100}), {{0, 2, 0}}},
        BadInput{"field_of_1000_bytes_keeps_the_next_field", bytes("field1000", thousand + ",2\n" + thousand + ",1\n"),
                 describe({1, 2}), {{3, 2, 2}}},
        BadInput{"unterminated_quote_ends_with_its_line", bytes("openquote", "\"b,1\na,2\n"), describe({1, 2}),
                 {{2, 1, 1}, {0, 2, 0}}},
        // What is no regular file
        BadInput{"fifo_without_a_writer", fifo(), describe({1}), {{1, 0, 0}, {1, 0, 0}}},
        BadInput{"symlink_to_a_file_is_followed", symlinkto("bad-link", false), describe({1}), {{0, 2, 0}}},
        BadInput{"symlink_loop", symlinkto("bad-loop", true), describe({1}), {{1, 0, 0}}},
        // Permissions
        BadInput{"unreadable_file", modefile("bad-unreadable", 0200), describe({1}), {{1, 0, 0}, {1, 0, 0}}, nullptr, true},
        BadInput{"readable_file_as_the_same_user", modefile("bad-readable", 0644), describe({1}), {{0, 2, 0}}, nullptr, true},
        // The file changes between start and continue
        BadInput{"truncated_after_the_start", bytes("truncated", "1\n3\n2\n4\n5\n6\n"), describe({1}),
                 {{3, 3, 1}, {4, 3, 0, 6}, {1, 0, 0}}, truncatetozero},
        BadInput{"deleted_after_the_start_of_a_large_file", bytes("deleted", "9\n" + numberedlines(1000000, 300000)),
                 describe({1}), {{3, 2, 1}, {0, 300001, 0}}, unlinkfile},
        // Paths
        BadInput{"non_ascii_bytes_in_the_path", bytes("caf\xC3\xA9 \xFF\xFE\x01.csv", "a\nb\n"), describe({1}), {{0, 2, 0}}},
        BadInput{"path_of_4000_characters_naming_nothing", longpath("long-none", 4000, false), describe({1}), {{1, 0, 0}}},
        BadInput{"path_of_4000_characters_naming_a_file", longpath("long-made", 4000, true), describe({1}), {{0, 2, 0}}},
        BadInput{"path_past_the_system_limit", longpath("long-past", 5000, false), describe({1}), {{1, 0, 0}}}),
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
