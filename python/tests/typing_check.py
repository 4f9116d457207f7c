"""Checked by mypy --strict, never run: what the stubs make of calls as users write them."""
from typing import Any, assert_type

import numpy as np
import numpy.typing as npt

import mapconv
import mapconv.dask

lat = np.zeros(3, np.float32)
zone, northing, easting = mapconv.geographic_to_utm(lat, [75.5, 76.0, 77.0])
assert_type(zone, npt.NDArray[np.int32])
assert_type(northing, npt.NDArray[np.float32])
assert_type(mapconv.geographic_to_utm(45.5, 75.5), tuple[np.int32, np.float32, np.float32])
assert_type(mapconv.utm_to_geographic(zone, northing, easting),
            tuple[npt.NDArray[np.float32], npt.NDArray[np.float32]])
assert_type(mapconv.utm_to_geographic(18, 5038400.5, 460935.4375), tuple[np.float32, np.float32])
assert_type(mapconv.meridian_arc(45.0), np.float32)
assert_type(mapconv.meridian_arc(lat, out=np.empty(3, np.float32)), npt.NDArray[np.float32])
assert_type(mapconv.degrees_to_degrees_minutes(lat), tuple[npt.NDArray[np.int32], npt.NDArray[np.float32]])
assert_type(mapconv.degrees_minutes_to_degrees(45, 30.0), np.float32)
assert_type(mapconv.results_row(18, 5038400.5, 460935.4375, 45.5, 75.5), str)
# A scalar beside an array is neither form for sure: the result is untyped.
assert_type(mapconv.geographic_to_utm(45.5, lat), Any)
