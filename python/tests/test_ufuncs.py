"""The conversions as NumPy ufuncs: the bits of the functions they replaced (kept in the
build tree as mapconv._legacy) over broadcasting, types, out= and where=; what is refused;
missing values of pandas arrays; Dask Arrays through the ufuncs themselves."""
import warnings

import numpy as np
import pandas as pd
import pytest

import mapconv
from exact import assert_same_bits

legacy = pytest.importorskip("mapconv._legacy")

UFUNCS = ["geographic_to_utm", "utm_to_geographic", "meridian_arc",
          "degrees_to_degrees_minutes", "degrees_minutes_to_degrees"]


def test_the_conversions_are_ufuncs():
    for name in UFUNCS:
        ufunc = getattr(mapconv, name)
        assert isinstance(ufunc, np.ufunc) and ufunc.__name__ == name
        assert ufunc.__doc__.split("\n\n")[1].strip()  # NumPy's call line, then ours


def random_inputs(rng, name, shapes, dtypes):
    """Arguments of one conversion, of the given shapes and types, over the values each
    one meets: every zone, both hemispheres, longitudes around the world, far values."""
    def real(low, high, shape, dtype):
        values = rng.uniform(low, high, shape)
        if values.size:
            values.flat[::17] = rng.choice([0.0, -0.0, 90.0, 180.0, -1e9, 3e9], values.flat[::17].shape)
        with np.errstate(over="ignore"):  # far values are infinite in float16
            return values.astype(dtype)
    def whole(shape, dtype):
        return rng.integers(-3, 64, shape).astype(dtype)
    makers = {
        "geographic_to_utm": [lambda s, d: real(-90, 90, s, d), lambda s, d: real(-200, 200, s, d)],
        "utm_to_geographic": [whole, lambda s, d: real(-1e7, 1e7, s, d),
                              lambda s, d: real(-2e5, 1.2e6, s, d)],
        "meridian_arc": [lambda s, d: real(-90, 90, s, d)],
        "degrees_to_degrees_minutes": [lambda s, d: real(-400, 400, s, d)],
        "degrees_minutes_to_degrees": [whole, lambda s, d: real(-60, 60, s, d)],
    }[name]
    return [make(shape, dtype) for make, shape, dtype in zip(makers, shapes, dtypes)]


# Shapes that broadcast (one past NumPy's buffer of 8192 elements), and the input types.
#        shapes of the arguments                    types: reals, integers
CASES = [([(), ()],                                   ("f4", "i4")),
         ([(5,), ()],                                 ("f8", "i8")),
         ([(3, 1), (4,)],                             ("f4", "i8")),
         ([(2, 1, 3), (1, 4, 1)],                     ("f8", "i4")),
         ([(0,), (1,)],                               ("f4", "i4")),
         ([(5000, 1), (1, 3)],                        ("f8", "i4")),
         ([(7,), (3, 1700, 7)],                       ("f2", "u2")),
         ([(20001,), (20001,)],                       (">f4", "i1"))]


@pytest.mark.parametrize("name", UFUNCS)
@pytest.mark.parametrize("shapes, types", CASES)
def test_bits_are_those_of_the_functions_before(name, shapes, types):
    rng = np.random.default_rng(len(name) * 100 + len(shapes[-1]))
    ufunc = getattr(mapconv, name)
    integer_first = name in ("utm_to_geographic", "degrees_minutes_to_degrees")
    dtypes = [types[1] if integer_first and i == 0 else types[0] for i in range(ufunc.nin)]
    arguments = random_inputs(rng, name, (shapes * 2)[:ufunc.nin], dtypes)
    got = ufunc(*arguments)
    want = getattr(legacy, name)(*arguments)
    for i, (g, w) in enumerate(zip(*(r if isinstance(r, tuple) else (r,) for r in (got, want)))):
        assert type(g) is type(w), f"output {i}: {type(g)} != {type(w)}"
        assert_same_bits(g, w, f"{name} output {i}")


@pytest.mark.parametrize("layout", ["strided", "fortran", "read-only", "same array out"])
def test_out_and_where_write_only_where_asked(layout):
    rng = np.random.default_rng(9)
    lat = rng.uniform(-90, 90, (30, 40)).astype(np.float32)
    lon = rng.uniform(-180, 180, (30, 40)).astype(np.float32)
    where = rng.random((30, 40)) < 0.6
    want = legacy.geographic_to_utm(lat, lon)
    if layout == "strided":
        lat = np.repeat(lat, 2, axis=1)[:, ::2]
    elif layout == "fortran":
        lat = np.asfortranarray(lat)
    elif layout == "read-only":
        lat.setflags(write=False)
    out = (np.full((30, 40), -7, np.int32), np.full((30, 40), -7, np.float32),
           np.full((30, 40), -7, np.float32))
    if layout == "same array out":
        out = (out[0], lat, out[2])  # northings written over the latitudes they come from
    result = mapconv.geographic_to_utm(lat, lon, out=out, where=where)
    assert all(r is o for r, o in zip(result, out))
    for name, o, w in zip(("zone", "northing", "easting"), out, want):
        assert_same_bits(o[where], w[where], name)
        if not (layout == "same array out" and name == "northing"):  # else latitudes there
            assert (o[~where] == -7).all(), name
    # And on the other direction, into a wider output type NumPy casts to.
    lats = np.zeros((30, 40), np.float64)
    lons = np.zeros((30, 40), np.float64)
    mapconv.utm_to_geographic(want[0], want[1], want[2], out=(lats, lons))
    legacy_lat, legacy_lon = legacy.utm_to_geographic(*want)
    assert_same_bits(lats.astype(np.float32), legacy_lat, "latitude into float64")
    assert_same_bits(lons.astype(np.float32), legacy_lon, "longitude into float64")


REFUSED = [
    # call                                                              what
    (lambda: mapconv.geographic_to_utm(True, 75.5),                     "bool"),
    (lambda: mapconv.geographic_to_utm([45.5], np.array([False])),      "bool"),
    (lambda: mapconv.utm_to_geographic(np.array([18, None]), 5e6, 5e5),  "object"),
    (lambda: mapconv.geographic_to_utm([45.5, None], [75.5, 75.5]),     "object"),
    (lambda: mapconv.meridian_arc(np.array([1.0, 2.0], dtype=object)),  "object"),
    (lambda: mapconv.degrees_minutes_to_degrees(np.True_, 30.0),        "bool"),
    (lambda: mapconv.degrees_to_degrees_minutes(None),                  "object"),
    (lambda: mapconv.utm_to_geographic(2**70, 4.9e6, 5e5),              "object"),
    (lambda: mapconv.results_rows(True, 1.0, 2.0, 3.0, 4.0),            "bool"),
    (lambda: mapconv.results_rows(18, [None], 2.0, 3.0, 4.0),           "object"),
]


@pytest.mark.parametrize("index", range(len(REFUSED)))
def test_booleans_and_objects_are_refused(index):
    call, dtype = REFUSED[index]
    with pytest.raises(TypeError, match=f"numbers expected, not dtype {dtype}"):
        call()


# Integer arguments that are not int32 values: neither wrapped nor truncated; their
# points are NaN, and NumPy reports the invalid value as its errstate says.
#            zone or degrees
UNSTORED = [2**31, -2**31 - 1, 13.5, np.nan, np.inf, np.uint64(2**64 - 1)]


@pytest.mark.parametrize("value", UNSTORED)
def test_integer_arguments_beyond_int32_give_nan(value):
    zones = np.array([18, value], np.uint64 if isinstance(value, np.uint64) else None)
    with pytest.warns(RuntimeWarning, match="invalid value"):
        lat, lon = mapconv.utm_to_geographic(zones, 5038400.5, 460935.4375)
    assert (lat[0], lon[0]) == (np.float32(45.5), np.float32(75.5))
    assert np.isnan(lat[1]) and np.isnan(lon[1])
    with pytest.warns(RuntimeWarning, match="invalid value"):
        angle = mapconv.degrees_minutes_to_degrees(zones, 30.0)
    assert angle[0] == np.float32(18.5) and np.isnan(angle[1])
    with np.errstate(invalid="raise"), pytest.raises(FloatingPointError):
        mapconv.utm_to_geographic(zones, 5038400.5, 460935.4375)


def test_conversions_of_int32_values_raise_no_floating_point_report():
    # NaN and infinite reals are converted as the geodesy converts them, silently, as
    # before: only an unstored integer is reported.
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        mapconv.geographic_to_utm([45.0, np.nan, 1e30], [np.nan, np.inf, 1e20])
        mapconv.utm_to_geographic(np.array([13, 2**31 - 1], np.int64), [np.nan, 1e13], 5e5)
        mapconv.degrees_to_degrees_minutes([np.nan, 3e9, -np.inf])
        mapconv.utm_to_geographic(np.array([13.0, -0.0]), 4.9e6, 5e5)


def test_pandas_nullable_zones_give_missing_results():
    zone = pd.array([18, None, 13], dtype="Int32")
    lat, lon = mapconv.utm_to_geographic(zone, 5038400.5, np.float32(460935.4375))
    assert lat.dtype == "Float32" and lon.dtype == "Float32"
    assert lat.isna().tolist() == [False, True, False]
    want = legacy.utm_to_geographic(np.int32([18, 13]), 5038400.5, np.float32(460935.4375))
    assert_same_bits(lat[~lat.isna()].to_numpy(np.float32), want[0], "latitude")
    assert_same_bits(lon[~lon.isna()].to_numpy(np.float32), want[1], "longitude")


def test_dask_arrays_go_through_the_ufuncs_themselves():
    da = pytest.importorskip("dask.array")
    import dask
    import mapconv.dask  # noqa: F401 -- lets the ufuncs of several outputs take Dask Arrays
    rng = np.random.default_rng(4)
    lat = rng.uniform(-80, 84, (60, 1)).astype(np.float32)
    lon = rng.uniform(-180, 180, (1, 50))
    lazy = mapconv.geographic_to_utm(da.from_array(lat, chunks=(7, 1)),
                                     da.from_array(lon, chunks=(1, 13)))
    assert all(isinstance(o, da.Array) for o in lazy)
    assert [o.dtype for o in lazy] == [np.int32, np.float32, np.float32]
    computed = dask.compute(*lazy, scheduler="synchronous")
    for name, got, want in zip(("zone", "northing", "easting"), computed,
                               legacy.geographic_to_utm(lat, lon)):
        assert_same_bits(got, want, name)
    back = mapconv.utm_to_geographic(*lazy)
    for name, got, want in zip(("latitude", "longitude"),
                               dask.compute(*back, scheduler="synchronous"),
                               legacy.utm_to_geographic(*computed)):
        assert_same_bits(got, want, name)
    # One output: Dask's own element-wise path.
    arc = mapconv.meridian_arc(da.from_array(lat, chunks=(7, 1)))
    assert isinstance(arc, da.Array)
    assert_same_bits(arc.compute(scheduler="synchronous"), legacy.meridian_arc(lat), "arc")
    d, m = mapconv.degrees_to_degrees_minutes(da.from_array(lon, chunks=(1, 13)))
    for name, got, want in zip(("degrees", "minutes"),
                               dask.compute(d, m, scheduler="synchronous"),
                               legacy.degrees_to_degrees_minutes(lon)):
        assert_same_bits(got, want, name)
