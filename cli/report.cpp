/*
 * Writes what a check found, either as text lines for people or as one JSON object per line for
 * programs. found() copies the engine's result into strings of its own, and a Writer made by
 * textwriter() or jsonwriter() puts faults, endings, checksums and hints into words. Both writers
 * escape file names and field texts before printing, so that a byte of the input cannot break a
 * line. With quiet set, faults and results are dropped, while read errors and files that cannot be
 * read are still reported.
 */
#include "report.h"

#include <charconv>
#include <cinttypes>

#include "wording.h"

namespace cli {

namespace {

const char kProgram[] = "quernlow-check";

std::string joined(const std::vector<std::string>& texts) {
  std::string s;
  for (std::size_t i = 0; i < texts.size(); ++i) s += (i > 0 ? ", " : "") + shown(texts[i]);
  return s;
}

// The name of a file as every text line prints it, on standard output and
// error alike: escaped as a key text is, so that no byte of it can end,
// forge or garble the line.
std::string named(std::string_view file) { return shown(file); }

// The compressed format whose names end as `file` does, when the bytes
// were `format`, another; Regular when the name and the bytes agree.
std::pair<const char*, input::Kind> misnaming(std::string_view file, input::Kind format) {
  // A name such as data.gz over Zstd data gives ".gz" and Gzip, and so does uncompressed data
  // under that name. Over Gzip data no row fits and the result is Regular, as it is for a name
  // with none of these endings. The comparison is case-sensitive, so data.GZ is never reported.
  static const std::pair<const char*, input::Kind> kSuffixes[] = {
      {".gz", input::Kind::Gzip}, {".zst", input::Kind::Zstd}, {".xz", input::Kind::Xz}, {".bz2", input::Kind::Bzip2}};
  for (const auto& [suffix, kind] : kSuffixes)
    if (file.ends_with(suffix) && format != kind) return {suffix, kind};
  return {"", input::Kind::Regular};
}

// Faults and results go to out_; warnings, hints and errors go to err_. As the two streams are
// buffered apart, out_ is flushed before err_ is written to, so that the lines keep their order
// when both reach one terminal.
class TextWriter final : public Writer {
 public:
  TextWriter(const Options& o, std::FILE* out, std::FILE* err) : options_(o), out_(out), err_(err) {}

  void fault(std::string_view file, const engine::Description& d, const Found& f) override {
    if (options_.quiet) return;
    // FILE:N, and under the standard rules, where records may span lines, always the line.
    std::string name = named(file) + ":" + std::to_string(f.record);
    if (d.rules == engine::Rules::Standard) name += " (line " + std::to_string(f.line) + ")";
    if (f.code == SEQ_OPEN_QUOTE) {
      std::fprintf(out_, "%s: a quote opened here is never closed\n", name.c_str());
      return;
    }
    const std::string after = f.afterfile.empty() ? "" : " (after the last record of " + named(f.afterfile) + ")";
    // For an order fault, position is the 1-based number of the key that broke the order: position
    // 2 reads keys[1] and base[1].
    if (f.code == SEQ_ORDER) {
      words_.clear();
      appendkeywords(words_, d, f.position - 1, options_.names, KeyWords::All);
      std::fprintf(out_, "%s: out of order at %s: %s after %s%s\n", name.c_str(), words_.c_str(),
                   shown(f.keys[f.position - 1]).c_str(), shown(f.base[f.position - 1]).c_str(), after.c_str());
      return;
    }
    // Within one file the twin is named as the record just before, so a duplicate at record 7 is
    // reported as one of record 6. Across files it is the last record of afterfile.
    if (f.code == SEQ_DUPLICATE) {
      const std::string of = f.afterfile.empty() ? "record " + std::to_string(f.record - 1)
                                                 : "the last record of " + named(f.afterfile);
      std::fprintf(out_, "%s: duplicate of %s by every key: %s after %s\n", name.c_str(), of.c_str(),
                   joined(f.keys).c_str(), joined(f.base).c_str());
      return;
    }
    // Too short: the first key whose field the record lacks, if any; else it has fewer fields than keys.
    const int fields = f.position;
    const char* noun = plural(fields, "field", "fields");
    // Here position is the number of fields found, not a key, while k and field count from 0. A
    // record of 2 fields with k at 1 and that key's field at 4 prints "key 2 needs field 5".
    if (const int k = lackingkey(d, fields); k >= 0)
      std::fprintf(out_, "%s: too short: %d %s, key %d needs field %d: %s\n", name.c_str(), fields,
                   noun, k + 1, d.keys[k].field + 1, joined(f.fields).c_str());
    else
      std::fprintf(out_, "%s: too short: %d %s, fewer than %d keys: %s\n", name.c_str(), fields, noun,
                   d.nkeys, joined(f.fields).c_str());
  }

  void end(std::string_view file, const engine::Description& d, const Ending& e, const engine::Surprises& s,
           const engine::Tally* sum) override {
    const std::string name = named(file);
    switch (e.result) {
      case Ending::InOrder:
      case Ending::OutOfOrder:
      case Ending::OpenQuote:
        if (options_.quiet) return;
        // Printed only when the fault count has reached maxfaults, so a check stopped for another
        // cause gets no such line, and with a maxfaults of 0 it never appears.
        if (e.stopped && options_.maxfaults > 0 && e.faults >= options_.maxfaults)
          std::fprintf(out_, "%s: stopped after %lld %s, %lld %s read\n", name.c_str(), e.faults,
                       plural(e.faults, "fault", "faults"), e.records, plural(e.records, "record", "records"));
        if (sum != nullptr)
          std::fprintf(out_, "%s: %lld %s, %lld %s, checksum %s\n", name.c_str(), sum->records,
                       plural(sum->records, "record", "records"), e.faults, plural(e.faults, "fault", "faults"),
                       engine::hexsum(sum->sum).c_str());
        else if (!e.stopped && options_.goeson())
          std::fprintf(out_, "%s: %lld %s, %lld %s\n", name.c_str(), e.records, plural(e.records, "record", "records"),
                       e.faults, plural(e.faults, "fault", "faults"));
        // After an open quote the records read are not all known: no warnings, as after a read error.
        if (e.result != Ending::OpenQuote) warn(name, d, s);
        return;
      case Ending::ReadError:
        std::fflush(out_);  // the faults before the error come first on a shared terminal
        std::fprintf(err_, "%s: %s: read error after %lld %s: %s\n", kProgram, name.c_str(), e.records,
                     plural(e.records, "record", "records"), e.error.c_str());
        return;
      case Ending::Unreadable:
        // Passes `file` and not `name`, because trouble() escapes the name itself and a second
        // escaping could alter it.
        trouble(file, e.error);
        return;
    }
  }

  void summed(std::string_view file, const engine::Tally& sum) override {
    if (options_.quiet) return;
    std::fprintf(out_, "%s: %lld %s, checksum %s\n", named(file).c_str(), sum.records,
                 plural(sum.records, "record", "records"), engine::hexsum(sum.sum).c_str());
  }

  void total(const engine::Tally& sum, int notread) override {
    if (options_.quiet) return;
    // One unread file is enough to withhold the total, since a sum over part of the records would
    // pass for the sum of them all.
    if (notread > 0)
      std::fprintf(out_, "total: no checksum: %d %s not read to %s end\n", notread, plural(notread, "file", "files"),
                   notread == 1 ? "its" : "their");
    else
      std::fprintf(out_, "total: %lld %s, checksum %s\n", sum.records, plural(sum.records, "record", "records"),
                   engine::hexsum(sum.sum).c_str());
  }

  void samerecords(const engine::Tally& input, const engine::Tally& output, const std::string* notread) override {
    if (options_.quiet) return;
    // Tested before the comparison, because the tally of a file read only in part could show a
    // difference that says nothing about the records.
    if (notread != nullptr)
      std::fprintf(out_, "records not compared: %s was not read to its end\n", named(*notread).c_str());
    else if (input == output)
      std::fprintf(out_, "same records: %lld %s, checksum %s\n", input.records, plural(input.records, "record", "records"),
                   engine::hexsum(input.sum).c_str());
    else
      std::fprintf(out_, "different records: input %lld %s, checksum %s; output %lld %s, checksum %s\n", input.records,
                   plural(input.records, "record", "records"), engine::hexsum(input.sum).c_str(), output.records,
                   plural(output.records, "record", "records"), engine::hexsum(output.sum).c_str());
  }

  void delimiterhint(std::string_view file, const DelimiterHint& hint) override {
    if (options_.quiet) return;
    std::fflush(out_);
    std::fprintf(err_, "%s: %s: hint: %s\n", kProgram, named(file).c_str(),
                 delimiterwords(hint, options_.description.delimiter).c_str());
  }

  void misnamed(std::string_view file, input::Kind format) override {
    const auto [suffix, kind] = misnaming(file, format);
    if (options_.quiet || kind == input::Kind::Regular) return;
    std::fflush(out_);  // after what was printed before, on a shared terminal
    std::fprintf(err_, "%s: %s: warning: the name ends in %s, but the data is not %s; checked as %s\n", kProgram,
                 named(file).c_str(), suffix, input::kindname(kind), input::kindname(format));
  }

  // Does not look at quiet: a file that could not be checked is reported even then.
  void trouble(std::string_view file, const std::string& why) override {
    std::fflush(out_);  // what was printed of the files before comes first on a shared terminal
    std::fprintf(err_, "%s: %s: %s\n", kProgram, named(file).c_str(), why.c_str());
  }

 private:
  // Where the reading rules may have given another answer than the user
  // expects, once for each key and kind, after the file's lines.
  void warn(const std::string& name, const engine::Description& d, const engine::Surprises& s) {
    if (!s.any()) return;
    std::fflush(out_);  // after the file's fault lines on a shared terminal
    for (const std::string& words : surprisewords(d, s, options_.names))
      std::fprintf(err_, "%s: %s: warning: %s\n", kProgram, name.c_str(), words.c_str());
    if (const std::string hint = openquotewords(s, "--csv"); !hint.empty())
      std::fprintf(err_, "%s: %s: hint: %s\n", kProgram, name.c_str(), hint.c_str());
  }

  const Options& options_;
  std::FILE* out_;
  std::FILE* err_;
  std::string words_;  // a fault line's words of its key, kept from line to line
};

// The length of the valid UTF-8 sequence at t[i], or 0 when none starts there.
std::size_t utf8at(std::string_view t, std::size_t i) {
  const auto b = [&](std::size_t j) { return static_cast<unsigned char>(t[j]); };
  const unsigned char c = b(i);
  if (c < 0x80) return 1;
  std::size_t n;
  // lo and hi bound the second byte alone. The narrower ranges follow the rules of UTF-8: after E0
  // and F0 they shut out overlong forms, after ED the surrogates, and after F4 code points above
  // U+10FFFF. C0, C1, F5 and upward, and a continuation byte standing first all end in 0.
  unsigned char lo = 0x80, hi = 0xBF;
  if (c >= 0xC2 && c <= 0xDF) n = 2;
  else if (c == 0xE0) { n = 3; lo = 0xA0; }
  else if (c == 0xED) { n = 3; hi = 0x9F; }
  else if (c >= 0xE1 && c <= 0xEF) n = 3;
  else if (c == 0xF0) { n = 4; lo = 0x90; }
  else if (c == 0xF4) { n = 4; hi = 0x8F; }
  else if (c >= 0xF1 && c <= 0xF3) n = 4;
  else return 0;
  // The length is tested first, so that b(i + 1) is not read past the end when a sequence is cut
  // short. E2 82 AC gives 3, while E2 82 at the end of the text gives 0.
  if (i + n > t.size() || b(i + 1) < lo || b(i + 1) > hi) return 0;
  for (std::size_t j = 2; j < n; ++j)
    if (b(i + j) < 0x80 || b(i + j) > 0xBF) return 0;
  return n;
}

// Appends `text` to `out` as jsonstring() writes it.
void appendjson(std::string& out, std::string_view text) {
  static const char hex[] = "0123456789abcdef";
  out += '"';
  // Each turn copies one run and then deals with at most one other byte or sequence. Bytes from
  // 0x80 up end a run whether char is signed or not: they compare as negative in the one case and
  // as above 0x7F in the other.
  for (std::size_t i = 0; i < text.size();) {
    // A run of printable ASCII other than the quote and the backslash goes as it is.
    std::size_t run = i;
    while (run < text.size() && text[run] >= 0x20 && text[run] < 0x7F && text[run] != '"' && text[run] != '\\') ++run;
    out.append(text.data() + i, run - i);
    if ((i = run) == text.size()) break;
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t n = utf8at(text, i);
    if (n == 0) {  // not UTF-8: the four characters \xHH
      out += "\\\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      ++i;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c < 0x20 || c == 0x7F) {
      out += "\\u00";
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out.append(text.substr(i, n));
    }
    i += n;
  }
  out += '"';
}

void appendarray(std::string& out, const std::vector<std::string>& texts) {
  out += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out += ',';
    appendjson(out, texts[i]);
  }
  out += ']';
}

void appendnumber(std::string& out, long long n) {
  // The longest value, -9223372036854775808, takes 20 characters, so to_chars always has room and
  // ec needs no test.
  char digits[24];
  const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end);
}

// A code not named here comes out as "short", so a new kind of fault needs a branch of its own.
const char* faultname(int code) {
  return code == SEQ_ORDER       ? "order"
         : code == SEQ_DUPLICATE ? "duplicate"
         : code == SEQ_OPEN_QUOTE ? "open quote"
                                  : "short";
}

// A checksum as a JSON string of hexadecimal digits.
std::string hexstring(const engine::Tally& t) { return "\"" + engine::hexsum(t.sum) + "\""; }

// Builds each line as a whole string and hands it to put(). Warnings are objects on out_ among the
// results; the delimiter hint alone leaves JSON and goes to err_ as text.
class JsonWriter final : public Writer {
 public:
  JsonWriter(const Options& o, std::FILE* out, std::FILE* err) : options_(o), out_(out), err_(err) {}

  void fault(std::string_view file, const engine::Description& d, const Found& f) override {
    if (options_.quiet) return;
    // One line built in one buffer, kept from fault to fault.
    std::string& line = line_;
    line.assign("{\"file\":");
    appendjson(line, file);
    line += ",\"record\":";
    appendnumber(line, f.record);
    if (d.rules == engine::Rules::Standard) {
      line += ",\"line\":";
      appendnumber(line, f.line);
    }
    line += ",\"fault\":\"";
    line += faultname(f.code);
    line += '"';
    if (f.code == SEQ_OPEN_QUOTE) {
      // No texts: the record was never cut.
    } else if (f.code == SEQ_SHORT) {
      // When no key lacks its field, the record merely has fewer fields than there are keys, and
      // the object then carries its fields but no key members.
      const int k = lackingkey(d, f.position);
      if (k >= 0) appendkey(line, d, k, options_.names);
      line += ",\"fields\":";
      appendarray(line, f.fields);
    } else {
      // Order and duplicate faults both come here, so position must be at least 1 for either, as
      // it picks the key described. The texts of all keys are listed, not only that key's.
      appendkey(line, d, f.position - 1, options_.names);
      line += ",\"text\":";
      appendarray(line, f.keys);
      line += ",\"after\":";
      appendarray(line, f.base);
    }
    if (!f.afterfile.empty()) {
      line += ",\"after_file\":";
      appendjson(line, f.afterfile);
    }
    line += '}';
    put(line);
  }

  void end(std::string_view file, const engine::Description& d, const Ending& e, const engine::Surprises& s,
           const engine::Tally* sum) override {
    const std::string name = jsonstring(file);
    // Splits results about the data from failures to read it: quiet silences the former alone.
    // Warnings are written before the file's own object here, whereas the text writer puts them
    // after its result lines.
    const bool checked = e.result == Ending::InOrder || e.result == Ending::OutOfOrder || e.result == Ending::OpenQuote;
    // After an open quote the records read are not all known: no warnings, as after a read error.
    if (checked && e.result != Ending::OpenQuote) warn(name, d, s);
    if (options_.quiet && checked) return;
    // Indexed by e.result, so the words must stand in the order of Ending's results, and a result
    // added there needs its words here.
    static const char* const kResults[] = {"in order", "out of order", "read error", "cannot be read", "open quote"};
    std::string line = "{\"file\":" + name + ",\"records\":" + std::to_string(e.records);
    // Under the standard rules, the line on which the last record read starts.
    if (checked && d.rules == engine::Rules::Standard) line += ",\"line\":" + std::to_string(e.line);
    line += ",\"faults\":" + std::to_string(e.faults) + ",\"result\":\"" + kResults[e.result] + "\"";
    if (e.stopped) line += ",\"stopped\":true";
    if (!e.error.empty()) line += ",\"error\":" + jsonstring(e.error);
    if (sum != nullptr) line += ",\"checksum_records\":" + std::to_string(sum->records) + ",\"checksum\":" + hexstring(*sum);
    put(line + "}");
  }

  void summed(std::string_view file, const engine::Tally& sum) override {
    if (options_.quiet) return;
    put("{\"file\":" + jsonstring(file) + ",\"records\":" + std::to_string(sum.records) + ",\"checksum\":" +
        hexstring(sum) + "}");
  }

  void total(const engine::Tally& sum, int notread) override {
    if (options_.quiet) return;
    if (notread > 0) put("{\"total\":true,\"checksum\":null,\"not_read\":" + std::to_string(notread) + "}");
    else put("{\"total\":true,\"records\":" + std::to_string(sum.records) + ",\"checksum\":" + hexstring(sum) + "}");
  }

  void samerecords(const engine::Tally& input, const engine::Tally& output, const std::string* notread) override {
    if (options_.quiet) return;
    if (notread != nullptr) {
      put("{\"same_records\":null,\"not_read\":" + jsonstring(*notread) + "}");
      return;
    }
    const auto tally = [](const engine::Tally& t) {
      return "{\"records\":" + std::to_string(t.records) + ",\"checksum\":" + hexstring(t) + "}";
    };
    put(std::string("{\"same_records\":") + (input == output ? "true" : "false") + ",\"input\":" + tally(input) +
        ",\"output\":" + tally(output) + "}");
  }

  // Borrowed from the text writer, so the hint is a plain line on err_ and not an object; quiet is
  // tested there.
  void delimiterhint(std::string_view file, const DelimiterHint& hint) override {
    TextWriter(options_, out_, err_).delimiterhint(file, hint);
  }

  void misnamed(std::string_view file, input::Kind format) override {
    const auto [suffix, kind] = misnaming(file, format);
    if (options_.quiet || kind == input::Kind::Regular) return;
    put("{\"file\":" + jsonstring(file) + ",\"warning\":\"misnamed\",\"suffix\":" + jsonstring(suffix) +
        ",\"format\":" + jsonstring(input::kindname(format)) + "}");
  }

  // Goes through end() so that an unreadable file gets an object of the same shape as the others.
  // As Unreadable is not among the checked results, quiet does not drop it, and the empty
  // Surprises is never looked into.
  void trouble(std::string_view file, const std::string& why) override {
    Ending e;
    e.result = Ending::Unreadable;
    e.error = why;
    end(file, options_.description, e, {}, nullptr);
  }

 private:
  std::string keyfields(const engine::Description& d, int k) const {
    std::string s;
    appendkey(s, d, k, options_.names);
    return s;
  }
  // Key k (0-based) of `d`: its number, the column it was named by (when
  // it was), its field, attribute and order.
  static void appendkey(std::string& out, const engine::Description& d, int k, const std::vector<std::string>& names) {
    const engine::Description::Key& key = d.keys[k];
    out += ",\"key\":";
    appendnumber(out, k + 1);
    if (const std::string& name = keyname(names, k); !name.empty()) {
      out += ",\"column\":";
      appendjson(out, name);
    }
    out += ",\"field\":";
    appendnumber(out, key.field + 1);
    out += ",\"attribute\":\"";
    out += attrword(key.attr);
    out += "\",\"order\":\"";
    out += orderword(key.order);
    out += '"';
  }
  void warn(const std::string& name, const engine::Description& d, const engine::Surprises& s) {
    // quiet is tested here as well, because end() calls this before its own test.
    if (options_.quiet || !s.any()) return;
    // By the standard rules, the line on which the first record starts.
    const auto line = [&d](long long l) {
      return d.rules == engine::Rules::Standard && l > 0 ? ",\"line\":" + std::to_string(l) : std::string();
    };
    // Up to three objects for each key, one for each kind of surprise. A count or record number of
    // 0 means that the kind did not occur; otherwise the object names the first record concerned,
    // so that a user can look there.
    for (int k = 0; k < d.nkeys; ++k) {
      const std::string at = "{\"file\":" + name + ",\"warning\":";
      if (s.nonumber[k] != 0)
        put(at + "\"no number\"" + keyfields(d, k) + ",\"records\":" + std::to_string(s.nonumber[k]) +
            ",\"first\":" + std::to_string(s.firstnonumber[k]) + line(s.nonumberline[k]) + "}");
      if (s.morethan[k] != 0) {
        const char* text = s.firstmoretext[k];
        const std::string hint = numberhint(d, text);
        put(at + "\"more than a number\"" + keyfields(d, k) + ",\"records\":" + std::to_string(s.morethan[k]) +
            ",\"first\":" + std::to_string(s.firstmorethan[k]) + line(s.morethanline[k]) +
            ",\"text\":" + jsonstring(text) +
            ",\"rest\":" + jsonstring(engine::numberend(text, d.numbers)) +
            (hint.empty() ? "" : ",\"hint\":" + jsonstring(hint)) + "}");
      }
      if (s.firstcutequal[k] != 0)
        put(at + "\"equal as cut\"" + keyfields(d, k) + ",\"record\":" + std::to_string(s.firstcutequal[k]) +
            ",\"bytes\":" + std::to_string(SEQ_FIELD_SIZE - 1) + "}");
    }
    if (s.zeroended != 0)
      put("{\"file\":" + name + ",\"warning\":\"zero byte\",\"records\":" + std::to_string(s.zeroended) +
          ",\"first\":" + std::to_string(s.firstzeroended) + line(s.zeroendedline) + "}");
    if (s.emptylines != 0)
      put("{\"file\":" + name + ",\"warning\":\"empty lines\",\"records\":" + std::to_string(s.emptylines) +
          ",\"first\":" + std::to_string(s.firstemptyline) + "}");
    if (s.crlines) put("{\"file\":" + name + ",\"warning\":\"carriage return line ends\"}");
    // endmark is a record number counted from 1, with 0 for no mark: at 5, four records stood
    // before it.
    if (s.endmark != 0)
      put("{\"file\":" + name + ",\"warning\":\"end mark\",\"records_before\":" + std::to_string(s.endmark - 1) + "}");
    if (s.firstopenquote != 0)
      put("{\"file\":" + name + ",\"warning\":\"open quotes\",\"record\":" + std::to_string(s.firstopenquote) +
          ",\"hint\":" + jsonstring(openquotewords(s, "--csv")) + "}");
  }
  // Writes by length and then ends the line. Line breaks inside texts have been escaped by
  // appendjson(), so each object stays on one line.
  void put(const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), out_);
    std::fputc('\n', out_);
  }

  const Options& options_;
  std::FILE* out_;
  std::FILE* err_;
  std::string line_;
};

}  // namespace

// Copies the key and field texts into strings, so that the result does not depend on the engine's
// own storage. afterfile is not set here: a caller that compares across files has to fill it in,
// since the writers take an empty one to mean the same file.
Found found(const SeqResult& r, const engine::Fault& f, long long line) {
  Found x;
  x.code = r.code;
  x.record = r.records;
  x.line = line;
  x.position = r.position;
  for (int k = 0; k < f.nkeys; ++k) {
    x.keys.emplace_back(f.key(k));
    x.base.emplace_back(f.basekey(k));
  }
  for (int i = 0; i < f.fields.count; ++i) x.fields.emplace_back(f.fields[i]);
  return x;
}

std::string jsonstring(std::string_view text) {
  std::string s;
  appendjson(s, text);
  return s;
}

// The writer keeps a reference to `options` and the two stream pointers, so all of them must
// outlive it. It closes neither stream.
std::unique_ptr<Writer> textwriter(const Options& options, std::FILE* out, std::FILE* err) {
  return std::make_unique<TextWriter>(options, out, err);
}

std::unique_ptr<Writer> jsonwriter(const Options& options, std::FILE* out, std::FILE* err) {
  return std::make_unique<JsonWriter>(options, out, err);
}

}  // namespace cli
