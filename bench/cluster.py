"""The Dask half of bench/python: quernlow.dask.check_sequence on a
LocalCluster of two worker processes, one thread each, against
quernlow.sequence in this process, on the gzipped part files PARTS_DIR/part-*.csv.gz,
RUNS times each in turns; then each worker's peak memory (max RSS), idle
(before any check) and after the checks.

    python3 bench/cluster.py PARTS_DIR RUNS
"""
import glob
import resource
import statistics
import sys
import time

import distributed

import quernlow
import quernlow.dask


def peak_mib():
    return resource.getrusage(resource.RUSAGE_SELF).ru_maxrss // 1024


def main():
    parts, runs = sorted(glob.glob(sys.argv[1] + "/part-*.csv.gz")), int(sys.argv[2])
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  dashboard_address=":0") as cluster, distributed.Client(cluster) as client:
        idle = client.run(peak_mib)
        times = {"dask": [], "one": []}
        for _ in range(runs):
            for name, run in (("dask", lambda: quernlow.dask.check_sequence(parts, "1", client=client)),
                              ("one", lambda: quernlow.sequence(parts, "1"))):
                began = time.monotonic()
                assert run().ok
                times[name].append(time.monotonic() - began)
        after = client.run(peak_mib)
    dask, one = statistics.median(times["dask"]), statistics.median(times["one"])
    print(f"| {len(parts)} parts in {sys.argv[1]} (.gz) | median s |\n| --- | ---: |")
    print(f"| quernlow.sequence, one process | {one:.3f} |\n| quernlow.dask.check_sequence, 2 workers | {dask:.3f} |")
    print(f"check_sequence / sequence: {dask / one:.3f}")
    print("worker peak RSS, MiB, idle -> after the checks:", ", ".join(f"{idle[w]} -> {after[w]}" for w in idle))


if __name__ == "__main__":
    main()
