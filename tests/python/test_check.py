# quernlow.check and quernlow.faults answer as quernlow-check does on the
# same input: every fault (drawn as the command draws its lines), the
# warnings, the errors and their messages; from every kind of source.
import bz2
import gc
import gzip
import lzma
import os
import signal
import threading
import time

import pytest

import quernlow
from conftest import command


def shown(text):
    """A text as the command's lines show it."""
    if not text:
        return '""'
    return "".join(chr(b) if 0x20 <= b < 0x7F and b not in b'\\"' else f"\\x{b:02x}" for b in text)


def line(f, keys):
    """A fault as the command's line for it."""
    at = f"{f.file}:{f.record}" + ("" if f.line is None else f" (line {f.line})")
    if f.kind == "open quote":
        return f"{at}: a quote opened here is never closed"
    if f.kind == "order":
        return (f"{at}: out of order at key {f.key} (field {f.field}, {f.attribute.upper()}, "
                f"{f.order}): {shown(f.text[f.key - 1])} after {shown(f.after[f.key - 1])}")
    if f.kind == "duplicate":
        return (f"{at}: duplicate of record {f.record - 1} by every key: "
                f"{', '.join(map(shown, f.text))} after {', '.join(map(shown, f.after))}")
    n = len(f.fields)
    noun = "field" if n == 1 else "fields"
    texts = ", ".join(map(shown, f.fields))
    if f.key is not None:
        return f"{at}: too short: {n} {noun}, key {f.key} needs field {f.field}: {texts}"
    return f"{at}: too short: {n} {noun}, fewer than {keys} keys: {texts}"


# Inputs, the command's options, and the same as the module's arguments.
CASES = [
    ("in_order", b"a\nb\nb\nc\n", [], {}),
    ("a_fall_and_a_short_record", b"b,2\na,1\nc,x\nd,3\nd\n", ["-k2:n"], {"keys": "2:n"}),
    ("numeric_descending_and_no_numbers", b"9\n8.5\nx\n10\n-\n", ["-k1:n:d"], {"keys": [(1, "numeric", "descending")]}),
    ("two_keys_and_a_tab", b"a\t2\na\t1\nb\t\xe2\x82\xac\n\n", ["-t", "tab", "-k1", "-k2:n:d"],
     {"keys": ["1", "2:n:d"], "delimiter": "tab"}),
    ("unique_keys", b"a,1\na,1\nb,2\n", ["-u", "-k1", "-k2"], {"keys": ["1", "2"], "unique": True}),
    ("a_header", b"name;n\nb;1\na;2\n", ["--header", "-t", ";"], {"header": True, "delimiter": ";"}),
    ("fewer_fields_than_keys", b"a,b\nc\n", ["-k1", "-k1:d"], {"keys": ["1", "1:d"]}),
    ("quotes_blanks_and_bytes", b'"x, y"\n x\n\x01\\"\n' + b"k" * 150 + b"1\n" + b"k" * 150 + b"0\n", [], {}),
    ("decimal_commas_warned_of", b"a;10,50\na;10,20\n", ["-t", ";", "-k2:n"], {"keys": "2:n", "delimiter": ";"}),
    ("decimal_commas_read", b"a;10,50\na;10,20\n", ["-t", ";", "-k2:n", "--decimal-comma"],
     {"keys": "2:n", "delimiter": ";", "decimal_comma": True}),
    ("quoted_thousands_read", b'"1,234.5"\n"999"\n', ["-k1:n", "--thousands=,", "--quoted-numbers"],
     {"keys": "1:n", "thousands": ",", "quoted_numbers": True}),
    ("csv_records_over_lines_blanks_and_long_keys",
     b'a,"x\ny"\nNew York,1\nNewYork,2\n' + b"k" * 150 + b"1,3\n" + b"k" * 150 + b"0,\"4\r\n\"\"5\"\"\"\n",
     ["--csv", "-u", "-k1", "-k2:n"], {"keys": ["1", "2:n"], "unique": True, "csv": True}),
    ("csv_open_quote_after_a_short_record", b'a,1\nb\n"c\n', ["--csv", "-k2:n"], {"keys": "2:n", "csv": True}),
    ("nulls_first_whatever_the_order", b"a,\nb,-5\nb,\nc,\nc,3\n", ["--nulls=first", "-k1", "-k2:n:d"],
     {"keys": ["1", "2:n:d"], "nulls": "first"}),
    ("nulls_last_by_the_csv_rules", b'a,x\nb,""\nc,\nc,y\n', ["--csv", "--nulls=last", "-k2"],
     {"keys": "2", "csv": True, "nulls": "last"}),
    ("escaped_quotes", b'"a\\"b",1\n"a\\"c\n",2\n"a\\\\",3\na\n', ["--csv", "--escape=\\", "-k1"],
     {"keys": "1", "csv": True, "escape": "\\"}),
]


@pytest.mark.parametrize("name,data,args,kwargs", CASES, ids=[c[0] for c in CASES])
def test_every_fault_and_warning_as_the_command_gives_them(write, name, data, args, kwargs):
    path = write("data.csv", data)
    status, out, err = command("--all", *args, path)
    r = quernlow.check(path, all=True, **kwargs)
    nkeys = max(1, sum(a.startswith("-k") for a in args))
    lines = [line(f, nkeys) for f in r.faults] + [f"{path}: {r.records} records, {len(r.faults)} "
                                                 f"fault{'' if len(r.faults) == 1 else 's'}"]
    if r.records == 1:
        lines[-1] = lines[-1].replace("1 records", "1 record")
    assert "\n".join(lines) + "\n" == out.decode("latin-1")
    assert [f"quernlow-check: {path}: warning: {w}\n" for w in r.warnings] == err.decode("latin-1").splitlines(True)
    assert r.ok == (status == 0)
    assert not r.stopped
    assert (r.line is None) == ("csv" not in kwargs)


def test_csv_names_keep_their_blanks_and_faults_one_at_a_time_carry_their_line(write):
    path = write("data.csv", b'"Order Date",note\n2023-01-02,"two\nlines"\n2023-01-01,x\n"2023\n')
    r = quernlow.check(path, "Order Date", header=True, csv=True, all=True)
    assert [(f.kind, f.record, f.line) for f in r.faults] == [("order", 3, 4), ("open quote", 4, 5)]
    assert (r.ok, r.stopped, r.records, r.line) == (False, False, 4, 5)
    assert [(f.kind, f.line) for f in quernlow.faults(path, "Order Date", header=True, csv=True)] == [
        ("order", 4), ("open quote", 5)]
    with pytest.raises(ValueError, match="has no field"):
        quernlow.check(path, "OrderDate", header=True, csv=True)  # the default rules' name is not the header's


@pytest.mark.parametrize("csv", [False, True])
def test_a_byte_order_mark_is_no_part_of_a_columns_name(csv):
    assert quernlow.check(b"\xef\xbb\xbfid\nb\nc\n", "id", header=True, csv=csv).ok


def test_stops_at_the_first_fault_or_after_max_faults(write):
    path = write("falls.csv", b"7\n6\n5\n4\n3\n2\n1\n")  # after a fault the next record is a new base
    first = quernlow.check(path)
    assert (first.ok, first.records, len(first.faults), first.stopped) == (False, 2, 1, True)
    two = quernlow.check(path, max_faults=2)
    assert (two.records, [f.record for f in two.faults], two.stopped) == (4, [2, 4], True)
    every = quernlow.check(path, all=True)
    assert (every.records, len(every.faults), every.stopped) == (7, 3, False)
    assert quernlow.check(path, max_faults=10).faults == every.faults


def test_reads_every_kind_of_source(write, tmp_path):
    data = b"".join(b"%06d,x\n" % i for i in range(20000)) + b"000000,late\n"
    want = quernlow.check(write("plain.csv", data), all=True)
    assert (want.records, len(want.faults)) == (20001, 1)
    compressed = {"gz": gzip.compress(data), "xz": lzma.compress(data), "bz2": bz2.compress(data)}
    paths = [write(f"data.csv.{ext}", c) for ext, c in compressed.items()]
    sources = [*paths, tmp_path / "plain.csv", data, bytearray(data), memoryview(data), compressed["gz"]]
    for source in sources:
        r = quernlow.check(source, all=True)
        assert (r.records, [f.record for f in r.faults]) == (20001, [20001]), source
    with open(paths[0], "rb") as f:
        assert quernlow.check(f, all=True).faults[0].file == paths[0]
    r, w = os.pipe()
    feeder = threading.Thread(target=lambda: (os.write(w, compressed["xz"]), os.close(w)))
    feeder.start()
    with os.fdopen(r, "rb") as pipe:
        assert quernlow.check(pipe, all=True).records == 20001
    feeder.join()


BAD = [
    ("a_field_position_of_0", {"keys": "0"}, ["-k", "0"]),
    ("a_letter_that_is_no_attribute", {"keys": "2:x"}, ["-k", "2:x"]),
    ("a_part_after_the_order", {"keys": "2:d:n"}, ["-k", "2:d:n"]),
    ("eleven_keys", {"keys": [str(i) for i in range(1, 12)]}, [a for i in range(1, 12) for a in ("-k", str(i))]),
    ("a_delimiter_of_two_bytes", {"delimiter": ";;"}, ["-t", ";;"]),
    ("a_quote_as_delimiter", {"delimiter": '"'}, ["-t", '"']),
    ("a_decimal_comma_between_commas", {"decimal_comma": True}, ["--decimal-comma"]),
    ("a_thousands_separator_of_a_digit", {"thousands": "5"}, ["--thousands=5"]),
    ("a_name_without_a_header", {"keys": " Order Date :n"}, ["-k", " Order Date :n"]),
]


@pytest.mark.parametrize("name,kwargs,args", BAD, ids=[b[0] for b in BAD])
def test_a_bad_key_or_option_is_a_value_error_with_the_commands_message(write, name, kwargs, args):
    path = write("data.csv", b"a\n")
    status, _, err = command(*args, path)
    assert status == 2
    with pytest.raises(ValueError) as e:
        quernlow.check(path, **kwargs)
    assert f"quernlow-check: {e.value}\n" == err.decode().splitlines(True)[0]


def test_keys_by_column_name_and_as_tuples(write):
    path = write("h.csv.gz", gzip.compress(b"id,price\na,3\nb,2\n"))
    r = quernlow.check(path, [("price:n:d")], header=True)
    assert r.ok and r.records == 3
    assert quernlow.check(path, [(2, "numeric", "descending")], header=True).ok
    assert quernlow.check(path, "price:n", header=True).faults[0].record == 3
    with pytest.raises(ValueError, match='the header has no field "cost" \\(key 1\\); its fields are: "id", "price"'):
        quernlow.check(path, "cost", header=True)
    assert quernlow.check(path, (1, "descending"), header=True).faults[0].record == 3
    with pytest.raises(ValueError, match="'numerical' is none of"):
        quernlow.check(path, [(2, "numerical")])
    with pytest.raises(ValueError, match="nothing may follow the order"):
        quernlow.check(path, [(2, "descending", "numeric")])


def test_errors_as_python_users_expect_them(write, tmp_path):
    with pytest.raises(FileNotFoundError) as e:
        quernlow.check(tmp_path / "missing.csv")
    assert (e.value.errno, e.value.filename) == (2, str(tmp_path / "missing.csv"))
    with pytest.raises(IsADirectoryError):
        quernlow.check(tmp_path)
    data = b"".join(b"%06d\n" % i for i in range(50000))
    cut = write("cut.csv.gz", gzip.compress(data)[:-100])
    with pytest.raises(quernlow.ReadError) as e:
        quernlow.check(cut, all=True)
    assert isinstance(e.value, OSError) and e.value.filename == cut
    assert 0 < e.value.records < 50000 and "gzip" in e.value.strerror
    with pytest.raises(quernlow.ReadError):
        list(quernlow.faults(cut))
    with pytest.raises(TypeError):
        quernlow.check(12.5)


def endless_sorted(w, stop):
    """Writes sorted records into the pipe `w` until `stop` or the reader goes."""
    at = 0
    try:
        while not stop.is_set():
            os.write(w, b"".join(b"%012d\n" % i for i in range(at, at + 10000)))
            at += 10000
    except BrokenPipeError:
        pass
    finally:
        os.close(w)


def test_faults_reads_only_as_far_as_they_are_taken():
    r, w = os.pipe()
    stop = threading.Event()
    os.write(w, b"b\na\n")
    feeder = threading.Thread(target=endless_sorted, args=(w, stop))
    feeder.start()  # runs while the check waits for it: the GIL is let go
    with os.fdopen(r, "rb") as pipe:
        it = quernlow.faults(pipe)
        assert next(it).record == 2
        it.close()
    stop.set()
    feeder.join()


def test_faults_keep_the_file_object_they_read_open(write):
    path = write("falls.csv", b"3\n2\n1\n0\n")
    it = quernlow.faults(open(path, "rb"))  # no other reference to the file object
    gc.collect()
    assert [f.record for f in it] == [2, 4]


def silent(w, stop):
    """Keeps the pipe `w` open, writing nothing, until `stop`."""
    stop.wait()
    os.close(w)


@pytest.mark.parametrize("writer", [endless_sorted, silent], ids=["a_writer_that_never_ends", "a_silent_writer"])
def test_ctrl_c_stops_a_long_check_at_once_and_leaves_nothing_running(writer):
    tasks = len(os.listdir("/proc/self/task"))
    r, w = os.pipe()
    stop = threading.Event()
    feeder = threading.Thread(target=writer, args=(w, stop))
    feeder.start()
    timer = threading.Timer(0.5, lambda: os.kill(os.getpid(), signal.SIGINT))
    timer.start()
    began = time.monotonic()
    with os.fdopen(r, "rb") as pipe, pytest.raises(KeyboardInterrupt):
        quernlow.check(pipe)
    assert time.monotonic() - began < 0.8  # the signal came at 0.5 s
    timer.join()
    stop.set()
    feeder.join()
    # The system's threads end a moment after Python's join returns.
    deadline = time.monotonic() + 2
    while len(os.listdir("/proc/self/task")) > tasks and time.monotonic() < deadline:
        time.sleep(0.01)
    assert len(os.listdir("/proc/self/task")) == tasks


def test_keys_are_the_engines_values_named_keys_tell_their_column(write):
    import pickle
    from quernlow import _quernlow
    key = _quernlow.Key.parse("Betrag:N:d")
    assert (key.field, key.name, key.attribute, key.order) == (None, "Betrag", _quernlow.Attr.NUMERIC,
                                                               _quernlow.Order.DESCENDING)
    assert str(key) == "Betrag:n:d" and pickle.loads(pickle.dumps(key)) == key
    assert _quernlow.Key.of((3, "numeric")) == _quernlow.Key.parse("3:n") != _quernlow.Key.parse("3")
    path = write("h.csv", b"id,Betrag\na,2\na,1\n")
    named, placed = (quernlow.check(path, ["id", k], header=True).faults[0] for k in ("Betrag:n", "2:n"))
    assert (named.key, named.column, named.field) == (2, "Betrag", 2)
    assert placed.column is None and named._replace(column=None) == placed
