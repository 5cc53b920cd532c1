"""Part files checked on the workers of a Dask cluster, as one sequence.

``check_sequence(paths, keys, client=client)`` gives the answer of
``quernlow.sequence(paths, keys)``, fault for fault: each part is checked on a
worker (``client.map``), which hands back its faults, its record count and the
keys of its first and last records (at most ten keys, of 99 bytes each at
most but with ``csv=True``, where they are whole); the seams between the parts
are compared here, keys whole, by the engine's own rule.
"""

from __future__ import annotations

import errno
import os
import socket

from . import Checksum, ReadError, _checkpart, _merge, _options, _partnames, _reading, _sumpart

__all__ = ["check_sequence", "checksum"]


def _onworker(path: str, caller: tuple, keys: list, most: int, reading: dict, checksum: bool = False) -> dict:
    """_checkpart() on a worker, its answer made to cross back: a cause
    that cannot be pickled and unpickled goes as a RuntimeError with its words, and a
    memory:// URL that a worker process could not read says why."""
    import pickle

    part = _checkpart(path, keys, most, reading, checksum)
    if part["error"] is not None:
        try:
            pickle.loads(pickle.dumps(part["cause"]))
        except Exception:
            part["cause"] = RuntimeError(f"{type(part['cause']).__name__}: {part['cause']}")
        if path.startswith("memory://") and (socket.gethostname(), os.getpid()) != caller:
            reason, code = part["error"]
            part["error"] = (f"{reason}: a memory:// file lives in the memory of the process that made it, and "
                             "a Dask worker process does not share it; give the workers a file system they share",
                             code)
    return part


def check_sequence(paths: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
                   keys: Union[Key, Iterable[Key]] = ("1",), *, client: Optional[Any] = None, all: bool = False,
                   max_faults: Optional[int] = None, checksum: bool = False, **reading: Any) -> Result:
    """Checks the part files `paths` as quernlow.sequence() does, each part
    on a worker of `client` (a distributed.Client; the default client when
    None).  The paths are read by the workers: paths on a file system that
    they share, or fsspec URLs, read there as streams (a memory:// file is
    in the memory of the process that made it: a worker process cannot
    read it).  One path may be a glob pattern, expanded here.

    A part whose worker died is checked again from its start on another
    worker as Dask retries a lost task (distributed.scheduler.allowed-failures);
    one lost for good, or that could not be opened or read, makes a
    ReadError for that part, raised as sequence() raises it: never an "ok"
    for a part that was not read whole.  A bad key or option is ValueError,
    before anything is sent to the cluster.  `checksum`: each worker also
    counts and sums its part's records, and ``Result.checksum`` adds them up
    here, as quernlow.sequence() does.
    """
    from distributed import default_client

    names = _partnames(paths)
    reading = _reading("check_sequence", reading)
    texts, most = _options(keys, all, max_faults, reading)
    client = client if client is not None else default_client()
    futures = client.map(_onworker, names, caller=(socket.gethostname(), os.getpid()), keys=texts, most=most,
                         reading=reading, checksum=bool(checksum), pure=False)

    def parts() -> Iterator[dict]:
        for future in futures:
            try:
                yield future.result()
            except ValueError:
                raise  # a column name that a part's header lacks, as sequence() says it
            except Exception as e:  # the worker died, or the task was lost with it
                yield {"faults": [], "records": 0, "first": None, "last": None, "ended": False,
                       "warnings": [], "keys": None, "firstline": None, "cause": e, "checksum": None,
                       "error": (f"the worker checking it was lost: {type(e).__name__}: {e}", errno.EIO)}

    # In order; what is left under way when the merge fails is cancelled.
    try:
        return _merge(names, parts(), most, reading)
    finally:
        client.cancel(futures)


def checksum(paths: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]], *,
             client: Optional[Any] = None, delimiter: str = ",", header: bool = False, csv: bool = False,
             escape: Optional[str] = None) -> Checksum:
    """The Checksum of the records of the part files `paths` (a sort's
    input, in no order), each part counted and summed on a worker of
    `client`, the sums added up here: quernlow.checksum() spread over the
    cluster.  Paths as check_sequence() takes them.  A part that could not
    be opened or read, or whose worker was lost for good, raises its
    ReadError (OSError for one that could not be opened): never a checksum
    of records that were not all read.
    """
    from distributed import default_client

    names = _partnames(paths)
    reading = _reading("checksum", {"delimiter": delimiter, "header": header, "csv": csv, "escape": escape})
    client = client if client is not None else default_client()
    futures = client.map(_sumpart, names, reading=reading, pure=False)
    try:
        total = Checksum()
        for name, future in zip(names, futures):
            try:
                total += Checksum(*future.result())
            except OSError:
                raise
            except Exception as e:  # the worker died, or the task was lost with it
                raise ReadError(f"the worker summing it was lost: {type(e).__name__}: {e}", name) from e
        return total
    finally:
        client.cancel(futures)
