# The types of the quernlow package (its runtime module keeps its imports light).
import os
from typing import IO, Iterable, Iterator, List, NamedTuple, Optional, Sequence, Tuple, Union

Source = Union[str, os.PathLike[str], bytes, bytearray, memoryview, IO[bytes]]
Key = Union[str, int, Tuple[int], Tuple[int, str], Tuple[int, str, str]]
Keys = Union[Key, Iterable[Key]]
# One path, which may be a glob pattern, or the paths of the parts in order.
Paths = Union[str, os.PathLike[str], Iterable[Union[str, os.PathLike[str]]]]

__version__: str

class Fault(NamedTuple):
    file: Optional[str]
    record: int
    kind: str  # "order", "short", "duplicate" or "open quote"
    key: Optional[int]
    field: Optional[int]
    attribute: Optional[str]  # "character" or "numeric"
    order: Optional[str]  # "ascending" or "descending"
    text: Optional[Tuple[bytes, ...]]
    after: Optional[Tuple[bytes, ...]]
    fields: Optional[Tuple[bytes, ...]]
    after_file: Optional[str] = None
    line: Optional[int] = None
    column: Optional[str] = None  # the header's column the key was named by

class Checksum(NamedTuple):
    records: int = 0
    value: int = 0
    def __add__(self, other: Checksum) -> Checksum: ...  # type: ignore[override]
    @property
    def hex(self) -> str: ...

class Result(NamedTuple):
    ok: bool
    records: int
    faults: List[Fault]
    warnings: List[str]
    stopped: bool
    line: Optional[int] = None
    checksum: Optional[Checksum] = None

class ReadError(OSError):
    records: int
    faults: List[Fault]
    errors: List[ReadError]
    result: Optional[Result]
    def __init__(self, reason: str, filename: Optional[str] = ..., records: int = ...,
                 faults: Sequence[Fault] = ..., errno: int = ...) -> None: ...

def check(source: Source, keys: Keys = ..., *, delimiter: str = ..., header: bool = ..., unique: bool = ...,
          all: bool = ..., max_faults: Optional[int] = ..., decimal_comma: bool = ...,
          thousands: Optional[str] = ..., quoted_numbers: bool = ..., csv: bool = ...,
          nulls: Optional[str] = ...,
          escape: Optional[str] = ..., checksum: bool = ...) -> Result: ...
def faults(source: Source, keys: Keys = ..., *, delimiter: str = ..., header: bool = ...,
           unique: bool = ..., decimal_comma: bool = ..., thousands: Optional[str] = ...,
           quoted_numbers: bool = ..., csv: bool = ..., nulls: Optional[str] = ...,
          escape: Optional[str] = ...) -> Iterator[Fault]: ...
def sequence(paths: Paths, keys: Keys = ..., *, delimiter: str = ...,
             header: bool = ..., unique: bool = ..., all: bool = ..., max_faults: Optional[int] = ...,
             decimal_comma: bool = ..., thousands: Optional[str] = ..., quoted_numbers: bool = ..., csv: bool = ...,
             nulls: Optional[str] = ...,
          escape: Optional[str] = ..., checksum: bool = ...) -> Result: ...
def checksum(sources: Union[Source, Paths], *, delimiter: str = ..., header: bool = ..., csv: bool = ...,
             escape: Optional[str] = ...) -> Checksum: ...
