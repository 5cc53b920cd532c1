#!/usr/bin/env bash
# Writes the seed corpus under fuzz/corpus/.  The seeds are committed; run
# this only to change them.  Layouts: see the head of each target's source.
set -euo pipefail
cd "$(dirname "$0")/corpus"
rm -rf split numconv check differential decode compressed checksum gzpar
mkdir -p split numconv check differential decode compressed checksum gzpar

seed() { printf -- "$2" >"$1"; }                     # seed FILE FORMAT
repeat() { head -c "$1" /dev/zero | tr '\0' "$2"; }  # repeat COUNT CHAR

# split: a maxfields byte, then the line.  'd' is 100.
seed split/plain          'da,b,c\n'
seed split/quoted_comma   'd"a, b",z\n'
seed split/quote_mid      'da"b,z"w'
seed split/unclosed_quote 'd"a,b'
seed split/doubled_quote  'd"a""b",x'
seed split/blanks         'd x , y \n'
seed split/commas         'd,,,\n'
seed split/tab_cr         'd\tx\r\n'
seed split/zero_byte      'da,b\0,z'
seed split/high_bytes     'd\xe3\x81\x82,\xff'
seed split/max_2          '\x02a,b,c,d'
seed split/max_0          '\x00a,b'
seed split/max_negative   '\xffa,b'
seed split/max_int        '\x7f,,,,'
seed split/min_int        '\x80x'
{ printf 'e'; for i in $(seq 1 150); do printf '%d,' "$i"; done; } >split/fields_150
{ printf 'd'; repeat 250 x; printf ',"'; repeat 120 y; printf '",z\n'; } >split/long_fields

# numconv: text A, a zero byte, text B.
seed numconv/integers      '10\0009'
seed numconv/trailing      '12abc\00012'
seed numconv/no_number     'abc\000'
seed numconv/exponent      '1e3\0001000'
seed numconv/exponent_sign '25E-1\0002.5'
seed numconv/e_alone       '7e+x\0007'
seed numconv/hex           '0x10\0000'
seed numconv/two_points    '1.5.2\0001.5'
seed numconv/points        '.25\0003.'
seed numconv/signs         '-5\000+3'
seed numconv/zeros         '000123.500\000-0'
seed numconv/white_space   '\t\n\v\f\r 42\000- 4'
seed numconv/nan           '+NAN\0001'
seed numconv/inf           '+INF\000-INFINITY'
seed numconv/no_inf        '+inf\000INF'
seed numconv/overflow      '1e400\000-9e99999999999'
seed numconv/underflow     '1e-400\0005e-324'
seed numconv/nineteen      '12345678901234567891234\0001234567890123456789e4'
seed numconv/fraction      '0.0012345678901234567899\0000.001234567890123456789'
seed numconv/rounding      '9007199254740993\0009007199254740992'
seed numconv/comma         '1,5\0001'
seed numconv/big_integers  '1234567890123456790\0001234567890123456789'
seed numconv/past_2_53     '9007199254740993\000+9007199254740992.000'
seed numconv/long_digits   '0.1000000000000000000000000000000000001\000.1e0'
seed numconv/long_exponent '1e9999999999999999999999\00010e9999999999999999999998'
seed numconv/past_range    '1e400\000+INF'

# check and differential: one leading byte (check: flags; differential: the
# block size, 1 + the byte below 240), a key-count byte, three bytes per key
# (field, attribute 0/1, order 0 ascending / 1 descending), for differential
# a reading byte (delimiter, header, unique; 0 reads as the window does),
# then the file.
CHAR1='\x01\x00\x00\x00'
NUM1='\x01\x00\x01\x00'
NUM1DESC='\x01\x00\x01\x01'
TWO='\x02\x00\x00\x00\x01\x00\x01'  # field 1 ascending, field 2 descending
both() {  # both NAME KEYS FORMAT: a seed for each target, two block sizes
  printf -- "\x00$2$3" >"check/$1"
  printf -- "\x00$2\x00$3" >"differential/$1_block1"
  printf -- "\x02$2\x00$3" >"differential/$1_block3"
}
both in_order        "$CHAR1"    'a\nb\nb\nc\n'
both out_of_order    "$NUM1"     '1\n3\n2\n1\n'
both descending      "$NUM1DESC" '10\n9\n9\n10\n'
both two_keys        "$TWO"      'A,5\nA,3\nB,9\nA,3\nA,5\n'
both short_records   '\x01\x02\x00\x00' '1,1,5\n1,1\n1,1,3\n'
both crlf            "$CHAR1"    'a\r\nb\r\na\r\n'
both sub_mid_line    "$CHAR1"    'a\nb\nc\x1aa\n'
both zero_bytes      "$CHAR1"    'b\0a\nb\n\0\0\n'
both quotes          "$TWO"      '"a,b",1\n"a,c",0\na"b,z"w,2\n"open,3\n'
both quotes_over_lines "$TWO"    'b,"x\ny\nz",1\na",0\nc,2\nb,"q\n'
both numbers         "$NUM1"     '-5\n0x10\n1.5.2\n1e3\n+NAN\n1\n-NAN\n+INF\n+INF\n5\n'
both no_keys         '\x00'      'b\n\na\n'
both big_integers    "$NUM1"     '9007199254740992\n9007199254740993\n1234567890123456790\n1234567890123456789\n1e400\n+INF\n1e400\n'
printf '\x00\x0a' >check/ten_keys
for f in 0 1 2 3 4 5 6 7 8 9; do printf -- "\x0$f\x00\x00" >>check/ten_keys; done
printf '0,1,2,3,4,5,6,7,8,9\n0,1,2,3,4,5,6,7,8,8\n' >>check/ten_keys
{ printf '\x00'"$CHAR1"; repeat 10000 b; printf '\nc\n'; } >check/long_line
{ printf '\x00\x01\x63\x00\x00'; for r in 1 2; do for i in $(seq 1 150); do printf '%d,' $((i * r)); done; echo; done; } >check/fields_150
{ printf '\x00\x01\x01\x00\x00'; repeat 1000 a; printf ',2\n'; repeat 1000 a; printf ',1\n'; } >check/field_1000
# A line of 10,030 bytes with key 2 quoted, blank and carriage returns
# across byte 9,999, between two short lines with the same key.
{ printf '\x00\x01\x01\x00\x00f,"k, 1",z\n'; repeat 9990 f; printf ',"\rk\r, \r1"\r,'; repeat 20 z; printf '\nf,"k, 1",z\n'; } >check/long_quoted_key
for b in 00:block1 02:block3 3f:block64; do
  { printf "\x${b%%:*}"; head -c 5 check/long_quoted_key | tail -c +2; printf '\x00'; tail -c +6 check/long_quoted_key; } \
    >"differential/long_quoted_key_${b#*:}"
done
{ head -c 5 check/long_line; printf '\x00'; tail -c +6 check/long_line; } >differential/long_line_block64
# The record shapes of the benchmark layouts, each with its keys, read in
# blocks of 1, 3, 64 bytes and 256 KiB.
layout() {  # layout NAME KEYS FORMAT [READING]
  for b in 00:block1 02:block3 3f:block64 ff:block256k; do
    printf -- "\x${b%%:*}$2${4:-\x00}$3" >"differential/$1_${b#*:}"
  done
}
KEYSFIRST='\x02\x00\x00\x00\x02\x01\x01'  # field 1, field 3 NUMERIC descending
layout keys_first "$KEYSFIRST" \
  'AC0000001005,2016-07-12,1234.56,"Hartley, Mona",EUR,"paid in full, thanks"\nAC0000001005,2021-01-02,203.68,"de Vries, Ana",USD,"see ticket"\nAC0000001007,2020-02-29,-12.50,"van Dam, Ivo",SEK,"rent"\n'
layout keys_first_crlf "$KEYSFIRST" \
  'AC0000001005,2016-07-12,1234.56,"Hartley, Mona",EUR,"paid"\r\nAC0000001005,2021-01-02,1234.5,"Berg, Lea",USD,"fee"\r\nAC0000001006,2020-02-29,-0.00,"Novak, Otto",SEK,"rent"\r\n'
layout quoted '\x02\x00\x00\x00\x02\x01\x00' \
  'AC0000001002,"Moreau, Greta",1262.72,2018-12-02,EUR,"paid paid refund"\nAC0000001002,"Lindqvist, Ana",1262.720,2021-05-21,CHF,"rent, in order"\nAC0000001005,"Novak,  Ines ",99.5,2024-08-20,EUR,"full"\n'
layout wide '\x02\x13\x01\x00\x18\x00\x00' \
  '0000000001,2016-07-12,"Achterberg, Ivo",EUR,18096.28,"fee",BR090,  442,Y,16:31,"Moreau, Tomas",0.0368,,DE,   20500,INV-851746,sent,"ticket",98,     1002,N,"van Dam", 287,66,SKU-000277,2022-02-25,thanks,GBP,1993,sent\n0000000002,2024-06-19,"Achterberg, Marek",GBP,9445.35,"full, order standing",BR956,  336,Y,02:53,"Novak, Greta",0.0531,,FR,   21306,INV-797715,held,"rent, in",33,     1002,N,"Berg", 408,82,SKU-000308,2023-06-14,paid,GBP,3350,closed\n0000000003,2020-02-10,"Achterberg, Mona",EUR,10783.34,"transfer",BR666,  139,Y,08:54,"Kowalski, Noor",0.0103,,CH,   23770,INV-733095,closed,"waived",1,     1005,Y,"Berg", 1,2,SKU-000001,2023-06-14,paid,GBP,3350,closed\n'
# A quoted field across the 64-byte group boundary before the key, blanks
# and carriage returns inside a quoted key, and a key on field 100.
layout quote_across_64 '\x01\x02\x00\x00' \
  'abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcd,"x, y, z, w",k1\nabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabc,"x, y, z, w",k2\nabcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyzabcde,"x,y",k3\n'
layout blanks_in_quoted_key '\x01\x01\x00\x00' \
  'a," k\r, 1 "\r\nb,"k,\r1"\nc,  "k, 2"  \r\n'
{ for r in 1 2; do for i in $(seq 1 99); do printf 'f%d,' "$i"; done; printf 'k%d\n' "$r"; done; } >/tmp/quernlow-seed-fields
layout key_at_field_100 '\x01\x63\x00\x00' "$(cat /tmp/quernlow-seed-fields)\n"
rm -f /tmp/quernlow-seed-fields
printf '\xf3' | dd of=differential/long_line_block64 bs=1 count=1 conv=notrunc status=none
# The reading options: a tab-separated file with a header and unique keys,
# semicolons with decimal commas, and a delimiter inside quoted keys.
# Reading byte: low three bits 1 tab, 2 ';', 3 '|'; 8 a header; 16 unique.
layout tab_header_unique '\x02\x00\x00\x00\x02\x01\x00' \
  'id\tname\tamount\nA\tx y\t1,5\nA\t"a\tb"\t2\nA\t"a\tb"\t2.0\nB\tz\t0\nB\tz\t0\n' '\x19'
layout semicolon_decimal_commas '\x02\x01\x01\x00\x00\x00\x00' \
  'k;1,5;x\nk;1,25;x\n"k;2";0;y\nk;;x\n' '\x02'
layout pipe_unique_header '\x01\x00\x00\x00' 'a|b\na|c\na|c\nb|"|"\nb\n' '\x1b'
# The standard rules of CSV (reading byte bit 7, 0x80): line feeds and
# doubled quotes inside quotes, CRLF in and out of quotes, a quote inside
# unquoted text, keys longer than 99 bytes, and files ending inside quotes.
layout standard_line_feeds "$TWO" \
  'A,"line one\nline two",5\nA,"x",3\n"B\n",9\n"A""\n""",3\n' '\x80'
layout standard_crlf '\x01\x01\x00\x00' 'a,"x\r\ny"\r\nb,"x\r"\r\nc,x\r\r\n' '\x90'
layout standard_quote_in_text "$CHAR1" 'ab"c,1\nab"c\n"ab""c"\nab\n' '\x88'
layout standard_open_quote "$CHAR1" 'a\nb\n"c\nd,e\n' '\x80'
layout standard_open_after_fault "$CHAR1" 'b\na\n"a""' '\x80'
layout standard_open_after_records "$CHAR1" 'b\ni\n"a""' '\x80'
layout standard_tab_blanks "$NUM1" ' 2 \t"x\ty"\n10\tz\n"9"\tw\n' '\x81'
{ for r in b a; do printf 'k%.0s' $(seq 1 120); printf '%s,"' "$r"; printf 'z\n%.0s' $(seq 1 5); printf '"\n'; done; } >/tmp/quernlow-seed-long
layout standard_long_keys "$CHAR1" "$(cat /tmp/quernlow-seed-long)" '\x90'
rm -f /tmp/quernlow-seed-long
# The standard rules' blank lines (outside quotes no records, inside text),
# a last line of carriage returns with no line feed, a short record with a
# zero byte in a field, and lines that end in a carriage return alone.
layout standard_blank_lines "$CHAR1" '\nb\n\r\n\nc\n"\n\r\n"\na\n\n\r' '\x80'
layout standard_blank_header "$CHAR1" '\n\r\nid\n\nb\na\n' '\x88'
layout standard_last_carriage_returns "$CHAR1" 'b\n\r\r' '\x80'
layout standard_short_zero '\x01\x03\x00\x00' 'a,b\0x,c\n' '\x80'
layout standard_carriage_return_lines "$TWO" 'A,5\rA,"3\r\r4"\r\rB,9\rA,3\r' '\x80'
layout own_carriage_return_lines "$CHAR1" 'c\rb\ra\r' '\x00'
# The halves: a falling first record of the second half, then 0x1A.
printf '\x02\x01\x00\x00\x00\x00a\nr\xa6\x19\xac\xfe\x7f\x00\x00b\nc\x1aa\n' >differential/halves-falling-first-record-then-1a
# Unusable tables and modes (check only).
seed check/eleven_keys '\x00\x0b'
seed check/field_100   '\x00\x01\x64\x00\x00a\n'
seed check/bad_mode    '\x01\x01\x00\x00\x00a\nb\n'
# decode: a flags byte (low three bits: the magic put first, 0 none; the
# next two: the read size), then the bytes: text made by each compressor,
# in one member and in two, and cut short.
TEXT='AC1,2016,"x, y"\nAC2,2017,"z"\nAC3,2018,\r\n'
for tool in "gzip -c" "zstd -q -c" "xz -c" "bzip2 -c"; do
  name=${tool%% *}
  { printf '\x00'; printf "$TEXT" | $tool; } >"decode/$name"
  { printf '\x08'; printf "$TEXT" | $tool; printf 'a\n' | $tool; } >"decode/${name}_two"
  { printf '\x10'; printf "$TEXT" | $tool | head -c 30; } >"decode/${name}_cut"
done
{ printf '\x00\x5e\x2a\x4d\x18\x02\x00\x00\x00ab'; printf 'a\n' | zstd -q -c; } >decode/zstd_skippable
printf '\x00BZh9,text\n' >decode/text_like_bzip2
printf '\x01\x00\xff\x00' >decode/gzip_magic_hostile

# compressed: flags (bit 0 zstd, bit 1 two members, bits 2-3 damage: 1 cut,
# 2 a byte changed), two position bytes, the key table, then the text.
KEY1='\x01\x00\x00\x00'
seed compressed/gzip_in_order     "\x00\x80\x80${KEY1}a,1\nb,2\nc,3\n"
seed compressed/gzip_two_fault    "\x02\x60\x80${KEY1}a,1\nb,2\nc,3\na,4\nd,5\n"
seed compressed/zstd_two_fault    "\x03\x60\x80${KEY1}a,1\nb,2\nc,3\na,4\nd,5\n"
seed compressed/gzip_cut          "\x04\x80\xc0${KEY1}a,1\nb,2\nc,3\n"
seed compressed/zstd_cut          "\x05\x80\xc0${KEY1}a,1\nb,2\nc,3\n"
seed compressed/gzip_changed_byte "\x08\x55\x90${KEY1}a,1\nb,2\nc,3\n"
seed compressed/zstd_sub_crlf     "\x01\x80\x80${KEY1}a\r\nb\x1a\na\n"

# checksum: an options byte (bit 0 --csv, bit 1 header, bit 2 ';', bit 3
# escape '\'), a parts byte (1 + it % 8), a piece-size byte (1 + it), the text.
seed checksum/lines_in_parts      '\x00\x03\x00a,1\nb,2\nc,3\nd,4\n'
seed checksum/crlf_header         '\x02\x02\x02h\r\nb\r\na\r\n\r\nc'
seed checksum/bom_last_cr         '\x00\x01\x01\xef\xbb\xbfa\nb\r'
seed checksum/zero_and_sub        '\x00\x02\x00a\0b\n\x1a\nc\x1a'
seed checksum/csv_multiline       '\x01\x00\x03"x\r\ny",1\r\n\r\nb,"2\n"\n"open'
seed checksum/csv_header_escape   '\x0b\x00\x04"h\\"\n1";2\n\na;"b\\\\"\n'
seed checksum/lone_crs            '\x00\x04\x00a\rb\r\r\n\r'

# gzpar: flags (low two bits the chunk size, the next the threads, the next
# two the mode: 0 raw deflate, 1 zlib's whole, 2 cut, 3 flipped; the top
# three zlib's level), two position bytes, then the text.
CSV='AC0000012345,2023-07-14,1234.56,"Hartley, Mona",EUR,"paid in full, thanks"\n'
seed gzpar/whole_level6   "\x28\x00\x00${CSV}"
seed gzpar/whole_fixed    "\x8d\x00\x00${CSV}"
seed gzpar/whole_stored   "\x69\x00\x00${CSV}"
seed gzpar/cut            "\x34\x10\x01${CSV}"
seed gzpar/flipped        "\x3c\x40\x12${CSV}"
seed gzpar/raw_deflate    '\x00\x00\x00\x05\xc1\x01\x01\x00\x00\x00\x80\x10\xff\xaf\x26'
