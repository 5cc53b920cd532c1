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
from . import _checkpart, _merge, _reading, _options

__all__ = ["check_sequence"]


def check_sequence(paths: Iterable[Union[str, "os.PathLike[str]"]], keys: Union[Key, Iterable[Key]] = ("1",), *,
                   client: Optional[Any] = None, delimiter: str = ",", header: bool = False, unique: bool = False,
                   all: bool = False, max_faults: Optional[int] = None, decimal_comma: bool = False,
                   thousands: Optional[str] = None, quoted_numbers: bool = False, csv: bool = False) -> Result:
    """Checks the part files `paths` as quernlow.sequence() does, each part
    on a worker of `client` (a distributed.Client; the default client when
    None).  The paths are read by the workers: paths on a file system that
    they share, or fsspec URLs, read there as streams.

    A part whose worker died is checked again from its start on another
    worker as Dask retries a lost task (distributed.scheduler.allowed-failures);
    one lost for good, or that could not be opened or read, makes a
    ReadError for that part, raised as sequence() raises it: never an "ok"
    for a part that was not read whole.  A bad key or option is ValueError,
    before anything is sent to the cluster.
    """
    from distributed import default_client

    client = client if client is not None else default_client()
    names = [os.fsdecode(os.fspath(p)) for p in paths]
    reading = _reading(decimal_comma, thousands, quoted_numbers, csv)
    texts, most = _options(keys, delimiter, header, all, max_faults, reading)
    futures = client.map(_checkpart, names, keys=texts, delimiter=delimiter, header=header, unique=unique, most=most,
                         reading=reading, pure=False)

    def parts() -> Iterator[dict]:
        for future in futures:
            try:
                yield future.result()
            except ValueError:
                raise  # a column name that a part's header lacks, as sequence() says it
            except Exception as e:  # the worker died, or the task was lost with it
                yield {"faults": [], "records": 0, "first": None, "last": None, "ended": False,
                       "warnings": [], "keys": None, "firstline": None,
                       "error": (f"the worker checking it was lost: {type(e).__name__}: {e}", errno.EIO)}

    # In order; what is left under way when the merge fails is cancelled.
    try:
        return _merge(names, parts(), texts, delimiter, header, unique, most, reading)
    finally:
        client.cancel(futures)
