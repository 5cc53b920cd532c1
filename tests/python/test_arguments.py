# What the module says of arguments it cannot take, in Python's words: a
# TypeError or ValueError naming the argument and what it takes, from every
# face, before anything is read; and keys by column name answered as
# quernlow-check answers them.
import os
import pathlib

import pytest

import quernlow
import quernlow.dask
from conftest import command


def check(path, **kwargs):
    return quernlow.check(path, **kwargs)


def sequence(path, **kwargs):
    return quernlow.sequence([path], **kwargs)


def check_sequence(path, **kwargs):
    # Every argument is looked at before a client is looked for: no cluster needed.
    return quernlow.dask.check_sequence([path], **kwargs)


# The arguments, the exception and the start of its message.
BAD = [
    ("a_delimiter_of_none", {"delimiter": None}, TypeError, "delimiter must be a str of one byte (or 'tab'), not None"),
    ("a_thousands_separator_as_a_number", {"thousands": 1}, TypeError,
     "thousands must be a str of one byte, or None, not int"),
    ("a_switch_as_a_word", {"unique": "yes"}, TypeError, "unique must be True or False, not 'yes'"),
    ("a_switch_as_none", {"header": None}, TypeError, "header must be True or False, not None"),
    ("a_switch_as_2", {"csv": 2}, TypeError, "csv must be True or False, not 2"),
    ("max_faults_as_a_fraction", {"max_faults": 1.5}, TypeError,
     "max_faults must be an int from 1 up, or None, not float"),
    ("max_faults_as_text", {"max_faults": "2"}, TypeError, "max_faults must be an int from 1 up, or None, not str"),
    ("max_faults_as_true", {"max_faults": True}, TypeError, "max_faults must be an int from 1 up, or None, not bool"),
    ("max_faults_of_0", {"max_faults": 0}, ValueError, "max_faults must be at least 1"),
    ("no_keys", {"keys": []}, ValueError, "keys is empty: give one key or more"),
    ("keys_of_none", {"keys": None}, TypeError, "keys must be a key (a str, an int or a tuple) or a list of keys, "
                                                 "not None"),
    ("keys_as_bytes", {"keys": b"1"}, TypeError, "keys must be a key (a str, an int or a tuple) or a list of keys, "
                                                 "not bytes"),
    ("a_key_as_a_fraction", {"keys": [1.5]}, TypeError, "a key is a str, an int or a tuple"),
    ("a_name_without_a_header", {"keys": "price:n"}, ValueError,
     "the key 'price' names a field: that needs --header, or give its position"),
    ("nulls_as_a_word_it_does_not_know", {"nulls": "low"}, ValueError, "nulls must be 'first', 'last' or None, not 'low'"),
    ("nulls_as_true", {"nulls": True}, TypeError, "nulls must be 'first', 'last' or None, not bool"),
    ("an_escape_without_csv", {"escape": "\\"}, ValueError,
     "invalid --escape '\\': an escape byte is read only by the standard rules of CSV"),
    ("an_escape_as_a_number", {"csv": True, "escape": 5}, TypeError, "escape must be a str of one byte, or None, not int"),
]


@pytest.mark.parametrize("face", [check, sequence, check_sequence])
@pytest.mark.parametrize("name,kwargs,error,message", BAD, ids=[b[0] for b in BAD])
def test_a_bad_argument_is_named_with_what_it_takes(write, face, name, kwargs, error, message):
    path = write("data.csv", b"b\na\n")
    with pytest.raises(error) as e:
        face(path, **kwargs)
    assert str(e.value).startswith(message)


def test_faults_looks_at_its_arguments_at_once():
    with pytest.raises(TypeError, match="^delimiter must be"):
        quernlow.faults(b"a\n", delimiter=None)
    with pytest.raises(ValueError, match="^keys is empty"):
        quernlow.faults(b"a\n", keys=())


def test_a_limit_past_what_can_be_counted_is_no_limit():
    r = quernlow.check(b"b\na\nc\nb\n", max_faults=2**64)
    assert ([f.record for f in r.faults], r.stopped) == ([2, 4], False)


# Inputs with keys by column name, the command's arguments, and the module's.
NAMED = [
    ("crlf_line_ends", b"id,price\r\na,1\r\nb,2\r\n", ["-k", "price:n"], {"keys": "price:n"}),
    ("crlf_line_ends_out_of_order", b"id,price\r\na,2\r\nb,1\r\n", ["-k", "price:n"], {"keys": "price:n"}),
    ("crlf_line_ends_csv", b"id,price\r\na,2\r\nb,1\r\n", ["--csv", "-k", "price:n"], {"keys": "price:n", "csv": True}),
    ("an_empty_input", b"", ["-k", "price:n"], {"keys": "price:n"}),
    ("an_empty_input_csv", b"", ["--csv", "-k", "price:n"], {"keys": "price:n", "csv": True}),
    ("a_header_alone", b"id,price\n", ["-k", "price:n"], {"keys": "price:n"}),
    ("blanks_in_a_name_by_the_own_rules", b"id, Order Date\na,4\nb,3\n", ["-k", "Order Date:n"],
     {"keys": "Order Date:n"}),
    ("a_name_that_is_missing", b"id,price\na,1\n", ["-k", "cost"], {"keys": "cost"}),
    ("a_quote_never_closed_in_the_header", b'id,"price\n', ["--csv", "-k", "price"], {"keys": "price", "csv": True}),
]


@pytest.mark.parametrize("name,data,args,kwargs", NAMED, ids=[n[0] for n in NAMED])
def test_keys_by_name_as_the_command_finds_them(write, name, data, args, kwargs):
    path = write("data.csv", data)
    status, out, err = command("--header", "--all", *args, path)
    # The record of each fault line, "FILE:N: ..." or "FILE:N (line L): ...", not the summary's "FILE: ...".
    records = [line[len(path) + 1:].split(b":")[0].split(b" ")[0] for line in out.splitlines()]
    records = [int(r) for r in records if r.isdigit()]
    if status == 2:
        with pytest.raises(ValueError) as e:
            quernlow.check(path, header=True, **kwargs)
        assert f"quernlow-check: {path}: {e.value}\n".encode() == err
        return
    assert status == (1 if records else 0)
    for answer in (quernlow.check(path, header=True, all=True, **kwargs),
                   quernlow.sequence([path], header=True, all=True, **kwargs)):
        assert answer.ok == (status == 0)
        assert [f.record for f in answer.faults] == records


def test_keys_by_name_from_a_stream(tmp_path):
    r, w = os.pipe()
    os.write(w, b"id,price\r\na,2\r\nb,1\r\n")
    os.close(w)
    with os.fdopen(r, "rb") as pipe:
        assert quernlow.check(pipe, "price:n", header=True).faults[0].record == 3


def test_sources_read_as_they_stand(tmp_path):
    # A memoryview with a stride: the bytes it shows, not those under it.
    assert quernlow.check(memoryview(b"b?\n?a?\n?")[::2]).faults[0].text == (b"a",)
    assert quernlow.check(memoryview(b"a\nb\n")[::1]).ok
    # A path that is not UTF-8, as os.listdir gives it, and as a Path.
    (tmp_path / os.fsdecode(b"caf\xe9.csv")).write_bytes(b"b\na\n")
    (listed,) = os.listdir(tmp_path)
    for path in (str(tmp_path / listed), tmp_path / listed):
        assert quernlow.check(path).faults[0].record == 2
        assert quernlow.sequence([path]).faults[0].record == 2
    assert quernlow.sequence([os.fsencode(tmp_path / listed)]).faults[0].record == 2
    # A zero byte in a path: the system would read another file's name.
    (tmp_path / "a.csv").write_bytes(b"a\n")
    for face in (quernlow.check, quernlow.faults, lambda p: quernlow.sequence([p])):
        with pytest.raises(ValueError, match="embedded null byte"):
            face(str(tmp_path / "a.csv\x00.gz"))


def test_sequence_takes_one_path_or_a_glob_pattern(tmp_path):
    for i, text in enumerate([b"a\nb\n", b"c\n", b"b\n"]):
        (tmp_path / f"part-{i:05d}.csv").write_bytes(text)
    pattern = str(tmp_path / "part-*.csv")
    r = quernlow.sequence(pattern, all=True)
    assert [(os.path.basename(f.file), f.record, os.path.basename(f.after_file)) for f in r.faults] == [
        ("part-00002.csv", 1, "part-00001.csv")]
    assert r == quernlow.sequence(pathlib.Path(pattern), all=True)
    one = quernlow.sequence(str(tmp_path / "part-00000.csv"))
    assert (one.ok, one.records) == (True, 2)
    assert quernlow.sequence(tmp_path / "part-00001.csv").records == 1
    with pytest.raises(FileNotFoundError, match="no file matches this pattern"):
        quernlow.sequence(str(tmp_path / "nothing-*.csv"))
    with pytest.raises(TypeError, match="^paths must be a path, a glob pattern or a list of paths, not int"):
        quernlow.sequence(5)
    with pytest.raises(ValueError, match="^paths is empty"):
        quernlow.sequence([])


def test_version_and_metadata():
    import importlib.metadata

    assert quernlow.__version__ == command("--version")[1].split()[1].decode()
    assert importlib.metadata.version("quernlow") == quernlow.__version__
