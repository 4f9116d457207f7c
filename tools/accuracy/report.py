#!/usr/bin/python3
"""Turns the accuracy tool's CSV files into docs/accuracy.md and its two pictures.

Usage: report.py DATA DOCS [--readme README.md], where DATA holds zone-grid.csv,
world.csv and world-by-degree.csv (tools/accuracy/regenerate makes them) and DOCS is
the folder to write into; the README's summary table between its markers is
rewritten too.
"""

import argparse
import math
from pathlib import Path

import matplotlib

matplotlib.use("Agg")
import matplotlib.pyplot as plt  # noqa: E402
import numpy as np  # noqa: E402

# Figures known from a survey of the same method on the same ellipsoid.
SURVEY_WORLD = {"median": 0.61, "p99": 2.48, "max": 4.29}
SURVEY_ZONE = "about 0.3 to 0.6 m typical and 1.5 m at most"

MAP_ZONE = 18
CLARKE_A = 6378206.4
CLARKE_B = 6356583.8
K0 = 0.9996


def load(path):
    """The CSV file as a record array, one field a column."""
    with open(path, encoding="ascii") as f:
        names = f.readline().strip().split(",")
    columns = np.loadtxt(path, delimiter=",", skiprows=1, ndmin=2).T
    return np.rec.fromarrays(columns, names=names)


def stats(values):
    return {
        "median": float(np.median(values)),
        "p90": float(np.percentile(values, 90)),
        "p99": float(np.percentile(values, 99)),
        "max": float(np.max(values)),
    }


def central_meridian(zone):
    """Degrees east."""
    return 6 * zone - 183


def float_step(value):
    """The spacing of 32-bit floats at a value of this size."""
    return 2.0 ** (math.floor(math.log2(abs(value))) - 23)


def longitude_lost(longitude_west):
    """The most that storing 360 + longitude moves a 32-bit longitude, in degrees: half a
    step of the sum, or nothing where the longitude is already as coarse as the sum."""
    sum_step = float_step(360 + longitude_west)
    if longitude_west != 0 and float_step(longitude_west) >= sum_step:
        return 0.0
    return sum_step / 2


def degrees_text(degrees):
    """A power of two of a degree, and what it is in easting at the equator."""
    if degrees == 0:
        return "0"
    at_equator = degrees * math.pi / 180 * CLARKE_A * K0
    return f"2<sup>−{-int(math.log2(degrees))}</sup>° ({at_equator:.2f} m)"


def longitude_name(east):
    return f"{abs(east)}° {'E' if east > 0 else 'W'}" if east else "0°"


def meridian_name(zone):
    return longitude_name(central_meridian(zone))


# Bands of longitude (degrees east) with one behaviour of the 32-bit sum 360 + λ; the
# boundaries are where λ or the sum crosses a power of two (128, 256, 512).
LONGITUDE_BANDS = [(-180, -152), (-152, -128), (-128, 104), (104, 128), (128, 180)]


def metres(value):
    return f"{value:.2f}"


def zone_table(grid):
    lines = [
        "| Zone | Central meridian | 360 + λ moves λ by up to | Forward median | Forward 90 % "
        "| Forward max | Inverse median | Inverse 90 % | Inverse max |",
        "|---|---|---|---|---|---|---|---|---|",
    ]
    rows = {}
    for zone in np.unique(grid["zone"]).astype(int):
        cells = grid[grid["zone"] == zone]
        forward = stats(cells["forward"])
        inverse = stats(cells["inverse"])
        rows[zone] = (forward, inverse)
        lost = longitude_lost(-central_meridian(zone))
        lines.append(
            f"| {zone} | {meridian_name(zone)} | {degrees_text(lost)} "
            f"| {metres(forward['median'])} | {metres(forward['p90'])} | {metres(forward['max'])} "
            f"| {metres(inverse['median'])} | {metres(inverse['p90'])} | {metres(inverse['max'])} |"
        )
    return "\n".join(lines), rows


def band_table(world):
    lines = [
        "| Longitudes | λ in steps of | 360 + λ in steps of | 360 + λ moves λ by up to "
        "| Share of the world | Forward median | Forward 99 % | Forward max |",
        "|---|---|---|---|---|---|---|---|",
    ]
    for west, east in LONGITUDE_BANDS:
        part = world[(world["longitude_east"] >= west) & (world["longitude_east"] < east)]
        middle = -(west + east) / 2
        s = stats(part["forward"])
        lam = float_step(max(abs(west), abs(east)) - 1e-9)
        lam_text = f"2<sup>−{-int(math.log2(lam))}</sup>°"
        if abs(west) < 64 or abs(east) < 64 or (west < 0 < east):
            lam_text += " or finer"
        total = float_step(360 + middle)
        lines.append(
            f"| {longitude_name(west)} to {longitude_name(east)} | {lam_text} "
            f"| 2<sup>−{-int(math.log2(total))}</sup>° | {degrees_text(longitude_lost(middle))} "
            f"| {100 * len(part) / len(world):.0f} % "
            f"| {metres(s['median'])} | {metres(s['p99'])} | {metres(s['max'])} |"
        )
    return "\n".join(lines)


WORLD_ROWS = [
    ("forward", "Forward", "the program"),
    ("forward_series", "Forward", "the same series in double precision, no 32-bit store"),
    ("forward_float", "Forward", "the exact result rounded to 32 bits"),
    ("inverse", "Inverse", "the program"),
    ("inverse_series", "Inverse", "the same series in double precision, no 32-bit store"),
    ("inverse_float", "Inverse", "the exact result rounded to 32 bits"),
]


def world_table(world):
    lines = [
        "| Direction | Compared with the exact projection | Median | 90 % | 99 % | Max |",
        "|---|---|---|---|---|---|",
    ]
    for column, direction, what in WORLD_ROWS:
        s = stats(world[column])
        lines.append(
            f"| {direction} | {what} | {metres(s['median'])} | {metres(s['p90'])} "
            f"| {metres(s['p99'])} | {metres(s['max'])} |"
        )
    return "\n".join(lines)


def km_per_degree(latitude):
    """Grid kilometres per degree of longitude on the central meridian's scale."""
    phi = np.radians(latitude)
    e2 = 1 - (CLARKE_B / CLARKE_A) ** 2
    nu = CLARKE_A / np.sqrt(1 - e2 * np.sin(phi) ** 2)
    return K0 * nu * np.cos(phi) * math.pi / 180 / 1000


def zone_picture(grid, path):
    cells = grid[grid["zone"] == MAP_ZONE]
    # The tool's cells: 0.2 degree of latitude from 80 S to 84 N, 0.025 across the zone.
    rows, columns = 820, 240
    row = np.clip(np.floor((cells["latitude"] + 80) / 0.2), 0, rows - 1).astype(int)
    column = np.clip(np.floor((cells["east_degrees"] + 3) / 0.025), 0, columns - 1).astype(int)
    cells = cells[np.lexsort((column, row))]
    # Means over blocks of 5 by 5 cells (1 by 0.125 degree): single points are mostly
    # 0 or a whole step of the longitude's rounding, and would show as noise.
    block = 5
    lat_edges = -80 + 0.2 * block * np.arange(rows // block + 1)
    east_edges = -3 + 0.025 * block * np.arange(columns // block + 1)
    # Block corners in grid kilometres: the zone narrows toward the poles.
    x = km_per_degree(lat_edges)[:, None] * east_edges[None, :]
    y = np.repeat(lat_edges[:, None], len(east_edges), axis=1)

    def blocks(values):
        return values.reshape(rows // block, block, columns // block, block).mean(axis=(1, 3))

    panels = [
        ("forward", "Forward: the program"),
        ("inverse", "Inverse: the program"),
        ("forward_series", "Forward: the same series in double"),
    ]
    means = {c: blocks(cells[c]) for c, _ in panels}
    top = math.ceil(max(float(np.max(m)) for m in means.values()) * 4) / 4
    fig, axes = plt.subplots(1, 3, figsize=(12, 6.2), sharey=True, constrained_layout=True)
    for ax, (column, title) in zip(axes, panels):
        mesh = ax.pcolormesh(x, y, means[column], vmin=0, vmax=top, cmap="magma", shading="flat",
                             rasterized=True)
        ax.set_title(title, fontsize=11)
        ax.set_xlabel("distance from the central meridian, km")
        ax.set_xlim(-340, 340)
        ax.set_ylim(-80, 84)
        ax.set_facecolor("#d8d8d8")
        ax.grid(color="white", alpha=0.25, linewidth=0.5)
    axes[0].set_ylabel("latitude, degrees")
    fig.colorbar(mesh, ax=axes, shrink=0.8, label="mean error in blocks of 1° × 0.125°, metres")
    fig.suptitle(f"Error across zone {MAP_ZONE} (central meridian {meridian_name(MAP_ZONE)}), "
                 "Clarke 1866, against an exact transverse Mercator", fontsize=12)
    fig.savefig(path, dpi=110)
    plt.close(fig)


def world_picture(world, by_degree, path):
    fig, (left, right) = plt.subplots(1, 2, figsize=(13, 5.2), constrained_layout=True,
                                      gridspec_kw={"width_ratios": [1.45, 1]})
    # Mean forward error in cells of 3 degrees of longitude by 2 of latitude: a mean,
    # since where the longitude loses 0 or one whole step a median flips between the two.
    lon_edges = np.arange(-180, 181, 3)
    lat_edges = np.arange(-80, 85, 2)
    ix = np.clip(np.digitize(world["longitude_east"], lon_edges) - 1, 0, len(lon_edges) - 2)
    iy = np.clip(np.digitize(world["latitude"], lat_edges) - 1, 0, len(lat_edges) - 2)
    shape = (len(lat_edges) - 1, len(lon_edges) - 1)
    cell = np.ravel_multi_index((iy, ix), shape)
    sums = np.bincount(cell, weights=world["forward"], minlength=shape[0] * shape[1])
    counts = np.bincount(cell, minlength=shape[0] * shape[1])
    with np.errstate(invalid="ignore"):
        means = (sums / counts).reshape(shape)
    mesh = left.pcolormesh(lon_edges, lat_edges, means, vmin=0, cmap="magma", rasterized=True)
    for band in LONGITUDE_BANDS[1:]:
        boundary = band[0]
        left.axvline(boundary, color="#40c0ff", linewidth=0.8, linestyle="--")
        left.text(boundary - 1.5, 82, longitude_name(boundary), color="#40c0ff", fontsize=8.5,
                  rotation=90, ha="right", va="top")
    left.set_xlim(-180, 180)
    left.set_ylim(-80, 84)
    left.set_xticks(np.arange(-180, 181, 60))
    left.set_xlabel("longitude, degrees east")
    left.set_ylabel("latitude, degrees")
    left.set_title("Forward: mean error of the program in 3° × 2° cells", fontsize=11)
    fig.colorbar(mesh, ax=left, shrink=0.85, label="mean error, metres")

    curves = [
        (world["forward"], "forward, the program", "#c03030", "-"),
        (world["inverse"], "inverse, the program", "#3060c0", "-"),
        (world["forward_series"], "forward, same series in double", "#c03030", ":"),
        (world["inverse_series"], "inverse, same series in double", "#3060c0", ":"),
        (world["forward_float"], "forward, exact rounded to 32 bits", "#808080", "-."),
        (by_degree["forward_unrounded"], "forward, in the survey's terms (see text)", "#208020",
         "--"),
    ]
    for values, label, colour, style in curves:
        v = np.sort(values)
        fraction = np.arange(1, len(v) + 1) / len(v)
        keep = np.unique(np.linspace(0, len(v) - 1, 2000).astype(int))
        right.plot(v[keep], fraction[keep], style, color=colour, label=label, linewidth=1.4)
    right.set_xlim(0, 4.5)
    right.set_ylim(0, 1.005)
    right.set_xlabel("error, metres")
    right.set_ylabel("fraction of the world's points with a smaller error")
    right.set_title("Distribution over the world, 80° S to 84° N", fontsize=11)
    right.grid(alpha=0.3)
    right.legend(loc="lower right", fontsize=8.5)
    fig.savefig(path, dpi=110)
    plt.close(fig)


def summary_table(grid, world):
    """The table that the README and the manual pages carry, in metres."""
    cells = grid[grid["zone"] == MAP_ZONE]
    zone = f"within zone {MAP_ZONE} ({meridian_name(MAP_ZONE)})"
    rows = [
        ("Forward (latitude, longitude to U.T.M.), over the world", world["forward"]),
        ("Inverse (U.T.M. to latitude, longitude), over the world", world["inverse"]),
        (f"Forward, {zone}", cells["forward"]),
        (f"Inverse, {zone}", cells["inverse"]),
    ]
    lines = ["| Error in metres | Median | 99 % | Sample max |", "|---|---|---|---|"]
    for label, values in rows:
        s = stats(values)
        lines.append(f"| {label} | {metres(s['median'])} | {metres(s['p99'])} | {metres(s['max'])} |")
    series = max(float(np.max(world["forward_series"])), float(np.max(world["inverse_series"])))
    lines += ["", f"The samples: {len(world):,} points at random over the world, {len(cells):,} across zone",
              f"{MAP_ZONE}. Their largest errors are not bounds: a point outside the sample can be worse.",
              "Mostly from the 32-bit stores: the same series in double precision is off by",
              f"{metres(series)} m at most in the sample."]
    return "\n".join(lines)


README_START = "<!-- accuracy summary: written by tools/accuracy/regenerate -->"
README_END = "<!-- end of accuracy summary -->"


def update_readme(path, grid, world):
    """Rewrites the summary between the README's two markers, if it has them."""
    text = path.read_text(encoding="utf-8")
    start = text.find(README_START)
    end = text.find(README_END)
    if start < 0 or end < start:
        return
    head = text[: start + len(README_START)]
    path.write_text(head + "\n" + summary_table(grid, world) + "\n" + text[end:], encoding="utf-8")


def report(grid, world, by_degree):
    zone_lines, zone_rows = zone_table(grid)
    forward = stats(world["forward"])
    inverse = stats(world["inverse"])
    survey_terms = stats(by_degree["forward_unrounded"])
    by_degree_forward = stats(by_degree["forward"])
    agreement = max(abs(survey_terms[k] / SURVEY_WORLD[k] - 1) for k in SURVEY_WORLD)
    series = stats(world["forward_series"])
    inverse_series = stats(world["inverse_series"])
    forward_float = stats(world["forward_float"])
    inverse_float = stats(world["inverse_float"])
    northing = stats(np.abs(world["forward_northing"]))

    # The method's own error, apart from the stores: on the central meridian it is the
    # meridian arc's, at the equator the series' cut-off terms.
    cells = grid[grid["zone"] == MAP_ZONE]
    meridian = cells[np.abs(cells["east_degrees"]) < 0.025]
    arc_at_84 = float(np.max(meridian[meridian["latitude"] > 83]["forward_series"]))
    equator_edge = cells[(np.abs(cells["latitude"]) < 1) & (np.abs(cells["east_degrees"]) > 2.95)]
    edge_at_equator = float(np.median(equator_edge["forward_series"]))

    z4, z18, z50, z55 = (zone_rows[z] for z in (4, 18, 50, 55))
    inverse_medians = [r[1]["median"] for r in zone_rows.values()]
    inverse_maxima = [r[1]["max"] for r in zone_rows.values()]
    return f"""# Accuracy

`mapconv` reproduces the numbers of a legacy method exactly, and those numbers are not
exact: a transverse Mercator series cut off after a few terms, evaluated with every stored
quantity rounded to a 32-bit float. This page measures how far they are from an exact
transverse Mercator on the same ellipsoid: Clarke 1866 (a = 6378206.4 m, b = 6356583.8 m),
k0 = 0.9996, false easting 500000 m and no false northing, so that southern northings are
negative as the program gives them. The truth is GeographicLib's `TransverseMercatorExact`,
good to nanometres. For surveying to better than a metre or two, use PROJ or GeographicLib.

All figures are in metres. The forward error is the grid distance between the program's
northing and easting and the exact projection of the same 32-bit latitude and longitude.
The inverse error is the distance on the ellipsoid between the program's latitude and
longitude and the exact inverse of the same 32-bit northing and easting (the exact grid
coordinates of a random point, rounded to 32 bits). These are the errors of the 32-bit
values that the geodesy returns. The screen's results row shows less: northing and
easting cut to whole metres (up to 1 m more), latitude and longitude to a tenth of a
minute (up to about 93 m).

## Summary

{summary_table(grid, world)}

To regenerate this page and its pictures (the command builds the tool, installs what it
needs as the other scripts do, and takes about half a minute on 8 cores):

    tools/accuracy/regenerate

## Within a zone

One point at random in each cell of 0.2° of latitude by 0.025° of longitude, from 80° S
to 84° N across the whole width of the zone, {len(cells):,} points a zone. The zones stand
for the ways in which storing 360 + λ (λ west positive) rounds the longitude, which
decides the forward error more than anything else (see below).

{zone_lines}

![Error across zone {MAP_ZONE}, forward and inverse, and the same series in double precision](accuracy-zone.png)

## Over the world

{len(world):,} points at random, uniform by area between 80° S and 84° N, where U.T.M. is
used.

{world_table(world)}

By longitude:

{band_table(world)}

![Mean error over the world, and the distribution of the errors](accuracy-world.png)

## Where the error comes from

- **The longitude.** The program adds 360 to the longitude and stores the sum as a 32-bit
  float, which keeps the longitude only to the spacing of floats near 360 + λ: where that
  is coarser than the longitude's own spacing, the longitude moves by up to half of it,
  which is up to 3.40 m of easting at the equator west of 152° W, 1.70 m from there to
  104° E and 0.85 m on to 128° E, less by cos φ toward the poles. From 128° E to 180° the
  longitude is as coarse as the sum and nothing is lost. This is most of the forward error;
  the world map shows the bands.
- **Stores near ten million.** 32-bit floats from 4.2 to 8.4 million lie 0.5 apart,
  larger ones 1 apart, and a store is off by up to half of that. The meridian arc is
  stored twice on its way and the northing twice more, so at high latitudes the northing
  alone is off by up to {metres(northing['max'])} m.
- **Latitudes in 32 bits.** The inverse stores the footpoint latitude, its first estimate
  and the result as 32-bit degrees, in steps of 2<sup>−17</sup>° (0.85 m of latitude)
  above 64°, of 2<sup>−18</sup>° from 32° to 64° and finer below, each store off by up to
  half a step: the bands at 32° and 64° in the zone's inverse map.
- **The results themselves.** Even the exact value rounded to 32 bits is off by up to
  {metres(forward_float['max'])} m forward and {metres(inverse_float['max'])} m inverse (the rows "the exact result rounded to 32 bits").
- **The method.** In double precision with no 32-bit store, the same series and constants
  are off by at most {metres(series['max'])} m forward and {metres(inverse_series['max'])} m inverse. The first
  coefficient of the meridian arc, 111132.086 m a degree, is 3.4 mm short of Clarke 1866's
  111132.0894, so northings fall short by 3.4 mm a degree of latitude ({metres(arc_at_84)} m at
  84°); the terms left out of the series add about {metres(edge_at_equator)} m at the edge of a zone on
  the equator.

## Against the survey

A survey of the method on this ellipsoid gives, within a zone, {SURVEY_ZONE}; over the
world a median of {SURVEY_WORLD['median']} m, a 99th percentile of {SURVEY_WORLD['p99']} m and a maximum of
{SURVEY_WORLD['max']} m.

| Over the world, forward | Median | 99 % | Max |
|---|---|---|---|
| The survey | {SURVEY_WORLD['median']:.2f} | {SURVEY_WORLD['p99']:.2f} | {SURVEY_WORLD['max']:.2f} |
| Uniform in degrees, from the point before its 32-bit rounding | {metres(survey_terms['median'])} | {metres(survey_terms['p99'])} | {metres(survey_terms['max'])} |
| Uniform in degrees, from the 32-bit input | {metres(by_degree_forward['median'])} | {metres(by_degree_forward['p99'])} | {metres(by_degree_forward['max'])} |
| Uniform by area, from the 32-bit input (the figures above) | {metres(forward['median'])} | {metres(forward['p99'])} | {metres(forward['max'])} |

The survey's world figures come back, to within {math.ceil(100 * agreement)} %, when the points are uniform
in latitude and longitude (not by area) and the error is measured from the point before
it is rounded to the 32-bit input, so that the input's own rounding counts too
({len(by_degree):,} points, 80° S to 84° N). Its maximum needs that: west of 152° W the
input's rounding (up to 2<sup>−17</sup>° of longitude) and that of 360 + λ (up to
2<sup>−15</sup>°) together reach 4.24 m of easting at the equator, while from the 32-bit
input itself no point of the sample is off by more than {metres(forward['max'])} m. Uniform by area, the low latitudes
weigh more, where the longitude's rounding costs most, and the 99th percentile rises to
{metres(forward['p99'])} m.

Within a zone (the largest errors of its sample) the survey's figures come closest to the inverse (median
{metres(min(inverse_medians))} to {metres(max(inverse_medians))} m, at most {metres(max(inverse_maxima))} m) and to the forward direction in
zones east of 104° E (zone 50: median {metres(z50[0]['median'])} m, at most {metres(z50[0]['max'])} m; zone 55: median
{metres(z55[0]['median'])} m, at most {metres(z55[0]['max'])} m, the largest errors there being northings near the
poles). The forward direction is worse elsewhere, from the rounding of 360 + λ: median
{metres(z18[0]['median'])} m and at most {metres(z18[0]['max'])} m in zone 18, median {metres(z4[0]['median'])} m and at most
{metres(z4[0]['max'])} m in zone 4, west of 152° W.

## How it is measured

`tools/accuracy/accuracy.cpp` (built by CMake where GeographicLib, CLI11 and oneTBB are
installed; not part of the tests) runs the program's own `mapconv::geodesy::geographic_to_utm` and
`mapconv::geodesy::utm_to_geographic` beside `GeographicLib::TransverseMercatorExact` and
`GeographicLib::Geodesic`, and writes a CSV row a point: for the grid over four zones and
for two world samples, one by area and one uniform in degrees (seed 1866).
`tools/accuracy/report.py` reads them and writes this page and its pictures. The random
points are doubles: the forward direction takes them rounded to 32 bits, the inverse
their exact grid coordinates rounded to 32 bits.
"""


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("data", type=Path, help="folder with the tool's CSV files")
    parser.add_argument("docs", type=Path, help="folder for accuracy.md and the pictures")
    parser.add_argument("--readme", type=Path, help="README whose summary table to rewrite")
    args = parser.parse_args()
    grid = load(args.data / "zone-grid.csv")
    world = load(args.data / "world.csv")
    by_degree = load(args.data / "world-by-degree.csv")
    args.docs.mkdir(parents=True, exist_ok=True)
    zone_picture(grid, args.docs / "accuracy-zone.png")
    world_picture(world, by_degree, args.docs / "accuracy-world.png")
    (args.docs / "accuracy.md").write_text(report(grid, world, by_degree), encoding="utf-8")
    if args.readme:
        update_readme(args.readme, grid, world)


if __name__ == "__main__":
    main()
