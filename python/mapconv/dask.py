"""The exact conversions on Dask collections, for data beyond one machine's memory or cores.

For _frames.DataFrames, ``geographic_to_utm`` and ``utm_to_geographic`` add the result columns,
one ``map_partitions`` task per partition. For Arrays, ``geographic_to_utm_arrays`` and
``utm_to_geographic_arrays`` return new ones, one task per block for all the outputs;
importing this module also lets the ufuncs of :mod:`mapconv` take Dask Arrays directly
(``mapconv.geographic_to_utm(lat, lon)`` with Dask Arrays gives Dask Arrays). Nothing is
computed until you ask. Every partition or block is converted by the ufuncs of
:mod:`mapconv`, so each value is bit for bit the one a single process gives, whatever the
partitioning or the cluster. Missing values of nullable pandas columns (``Int32``,
``Float64``...) give missing results there, as the ufuncs give them on pandas arrays.

Examples
--------
>>> import dask.dataframe as dd, mapconv.dask
>>> frame = dd.read_csv("points-*.csv")              # columns lat, lon
>>> utm = mapconv.dask.geographic_to_utm(frame)      # adds zone, northing, easting
>>> back = mapconv.dask.utm_to_geographic(utm, latitude="lat2", longitude="lon2")
>>> back.to_parquet("converted/")
"""

from __future__ import annotations

from collections.abc import Hashable
from typing import Any, Callable, cast

import dask.array.core as _arrays
import dask.array.ufunc as _ufuncs
import dask.dataframe.core as _frames
import numpy as np
import pandas as pd
from dask.array.gufunc import apply_gufunc as _apply_gufunc

import mapconv

__all__ = ["geographic_to_utm", "geographic_to_utm_arrays", "utm_to_geographic",
           "utm_to_geographic_arrays"]


def geographic_to_utm(frame: _frames.DataFrame, latitude: Hashable = "lat",
                      longitude: Hashable = "lon", *, zone: Hashable = "zone",
                      northing: Hashable = "northing",
                      easting: Hashable = "easting") -> _frames.DataFrame:
    """Latitude and longitude columns to U.T.M. zone, northing and easting columns.

    Parameters
    ----------
    frame : dask.dataframe.DataFrame
        With the columns named by `latitude` and `longitude`.
    latitude, longitude : column name
        Degrees; latitude north positive, longitude WEST positive (east negative).
        Stored as float32 first: float64 values are rounded to the nearest float32.
    zone, northing, easting : column name
        The columns added to (or replaced in) the frame: int32 zone, float32 metres
        (nullable Int32 and Float32 where an input column is a nullable one).

    Returns
    -------
    dask.dataframe.DataFrame
        The frame with the three columns added, same partitions and index.

    See Also
    --------
    mapconv.geographic_to_utm : the conversion itself, signs and ranges.
    geographic_to_utm_arrays : the same on Dask Arrays.
    """
    return _map_partitions(frame, _to_utm_partition, latitude, longitude, zone, northing,
                           easting)


def utm_to_geographic(frame: _frames.DataFrame, zone: Hashable = "zone",
                      northing: Hashable = "northing", easting: Hashable = "easting", *,
                      latitude: Hashable = "lat", longitude: Hashable = "lon") -> _frames.DataFrame:
    """U.T.M. zone, northing and easting columns to latitude and longitude columns.

    Parameters
    ----------
    frame : dask.dataframe.DataFrame
        With the columns named by `zone`, `northing` and `easting`.
    zone, northing, easting : column name
        Integer zones (any number: central meridian 183 - 6 * zone degrees west) and
        metres (northing negative in the south, no false northing; easting 500000 on the
        central meridian). Northings and eastings are stored as float32 first.
    latitude, longitude : column name
        The float32 columns added to (or replaced in) the frame: degrees, north and WEST
        positive.

    Returns
    -------
    dask.dataframe.DataFrame
        The frame with the two columns added, same partitions and index.

    See Also
    --------
    mapconv.utm_to_geographic : the conversion itself, signs and ranges.
    utm_to_geographic_arrays : the same on Dask Arrays.
    """
    return _map_partitions(frame, _to_geographic_partition, zone, northing, easting,
                           latitude, longitude)


def geographic_to_utm_arrays(latitude: Any,
                             longitude: Any) -> tuple[_arrays.Array, _arrays.Array, _arrays.Array]:
    """Latitude and longitude Dask Arrays (broadcast together) to zone, northing, easting.

    Returns
    -------
    tuple of dask.array.Array
        Zone (int32), northing and easting (float32, metres).
    """
    return cast(tuple[_arrays.Array, _arrays.Array, _arrays.Array],
                _apply(mapconv.geographic_to_utm, latitude, longitude))


def utm_to_geographic_arrays(zone: Any, northing: Any,
                             easting: Any) -> tuple[_arrays.Array, _arrays.Array]:
    """Zone, northing and easting Dask Arrays (broadcast together) to latitude, longitude.

    Returns
    -------
    tuple of dask.array.Array
        Latitude and longitude (float32, degrees).
    """
    return cast(tuple[_arrays.Array, _arrays.Array],
                _apply(mapconv.utm_to_geographic, zone, northing, easting))


def _degrees_to_degrees_minutes_arrays(angle: Any) -> tuple[_arrays.Array, _arrays.Array]:
    return cast(tuple[_arrays.Array, _arrays.Array],
                _apply(mapconv.degrees_to_degrees_minutes, angle))


def _apply(ufunc: Any, *arrays: Any) -> Any:
    # One task a block computes all outputs of its points; each output array takes its
    # part of them. The output types are the loops' own, whatever the input types.
    signature = ",".join(["()"] * ufunc.nin) + "->" + ",".join(["()"] * ufunc.nout)
    dtypes = [np.dtype(code) for code in ufunc.types[0].split("->")[1]]
    return _apply_gufunc(ufunc, signature, *(_arrays.asarray(a) for a in arrays),
                         output_dtypes=dtypes)


# Dask Arrays hand a ufunc of several outputs to the function of its name in
# dask.array.ufunc; the ones of one output (meridian_arc, degrees_minutes_to_degrees)
# Dask converts block by block by itself.
for _name, _function in [("geographic_to_utm", geographic_to_utm_arrays),
                         ("utm_to_geographic", utm_to_geographic_arrays),
                         ("degrees_to_degrees_minutes", _degrees_to_degrees_minutes_arrays)]:
    if not hasattr(_ufuncs, _name):
        setattr(_ufuncs, _name, _function)


def _map_partitions(frame: _frames.DataFrame, convert: Callable[..., pd.DataFrame],
                    *names: Hashable) -> _frames.DataFrame:
    if not isinstance(frame, _frames.DataFrame):
        raise TypeError(f"a Dask DataFrame expected, not {type(frame).__name__}"
                        " (Dask Arrays: the *_arrays functions, or the ufuncs themselves)")
    # The empty frame that stands for every partition, converted: the columns and types of
    # the result, known without computing anything.
    meta = convert(frame._meta, *names)
    return cast(_frames.DataFrame, frame.map_partitions(convert, *names, meta=meta))


def _column(part: pd.DataFrame, name: Hashable) -> Any:
    # NumPy columns as arrays (float32 ones are read in place); nullable columns as their
    # pandas arrays, whose missing values the ufuncs pass on.
    column = part[name]
    if isinstance(column.dtype, np.dtype):
        return column.to_numpy()
    return column.array


def _with_columns(part: pd.DataFrame, columns: dict[Hashable, Any]) -> pd.DataFrame:
    out = part.copy(deep=False)
    for name, values in columns.items():
        out[name] = values
    return out


def _to_utm_partition(part: pd.DataFrame, latitude: Hashable, longitude: Hashable,
                      zone: Hashable, northing: Hashable, easting: Hashable) -> pd.DataFrame:
    z, n, e = mapconv.geographic_to_utm(_column(part, latitude), _column(part, longitude))
    return _with_columns(part, {zone: z, northing: n, easting: e})


def _to_geographic_partition(part: pd.DataFrame, zone: Hashable, northing: Hashable,
                             easting: Hashable, latitude: Hashable,
                             longitude: Hashable) -> pd.DataFrame:
    lat, lon = mapconv.utm_to_geographic(_column(part, zone), _column(part, northing),
                                         _column(part, easting))
    return _with_columns(part, {latitude: lat, longitude: lon})
