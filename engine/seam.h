// Where one check meets another: the keys of a record kept past its check,
// and the rule that says whether a record stands in order after a record of
// another check (the first record of a file after the last of the file
// before it, when several files make one sequence).
#pragma once

#include "description.h"
#include "recordkeys.h"
#include "vocabulary.h"

namespace engine {

// Whether `after` stands in order right after `before`, both cut by the keys
// of `d`, by the rules of a check by `d`: key by key in priority order,
// CHARACTER as bytes, NUMERIC as the numbers the check reads (a NaN is in
// order against anything), each ascending or descending; records equal in
// every key are in order, unless d.unique.  Answers, with records = 0:
//   SEQ_COMPLETED  in order; position = 0.
//   SEQ_ORDER      out of order; position = the 1-based number of the key
//                  that decides.
//   SEQ_DUPLICATE  d.unique and equal in every key (there is at least
//                  one); position = d.nkeys.
//   SEQ_BAD_KEYS   a Description that the check refuses, or either record
//                  holding another number of keys than d.nkeys.
SeqResult compareseam(const Description& d, const RecordKeys& before, const RecordKeys& after);

}  // namespace engine
