from collections.abc import Sequence
from typing import Any, Protocol, overload

import numpy as np
import numpy.typing as npt

__version__: str

_Float = float | np.floating[Any]
_Int = int | np.integer[Any]
_F32 = npt.NDArray[np.float32]
_I32 = npt.NDArray[np.int32]
# What is surely not a scalar, so that the overloads of arrays and scalars do not overlap;
# anything else NumPy takes (pandas or Dask arrays...) falls to the last, untyped one.
_Array = npt.NDArray[Any] | Sequence[Any]

# The conversions are NumPy ufuncs: a scalar call gives NumPy scalars, any other gives
# arrays; out=, where=, casting= and the other ufunc keywords are taken as NumPy takes them.
# Dask Arrays give Dask Arrays, pandas arrays pandas arrays.

class _GeographicToUtm(Protocol):
    @overload
    def __call__(self, latitude: _Float, longitude: _Float, /) -> tuple[np.int32, np.float32, np.float32]: ...
    @overload
    def __call__(self, latitude: _Array, longitude: _Array, /,
                 *args: Any, **kwargs: Any) -> tuple[_I32, _F32, _F32]: ...
    @overload
    def __call__(self, latitude: npt.ArrayLike, longitude: npt.ArrayLike, /,
                 *args: Any, **kwargs: Any) -> Any: ...

class _UtmToGeographic(Protocol):
    @overload
    def __call__(self, zone: _Int, northing: _Float, easting: _Float, /) -> tuple[np.float32, np.float32]: ...
    @overload
    def __call__(self, zone: _Array, northing: _Array, easting: _Array, /,
                 *args: Any, **kwargs: Any) -> tuple[_F32, _F32]: ...
    @overload
    def __call__(self, zone: npt.ArrayLike, northing: npt.ArrayLike, easting: npt.ArrayLike, /,
                 *args: Any, **kwargs: Any) -> Any: ...

class _MeridianArc(Protocol):
    @overload
    def __call__(self, latitude: _Float, /) -> np.float32: ...
    @overload
    def __call__(self, latitude: _Array, /, *args: Any, **kwargs: Any) -> _F32: ...
    @overload
    def __call__(self, latitude: npt.ArrayLike, /, *args: Any, **kwargs: Any) -> Any: ...

class _DegreesToDegreesMinutes(Protocol):
    @overload
    def __call__(self, angle: _Float, /) -> tuple[np.int32, np.float32]: ...
    @overload
    def __call__(self, angle: _Array, /, *args: Any, **kwargs: Any) -> tuple[_I32, _F32]: ...
    @overload
    def __call__(self, angle: npt.ArrayLike, /, *args: Any, **kwargs: Any) -> Any: ...

class _DegreesMinutesToDegrees(Protocol):
    @overload
    def __call__(self, degrees: _Int, minutes: _Float, /) -> np.float32: ...
    @overload
    def __call__(self, degrees: _Array, minutes: _Array, /,
                 *args: Any, **kwargs: Any) -> _F32: ...
    @overload
    def __call__(self, degrees: npt.ArrayLike, minutes: npt.ArrayLike, /,
                 *args: Any, **kwargs: Any) -> Any: ...

geographic_to_utm: _GeographicToUtm
utm_to_geographic: _UtmToGeographic
meridian_arc: _MeridianArc
degrees_to_degrees_minutes: _DegreesToDegreesMinutes
degrees_minutes_to_degrees: _DegreesMinutesToDegrees

def results_row(zone: _Int, northing: _Float, easting: _Float, latitude: _Float,
                longitude: _Float) -> str: ...
def results_rows(zone: npt.ArrayLike, northing: npt.ArrayLike, easting: npt.ArrayLike,
                 latitude: npt.ArrayLike, longitude: npt.ArrayLike) -> npt.NDArray[np.str_]: ...
