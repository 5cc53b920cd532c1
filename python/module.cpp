// _quernlow: the check engine for Python.  One Check object is one check of
// one input, owned by its Python caller; quernlow/__init__.py builds the
// user's functions on it.  Each call of the engine runs on a thread of the
// Check's own with the GIL released, while the caller's thread waits for it
// and looks for signals: a KeyboardInterrupt cancels the engine's call,
// waits for the thread and goes on up.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <memory>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <fcntl.h>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

#include "checker.h"
#include "checksum.h"
#include "command.h"
#include "description.h"
#include "options.h"
#include "reading.h"
#include "record.h"
#include "seam.h"
#include "seqcheck.h"
#include "source.h"
#include "wording.h"

namespace py = pybind11;

namespace {

// How often the waiting caller looks for a signal: a Ctrl-C is answered
// within this and the engine's own reaction to cancel().
constexpr auto kSignalPoll = std::chrono::milliseconds(20);

// What a fault hands over, copied off the engine's thread, turned into
// Python objects with the GIL held.
struct FaultCopy {
  long long record = 0;
  long long line = 0;  // where the record starts (engine::Checker::line()); 0 when not known
  int code = SEQ_COMPLETED;
  // 1-based key: the deciding one (order), the last (duplicate), the first
  // whose field is missing (short); 0 none, as the command's JSON has them.
  int key = 0;
  std::vector<std::string> text, after, fields;
};

// The Description of the keys and the reading options given (keyword
// arguments named as in cli::kReadingOptions, their types checked by the
// package), by the command's rules and with its messages: ValueError for
// what the command refuses.  A delimiter other than the comma counts as
// chosen, for the words of a clash with the number format.  With a
// header, a key whose position is not made of digits names a column of
// the header line: `names` gets the name of each key (cli::keynames),
// empty for a key by position.
// The reading options given as keyword arguments, named as in
// cli::kReadingOptions, their types checked by the package, read by
// cli::describe() into `d`: ValueError with the command's message for what
// it refuses.  A delimiter other than the comma counts as chosen, for the
// words of a clash with the number format.
void readinto(const py::kwargs& options, engine::Description& d) {
  cli::Reading reading;
  for (const auto& [name, value] : options) {
    const cli::ReadingOption* o = cli::readingoption(py::str(name).cast<std::string>());
    if (o == nullptr) throw py::type_error("unknown reading option " + py::repr(name).cast<std::string>());
    if (o->kind == cli::ReadingOption::Switch) reading.*o->flag = value.cast<bool>();
    else reading.*o->text = value.cast<std::string>();
  }
  reading.delimited = !reading.delimiter.empty() && reading.delimiter != ",";
  std::string why;
  if (!cli::describe(reading, d, why)) throw py::value_error(why);
}

engine::Description describe(const std::vector<cli::Key>& keys, const py::kwargs& options,
                             std::vector<std::string>& names) {
  engine::Description d;
  readinto(options, d);
  std::string why;
  std::vector<cli::Key> parsed;
  for (const cli::Key& key : keys) {
    if (d.nkeys == SEQ_MAX_KEYS) throw py::value_error("too many keys: at most " + std::to_string(SEQ_MAX_KEYS));
    d.key(key.key.field, key.key.attr, key.key.order);
    parsed.push_back(key);
  }
  if (d.nkeys == 0) {
    d.key(0);
    parsed.emplace_back();
  }
  if (!cli::keynames(parsed, d, names, why)) throw py::value_error(why);
  return d;
}

// A path as the system takes it: a str encoded as os.fsencode() encodes it
// (so that a name os.listdir() gave from bytes that are not UTF-8 is found
// again), bytes as they are.  ValueError for a zero byte in it, as open()
// refuses one: the system would read the path only up to it.
std::string systempath(const py::object& value) {
  std::string path;
  if (py::isinstance<py::bytes>(value)) {
    path = value.cast<std::string>();
  } else {
    PyObject* encoded = PyUnicode_EncodeFSDefault(value.ptr());
    if (encoded == nullptr) throw py::error_already_set();
    path = py::reinterpret_steal<py::bytes>(encoded).cast<std::string>();
  }
  if (path.find('\0') != std::string::npos) throw py::value_error("embedded null byte");
  return path;
}

[[noreturn]] void raiseoserror(int err, const py::object& filename) {
  errno = err;
  PyErr_SetFromErrnoWithFilenameObject(PyExc_OSError, filename.is_none() ? nullptr : filename.ptr());
  throw py::error_already_set();
}

py::tuple keytexts(const std::vector<std::string>& texts) {
  py::tuple t(texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) t[i] = py::bytes(texts[i]);
  return t;
}

class Check {
 public:
  // `kind` "path" (value a str or bytes: systempath), "fd" (an int the
  // caller keeps open) or "bytes" (a C-contiguous buffer, copied once into
  // a file in memory, read as a regular file).  With keys named by the
  // header, its line is read here (readheader).
  Check(const std::string& kind, const py::object& value, const std::vector<cli::Key>& keys,
        const py::kwargs& reading) {
    if (kind == "path") {
      const std::string path = systempath(value);
      int fd;
      {
        const py::gil_scoped_release nogil;  // a FIFO waits for its writer, as the command's does
        fd = input::openpath(path.c_str());
      }
      if (fd < 0) raiseoserror(-fd, value);
      fd_ = fd;
      owned_ = true;
    } else if (kind == "fd") {
      fd_ = value.cast<int>();
      if (fd_ < 0) raiseoserror(EBADF, py::none());
    } else if (kind == "bytes") {
      const py::buffer_info buf = py::buffer(value).request();
      // Strides that skip bytes: what lies under the buffer is not its text.
      for (py::ssize_t i = buf.ndim - 1, step = buf.itemsize; i >= 0; step *= buf.shape[static_cast<std::size_t>(i)], --i)
        if (buf.shape[static_cast<std::size_t>(i)] > 1 && buf.strides[static_cast<std::size_t>(i)] != step)
          throw py::type_error("a buffer's bytes must stand one after another (C-contiguous), as bytes(view) gives them");
      const int fd = ::memfd_create("quernlow-bytes", MFD_CLOEXEC);
      if (fd < 0) raiseoserror(errno, py::none());
      fd_ = fd;
      owned_ = true;
      const char* at = static_cast<const char*>(buf.ptr);
      std::size_t left = static_cast<std::size_t>(buf.size * buf.itemsize);
      while (left > 0) {
        const ssize_t put = ::write(fd_, at, left);
        if (put < 0 && errno == EINTR) continue;
        if (put < 0) {
          const int err = errno;
          close();
          raiseoserror(err, py::none());
        }
        at += put;
        left -= static_cast<std::size_t>(put);
      }
    } else {
      throw py::value_error("unknown kind of source: " + kind);
    }
    try {
      d_ = describe(keys, reading, names_);
    } catch (...) {
      close();
      throw;
    }
    if (std::any_of(names_.begin(), names_.end(), [](const std::string& n) { return !n.empty(); })) readheader(names_);
  }
  ~Check() { close(); }
  Check(const Check&) = delete;
  Check& operator=(const Check&) = delete;

  // Runs the check on until `most` more faults are found (0: no limit) or it
  // ends; returns those faults.  After it ends, `ended` is true and `code`
  // its last answer.
  py::list take(long long most) {
    if (busy_) throw std::runtime_error("this check is already under way in another thread");
    std::vector<FaultCopy> found = std::move(pending_);
    pending_.clear();
    if (!ended_) {
      busy_ = true;  // set and cleared with the GIL held
      const struct Idle {
        bool& busy;
        ~Idle() { busy = false; }
      } idle{busy_};
      offthread([&] {
        while (!ended_ && (most <= 0 || static_cast<long long>(found.size()) < most)) {
          const SeqResult r = checker_.run(fd_, started_ ? SEQ_CONTINUE : SEQ_START, d_);
          started_ = true;
          records_ = r.records;
          code_ = r.code;
          line_ = checker_.line();
          if (r.code == SEQ_ORDER || r.code == SEQ_SHORT || r.code == SEQ_DUPLICATE) {
            found.push_back(copy(r));
          } else {
            ended_ = true;
            // An input that ends inside quotes: a fault of its own, and the end.
            if (r.code == SEQ_OPEN_QUOTE) found.push_back({r.records, line_, r.code, 0, {}, {}, {}});
          }
        }
      });
    }
    if (ended_) close();
    // A check the engine refused read nothing: never an answer (the key
    // table is checked here before, so this is a reading rule it lacks).
    if (code_ == SEQ_BAD_KEYS || code_ == SEQ_OPEN_ERROR)
      throw py::value_error("the check refused the key table (result " + std::to_string(code_) + ")");
    py::list out;
    for (const FaultCopy& f : found) out.append(tofault(f));
    return out;
  }

  bool ended() const { return ended_; }
  int code() const { return code_; }
  long long records() const { return records_; }
  std::string readerror() const { return checker_.readerror(); }
  // The command's warnings for the records read so far: empty after a read
  // error, as the command gives none then.
  std::vector<std::string> warnings() const {
    if (code_ == SEQ_READ_ERROR || code_ == SEQ_CANCELLED || code_ == SEQ_OPEN_QUOTE) return {};
    return cli::surprisewords(d_, checker_.surprises(), names_);
  }
  int nkeys() const { return d_.nkeys; }
  // Under the standard rules, the line on which the record of the last
  // answer starts; else None.
  py::object line() const { return lineof(line_); }
  // Under the standard rules, the line on which the record of firstkeys
  // starts, None when there is none; else None.
  py::object firstline() const {
    const engine::RecordKeys* k = checker_.firstkeys();
    return k != nullptr ? lineof(k->line) : py::none();
  }
  // The keys as the check takes them, column names replaced by positions;
  // None when they name columns and the input ended before a header line.
  py::object keys() const {
    if (!placed_) return py::none();
    py::list keys;
    for (int k = 0; k < d_.nkeys; ++k) keys.append(cli::Key{d_.keys[k], {}, {}});
    return keys;
  }
  // The keys of the first and of the last record whose keys were cut, as
  // (record, tuple of bytes), or None (engine::Checker::firstkeys, lastkeys).
  py::object firstkeys() const { return keysof(checker_.firstkeys()); }
  py::object lastkeys() const { return keysof(checker_.lastkeys()); }

  // A fault in the tuple form that quernlow.Fault takes, its line and the
  // column its key was named by last.
  py::tuple tofault(const FaultCopy& f) const {
    const char* kind = f.code == SEQ_ORDER       ? "order"
                       : f.code == SEQ_SHORT      ? "short"
                       : f.code == SEQ_OPEN_QUOTE ? "open quote"
                                                  : "duplicate";
    py::object key = py::none(), field = py::none(), attribute = py::none(), order = py::none(), column = py::none();
    if (f.key > 0) {
      const engine::Description::Key& k = d_.keys[f.key - 1];
      key = py::int_(f.key);
      field = py::int_(k.field + 1);
      attribute = py::str(cli::attrword(k.attr));
      order = py::str(cli::orderword(k.order));
      if (const std::string& name = cli::keyname(names_, f.key - 1); !name.empty()) column = py::str(name);
    }
    const bool compared = f.code == SEQ_ORDER || f.code == SEQ_DUPLICATE;
    return py::make_tuple(f.record, kind, key, field, attribute, order,
                          compared ? py::object(keytexts(f.text)) : py::none(),
                          compared ? py::object(keytexts(f.after)) : py::none(),
                          f.code == SEQ_SHORT ? py::object(keytexts(f.fields)) : py::none(), lineof(f.line), column);
  }

  // The seam of the record `after` (its keys, record `record` starting on
  // `line`, 0 when not known) with the last record that `seams` keeps, by
  // this check's Description (engine::Seams::first): a fault in the tuple
  // form, or None when in order or there is nothing to compare with.
  py::object seam(const engine::Seams& seams, const std::vector<std::string>& after, long long record,
                  long long line) const {
    const std::vector<std::string_view> a(after.begin(), after.end());
    const SeqResult r = seams.first(d_, engine::RecordKeys::of(a, record, line));
    if (r.code == SEQ_COMPLETED) return py::none();
    if (r.code != SEQ_ORDER && r.code != SEQ_DUPLICATE) throw py::value_error("keys that do not fit the check");
    FaultCopy f;
    f.record = record;
    f.line = line;
    f.code = r.code;
    f.key = r.position;
    f.text = after;
    for (int k = 0; k < seams.last()->nkeys; ++k) f.after.emplace_back(seams.last()->key(k));
    return tofault(f);
  }

  // Finds the fields of the keys named by `names` in the header line, read
  // here (as the command reads it: cli::readheader), so that a name the
  // header lacks is a ValueError at once; the check goes on after it.  An
  // input that ends before a header line does has no names to find: its
  // check has ended with the engine's answer.
  void readheader(const std::vector<std::string>& names) {
    started_ = true;  // close() lets the checker go of the descriptor from here on
    cli::HeaderNames header = cli::HeaderNames::None;
    SeqResult r;
    std::string why;
    offthread([&] { header = cli::readheader(checker_, fd_, names, d_, r, why); });
    if (header == cli::HeaderNames::Refused) {
      close();
      throw py::value_error(why);
    }
    records_ = r.records;
    code_ = r.code;
    line_ = checker_.line();
    placed_ = header == cli::HeaderNames::Found;
    if (!placed_) {
      ended_ = true;
      if (r.code == SEQ_OPEN_QUOTE) pending_.push_back({r.records, line_, r.code, 0, {}, {}, {}});
    }
  }

  // Ends the check and closes what it opened; nothing more is read.  The
  // answers so far (records, warnings, keys) stay.
  void close() {
    if (started_ && !ended_) checker_.reset();  // a check still open lets go of the descriptor
    ended_ = true;
    if (owned_ && fd_ >= 0) ::close(fd_);
    owned_ = false;
    fd_ = -1;
  }

 private:
  FaultCopy copy(const SeqResult& r) const {
    const engine::Fault& f = checker_.fault();
    FaultCopy c;
    c.record = r.records;
    c.line = line_;
    c.code = r.code;
    if (r.code == SEQ_ORDER || r.code == SEQ_DUPLICATE) c.key = r.position;  // a duplicate's: the last key
    if (r.code == SEQ_ORDER || r.code == SEQ_DUPLICATE) {
      for (int k = 0; k < f.nkeys; ++k) {
        c.text.emplace_back(f.key(k));
        c.after.emplace_back(f.basekey(k));
      }
    } else {
      for (int i = 0; i < f.fields.count; ++i) c.fields.emplace_back(f.fields[i]);
      // The first key whose field the record lacks, as the command names it.
      c.key = cli::lackingkey(d_, r.position) + 1;  // 0: none
    }
    return c;
  }

  py::object lineof(long long line) const {
    return d_.rules == engine::Rules::Standard && line > 0 ? py::object(py::int_(line)) : py::none();
  }

  static py::object keysof(const engine::RecordKeys* keys) {
    if (keys == nullptr) return py::none();
    py::tuple t(static_cast<std::size_t>(keys->nkeys));
    for (int k = 0; k < keys->nkeys; ++k) t[static_cast<std::size_t>(k)] = py::bytes(std::string(keys->key(k)));
    return py::make_tuple(keys->record, t);
  }

  // Runs `work` on a thread of its own, started, cancelled and joined here
  // alone, with the GIL released; the caller's thread waits for it and
  // looks for signals meanwhile.  A signal's exception (KeyboardInterrupt)
  // cancels the engine's call, waits for the thread, ends the check and
  // goes on up; so does what `work` threw.
  template <class Work>
  void offthread(Work&& work) {
    std::mutex mu;
    std::condition_variable cv;
    bool done = false;
    std::exception_ptr failure;
    std::thread thread([&] {
      try {
        work();
      } catch (...) {
        failure = std::current_exception();
      }
      const std::lock_guard lock(mu);
      done = true;
      cv.notify_one();
    });
    for (;;) {
      bool finished;
      {
        const py::gil_scoped_release nogil;
        std::unique_lock lock(mu);
        finished = cv.wait_for(lock, kSignalPoll, [&] { return done; });
      }
      if (finished) break;
      if (PyErr_CheckSignals() != 0) {
        checker_.cancel();  // a read waiting on a silent stream too
        {
          const py::gil_scoped_release nogil;
          thread.join();
        }
        close();
        throw py::error_already_set();
      }
    }
    thread.join();
    if (failure) {
      close();
      std::rethrow_exception(failure);
    }
  }

  engine::Checker checker_;
  engine::Description d_;
  std::vector<std::string> names_;  // per key, the column it was named by, as cli::keynames gives them
  int fd_ = -1;
  bool owned_ = false;
  bool started_ = false;
  bool ended_ = false;
  bool busy_ = false;  // a take() is under way, its GIL let go
  int code_ = SEQ_COMPLETED;
  long long records_ = 0;
  long long line_ = 0;       // line(), 0 when not known
  bool placed_ = true;       // every key stands on its field (a named one found in the header)
  std::vector<FaultCopy> pending_;  // found while the header was read, for the next take()
};

// A key read by the command's parser: ValueError with its message.
cli::Key parsed(const std::string& text) {
  cli::Key key;
  std::string why;
  if (!cli::parsekey(text, key, why)) throw py::value_error(why);
  return key;
}

// A key given as a tuple (field or name, then the words of its attribute
// and order), read as the command reads FIELD:L:L.
cli::Key fromtuple(const py::tuple& t) {
  std::vector<std::string> words;
  for (std::size_t i = 1; i < t.size(); ++i) {
    if (!py::isinstance<py::str>(t[i]))
      throw py::value_error("invalid key " + py::repr(t).cast<std::string>() + ": " + py::repr(t[i]).cast<std::string>() +
                            " is none of character, numeric, ascending, descending");
    words.push_back(t[i].cast<std::string>());
  }
  cli::Key key;
  std::string why;
  if (!cli::parsekey(py::str(t[0]).cast<std::string>(), words, py::repr(t).cast<std::string>(), key, why))
    throw py::value_error(why);
  return key;
}

// The records' count and checksum of one input, with no key compared
// (engine/intake/checksum.h): `kind` "path" (a str), "fd" (an int the caller
// keeps open; a regular file is read at offsets, whatever its position)
// or "bytes" (a C-contiguous buffer); read by the reading options given
// (delimiter, header, csv and escape matter) as Check reads them.  Runs on a thread of its own with the
// GIL released; a signal's exception (KeyboardInterrupt) stops it and goes
// on up.  Answers (records, checksum as an int, complete, reason): a
// source not read to its end has complete False and the reason.
py::tuple checksum(const std::string& kind, const py::object& value, const py::kwargs& reading) {
  engine::Description d;
  readinto(reading, d);
  engine::SumRules rules;
  rules.rules = d.rules;
  rules.header = d.header;
  rules.delimiter = d.delimiter;
  rules.escape = d.escape;
  engine::SumResult r;
  if (kind == "bytes") {
    const py::buffer_info b = py::buffer(value).request();
    if (b.ndim > 1 || (b.ndim == 1 && b.strides[0] != b.itemsize))
      throw py::type_error("a buffer's bytes must stand one after another (C-contiguous), as bytes(view) gives them");
    const py::gil_scoped_release nogil;
    engine::RecordSum sum(rules);
    sum.feed(static_cast<const char*>(b.ptr), static_cast<std::size_t>(b.size * b.itemsize));
    r.tally = sum.finish();
    r.complete = true;
  } else {
    std::string path;
    int fd = -1;
    if (kind == "path") path = value.cast<std::string>();
    else if (kind == "fd") fd = value.cast<int>();
    else throw py::value_error("unknown kind of source: " + kind);
    std::atomic<bool> stop{false}, done{false};
    int openerror = 0;  // an errno of opening the path
    std::thread thread([&] {
      if (fd >= 0) {
        r = engine::sumfd(fd, rules, 0, &stop);
      } else if (const int opened = input::openpath(path.c_str()); opened < 0) {
        openerror = -opened;
      } else {
        r = engine::sumfd(opened, rules, 0, &stop);
        ::close(opened);
      }
      done = true;
    });
    while (!done) {
      {
        const py::gil_scoped_release nogil;
        std::this_thread::sleep_for(kSignalPoll);
      }
      if (!done && PyErr_CheckSignals() != 0) {
        stop = true;
        {
          const py::gil_scoped_release nogil;
          thread.join();
        }
        throw py::error_already_set();
      }
    }
    thread.join();
    if (openerror != 0) {  // OSError, as open() raises it
      errno = openerror;
      PyErr_SetFromErrnoWithFilename(PyExc_OSError, path.c_str());
      throw py::error_already_set();
    }
  }
  return py::make_tuple(r.tally.records, r.tally.sum, r.complete, r.error);
}

}  // namespace

PYBIND11_MODULE(_quernlow, m) {
  m.def("checksum", &checksum, py::arg("kind"), py::arg("value"));
  m.doc() = "The check engine of quernlow; use the quernlow package, which builds on it.";
  py::enum_<engine::Attr>(m, "Attr", "How a key's texts compare: as bytes, or as the decimal numbers they hold.")
      .value("CHARACTER", engine::Attr::Character)
      .value("NUMERIC", engine::Attr::Numeric);
  py::enum_<engine::Order>(m, "Order", "Which way a key runs.")
      .value("ASCENDING", engine::Order::Ascending)
      .value("DESCENDING", engine::Order::Descending);
  py::class_<cli::Key>(m, "Key", "One key: a field by position or a header's column by name, its attribute and order.")
      .def_static("parse", &parsed, py::arg("text"), "A key written as the command's -k writes it: \"3:n:d\", \"price:n\".")
      .def_static("of", &fromtuple, py::arg("parts"), "A key given as (field or name, attribute word, order word).")
      .def_static("letter", [](const std::string& word) {
                    const char c = cli::keyletter(word);
                    return c != '\0' ? std::string(1, c) : std::string();
                  },
                  py::arg("word"), "The letter of an attribute's or order's word (\"numeric\": \"n\"), or \"\".")
      .def_property_readonly("field",
                             [](const cli::Key& k) { return k.name.empty() ? py::object(py::int_(k.key.field + 1)) : py::none(); })
      .def_property_readonly("name", [](const cli::Key& k) { return k.name.empty() ? py::none() : py::object(py::str(k.written)); })
      .def_property_readonly("attribute", [](const cli::Key& k) { return k.key.attr; })
      .def_property_readonly("order", [](const cli::Key& k) { return k.key.order; })
      .def("__str__", [](const cli::Key& k) { return cli::keytext(k, true); })
      .def("__repr__", [](const cli::Key& k) { return "Key.parse(" + py::repr(py::str(cli::keytext(k, true))).cast<std::string>() + ")"; })
      .def("__eq__", [](const cli::Key& a, const cli::Key& b) { return a == b; })
      .def("__hash__", [](const cli::Key& k) { return py::hash(py::str(cli::keytext(k, true))); })
      .def(py::pickle([](const cli::Key& k) { return py::make_tuple(cli::keytext(k, true)); },
                      [](const py::tuple& t) { return parsed(t[0].cast<std::string>()); }));
  // The seams of part files checked as one sequence, as the command's
  // --sequence keeps them (engine::Seams); a part's name as os.fsencode()
  // gives it.
  py::class_<engine::Seams>(m, "Seams")
      .def(py::init<>())
      .def(
          "end",
          [](engine::Seams& seams, bool whole, long long records, long long firstrecord, long long lastfault,
             const std::optional<std::vector<std::string>>& last, const py::bytes& file) {
            std::optional<engine::RecordKeys> keys;
            if (last) {
              const std::vector<std::string_view> texts(last->begin(), last->end());
              keys = engine::RecordKeys::of(texts);
            }
            seams.end(whole ? engine::Seams::Ended::Whole : engine::Seams::Ended::Cut, records, firstrecord, lastfault,
                      keys ? &*keys : nullptr, file.cast<std::string>());
          },
          py::arg("whole"), py::arg("records"), py::arg("firstrecord"), py::arg("lastfault"), py::arg("last"),
          py::arg("file"))
      .def_property_readonly("kept", [](const engine::Seams& seams) { return seams.last() != nullptr; })
      .def_property_readonly("lastfile", [](const engine::Seams& seams) { return py::bytes(seams.lastfile()); });
  py::class_<Check>(m, "Check")
      .def(py::init<const std::string&, const py::object&, const std::vector<cli::Key>&, const py::kwargs&>(),
           py::arg("kind"), py::arg("value"), py::arg("keys"))
      .def("take", &Check::take, py::arg("most"))
      .def("seam", &Check::seam, py::arg("seams"), py::arg("after"), py::arg("record"), py::arg("line") = 0)
      .def("close", &Check::close)
      .def_property_readonly("ended", &Check::ended)
      .def_property_readonly("code", &Check::code)
      .def_property_readonly("records", &Check::records)
      .def_property_readonly("readerror", &Check::readerror)
      .def_property_readonly("warnings", &Check::warnings)
      .def_property_readonly("firstkeys", &Check::firstkeys)
      .def_property_readonly("lastkeys", &Check::lastkeys)
      .def_property_readonly("nkeys", &Check::nkeys)
      .def_property_readonly("line", &Check::line)
      .def_property_readonly("firstline", &Check::firstline)
      .def_property_readonly("keys", &Check::keys);
  // The reading options as Python's keyword arguments: (keyword, kind),
  // kind "switch", "byte" or "word", in the table's order.
  py::list reading;
  for (const cli::ReadingOption& o : cli::kReadingOptions) {
    std::string keyword = o.name;
    std::replace(keyword.begin(), keyword.end(), '-', '_');
    reading.append(py::make_tuple(keyword, o.kind == cli::ReadingOption::Switch ? "switch"
                                           : o.kind == cli::ReadingOption::Byte ? "byte"
                                                                                : "word"));
  }
  m.attr("READING_OPTIONS") = reading;
  m.attr("COMPLETED") = py::int_(static_cast<int>(SEQ_COMPLETED));
  m.attr("READ_ERROR") = py::int_(static_cast<int>(SEQ_READ_ERROR));
  m.attr("CANCELLED") = py::int_(static_cast<int>(SEQ_CANCELLED));
  m.attr("OPEN_QUOTE") = py::int_(static_cast<int>(SEQ_OPEN_QUOTE));
  m.attr("MAX_KEYS") = py::int_(static_cast<int>(SEQ_MAX_KEYS));
  m.attr("__version__") = QUERNLOW_VERSION;
}
