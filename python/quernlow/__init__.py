"""Is a CSV file in sorted order by up to ten keys, and if not, where does the order break?

The check of quernlow-check, from Python: the same engine, the same answers,
the same messages.  ``check()`` answers for a whole input, ``faults()`` hands
its faults over one at a time, ``sequence()`` checks part files as one
sequence, and ``quernlow.dask.check_sequence()`` spreads the parts over the
workers of a Dask cluster.

Keys are written as the command writes them (``"3:n:d"``: field 3, NUMERIC,
descending), as tuples ``(3, "numeric", "descending")`` or plain field
numbers, or, with ``header=True``, by the names of the header's columns.
"""

from __future__ import annotations

# Kept light to import: a script that checks one file pays for its imports
# too.  The types are in __init__.pyi; the annotations here are not evaluated.
import errno as _errno
import os
from collections import namedtuple

from . import _quernlow

__all__ = ["check", "faults", "sequence", "checksum", "Result", "Fault", "Checksum", "ReadError"]

__version__ = _quernlow.__version__



class ReadError(OSError):
    """Reading an input failed before its end: the system's error, compressed
    data that is corrupt or cut short, or a file cut short during the check.

    An ``OSError`` (``errno``, ``strerror`` the reason, ``filename``), with
    ``records``, the records counted before it, and ``faults``, those found
    before it.  The check did not read the whole input: it is no answer.
    For a part read from an fsspec URL, what its file system raised (of
    whatever type) is the ``__cause__``.
    """

    def __init__(self, reason: str, filename: Optional[str] = None, records: int = 0,
                 faults: Sequence["Fault"] = (), errno: int = _errno.EIO) -> None:
        super().__init__(errno, reason, filename)
        self.records = records
        self.faults = list(faults)
        # sequence(): a ReadError for each part that could not be read, and
        # the answer of the parts that could.
        self.errors = [self]
        self.result = None

    def __reduce__(self):  # so that it crosses processes (Dask) whole
        return (ReadError, (self.strerror, self.filename, self.records, self.faults, self.errno))


Fault = namedtuple("Fault", "file record kind key field attribute order text after fields after_file line column",
                   defaults=(None, None, None))
Fault.__doc__ = """One fault, with the fields of ``quernlow-check --json``.

    ``kind`` is ``"order"`` (the record is out of order against the one
    before it), ``"short"`` (it lacks a field that a key needs),
    ``"duplicate"`` (equal to the one before in every key, with
    ``unique=True``) or, with ``csv=True``, ``"open quote"`` (the input
    ended inside the quotes of this record, which was never compared: the
    check ends there, never "ok"; every other field but ``line`` is None).  ``key`` is the 1-based key that decides (order), the
    last key (duplicate), or the first whose field is missing (short; None
    when every key's field is there but the record has fewer fields than keys), ``field`` its 1-based field,
    ``attribute`` ``"character"`` or ``"numeric"``, ``order`` ``"ascending"``
    or ``"descending"``.  ``text`` and ``after`` are every key's text in the
    record and in the one before it, as compared (blanks, quotes and carriage
    returns dropped, each kept to its first 99 bytes), as bytes; a short
    record has ``fields``, its fields as cut, instead; with ``csv=True``
    ``text`` and ``after`` are whole, as the standard CSV rules read them.  ``after_file``
    names the file whose last record this one was compared with, at the seam
    of two part files.  ``line``: with ``csv=True``, where a record may span
    lines, the line on which the record starts (None when not known: at the
    seam after a header read from a stream); else None.  ``column``: the
    header's column that ``key`` was given by, when it was given by name
    (``"price:n"``); else None.
    """

class Checksum(namedtuple("Checksum", "records value")):
    """The records of an input counted, and the 64-bit hashes of their bytes
    summed modulo 2**64 into ``value``, as ``quernlow-check --checksum``
    prints them (``hex``): the same records in any order give the same
    pair, and one lost, duplicated or changed record another (the value but
    for a chance of about 2**-64).  What a record's bytes are is the
    command's: its text without its line end (LF and CRLF alike), the header
    not counted, with ``csv=True`` its text over all its lines.  Checksums
    of parts add up with ``+`` (and ``sum(parts, Checksum())``) to the
    checksum of the whole.
    """
    __slots__ = ()

    def __new__(cls, records: int = 0, value: int = 0):
        return super().__new__(cls, records, value)

    def __add__(self, other):
        if not isinstance(other, Checksum):
            return NotImplemented
        return Checksum(self.records + other.records, (self.value + other.value) % 2**64)

    @property
    def hex(self) -> str:
        """The value as 16 hexadecimal digits, as the command prints it."""
        return f"{self.value:016x}"

    def __str__(self) -> str:
        return f"{self.records} records, checksum {self.hex}"


Result = namedtuple("Result", "ok records faults warnings stopped line checksum", defaults=(None, None))
Result.__doc__ = """What a check answers.

    ``ok`` is true only when the whole input was read and every record is in
    order.  ``records`` counts the records read (up to the last fault taken
    when ``stopped``); ``faults`` are the faults found, in order;
    ``warnings`` the command's warnings (a NUMERIC key that held no number,
    keys equal only in their first 99 bytes); ``stopped`` is true when the
    check stopped at a fault before the end of its input: the first fault
    without ``all``, or the ``max_faults``-th.  ``line``: of check() with
    ``csv=True``, the line on which the last record read starts; else None.
    ``checksum``: with ``checksum=True``, the Checksum of every record of
    the input (of every part, added up), read to the end even when the
    check stopped at a fault; else None.
    """


def _key(key: Key) -> "_quernlow.Key":
    """One key as the engine takes it, read by the command's parser."""
    if isinstance(key, bool):
        raise TypeError("a key is a str, an int or a tuple, not a bool")
    if isinstance(key, _quernlow.Key):
        return key
    if isinstance(key, (int, str)):
        return _quernlow.Key.parse(str(key))
    if isinstance(key, tuple) and 1 <= len(key) <= 3:
        return _quernlow.Key.of(key)
    raise TypeError(f"a key is a str, an int or a tuple (field, attribute, order), not {key!r}")


def _onekey(keys: Any) -> bool:
    """A single key rather than a list of them: a str, an int, or a tuple of
    a field number and words of attribute and order."""
    if isinstance(keys, (str, int, _quernlow.Key)):
        return True
    return (isinstance(keys, tuple) and 1 <= len(keys) <= 3 and isinstance(keys[0], int)
            and all(isinstance(w, str) and _quernlow.Key.letter(w) for w in keys[1:]))


def _keys(keys: Union[Key, Iterable[Key]]) -> list:
    if isinstance(keys, (bytes, bytearray)) or not (_onekey(keys) or hasattr(keys, "__iter__")):
        raise TypeError(f"keys must be a key (a str, an int or a tuple) or a list of keys, not {_typename(keys)}")
    found = [_key(keys)] if _onekey(keys) else [_key(k) for k in keys]
    if not found:
        raise ValueError("keys is empty: give one key or more (leave keys out for field 1)")
    return found


def _typename(value: Any) -> str:
    return "None" if value is None else type(value).__name__


def _flag(name: str, value: Any) -> bool:
    """A switch's value: True or False (1 and 0 too), else TypeError."""
    if isinstance(value, int) and value in (0, 1):
        return bool(value)
    raise TypeError(f"{name} must be True or False, not {value!r}")


def _byte(name: str, value: Any, none: bool) -> Any:
    """The text of an option that takes one byte (a str or bytes; with
    `none`, None too, for "" to the engine), else TypeError."""
    if none and value is None:
        return ""
    if isinstance(value, (str, bytes)):
        return value
    what = "a str of one byte" + (" (or 'tab')" if name == "delimiter" else "") + (", or None" if none else "")
    raise TypeError(f"{name} must be {what}, not {_typename(value)}")


# The highest number of faults the engine counts to: a larger max_faults
# is no limit short of it.
_MOST = 2**63 - 1


def _most(all: Any, max_faults: Any) -> int:
    """The faults to stop after (0: no limit) for `all` and `max_faults`."""
    all = _flag("all", all)
    if max_faults is None:
        return 0 if all else 1
    if isinstance(max_faults, bool) or not hasattr(type(max_faults), "__index__"):
        raise TypeError(f"max_faults must be an int from 1 up, or None, not {_typename(max_faults)}")
    max_faults = max_faults.__index__()
    if max_faults < 1:
        raise ValueError("max_faults must be at least 1")
    return min(max_faults, _MOST)


def _reading(function: str, options: dict) -> dict:
    """The reading options given to `function` as keyword arguments
    (delimiter=, header=, ...: _quernlow.READING_OPTIONS, the table that
    the command's options are bound from too), each of the type it takes,
    as _quernlow.Check takes them; TypeError for another keyword or type."""
    kinds = dict(_quernlow.READING_OPTIONS)
    for name in options:
        if name not in kinds:
            raise TypeError(f"{function}() got an unexpected keyword argument '{name}'")
    reading = {}
    for name, kind in _quernlow.READING_OPTIONS:
        if name not in options:
            continue
        value = options[name]
        if kind == "switch":
            reading[name] = _flag(name, value)
        elif kind == "word":
            reading[name] = _nulls(value)
        else:
            reading[name] = _byte(name, value, name != "delimiter")
    return reading


def _nulls(value: Any) -> str:
    """nulls as _quernlow.Check takes it: "first", "last", or "" for None."""
    if value is None:
        return ""
    if not isinstance(value, str):
        raise TypeError(f"nulls must be 'first', 'last' or None, not {_typename(value)}")
    if value not in ("first", "last"):
        raise ValueError(f"nulls must be 'first', 'last' or None, not {value!r}")
    return value


def _path(source: Any) -> str:
    """A path (str, bytes or os.PathLike) as a str, as os.fsdecode gives it;
    ValueError for a zero byte in it, as open() refuses one."""
    path = os.fsdecode(os.fspath(source))
    if "\0" in path:
        raise ValueError("embedded null byte")
    return path


def _open(source: Source, keys: list, reading: dict):
    """A _quernlow.Check of `source`, and the name its faults carry."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        if isinstance(source, memoryview) and not source.c_contiguous:
            source = source.tobytes()  # its bytes as they stand in it, not the memory under it
        return _quernlow.Check("bytes", source, keys, **reading), None
    if isinstance(source, (str, os.PathLike)):
        path = _path(source)
        return _quernlow.Check("path", path, keys, **reading), path
    if hasattr(source, "fileno"):
        name = getattr(source, "name", None)
        return _quernlow.Check("fd", source.fileno(), keys, **reading), (name if isinstance(name, str) else None)
    raise TypeError(f"a source is a path, bytes or a binary file with fileno(), not {type(source).__name__}")


def _fault(name: Optional[str], f: tuple, after_file: Optional[str] = None) -> Fault:
    return Fault(name, *f[:-2], after_file=after_file, line=f[-2], column=f[-1])


def _readerror(c, name: Optional[str], found: Sequence[Fault]) -> ReadError:
    return ReadError(c.readerror, name, c.records, found)


def check(source: Source, keys: Union[Key, Iterable[Key]] = ("1",), *, all: bool = False,
          max_faults: Optional[int] = None, checksum: bool = False, **reading: Any) -> Result:
    """Checks that the records (lines) of `source` stand in order by `keys`.

    `source` is a path (str, bytes or os.PathLike, as open() takes it),
    bytes (a bytearray, a memoryview: the bytes it shows), or a binary file
    object with fileno() (an open file, a pipe, a socket: read from its
    descriptor, not through the object's buffer; a regular file from its
    first byte, whatever its position).  Its text may be plain or gzip,
    zstd, xz or bzip2 data, told by its first bytes.

    `keys` (one to ten, in priority order): ``"3:n:d"`` as the command's -k
    (field 3, n NUMERIC or c CHARACTER, a ascending or d descending), a
    field number, a tuple ``(3, "numeric", "descending")``, or with
    ``header=True`` a column's name (``"price:n"``), found in the header
    line as the chosen rules cut it (an input without one has no names to
    find, and is in order).  `delimiter` separates
    fields (one byte, or ``"tab"``); `header`: the first line is a header;
    `unique`: a record equal to the one before in every key is a fault.
    `decimal_comma`: NUMERIC keys have a decimal comma and points between
    thousands (``"1.234,56"`` is 1234.56); `thousands`: the byte that groups
    their digits (``thousands=","`` reads ``"1,234.56"``); `quoted_numbers`:
    every number stands in double quotes, which a decimal mark or thousands
    separator that is also the delimiter needs (else ValueError).
    `csv`: read by the standard CSV rules, as the command's --csv: a record
    ends at a line feed outside quotes, a quoted field keeps line feeds,
    delimiters and blanks (``""`` is one quote), blanks are text, keys are
    compared whole; faults then carry the ``line`` on which their record
    starts, and an input that ends inside quotes is an "open quote" fault.
    `nulls`: ``"first"`` or ``"last"``, as the command's --nulls: an empty
    key stands before or after every key that holds text, whatever the
    key's order, as SQL's NULLS FIRST and NULLS LAST place nulls; None (the
    default) compares it as the empty text, or as 0 when NUMERIC.
    `escape`: with `csv`, as the command's --escape, a byte that makes the
    next byte text inside quotes (``escape="\\\\"`` reads ``"say \\"hi\\""``
    as ``say "hi"``, as Spark writes quotes); None (the default) for none.

    Stops at the first fault, unless `all` (every fault to the end of the
    input) or `max_faults` (at most that many, then stop).

    `checksum`: also count every record and sum their Checksum, as the
    command's --checksum (``Result.checksum``), reading the input to its
    end whether or not the check stopped at a fault.  It reads a path,
    bytes or a regular file again; a stream (a pipe, a socket) is read only
    once, so that with it `checksum` is a ValueError.

    The check runs with the GIL released; Ctrl-C stops it at once
    (KeyboardInterrupt).  Raises TypeError for an argument of the wrong
    type, ValueError for a bad key or option (the command's message),
    OSError for a path that cannot be opened, and ReadError when reading
    fails before the end: never an answer for an input that was not read
    whole.
    """
    most = _most(all, max_faults)
    reading = _reading("check", reading)
    summed = _summable(source) if _flag("checksum", checksum) else None
    c, name = _open(source, _keys(keys), reading)
    try:
        found = [_fault(name, f) for f in c.take(most)]
        if c.ended and c.code == _quernlow.READ_ERROR:
            raise _readerror(c, name, found)
        result = Result(ok=c.ended and not found, records=c.records, faults=found, warnings=c.warnings,
                        stopped=not c.ended, line=c.line)
    finally:
        c.close()
    if summed is None:
        return result
    return result._replace(checksum=_sum(summed, reading, name))


def _summable(source: Source) -> tuple:
    """`source` as _quernlow.checksum takes it: (kind, value); ValueError
    for a stream, which the check reads once."""
    if isinstance(source, (bytes, bytearray, memoryview)):
        return "bytes", (source.tobytes() if isinstance(source, memoryview) and not source.c_contiguous else source)
    if isinstance(source, (str, bytes, os.PathLike)):
        return "path", _path(source)
    if hasattr(source, "fileno"):
        import stat

        if not stat.S_ISREG(os.fstat(source.fileno()).st_mode):
            raise ValueError("checksum=True needs a path, bytes or a regular file: a stream is read only once")
        return "fd", source.fileno()
    raise TypeError(f"a source is a path, bytes or a binary file with fileno(), not {type(source).__name__}")


def _sum(summed: tuple, reading: dict, name: Optional[str]) -> Checksum:
    """The Checksum of a source as _summable() gives it, read by `reading`;
    ReadError when it was not read to its end."""
    records, value, complete, reason = _quernlow.checksum(*summed, **reading)
    if not complete:
        raise ReadError(reason, name, records)
    return Checksum(records, value)


def checksum(sources: Union[Source, Iterable[Union[str, "os.PathLike[str]"]]], *, delimiter: str = ",",
             header: bool = False, csv: bool = False, escape: Optional[str] = None) -> Checksum:
    """The Checksum of the records of `sources`, with no key compared: of a
    sort's input, which is not in order, to compare with the Checksum of its
    output (check() or sequence() with ``checksum=True``), as the command's
    --checksum-only.  `sources` is one source as check() takes it (a
    regular file object, not a stream), or a list of paths, or a glob
    pattern, whose Checksums are added up.  `delimiter`, `header`, `csv` and
    `escape` as check(): with `header` each file's first line is no record.
    OSError for a path that cannot be opened, ReadError for one not read to
    its end: never a checksum of records that were not all read.
    """
    reading = _reading("checksum", {"delimiter": delimiter, "header": header, "csv": csv, "escape": escape})
    if isinstance(sources, (bytes, bytearray, memoryview)) or hasattr(sources, "fileno"):
        return _sum(_summable(sources), reading, None)
    total = Checksum()
    for name in _partnames(sources):
        total += _sumpart(name, reading)
    return total


def _sumpart(path: str, reading: dict) -> Checksum:
    """The Checksum of one part: a path, or an fsspec URL read as a stream."""
    if "://" not in path:
        return _sum(("path", path), reading, path)
    try:
        import fsspec

        f = fsspec.open(path, "rb").open()
    except Exception as e:
        reason, errno = _why(e)
        raise ReadError(reason, path, errno=errno) from e
    (records, value, complete, reason), failure = _piped(
        f, lambda fd: _quernlow.checksum("fd", fd, **reading))
    if failure is not None:
        reason, errno = _why(failure)
        raise ReadError(reason, path, records, errno=errno) from failure
    if not complete:
        raise ReadError(reason, path, records)
    return Checksum(records, value)


def faults(source: Source, keys: Union[Key, Iterable[Key]] = ("1",), **reading: Any) -> Iterator[Fault]:
    """Yields the faults of `source` one at a time, reading only as far as
    the caller takes them: each next() goes on from the last fault to the
    next one.  Arguments as check(); the source is opened and the keys read
    here, so that their errors come at once.  A read error is raised as
    ReadError where the faults end; closing the iterator ends the check.
    """
    c, name = _open(source, _keys(keys), _reading("faults", reading))

    def run(source=source) -> Iterator[Fault]:  # holds the file object, and so its descriptor, open
        try:
            while True:
                for f in c.take(1):
                    yield _fault(name, f)
                if c.ended:
                    break
            if c.code == _quernlow.READ_ERROR:
                raise _readerror(c, name, ())
        finally:
            c.close()

    return run()


def _checkpart(path: str, keys: list, most: int, reading: dict, checksum: bool = False) -> dict:
    """Checks one part up to `most` faults (0: every fault): what sequence()
    needs of it, in plain values that cross processes.  A path with "://"
    is an fsspec URL, read as a stream.  A part that cannot be opened or
    read has its "error", (reason, errno), and as its "cause" what was
    raised, if anything.  With `checksum`, its "checksum" (records, value),
    read again after the check (a URL too)."""
    part: dict = {"faults": [], "records": 0, "first": None, "last": None, "ended": False,
                  "warnings": [], "error": None, "cause": None, "keys": None, "firstline": None, "checksum": None}
    try:
        if "://" in path:
            _checkstream(path, keys, most, part, reading)
        else:
            _take(_quernlow.Check("path", path, keys, **reading), most, part)
    except OSError as e:
        part["error"] = (e.strerror or str(e), e.errno or _errno.EIO)
        return part
    if checksum and part["error"] is None:
        try:
            part["checksum"] = tuple(_sumpart(path, reading))
        except ReadError as e:
            part.update(error=(e.strerror or str(e), e.errno or _errno.EIO), cause=e.__cause__)
        except OSError as e:
            part["error"] = (e.strerror or str(e), e.errno or _errno.EIO)
    return part


def _take(c, most: int, part: dict) -> dict:
    try:
        part["faults"] = c.take(most)
        part.update(records=c.records, first=c.firstkeys, last=c.lastkeys, ended=c.ended, warnings=c.warnings,
                    keys=c.keys, firstline=c.firstline)
        if c.ended and c.code == _quernlow.READ_ERROR:
            part["error"] = (c.readerror, _errno.EIO)
        return part
    finally:
        c.close()


def _why(e: BaseException) -> tuple:
    """The reason and errno of a ReadError for a part whose opening or
    reading raised `e`."""
    if isinstance(e, OSError) and e.errno:
        return e.strerror or str(e), e.errno
    if isinstance(e, FileNotFoundError):  # as fsspec raises it, with the path alone
        return os.strerror(_errno.ENOENT), _errno.ENOENT
    return (f"{type(e).__name__}: {e}" if str(e) else type(e).__name__), _errno.EIO


def _put(fd: int, data: bytes) -> bool:
    """Writes all of `data` into the pipe `fd`; False when its reader has gone."""
    view = memoryview(data)
    try:
        while view:
            view = view[os.write(fd, view):]
    except BrokenPipeError:
        return False
    return True


def _piped(f, use):
    """Feeds the bytes of the open file `f` through a pipe, on a thread that
    this function starts and joins, to use(the pipe's reading descriptor),
    which reads it as a stream; what use() leaves unread is dropped.
    Returns what use() returned, and what reading `f` raised, of whatever
    type, or None: the text use() saw then ended early."""
    import threading

    failure: list = []
    r, w = os.pipe()

    def feed() -> None:
        try:
            with f:
                while block := f.read(1 << 20):
                    if not _put(w, block):
                        return  # the reader stopped before the end
        except BaseException as e:  # whatever it is, the pipe ends here as if the text did
            failure.append(e)
        finally:
            os.close(w)

    feeder = threading.Thread(target=feed, daemon=True)
    feeder.start()
    try:
        with os.fdopen(r, "rb") as pipe:
            value = use(pipe.fileno())
    finally:
        feeder.join()
    return value, (failure[0] if failure else None)


def _checkstream(url: str, keys: list, most: int, part: dict, reading: dict) -> dict:
    """An fsspec URL's bytes checked as a stream (_piped).  Whatever opening
    or reading the URL raises, of any type, makes the part's error: the
    text the check saw may have ended early."""
    try:
        import fsspec

        f = fsspec.open(url, "rb").open()
    except Exception as e:
        part.update(error=_why(e), cause=e)
        return part

    def use(fd: int) -> Optional[ValueError]:
        try:
            _take(_quernlow.Check("fd", fd, keys, **reading), most, part)
        except ValueError as e:  # a header without a key's name: unless the header was cut short
            return e
        return None

    refused, failure = _piped(f, use)
    if failure is not None:
        part.update(error=_why(failure), cause=failure)
    elif refused is not None:
        raise refused
    return part


def _merge(paths: Sequence[str], parts: Iterator[dict], most: int, reading: dict) -> Result:
    """The answer of the parts as one sequence, as quernlow-check --sequence
    gives it: each part's own faults, at most `most` of them (0: no limit),
    and the seam of each part's first record with the last record of the
    nearest part before it that has records, compared by the engine's rule.
    A seam is not compared when the part before was not read to its end (a
    read error, a stop at a fault) or ended in a record at fault (a short
    one, or one out of order, its seam's fault included: the next record is
    then a new starting point, as in one file), nor when the part's own
    first record is short."""
    rule = None  # a check by the keys as the parts' headers placed them, to compare seams by
    seams = _quernlow.Seams()  # the last record so far that the next part's first is compared with
    found: list = []
    errors: list = []
    warnings: list = []
    records = 0
    stopped = False
    first_record = 2 if reading.get("header") else 1
    summed = []  # the parts, for their checksums
    for path, part in zip(paths, parts):
        summed.append(part)
        own = [_fault(path, f) for f in part["faults"]]
        if part["keys"] is not None:
            if rule is None:
                rule = _quernlow.Check("bytes", b"", part["keys"], **{**reading, "header": False})
            elif part["keys"] != rule.keys:
                raise ValueError(f"the keys stand at other fields in {path} than in the parts before it: "
                                 f"{', '.join(map(str, part['keys']))} against {', '.join(map(str, rule.keys))}")
        first = part["first"]
        if first is not None and first[0] == first_record and seams.kept:
            seam = rule.seam(seams, list(first[1]), first[0], part.get("firstline") or 0)
            if seam is not None:
                own.append(_fault(path, seam, after_file=os.fsdecode(seams.lastfile)))
                own.sort(key=lambda f: f.record)
        warnings += [f"{path}: {w}" for w in part["warnings"]]
        whole = False
        if part["error"] is not None:
            reason, errno = part["error"]
            error = ReadError(reason, path, part["records"], own, errno)
            error.__cause__ = part.get("cause")
            errors.append(error)
            found += own
        elif not part["ended"] or (most and len(own) >= most and own[-1].kind != "open quote"):
            found += own[:most]
            records += found[-1].record
            stopped = True
        else:
            found += own
            records += part["records"]
            # After an open quote, the part's last record is the one never closed.
            whole = not own or own[-1].kind != "open quote"
        last = part["last"]
        seams.end(whole, part["records"], first_record, own[-1].record if own else 0,
                  None if last is None else list(last[1]), os.fsencode(path))
    sums = [part["checksum"] for part in summed]
    total = sum((Checksum(*s) for s in sums), Checksum()) if sums and None not in sums else None
    return _answer(found, records, warnings, errors, stopped, total)


def _answer(found: list, records: int, warnings: list, errors: list, stopped: bool,
            checksum: Optional[Checksum] = None) -> Result:
    result = Result(ok=not found and not errors and not stopped, records=records, faults=found,
                    warnings=warnings, stopped=stopped, checksum=checksum)
    if errors:
        first = errors[0]
        first.errors = errors
        first.result = result
        raise first
    return result


def _options(keys: Any, all: Any, max_faults: Any, reading: dict) -> tuple:
    """The keys and the faults to stop each part after, checked now
    (the keys by the engine, on no text), so that a bad key or option is an
    error here, not one from each part."""
    most = _most(all, max_faults)
    found = _keys(keys)
    _quernlow.Check("bytes", b"", found, **reading).close()
    return found, most


def _partnames(paths: Any) -> list:
    """The part files of sequence(): the paths of an iterable, each as
    given; a single path (str, bytes or os.PathLike) is one part, or, when
    it holds *, ? or [ and names no file, a glob pattern: the files it
    matches, in the order of their names (an fsspec URL's by its file
    system's glob).  FileNotFoundError when it matches none, ValueError
    for no paths."""
    if isinstance(paths, (str, bytes, os.PathLike)):
        return _matches(_path(paths))
    if not hasattr(paths, "__iter__"):
        raise TypeError(f"paths must be a path, a glob pattern or a list of paths, not {_typename(paths)}")
    names = [_path(p) for p in paths]
    if not names:  # no part read is no answer: a list a glob made empty would pass
        raise ValueError("paths is empty: give the part files to check")
    return names


def _matches(pattern: str) -> list:
    import glob

    if not glob.has_magic(pattern):
        return [pattern]
    if "://" in pattern:
        try:
            import fsspec

            fs, _, found = fsspec.core.get_fs_token_paths(pattern)
            found = sorted(fs.unstrip_protocol(p) for p in found)
        except Exception as e:
            reason, errno = _why(e)
            raise ReadError(reason, pattern, errno=errno) from e
    elif os.path.lexists(pattern):
        return [pattern]
    else:
        found = sorted(glob.glob(pattern, recursive=True))
    if not found:
        raise FileNotFoundError(_errno.ENOENT, "no file matches this pattern", pattern)
    return found


def sequence(paths: Union[str, "os.PathLike[str]", Iterable[Union[str, "os.PathLike[str]"]]],
             keys: Union[Key, Iterable[Key]] = ("1",), *, all: bool = False,
             max_faults: Optional[int] = None, checksum: bool = False, **reading: Any) -> Result:
    """Checks the part files `paths`, in the order given, as one sequence.

    `paths` is a list (or any iterable) of paths, or one path, which may be
    a glob pattern (``"out/part-*.csv.gz"``): the files it matches, in the
    order of their names (FileNotFoundError when there is none; no paths
    at all is a ValueError).  Each part
    is checked as check() checks a file, and its first record
    (after its header line with `header`: every part's first line is then a
    header) is also compared by the same keys with the last record of the
    nearest part before it that has records: a fault there is a Fault of the
    later part's record with ``after_file`` naming the earlier part.  Record
    numbers are those of each part; ``records`` counts them all.  Paths may
    be fsspec URLs ("s3://...", "memory://..."), read as streams.

    Each part stops at its first fault, unless `all` (every fault) or
    `max_faults` (at most that many of each part); the seam after a part
    that stopped so is not compared, nor after a part that ends in a short
    record, nor at a part whose own first record is short.  ``stopped`` is
    true when any part stopped.  A part that cannot be opened or read makes
    a ReadError for it (whatever its file system raised is its
    ``__cause__``); after every part has been checked the first is
    raised, with ``errors`` (one for each such part) and ``result`` (the
    answer of the others): never an "ok" for parts that were not read.
    `csv` as check(); a fault at a seam then has the ``line`` of the later
    part's first record (None after a header read from a URL), and
    ``line`` of the result is None.  `checksum`: every part's records also
    counted and summed, to the end of each part whatever the check found,
    and added up in ``Result.checksum``, as the command's --checksum.
    """
    names = _partnames(paths)
    reading = _reading("sequence", reading)
    texts, most = _options(keys, all, max_faults, reading)
    summing = _flag("checksum", checksum)
    return _merge(names, (_checkpart(name, texts, most, reading, summing) for name in names), most, reading)
