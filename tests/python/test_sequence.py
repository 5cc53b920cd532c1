# Part files as one sequence: quernlow.sequence on one process, and
# quernlow.dask.check_sequence on a LocalCluster of two worker processes,
# give the same answers fault for fault; the seams are compared by the
# engine's rule; a part missing, corrupt or lost with its worker is a
# ReadError for that part, never an "ok".
import gzip
import json
import os
import signal
import threading
import time

import pytest

import quernlow
import quernlow.dask
from conftest import command

distributed = pytest.importorskip("distributed")
dask = pytest.importorskip("dask")


@pytest.fixture(scope="module")
def client():
    # A worker that dies loses its task at once: no retry on the other.
    with dask.config.set({"distributed.scheduler.allowed-failures": 0}):
        with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                      dashboard_address=None) as cluster, distributed.Client(cluster) as c:
            yield c


def parts(tmp_path, *texts, header=b""):
    paths = []
    for i, text in enumerate(texts):
        path = tmp_path / f"part-{i:05d}.csv"
        path.write_bytes(header + text)
        paths.append(str(path))
    return paths


# Part files, the options, and the faults' (part, record, kind, after part) expected.
SEQUENCES = [
    ("in_order_with_an_empty_part", [b"a\nb\n", b"", b"b\nc\n"], {"all": True}, []),
    ("parts_swapped", [b"a\nb\n", b"e\nf\n", b"c\nd\n"], {"all": True}, [(2, 1, "order", 1)]),
    ("a_seam_past_an_empty_part_and_faults_inside", [b"a\nd\n", b"", b"c\nb\n", b"e\n"], {"all": True},
     [(2, 1, "order", 0), (2, 2, "order", None)]),
    ("the_first_fault_of_each_part_and_no_seam_after_a_stop", [b"a\nb\n", b"a\nb\n", b"a\n", b"b\na\n"], {},
     [(1, 1, "order", 0), (3, 2, "order", None)]),
    ("at_most_two_of_each_part", [b"b\na\nc\nb\nd\nc\n", b"a\n", b"0\n"], {"max_faults": 2},
     [(0, 2, "order", None), (0, 4, "order", None), (2, 1, "order", 1)]),
    ("unique_across_the_seam", [b"a,1\nb,2\n", b"b,2\nc,3\n"], {"all": True, "unique": True, "keys": ["1", "2:n"]},
     [(1, 1, "duplicate", 0)]),
    ("numeric_descending_headers_by_name", [b"9\n5\n", b"5\n7\n", b"3\n"],
     {"all": True, "header": True, "keys": "n:n:d", "_header": b"n\n"}, [(1, 3, "order", None)]),
    ("no_seam_at_a_short_first_record_nor_after_a_short_last", [b"a,1\nc,2\n", b"x\nb,1\nz\n", b"b,1\n"],
     {"all": True, "keys": [1, 2]}, [(1, 1, "short", None), (1, 3, "short", None)]),
    ("no_seam_after_a_last_record_at_fault_nor_after_a_seams_fault", [b"b\nc\na\n", b"0\nd\n", b"c\n", b"0\n"],
     {"all": True}, [(0, 3, "order", None), (2, 1, "order", 1)]),
    ("csv_seam_after_headers_over_two_lines", [b"b\n", b"a\n\"c\n"],
     {"all": True, "header": True, "csv": True, "_header": b'"h\ni"\n'}, [(1, 2, "order", 0), (1, 3, "open quote", None)]),
    ("csv_seam_after_a_header_with_a_line_feed_past_byte_99", [b"b\n", b"a\n"],
     {"header": True, "csv": True, "_header": b'"' + b"h" * 120 + b'\ni"\n'}, [(1, 2, "order", 0)]),
    ("csv_seam_compares_keys_whole", [b"x" * 150 + b"1\n", b"x" * 150 + b"0\n"], {"csv": True}, [(1, 1, "order", 0)]),
]


@pytest.mark.parametrize("name,texts,options,want", SEQUENCES, ids=[s[0] for s in SEQUENCES])
def test_one_process_and_the_cluster_give_the_same_faults(tmp_path, client, name, texts, options, want):
    options = dict(options)
    paths = parts(tmp_path, *texts, header=options.pop("_header", b""))
    local = quernlow.sequence(paths, **options)
    got = [(paths.index(f.file), f.record, f.kind, None if f.after_file is None else paths.index(f.after_file))
           for f in local.faults]
    assert got == want
    assert local.ok == (want == [])
    assert local.stopped == ("max_faults" in options or not options.get("all", False) and want != [])
    assert quernlow.dask.check_sequence(paths, client=client, **options) == local


def jsonfaults(out):
    """The faults of the command's --json lines as quernlow.Fault."""
    texts = lambda a: None if a is None else tuple(t.encode() for t in a)
    return [quernlow.Fault(o["file"], o["record"], o["fault"], o.get("key"), o.get("field"), o.get("attribute"),
                           o.get("order"), texts(o.get("text")), texts(o.get("after")), texts(o.get("fields")),
                           o.get("after_file"), o.get("line"), o.get("column"))
            for o in map(json.loads, out.decode().splitlines()) if "fault" in o]


@pytest.mark.skipif(b"--sequence" not in command("--help")[1], reason="quernlow-check without --sequence")
@pytest.mark.parametrize("name,texts,options,want", SEQUENCES, ids=[s[0] for s in SEQUENCES])
def test_the_faults_of_the_commands_sequence(tmp_path, name, texts, options, want):
    options = dict(options)
    paths = parts(tmp_path, *texts, header=options.pop("_header", b""))
    args = ["--sequence", "--json"] + [a for k in quernlow._keys(options.get("keys", "1")) for a in ("-k", str(k))]
    args += ["--all"] * options.get("all", False) + ["-u"] * options.get("unique", False)
    args += ["--header"] * options.get("header", False) + ["--csv"] * options.get("csv", False)
    args += [f"--max-faults={options['max_faults']}"] if "max_faults" in options else []
    assert jsonfaults(command(*args, *paths)[1]) == quernlow.sequence(paths, **options).faults


def test_parts_read_as_streams_from_fsspec_urls(tmp_path, client):
    paths = parts(tmp_path, b"a\nb\n", b"c\nd\n")
    zipped = tmp_path / "part-00002.csv.gz"
    zipped.write_bytes(gzip.compress(b"b\nz\n"))
    urls = ["file://" + p for p in paths] + ["file://" + str(zipped)]
    r = quernlow.dask.check_sequence(urls, client=client, all=True)
    assert r == quernlow.sequence(urls, all=True)
    assert [(f.file, f.record, f.after_file) for f in r.faults] == [(urls[2], 1, urls[1])]
    assert r.records == 6


def test_a_missing_or_corrupt_part_is_a_read_error_for_that_part(tmp_path, client):
    paths = parts(tmp_path, b"a\nb\n", b"c\nd\n", b"e\n")
    corrupt = bytearray(gzip.compress(b"".join(b"%06d\n" % i for i in range(10000))))
    corrupt[len(corrupt) // 2] ^= 0xFF
    (tmp_path / "corrupt.csv.gz").write_bytes(corrupt)
    paths[1] = str(tmp_path / "corrupt.csv.gz")
    paths.insert(1, str(tmp_path / "missing.csv"))
    for check in (quernlow.sequence, lambda p, **o: quernlow.dask.check_sequence(p, client=client, **o)):
        with pytest.raises(quernlow.ReadError) as e:
            check(paths, all=True)
        assert [(x.filename, x.errno) for x in e.value.errors] == [(paths[1], 2), (paths[2], 5)]
        assert "gzip" in e.value.errors[1].strerror
        assert not e.value.result.ok and e.value.result.records == 3


def test_a_worker_killed_during_the_check_is_a_read_error_for_its_part(tmp_path, client):
    paths = parts(tmp_path, b"a\n", b"b\n")
    fifo = str(tmp_path / "part-slow.csv")
    os.mkfifo(fifo)  # its worker waits for a writer that never comes
    paths.insert(1, fifo)
    done = []
    checking = threading.Thread(target=lambda: done.append(_outcome(paths, client)))
    checking.start()
    pids = client.run(os.getpid)
    deadline = time.monotonic() + 30
    busy = {}
    while time.monotonic() < deadline:  # till the other parts are done and the slow one is under way
        busy = {w: t for w, t in client.processing().items() if t}
        if sum(len(t) for t in busy.values()) == 1 and len(done) == 0:
            break
        time.sleep(0.05)
    time.sleep(0.3)
    (worker,) = busy
    os.kill(pids[worker], signal.SIGKILL)
    checking.join(60)
    assert not checking.is_alive()
    (error,) = done
    assert isinstance(error, quernlow.ReadError)
    assert [x.filename for x in error.errors] == [fifo]
    assert "worker" in error.strerror


def _outcome(paths, client):
    try:
        return quernlow.dask.check_sequence(paths, client=client)
    except quernlow.ReadError as e:
        return e


def test_a_memory_url_read_on_a_worker_process_says_why_it_is_not_there(client):
    fsspec = pytest.importorskip("fsspec")
    fsspec.filesystem("memory").pipe("/m0.csv", b"a\n")
    assert quernlow.sequence(["memory://m0.csv"]).ok  # the process that made it reads it
    with pytest.raises(quernlow.ReadError) as e:
        quernlow.dask.check_sequence(["memory://m0.csv"], client=client)
    assert (e.value.errno, e.value.filename) == (2, "memory://m0.csv")
    assert "a Dask worker process does not share it" in e.value.strerror
    assert isinstance(e.value.__cause__, FileNotFoundError)
