# Parts read from fsspec URLs as streams: whatever the file system raises,
# on opening or at any byte of the reading, the part is a ReadError with
# that exception as its cause, never "ok" for the text read before it.
import errno

import pytest

import quernlow
import quernlow.dask

fsspec = pytest.importorskip("fsspec")


class BrokenFile:
    """A file that hands out `data` up to byte `after`, then raises `error`."""

    def __init__(self, data, after, error):
        self.data, self.after, self.error, self.at = data, after, error, 0

    def read(self, n=-1):
        if self.at >= self.after and self.error is not None:
            raise self.error
        end = min(len(self.data), self.after, self.at + (n if n >= 0 else len(self.data)))
        block, self.at = self.data[self.at:end], end
        return block

    def close(self):
        pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Broken(fsspec.AbstractFileSystem):
    """broken://NAME: the file of FILES[NAME], (data, after, error); opening
    raises `error` when `after` is None."""

    protocol = "broken"
    FILES = {}

    def _open(self, path, mode="rb", **kwargs):
        data, after, error = self.FILES[self._strip_protocol(path)]
        if after is None:
            raise error
        return BrokenFile(data, after, error)


fsspec.register_implementation("broken", Broken, clobber=True)


class Unpicklable(Exception):
    def __init__(self, a, b):
        super().__init__(f"{a} {b}")


# 200,001 records in order but the last: a part read only in part answers "ok".
DATA = b"".join(b"%06d\n" % i for i in range(200000)) + b"000000\n"

# Where the reading fails, and what is raised: the ReadError's errno.
FAILURES = [
    ("a_backend_error_midway", 100000, RuntimeError("backend broke"), errno.EIO),
    ("a_lost_connection", 1 << 20, ConnectionResetError(errno.ECONNRESET, "Connection reset by peer"),
     errno.ECONNRESET),
    ("a_broken_pipe_of_the_backend", 70000, BrokenPipeError(errno.EPIPE, "Broken pipe"), errno.EPIPE),
    ("a_value_error_at_the_first_byte", 0, ValueError("bad range"), errno.EIO),
    ("a_timeout_without_errno", 5, TimeoutError("timed out"), errno.EIO),
    ("a_missing_file_on_opening", None, FileNotFoundError("/p.csv"), errno.ENOENT),
    ("an_unpicklable_error_on_opening", None, Unpicklable(1, 2), errno.EIO),
]


@pytest.mark.parametrize("name,after,error,code", FAILURES, ids=[f[0] for f in FAILURES])
def test_a_part_whose_reading_fails_is_a_read_error_with_its_cause(name, after, error, code):
    Broken.FILES["p.csv"] = (DATA, after, error)
    Broken.FILES["q.csv"] = (b"a\n", 2, None)
    with pytest.raises(quernlow.ReadError) as e:
        quernlow.sequence(["broken://p.csv", "broken://q.csv"], all=True)
    assert [(x.filename, x.errno) for x in e.value.errors] == [("broken://p.csv", code)]
    assert e.value.__cause__ is error
    assert e.value.records < 200001 and not e.value.result.ok
    if code == errno.EIO:
        assert e.value.strerror.startswith(type(error).__name__)


def test_a_part_read_whole_answers_as_a_file():
    Broken.FILES["p.csv"] = (DATA, len(DATA), None)
    r = quernlow.sequence(["broken://p.csv"], all=True)
    assert (r.records, [f.record for f in r.faults]) == (200001, [200001])


@pytest.mark.parametrize("url", ["nosuchproto://x.csv", "broken://nowhere.csv"])
def test_a_url_that_cannot_be_opened_is_a_read_error(url):
    with pytest.raises(quernlow.ReadError) as e:
        quernlow.sequence([url])
    assert e.value.filename == url and e.value.__cause__ is not None


def test_a_worker_hands_back_what_it_can():
    # As a worker process runs it: a cause that cannot cross goes in words,
    # and a memory:// file of another process says why it is not there.
    Broken.FILES["p.csv"] = (DATA, None, Unpicklable(1, 2))
    part = quernlow.dask._onworker("broken://p.csv", ("elsewhere", 1), quernlow._keys("1"), 1, {})
    assert type(part["cause"]) is RuntimeError and str(part["cause"]) == "Unpicklable: 1 2"
    part = quernlow.dask._onworker("memory://not-here.csv", ("elsewhere", 1), quernlow._keys("1"), 1, {})
    assert part["error"][1] == errno.ENOENT
    assert "a Dask worker process does not share it" in part["error"][0]


def test_a_glob_pattern_of_urls():
    memory = fsspec.filesystem("memory")
    memory.pipe({"/globbed/part-1.csv": b"a\nc\n", "/globbed/part-0.csv": b"a\nb\n", "/globbed/x.csv": b"0\n"})
    r = quernlow.sequence("memory://globbed/part-*.csv", all=True)
    name = lambda url: url.startswith("memory://") and url.rsplit("/", 1)[1]
    assert [(name(f.file), f.record, name(f.after_file)) for f in r.faults] == [("part-1.csv", 1, "part-0.csv")]
    assert r.records == 4


def test_keys_by_name_from_urls():
    memory = fsspec.filesystem("memory")
    memory.pipe({"/named/p0.csv": b"id,price\r\na,1\r\n", "/named/p1.csv": b"price,id\r\n0,b\r\n"})
    with pytest.raises(ValueError, match="the keys stand at other fields"):
        quernlow.sequence(["memory://named/p0.csv", "memory://named/p1.csv"], "price:n", header=True)
    memory.pipe("/named/p1.csv", b"id,price\r\nb,0\r\n")
    r = quernlow.sequence(["memory://named/p0.csv", "memory://named/p1.csv"], "price:n", header=True)
    assert [(f.file, f.record, f.after_file) for f in r.faults] == [
        ("memory://named/p1.csv", 2, "memory://named/p0.csv")]
