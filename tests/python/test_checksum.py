# The records' checksum from Python: check(), sequence() and checksum() on
# one process, and quernlow.dask on a LocalCluster of two worker processes,
# give the count and checksum that quernlow-check prints; a part not read
# to its end gives none.
import gzip
import io
import random
import re

import pytest

import quernlow
from conftest import command


def unsorted_and_sorted(n=3000, seed=41):
    rnd = random.Random(seed)
    rows = [b"%d,%s\r\n" % (rnd.randrange(10**5), bytes(rnd.choice(b"ab c\"") for _ in range(rnd.randrange(8))))
            for _ in range(n)]
    return b"id,name\r\n" + b"".join(rows), b"id,name\n" + b"".join(sorted(r[:-2] + b"\n" for r in rows))


def printed(*args):
    """The last count and checksum that quernlow-check prints for args."""
    status, out, err = command(*args)
    assert status in (0, 1), err
    records, value = re.findall(rb"(\d+) records?,.*checksum ([0-9a-f]{16})\n", out)[-1]
    return quernlow.Checksum(int(records), int(value, 16))


def split(write, text, n, prefix):
    header, *lines = text.splitlines(keepends=True)
    step = len(lines) // n + 1
    return [write(f"{prefix}-{i:02d}.csv.gz", gzip.compress(header + b"".join(lines[i * step:(i + 1) * step])))
            for i in range(n)]


def test_the_module_sums_as_the_command(write):
    unsorted, ordered = unsorted_and_sorted()
    source, output = write("in.csv", unsorted), write("out.csv", ordered)
    want = printed("--checksum-only", "--header", source)
    assert want.records == 3000
    assert quernlow.checksum(source, header=True) == want
    assert quernlow.checksum(unsorted, header=True) == want
    with open(source, "rb") as f:
        assert quernlow.checksum(f, header=True) == want
    # The sorted output, checked and summed: the same records.
    result = quernlow.check(output, "1", header=True, checksum=True)
    assert result.ok and result.checksum == want
    assert printed("--checksum", "--header", "-k1", output) == want
    # Out of order: the check stops at its first fault, the sum reads on.
    result = quernlow.check(source, "1", header=True, checksum=True)
    assert not result.ok and result.stopped and result.checksum == want
    # In parts, gzip'd, each with its header; a glob of them.
    paths = split(write, ordered, 4, "part")
    result = quernlow.sequence(paths, "1", header=True, checksum=True)
    assert result.ok and result.checksum == want
    assert quernlow.checksum(paths[0].replace("-00.", "-*."), header=True) == want
    assert str(want) == f"3000 records, checksum {want.hex}"
    assert quernlow.check(output, "1", header=True).checksum is None


def test_what_is_not_read_whole_has_no_checksum(write):
    whole = gzip.compress(b"a\nb\n" * 5000)
    cut = write("cut.csv.gz", whole[: len(whole) // 2])
    with pytest.raises(quernlow.ReadError):
        quernlow.checksum(cut)
    with pytest.raises(quernlow.ReadError):
        quernlow.sequence([write("ok.csv", b"a\n"), cut], checksum=True)
    with pytest.raises(FileNotFoundError):
        quernlow.checksum(write("x", b"") + ".none")
    # A stream is read once, by the check: no checksum of it.
    with pytest.raises(ValueError, match="stream"):
        quernlow.check(_pipe(), checksum=True)
    # One record changed by a byte: another checksum.
    assert quernlow.checksum(b"a,1\nb,2\n") != quernlow.checksum(b"a,1\nb,3\n")
    assert quernlow.checksum(b"a,1\nb,2\n") == quernlow.checksum(b"b,2\r\na,1")


def _pipe():
    import os

    r, w = os.pipe()
    os.close(w)
    return os.fdopen(r, "rb")


def test_dask_totals_equal_the_command(write, tmp_path):
    distributed = pytest.importorskip("distributed")
    quernlow_dask = pytest.importorskip("quernlow.dask")
    unsorted, ordered = unsorted_and_sorted(2000, 7)
    inputs = split(write, unsorted, 3, "input")
    outputs = split(write, ordered, 3, "output")
    want = printed("--checksum-only", "--header", *inputs)
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=None) as cluster, distributed.Client(cluster) as client:
        assert quernlow_dask.checksum(inputs, client=client, header=True) == want
        result = quernlow_dask.check_sequence(outputs, "1", client=client, header=True, checksum=True)
    assert result.ok and result.checksum == want


def test_a_url_sums_as_its_bytes():
    fsspec = pytest.importorskip("fsspec")
    with fsspec.open("memory://checksum/a.csv.gz", "wb") as f:
        f.write(gzip.compress(b"a\nb\n"))
    want = quernlow.checksum(b"b\r\na\r\n")
    assert quernlow.checksum("memory://checksum/a.csv.gz") == want
    assert quernlow.sequence(["memory://checksum/a.csv.gz"], checksum=True).checksum == want
