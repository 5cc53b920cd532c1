// The check by the standard rules of CSV (StandardStepper, stepper.h): the
// cutter of a record's keys and fields, and the record loop that reads the
// records of StandardRecords.  Keys are cut whole (KeySet::spill), so no key
// is ever cut at 99 bytes; zero bytes and blanks are text.
#pragma once

#include <cstddef>

#include "fastpath.h"
#include "reader.h"
#include "record.h"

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
  // Cuts a whole record, p[0, len), in one go, from the marks of its
  // separators: `marks` holds those of its first `count` groups of 64 bytes
  // as quotewalk() gives them (separators outside quotes).  When they cover
  // the record, a key field with no quote is cut so; else (fewer marks or
  // none) only a record with no quote before the end of the last field it
  // needs.  Returns false for any other record, and for a key field that is
  // its last with a carriage return right before the record's end, which
  // feed() then cuts (writing over the keys this may have stored); only for
  // a cutter of keys without fields that has been fed nothing.  Reads whole
  // groups of 64 bytes: p[len, len + 64) must be readable too.
  bool quick(const char* p, std::size_t len, const Marks64* marks, std::size_t count);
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
  void setkey(int k, const char* text, std::size_t len);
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

// The record loop (FastPath::check's contract, fastpath.h) by the standard
// rules: the records of `records`, which reads loop.block, cut by a
// StandardCutter and compared whole.  loop.line is the line on which the
// record counted last starts.  Besides the answers of FastPath::check:
// SEQ_OPEN_QUOTE when the input ends inside the quotes of a record, which
// is counted and neither cut nor compared.
LoopStop checkstandard(RecordLoop& loop, StandardRecords& records);

}  // namespace engine
