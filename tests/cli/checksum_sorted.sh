#!/usr/bin/env bash
# A random file and the same records sorted by GNU sort sum alike, however
# the sorted records are stored: with CRLF line ends, gzip'd, split into
# parts that each begin with the header, read from a pipe.  The sorted
# parts validate against the input in one command (exit 0); with a record
# dropped, duplicated or one byte changed they do not (exit 3).
# Usage: checksum_sorted.sh QUERNLOW-CHECK
set -euo pipefail
check=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

fail() { echo "FAIL: $*"; exit 1; }
# The records and checksum of a summary line: "N records, ... checksum C".
tally() { sed -n 's/^[^:]*: \([0-9]*\) records*,.*checksum \([0-9a-f]*\)$/\1 \2/p' | tail -n 1; }

# Quotes, blanks, empty fields and empty lines among the records; 40000 of them.
awk 'BEGIN { srand(41); print "id,name,amount";
  for (i = 0; i < 40000; i++) {
    n = int(rand() * 100000); s = "";
    for (j = 0; j < int(rand() * 12); j++) s = s substr("ab \"c,d", int(rand() * 7) + 1, 1);
    if (rand() < 0.01) print ""; else printf "%d,\"%s\",%.2f\n", n, s, rand() * 1000 } }' >input.csv
tail -n +2 input.csv | LC_ALL=C sort -t, -k1,1n >body.csv
{ head -n 1 input.csv; cat body.csv; } >sorted.csv

want=$("$check" --checksum-only --header input.csv | tally)
[ -n "$want" ] || fail "no checksum of the input"
[ "$(echo "$want" | cut -d' ' -f1)" = 40000 ] || fail "the input's records counted as $want"

sed 's/$/\r/' sorted.csv >crlf.csv
gzip -c sorted.csv >sorted.csv.gz
split -n l/4 body.csv body-
for p in body-*; do { head -n 1 input.csv; cat "$p"; } >"part-$p.csv"; gzip "part-$p.csv"; done
for way in sorted.csv crlf.csv sorted.csv.gz; do
  got=$("$check" --header --checksum -k1:n "$way" | tally)
  [ "$got" = "$want" ] || fail "$way sums to '$got', the input to '$want'"
done
got=$(gzip -dc sorted.csv.gz | "$check" --header --checksum -k1:n - | tally)
[ "$got" = "$want" ] || fail "a pipe sums to '$got', the input to '$want'"
got=$("$check" --header --checksum -k1:n --sequence part-*.csv.gz | sed -n 's/^total: \(.*\) records*, checksum /\1 /p')
[ "$got" = "$want" ] || fail "the parts total '$got', the input '$want'"

"$check" --header -k1:n --sequence part-*.csv.gz --same-records-as=input.csv >same.out ||
  fail "the sorted parts are not the input's records: $(cat same.out)"
grep -q "^same records: 40000 records, checksum" same.out || fail "no 'same records' line: $(cat same.out)"

# One record dropped, one duplicated, one byte changed: each a difference.
first=$(gzip -dc part-body-ab.csv.gz | sed -n 2p)
gzip -dc part-body-ab.csv.gz | sed 2d >drop.csv
gzip -dc part-body-ab.csv.gz | sed 2p >dup.csv
gzip -dc part-body-ab.csv.gz | sed '2s/.$/X/' >change.csv
for bad in drop dup change; do
  status=0
  "$check" --header -k1:n --sequence part-body-aa.csv.gz "$bad.csv" part-body-ac.csv.gz part-body-ad.csv.gz \
    --same-records-as=input.csv >"$bad.out" 2>&1 || status=$?
  [ "$status" = 3 ] || fail "$bad: exit status $status, not 3: $(cat "$bad.out")"
  grep -q "^different records: input 40000 records" "$bad.out" || fail "$bad: $(cat "$bad.out")"
done
echo "sorted by GNU sort: the same count and checksum every way in; '$first' dropped, duplicated or changed: different"
