from typing import Any, Optional

from . import Checksum, Keys, Paths, Result

def check_sequence(paths: Paths, keys: Keys = ..., *, client: Optional[Any] = ...,
                   delimiter: str = ..., header: bool = ..., unique: bool = ..., all: bool = ...,
                   max_faults: Optional[int] = ..., decimal_comma: bool = ..., thousands: Optional[str] = ...,
                   quoted_numbers: bool = ..., csv: bool = ..., nulls: Optional[str] = ..., escape: Optional[str] = ...,
                   checksum: bool = ...) -> Result: ...
def checksum(paths: Paths, *, client: Optional[Any] = ..., delimiter: str = ..., header: bool = ..., csv: bool = ...,
             escape: Optional[str] = ...) -> Checksum: ...
