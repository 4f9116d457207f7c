"""The geodesy through Python: tabulated values bit for bit, storage of the inputs, shapes."""
import threading
import time
import tracemalloc

import numpy as np
import pytest

import mapconv
from exact import assert_same_bits, f32

INT32_MIN, INT32_MAX = -2**31, 2**31 - 1

# The worked whole conversions (the C++ geodesy tests hold the same table).
#   latitude longitude  zone northing        easting
FORWARD = [
    (40.0,    105.0,     13, 4427547.5,      500000.0),        # central meridian
    (45.5,    75.5,      18, 5038400.5,      460935.4375),     # west of it
    (0.5,     179.0,      1, 55295.4140625,  277410.5625),     # zone 1 near 180 W
    (60.0,    3.0,       30, 6651204.5,      500000.0),
    (0.0,     105.0,     13, 0.0,            500000.0),        # equator
    (-33.9,   -18.4,     34, -3753918.0,     259577.25),       # south and east
    (52.0,    -1.0,      31, 5762708.0,      362700.9375),     # east as negative
    (45.0,    102.0,     14, 4987112.0,      263546.9375),     # boundary: eastern zone
    (45.0,    101.999,   14, 4987109.5,      263626.3125),     # rounding of 360 + lon
    (45.0,    180.0,      1, 4987112.0,      263546.9375),     # 180 W is zone 1
    (45.0,    -180.0,    61, 4987112.0,      263546.9375),     # 180 E is zone 61
    (90.0,    100.0,     14, 9997887.0,      500000.0),        # the pole's arc
    (-90.0,   100.0,     14, -9997887.0,     500000.0),
    (45.0,    190.0,      0, 5006624.0,      -51725.71484375), # zone 0, 7 degrees off
]

#   zone northing        easting        latitude              longitude
INVERSE = [
    (13, 4427547.5,     500000.0,     40.0,                 105.0),
    (18, 5038400.5,     460935.4375,  45.5,                 75.5),
    (31, 0.0,           500000.0,     0.0,                  -3.0),
    (13, 110523.046875, 500000.0,     0.9999995827674866,   105.0),   # step down to 0
    (13, 4982733.0,     500000.0,     45.0,                 105.0),   # arc(45): no step
    (13, 4982732.0,     500000.0,     44.99999237060547,    105.0),   # one step down
    (14, 4987112.0,     263546.9375,  44.999996185302734,   102.0),
    (34, -3753918.0,    259577.25,    -33.900001525878906,  -18.399995803833008),
    (0,  5000000.0,     400000.0,     45.14834976196289,    184.27203369140625),
    (61, 5000000.0,     600000.0,     45.14834976196289,    -184.27203369140625),
    (13, 9997886.0,     500000.0,     89.99999237060547,    105.0),   # dialogue's limit
    (13, -10000000.0,   500000.0,     -90.01892852783203,   105.0),   # past the pole
    (INT32_MAX, 4982733.0, 500000.0,  45.0,                 189.0),  # any zone: 6 * zone
    (INT32_MIN, 4982733.0, 500000.0,  45.0,                 183.0),  # wraps in 32 bits
    (-1, 4982733.0,     500000.0,     45.0,                 189.0),
]

ARCS = [(0.0, 0.0), (1.0, 110523.09375), (45.0, 4982733.0), (-33.9, -3750874.25),
        (89.99999, 9997886.0), (90.0, 9997887.0)]

#        angle      degrees  minutes
SPLITS = [(45.5,      45,      30.0),
          (12.0,      12,      0.0),
          (-5.5,      -5,      -30.0),
          (-0.25,      0,      -15.0),
          (0.999999,   0,      59.99993896484375),
          (-0.0,       0,      -0.0),
          (-12.0,    -12,      0.0),
          (3e9,      INT32_MIN, 308849016832.0),  # beyond 32 bits: the integer indefinite,
          (-np.inf,  INT32_MIN, -np.inf)]         # minutes (angle + 2^31) * 60

#          degrees minutes  angle
COMBINATIONS = [(45,  30.0,   45.5),
                (-5,  -30.0,  -5.5),
                (-5,  30.0,   -4.5),
                (0,   -30.0,  -0.5),
                (10,  59.99,  10.999833106994629),
                (5,   90.0,   6.5)]


def columns(table):
    return [np.array(column) for column in zip(*table)]


def test_tabulated_conversions_both_ways():
    lat, lon, zone, northing, easting = columns(FORWARD)
    z, n, e = mapconv.geographic_to_utm(lat, lon)
    assert_same_bits(z, zone.astype(np.int32), "zone")
    assert_same_bits(n, np.array([f32(v) for v in northing]), "northing")
    assert_same_bits(e, np.array([f32(v) for v in easting]), "easting")

    zone, northing, easting, lat, lon = columns(INVERSE)
    la, lo = mapconv.utm_to_geographic(zone, northing, easting)
    assert_same_bits(la, np.array([f32(v) for v in lat]), "latitude")
    assert_same_bits(lo, np.array([f32(v) for v in lon]), "longitude")


def test_tabulated_arcs_and_degree_minute_forms():
    lat, arc = columns(ARCS)
    assert_same_bits(mapconv.meridian_arc(lat), np.array([f32(v) for v in arc]), "arc")
    angle, degrees, minutes = columns(SPLITS)
    d, m = mapconv.degrees_to_degrees_minutes(angle)
    assert_same_bits(d, degrees.astype(np.int32), "degrees")
    assert_same_bits(m, np.array([f32(v) for v in minutes]), "minutes")
    degrees, minutes, angle = columns(COMBINATIONS)
    assert_same_bits(mapconv.degrees_minutes_to_degrees(degrees, minutes),
                     np.array([f32(v) for v in angle]), "combined")


@pytest.mark.parametrize("row", FORWARD[:3] + FORWARD[5:6])
def test_scalars_give_numpy_scalars_of_the_stored_types(row):
    lat, lon, zone, northing, easting = row
    z, n, e = mapconv.geographic_to_utm(lat, lon)
    assert (type(z), type(n), type(e)) == (np.int32, np.float32, np.float32)
    assert (z, n, e) == (zone, f32(northing), f32(easting))
    la, lo = mapconv.utm_to_geographic(z, n, e)
    assert type(la) is np.float32 and type(lo) is np.float32
    assert type(mapconv.meridian_arc(lat)) is np.float32
    d, m = mapconv.degrees_to_degrees_minutes(lat)
    assert type(d) is np.int32 and type(m) is np.float32
    assert type(mapconv.degrees_minutes_to_degrees(d, m)) is np.float32


def test_nan_and_infinite_inputs_end_with_what_the_geodesy_gives():
    # Longitudes whose zone leaves 32 bits: the integer indefinite, and the series go
    # on with its wrapped central meridian into infinities (NaN from NaN).
    z, n, e = mapconv.geographic_to_utm(45.0, [np.nan, np.inf, -np.inf, 1e20, 2.2e9])
    assert_same_bits(z, np.array([INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, -366666624], np.int32))
    assert np.isnan(n[0]) and np.isnan(e[0])
    assert_same_bits(n[1:4], np.array([np.inf, np.inf, np.inf], np.float32))
    assert_same_bits(e[1:4], np.array([-np.inf, np.inf, -np.inf], np.float32))
    assert np.isfinite(n[4]) and np.isfinite(e[4])
    # Northings the footpoint search cannot carry: NaN, without hanging.
    lat, lon = mapconv.utm_to_geographic(13, [np.nan, np.inf, -np.inf, 1.86e12, 1.85e12], 5e5)
    assert np.isnan(lat[:4]).all() and np.isnan(lon[:4]).all()
    assert np.isfinite(lat[4]) and lon[4] == 105.0
    d, m = mapconv.degrees_to_degrees_minutes(np.nan)
    assert d == INT32_MIN and np.isnan(m)


# Shapes that broadcast, the larger ones past one gathered chunk of points.
BROADCASTS = [
    ((), (), ()),
    ((), (5,), (5,)),
    ((3, 1), (4,), (3, 4)),
    ((2, 1, 3), (1, 4, 1), (2, 4, 3)),
    ((0,), (1,), (0,)),
    ((2, 0), (2, 1), (2, 0)),
    ((5000, 1), (1, 3), (5000, 3)),
    ((7,), (3, 1700, 7), (3, 1700, 7)),
]


@pytest.mark.parametrize("lat_shape, lon_shape, shape", BROADCASTS)
def test_broadcast_results_equal_those_of_materialised_arrays(lat_shape, lon_shape, shape):
    rng = np.random.default_rng(11)
    lat = rng.uniform(-90, 90, lat_shape).astype(np.float32)
    lon = rng.uniform(-180, 180, lon_shape).astype(np.float32)
    full_lat, full_lon = (a.copy() for a in np.broadcast_arrays(lat, lon))
    results = mapconv.geographic_to_utm(lat, lon)
    expected = mapconv.geographic_to_utm(full_lat, full_lon)
    for name, got, want in zip(("zone", "northing", "easting"), results, expected):
        assert np.shape(got) == shape
        assert_same_bits(got, want, name)

    zone = rng.integers(0, 62, lat_shape, dtype=np.int32)
    northing = rng.uniform(-9e6, 9e6, lon_shape).astype(np.float32)
    full_zone, full_northing = (a.copy() for a in np.broadcast_arrays(zone, northing))
    results = mapconv.utm_to_geographic(zone, northing, np.float32(412345.5))
    expected = mapconv.utm_to_geographic(full_zone, full_northing,
                                         np.full(shape, 412345.5, np.float32))
    for name, got, want in zip(("latitude", "longitude"), results, expected):
        assert_same_bits(got, want, name)


def test_shapes_that_do_not_broadcast_are_refused():
    with pytest.raises(ValueError):
        mapconv.geographic_to_utm(np.zeros(3), np.zeros(4))
    with pytest.raises(ValueError):
        mapconv.utm_to_geographic(np.zeros((2, 3), np.int32), 0.0, np.zeros(2))


def test_float64_inputs_are_rounded_to_the_nearest_float32():
    # Between two floats: just above their midpoint rounds up, just below it down
    # (ties to even at 2^24 + 3), and the minutes show which float was stored.
    low = np.float32(45.5)
    high = np.nextafter(low, np.float32(np.inf))
    middle = (np.float64(low) + np.float64(high)) / 2
    angles = np.array([np.nextafter(middle, np.inf), np.nextafter(middle, -np.inf),
                       16777219.0, 16777217.0])
    degrees, minutes = mapconv.degrees_to_degrees_minutes(angles)
    expected = mapconv.degrees_to_degrees_minutes(
        np.array([high, low, 16777220, 16777216], np.float32))
    assert_same_bits(degrees, expected[0], "degrees")
    assert_same_bits(minutes, expected[1], "minutes")
    assert minutes[0] != minutes[1]
    # Python floats and integers are stored the same way.
    assert_same_bits(mapconv.geographic_to_utm([45.5, 0.1], [75, 101.999])[2],
                     mapconv.geographic_to_utm(np.float32([45.5, 0.1]),
                                               np.float32([75, 101.999]))[2])


@pytest.mark.parametrize("dtype", [np.int8, np.int64, np.uint16, np.float16, np.float64, ">f4"])
def test_other_number_types_are_converted(dtype):
    lat = np.array([40, 45, 33, 0]).astype(dtype)
    lon = np.array([105, 75, 18, 3]).astype(dtype)
    for got, want in zip(mapconv.geographic_to_utm(lat, lon),
                         mapconv.geographic_to_utm(lat.astype(np.float32), lon.astype(np.float32))):
        assert_same_bits(got, want, str(dtype))
    zones = np.array([13, 18, 0, 61], dtype=dtype)
    assert_same_bits(mapconv.utm_to_geographic(zones, 4982733.0, 5e5)[1],
                     mapconv.utm_to_geographic(zones.astype(np.int32), 4982733.0, 5e5)[1])


WRONG_VALUES = [
    # call                                                       error
    (lambda: mapconv.geographic_to_utm(["45.5"], [75.5]),         TypeError),   # text is not read
    (lambda: mapconv.geographic_to_utm([b"45.5"], [75.5]),        TypeError),
    (lambda: mapconv.geographic_to_utm(45.5 + 1j, 75.5),          TypeError),
    (lambda: mapconv.geographic_to_utm(np.datetime64("2024-01-01"), 75.5), TypeError),
    (lambda: mapconv.geographic_to_utm(np.zeros(2, "i4,f4"), 75.5), TypeError),
    (lambda: mapconv.geographic_to_utm(np.array(["x", 1.0], dtype=object), 75.5), TypeError),
    (lambda: mapconv.utm_to_geographic("13", 4.9e6, 5e5),         TypeError),
    (lambda: mapconv.geographic_to_utm(np.longdouble(45), 75.5),  TypeError),  # not cast down
    # The rows store their zone as one point's: what is not an int32 value is refused.
    (lambda: mapconv.results_row(13.5, 4.9e6, 5e5, 45.0, 75.0),   ValueError),  # not whole
    (lambda: mapconv.results_row(np.nan, 4.9e6, 5e5, 45.0, 75.0), ValueError),
    (lambda: mapconv.results_row(2**31, 4.9e6, 5e5, 45.0, 75.0),  ValueError),  # not wrapped
    (lambda: mapconv.results_rows([13, -2**31 - 1], 4.9e6, 5e5, 45.0, 75.0), ValueError),
]


@pytest.mark.parametrize("index", range(len(WRONG_VALUES)))
def test_values_that_cannot_be_stored_are_refused(index):
    call, error = WRONG_VALUES[index]
    with pytest.raises(error):
        call()


def test_whole_real_zones_are_taken():
    zones = np.array([13.0, 18.0, -0.0, 61.0])
    assert_same_bits(mapconv.utm_to_geographic(zones, 4982733.0, 4e5)[1],
                     mapconv.utm_to_geographic(np.int32([13, 18, 0, 61]), 4982733.0, 4e5)[1])
    assert mapconv.utm_to_geographic(INT32_MIN, 4982733.0, 5e5)[1] == f32(183.0)


def test_read_only_and_non_contiguous_inputs():
    rng = np.random.default_rng(7)
    base = rng.uniform(-80, 80, (40, 30)).astype(np.float32)
    other = rng.uniform(-180, 180, (40, 30)).astype(np.float32)
    expected = mapconv.geographic_to_utm(base, other)
    frozen = base.copy()
    frozen.setflags(write=False)
    for lat, lon in [(frozen, other),                            # read-only
                     (base, np.asfortranarray(other)),           # Fortran order
                     (base, other.T.copy().T),                   # transposed view
                     (np.repeat(base, 2, axis=1)[:, ::2], other)]:  # strided
        assert not (lat.flags.c_contiguous and lon.flags.c_contiguous) or lat is frozen
        for name, got, want in zip(("zone", "northing", "easting"),
                                   mapconv.geographic_to_utm(lat, lon), expected):
            assert_same_bits(got, want, name)
    assert not frozen.flags.writeable
    assert_same_bits(frozen, base)


def peak_bytes(call):
    tracemalloc.start()
    try:
        tracemalloc.reset_peak()
        before = tracemalloc.get_traced_memory()[0]
        results = call()
        peak = tracemalloc.get_traced_memory()[1] - before
    finally:
        tracemalloc.stop()
    del results
    return peak


def test_contiguous_inputs_of_the_stored_types_are_not_copied():
    # NumPy reports its data buffers to tracemalloc: beyond the outputs, a copied input
    # shows as another n * 4 bytes at the peak.
    n = 1 << 17
    lat = np.full(n, 45.5, np.float32)
    lon = np.full(n, 75.5, np.float32)
    zone = np.full(n, 18, np.int32)
    frozen = lon.copy()
    frozen.setflags(write=False)
    slack = n * 2
    assert peak_bytes(lambda: mapconv.geographic_to_utm(lat, frozen)) < 3 * n * 4 + slack
    assert peak_bytes(lambda: mapconv.utm_to_geographic(zone, lat, lon)) < 2 * n * 4 + slack
    assert peak_bytes(lambda: mapconv.meridian_arc(lat)) < n * 4 + slack
    # The measurement sees a copy: the float64 array made here is 2 * n * 4 bytes.
    wide = lon.astype(np.float64)
    assert peak_bytes(lambda: (wide.copy(), mapconv.geographic_to_utm(lat, lon))) >= 5 * n * 4
    # A float64 input is rounded in small chunks, and a broadcast one gathered so: never a
    # full copy.
    assert peak_bytes(lambda: mapconv.geographic_to_utm(lat, wide)) < 3 * n * 4 + slack
    assert peak_bytes(lambda: mapconv.geographic_to_utm(lat, np.float32(75.5))) < 3 * n * 4 + slack


def test_conversions_release_the_gil():
    # While a long conversion runs on another thread, this one keeps running Python.
    n = 1 << 14
    while True:
        zone = np.full(n, 18, np.int32)
        northing = np.linspace(-9e6, 9e6, n, dtype=np.float32)
        start = time.perf_counter()
        mapconv.utm_to_geographic(zone, northing, 460935.4375)
        if time.perf_counter() - start > 0.1 or n >= 1 << 23:
            break
        n *= 4
    took = []
    worker = threading.Thread(target=lambda: took.append(
        (time.perf_counter(), mapconv.utm_to_geographic(zone, northing, 460935.4375),
         time.perf_counter())))
    worker.start()
    stamps = [time.perf_counter()]
    while worker.is_alive():
        stamps.append(time.perf_counter())
    worker.join()
    began, _, ended = took[0]
    inside = [t for t in stamps if began <= t <= ended]
    assert len(inside) > 100, f"{len(inside)} steps of this thread in {ended - began:.3f} s"
    assert max(np.diff([began] + inside + [ended])) < (ended - began) / 2
