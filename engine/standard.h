// The check by the standard rules of CSV (StandardStepper, stepper.h): the
// cutter of a record's keys and fields, and the record loop that reads the
// records of StandardRecords.  Keys are cut whole (KeySet::spill), so no key
// is ever cut at 99 bytes; zero bytes and blanks are text.
#pragma once

#include <cstddef>

#include "reader.h"
#include "record.h"
#include "recordloop.h"

namespace engine {

// Cuts the keys of one record by the standard rules from its pieces as
// StandardRecords hands them out (its Parts, then its Record), keeping
// between them where the record stands, so that no piece needs another's
// bytes.  Each key field goes whole into its slot, or, when longer than 99
// bytes, into the KeySet's spill; with `fields`, each field's first 99 bytes
// go there too, for a record that turns out short.  A carriage return
// outside quotes right before the record's end is dropped; every other one
// is text.  Fields past the 100th are ignored; the cutting stops once every
// key field is cut and the record has the fields that plan.need asks for.
// A piece must be followed by 16 readable bytes, as BlockReader's are.
class StandardCutter {
 public:
  StandardCutter(const KeyPlan& plan, KeySet& out, FieldSet* fields);
  // Only the fields, into `fields`, for a record already known to be short.
  StandardCutter(const KeyPlan& plan, FieldSet& fields);
  // The next piece, p[0, len).
  void feed(const char* p, std::size_t len);
  // After the last piece: the record's number of fields when below
  // plan.need (fields->count too), else some count of at least plan.need,
  // its keys then finished as finishkeys() does (shapes, shared fields).
  int finish();

 private:
  void put(char b) {
    if (key_ >= 0 || fields_ != nullptr) [[unlikely]] putkept(b);
    ++j_;
  }
  void putkept(char b);
  void putrun(const char* p, std::size_t n);
  void endfield();
  const KeyPlan& plan_;
  KeySet* out_;  // null: only the fields are cut
  FieldSet* fields_;
  StandardStepper step_;
  int field_ = 0;
  int key_;                // the first key on the field being read, or -1
  std::size_t j_ = 0;      // bytes of the field's text so far
  bool held_ = false;      // a carriage return outside quotes, text unless the record ends now
  bool done_ = false;      // the answer is known: n_
  int n_ = 0;
};

// The fields of the short record rec[0, len), whole, into `out`, as the
// standard rules cut them (StandardCutter): out.count is its number of
// fields.  cutshort() by the standard rules.
void cutstandardshort(const KeyPlan& plan, const char* rec, std::size_t len, FieldSet& out);

// The record loop by the standard rules (FastPath::checkstandard, built
// for each instruction set in scan.inc) takes the usual record, one whole
// line whose line feed stands outside quotes, from the block reader's
// lines; every other record from StandardRecords, here.  Reads the next
// record of `records`, in pieces if it comes so, cuts it with a
// StandardCutter, counts it (loop.line, and its keys' line, the line on
// which it starts) and compares it, as FastPath::check's contract
// (fastpath.h) says.  True when the loop goes on; false when it stops
// there, with `stop` saying why: the answers of FastPath::check, and
// SEQ_OPEN_QUOTE when the input ends inside the quotes of a record, which
// is counted and neither cut nor compared.  A blank line
// (StandardRecords::blank()) is no record: it is passed over, uncounted,
// and the next record read.
bool standardrecord(RecordLoop& loop, StandardRecords& records, LoopStop& stop);
// The same for a record whose keys the record loop has cut from its first
// line, `n` its count of fields (at least plan.need), and whose first line
// `records` has taken over (StandardRecords::goeson()): reads the rest of
// it, then counts and compares it.
bool standardrest(RecordLoop& loop, StandardRecords& records, int n, LoopStop& stop);
// The record loop by the standard rules a record at a time, each read by
// standardrecord(), with no line read by its quote bits: the loop of a
// check with an escape byte (KeyPlan::escape), which those bits do not
// see.  Answers as FastPath::check's contract (fastpath.h) says.
LoopStop steppedrecords(RecordLoop& loop, StandardRecords& records);

// What the record loop's cutter of one whole line by the standard rules
// answers, besides the record's count of fields: the line is no whole
// record as its quote bits read it (its line feed stands inside quotes
// before every key is cut, or a quote after text outside quotes, which the
// stepper reads), for standardrecord(); or a whole record whose keys a
// StandardCutter cuts (a key field longer than 99 bytes or with quotes
// inside its text, or a short record); or a blank line, no record.
constexpr int kNoWholeRecord = -1;
constexpr int kCutByStepper = -2;
constexpr int kBlankLine = -3;

}  // namespace engine
