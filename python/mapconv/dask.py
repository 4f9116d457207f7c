"""The exact conversions on Dask collections, for data beyond one machine's memory or cores.

``geographic_to_utm`` and ``utm_to_geographic`` take a Dask DataFrame and add the result
columns, one ``map_partitions`` task per partition, or take Dask Arrays and return new
ones, one ``map_blocks`` task per block. Nothing is computed until you ask. Every
partition or block is converted by the NumPy functions of :mod:`mapconv`, so each value
is bit for bit the one a single process gives, whatever the partitioning or the cluster.

Examples
--------
>>> import dask.dataframe as dd, mapconv.dask
>>> frame = dd.read_csv("points-*.csv")              # columns lat, lon
>>> utm = mapconv.dask.geographic_to_utm(frame)      # adds zone, northing, easting
>>> back = mapconv.dask.utm_to_geographic(utm, latitude="lat2", longitude="lon2")
>>> back.to_parquet("converted/")
"""

from __future__ import annotations

import operator
from typing import Any, Hashable, overload

import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd

import mapconv

__all__ = ["geographic_to_utm", "utm_to_geographic"]

@overload
def geographic_to_utm(frame: dd.DataFrame, latitude: Hashable = "lat", longitude: Hashable = "lon",
                      *, zone: Hashable = "zone", northing: Hashable = "northing",
                      easting: Hashable = "easting") -> dd.DataFrame: ...
@overload
def geographic_to_utm(latitude: da.Array, longitude: Any, /) -> tuple[da.Array, da.Array, da.Array]: ...
def geographic_to_utm(frame, latitude="lat", longitude="lon", *, zone="zone",
                      northing="northing", easting="easting"):
    """Latitude and longitude to U.T.M. zone, northing and easting, on Dask collections.

    Parameters
    ----------
    frame : dask.dataframe.DataFrame or dask.array.Array
        A DataFrame with the columns named by `latitude` and `longitude`; or, for
        arrays, the latitudes themselves, with the longitudes as the second argument:
        ``geographic_to_utm(latitudes, longitudes)`` (broadcast together).
    latitude, longitude : column name
        Degrees; latitude north positive, longitude WEST positive (east negative).
        Stored as float32 first: float64 values are rounded to the nearest float32.
    zone, northing, easting : column name
        The columns added to (or replaced in) the frame: int32 zone, float32 metres.

    Returns
    -------
    dask.dataframe.DataFrame
        The frame with the three columns added, same partitions and index.
    tuple of dask.array.Array
        For arrays: zone (int32), northing and easting (float32, metres).

    See Also
    --------
    mapconv.geographic_to_utm : the conversion itself, signs and ranges.
    """
    if isinstance(frame, dd.DataFrame):
        return _map_partitions(frame, _to_utm_partition, latitude, longitude, zone, northing,
                               easting)
    if isinstance(frame, da.Array):
        # geographic_to_utm(latitudes, longitudes): the second argument holds the longitudes.
        return _map_outputs("geographic_to_utm", (np.int32, np.float32, np.float32),
                            frame, latitude)
    raise TypeError(f"a Dask DataFrame or Array expected, not {type(frame).__name__}")


@overload
def utm_to_geographic(frame: dd.DataFrame, zone: Hashable = "zone", northing: Hashable = "northing",
                      easting: Hashable = "easting", *, latitude: Hashable = "lat",
                      longitude: Hashable = "lon") -> dd.DataFrame: ...
@overload
def utm_to_geographic(zone: da.Array, northing: Any, easting: Any, /) -> tuple[da.Array, da.Array]: ...
def utm_to_geographic(frame, zone="zone", northing="northing", easting="easting", *,
                      latitude="lat", longitude="lon"):
    """U.T.M. zone, northing and easting to latitude and longitude, on Dask collections.

    Parameters
    ----------
    frame : dask.dataframe.DataFrame or dask.array.Array
        A DataFrame with the columns named by `zone`, `northing` and `easting`; or, for
        arrays, the zones themselves, with northings and eastings as the second and third
        arguments: ``utm_to_geographic(zones, northings, eastings)`` (broadcast together).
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
    tuple of dask.array.Array
        For arrays: latitude and longitude (float32, degrees).

    See Also
    --------
    mapconv.utm_to_geographic : the conversion itself, signs and ranges.
    """
    if isinstance(frame, dd.DataFrame):
        return _map_partitions(frame, _to_geographic_partition, zone, northing, easting,
                               latitude, longitude)
    if isinstance(frame, da.Array):
        # utm_to_geographic(zones, northings, eastings), shifted by one as above.
        return _map_outputs("utm_to_geographic", (np.float32, np.float32),
                            frame, zone, northing)
    raise TypeError(f"a Dask DataFrame or Array expected, not {type(frame).__name__}")


def _map_partitions(frame, convert, *names):
    # The empty frame that stands for every partition, converted: the columns and types of
    # the result, known without computing anything.
    meta = convert(frame._meta, *names)
    return frame.map_partitions(convert, *names, meta=meta)


def _column(part: pd.DataFrame, name: Hashable) -> np.ndarray:
    column = part[name]
    if isinstance(column.dtype, np.dtype):
        return column.to_numpy()  # a view: float32 columns are read in place
    # Nullable extension columns: a missing value converts as NaN does.
    return column.to_numpy(dtype="float64", na_value=np.nan)


def _with_columns(part: pd.DataFrame, columns: dict) -> pd.DataFrame:
    out = part.copy(deep=False)
    for name, values in columns.items():
        out[name] = values
    return out


def _to_utm_partition(part, latitude, longitude, zone, northing, easting):
    z, n, e = mapconv.geographic_to_utm(_column(part, latitude), _column(part, longitude))
    return _with_columns(part, {zone: z, northing: n, easting: e})


def _to_geographic_partition(part, zone, northing, easting, latitude, longitude):
    lat, lon = mapconv.utm_to_geographic(_column(part, zone), _column(part, northing),
                                         _column(part, easting))
    return _with_columns(part, {latitude: lat, longitude: lon})


def _convert_block(name, *blocks):
    return tuple(np.asarray(output) for output in getattr(mapconv, name)(*blocks))


def _map_outputs(name, dtypes, *arrays):
    # One task a block computes all outputs of its points, as a tuple; each output array
    # takes its part of it. So the conversion runs once however many outputs are used.
    arrays = da.broadcast_arrays(*(da.asarray(a) for a in arrays))
    empty = (0,) * arrays[0].ndim
    outputs = da.map_blocks(_convert_block, name, *arrays, dtype=object,
                            meta=np.empty(empty, dtype=object))
    return tuple(outputs.map_blocks(operator.itemgetter(i), dtype=dtype,
                                    meta=np.empty(empty, dtype=dtype))
                 for i, dtype in enumerate(dtypes))
