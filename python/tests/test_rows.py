"""The results row text through Python: the rows the conversion screen shows."""
import numpy as np
import pytest

import mapconv

# Replies of the screen tests and the rows they put in the table.
U_T_M_REPLIES = [
    ((18, 5038400.5, 460935.4375),
     "  18     5038400    460935         45   30.0N            75    30.0W"),
    ((34, -3753918, 259577.25),
     "  34    -3753918    259577         33   54.0S            18    24.0E"),
    ((13, 4427547.5, 500000),
     "  13     4427547    500000         40     .0N           105      .0W"),
    ((31, 0, 500000),  # latitude 0, longitude -3: no letter for the equator
     "  31           0    500000          0     .0              3      .0E"),
]
DEGREE_REPLIES = [
    ((45.5, 75.5), "  18     5038400    460935         45   30.0N            75    30.0W"),
    ((-33.9, -18.4), "  34    -3753918    259577         33   54.0S            18    24.0E"),
    ((0.5, 179), "   1       55295    277410          0   30.0            179      .0W"),
    ((52, -1), "  31     5762708    362700         52     .0N             1      .0E"),
]


@pytest.mark.parametrize("reply, row", U_T_M_REPLIES)
def test_rows_of_utm_conversions(reply, row):
    zone, northing, easting = reply
    latitude, longitude = mapconv.utm_to_geographic(zone, northing, easting)
    assert mapconv.results_row(zone, northing, easting, latitude, longitude) == row


@pytest.mark.parametrize("reply, row", DEGREE_REPLIES)
def test_rows_of_degree_conversions(reply, row):
    latitude, longitude = reply
    zone, northing, easting = mapconv.geographic_to_utm(latitude, longitude)
    text = mapconv.results_row(zone, northing, easting, latitude, longitude)
    assert type(text) is str and len(text) == 68
    assert text == row


def test_fields_too_wide_show_asterisks():
    # The worked row of the row format, then numbers its fields cannot hold.
    assert (mapconv.results_row(17, 4512345, 632084, 40 + 45.27 / 60, 79 + 26.04 / 60)
            == "  17     4512345    632084         40   45.3N            79    26.0W")
    row = mapconv.results_row(12345, 1e9, np.nan, 45.5, 2e9)
    assert row[0:4] == "****"
    assert row[7:16] == "*" * 9 and row[17:26] == "*" * 9
    assert row[53:59] == "******" and row[67] == "W"
    # NaN minutes, from a northing the footpoint search cannot carry, are no number either.
    latitude, longitude = mapconv.utm_to_geographic(13, -1e13, 5e5)
    row = mapconv.results_row(13, -1e13, 5e5, latitude, longitude)
    assert row[39:45] == "***** " and row[62:68] == "***** "


def test_results_rows_broadcast_to_an_array_of_rows():
    zones = np.array([[18], [34]], np.int32)
    latitudes = np.array([45.5, -33.9], np.float32)
    rows = mapconv.results_rows(zones, 5038400.5, 460935.4375, latitudes, 75.5)
    assert rows.shape == (2, 2) and rows.dtype == np.dtype("<U68")
    for (i, j), row in np.ndenumerate(rows):
        assert row == mapconv.results_row(zones[i, 0], 5038400.5, 460935.4375,
                                          latitudes[j], 75.5)
    # Past one gathered chunk of points, and in place for contiguous arrays.
    n = 10000
    zone, northing, easting = mapconv.geographic_to_utm(np.linspace(-80, 80, n), 75.5)
    latitude = np.linspace(-80, 80, n).astype(np.float32)
    rows = mapconv.results_rows(zone, northing, easting, latitude, np.float32(75.5))
    assert rows[n // 3] == mapconv.results_row(zone[n // 3], northing[n // 3],
                                               easting[n // 3], latitude[n // 3], 75.5)
    assert (rows == mapconv.results_rows(zone, northing, easting, latitude,
                                         np.full(n, 75.5, np.float32))).all()


def test_results_row_takes_one_point():
    with pytest.raises(TypeError):
        mapconv.results_row([18, 18], 5038400.5, 460935.4375, 45.5, 75.5)
    assert mapconv.results_rows(18, 5038400.5, 460935.4375, 45.5, 75.5).shape == ()


def test_docstring_examples_hold():
    import doctest
    runner = doctest.DocTestRunner()
    parser = doctest.DocTestParser()
    for name in mapconv.__all__:
        doc = getattr(mapconv, name).__doc__ if name != "__version__" else ""
        runner.run(parser.get_doctest(doc or "", vars(mapconv), name, None, 0))
    results = runner.summarize(verbose=False)
    assert results.failed == 0 and results.attempted >= 3


def test_type_stubs_declare_every_public_name():
    import ast
    import pathlib
    package = pathlib.Path(mapconv.__file__).parent
    stub = ast.parse((package / "__init__.pyi").read_text())
    declared = {node.name for node in stub.body if isinstance(node, ast.FunctionDef)}
    declared |= {node.target.id for node in stub.body if isinstance(node, ast.AnnAssign)}
    assert declared == set(mapconv.__all__)
    assert (package / "py.typed").exists()
