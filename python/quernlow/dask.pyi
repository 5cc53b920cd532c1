import os
from typing import Any, Iterable, Optional, Union

from . import Keys, Result

def check_sequence(paths: Iterable[Union[str, os.PathLike[str]]], keys: Keys = ..., *, client: Optional[Any] = ...,
                   delimiter: str = ..., header: bool = ..., unique: bool = ..., all: bool = ...,
                   max_faults: Optional[int] = ..., decimal_comma: bool = ..., thousands: Optional[str] = ...,
                   quoted_numbers: bool = ..., csv: bool = ...) -> Result: ...
