"""Points per second through mapconv's ufuncs, beside the functions before them
(mapconv._legacy, in the build tree) and pyproj on the same points.

All run on one core in this process, on points of U.T.M. zone 18 (pyproj's transformer
is one zone's projection; mapconv finds the zone itself). pyproj gets float64 arrays, its
own type, with longitudes east-positive; mapconv gets the same points as float32 (read in
place) and as float64 (rounded to float32 first), and a broadcast scalar easting. Prints
figures, asserts nothing beyond the ufuncs' bits being the old functions'.

    PYTHONPATH=build/bench/python /usr/bin/python3 bench/python/numpy_bench.py [points]
"""
import sys
import time

import numpy as np
import pyproj

import mapconv
import mapconv._legacy as legacy


def best_rate(call, points, repeats=3):
    best = float("inf")
    for _ in range(repeats):
        start = time.perf_counter()
        call()
        best = min(best, time.perf_counter() - start)
    return points / best


def main():
    n = int(float(sys.argv[1])) if len(sys.argv) > 1 else 10**7
    rng = np.random.default_rng(1)
    lat64 = rng.uniform(0, 84, n)
    lon64 = rng.uniform(72.001, 77.999, n)    # degrees west: zone 18, off its boundaries
    east64 = -lon64
    lat32, lon32 = lat64.astype(np.float32), lon64.astype(np.float32)

    geographic = pyproj.CRS("+proj=longlat +ellps=clrk66 +no_defs")
    utm = pyproj.CRS("+proj=utm +zone=18 +ellps=clrk66 +no_defs")
    proj = pyproj.Transformer.from_crs(geographic, utm, always_xy=True)

    zone, northing, easting = mapconv.geographic_to_utm(lat32, lon32)
    north64, east_m64 = northing.astype(np.float64), easting.astype(np.float64)
    x, y = proj.transform(east64, lat64)
    print(f"{n} points, zone 18, latitudes 0 to 84 N; mapconv {mapconv.__version__}, "
          f"pyproj {pyproj.__version__} (PROJ {pyproj.proj_version_str})")
    print(f"largest difference from PROJ's transverse Mercator: "
          f"{np.max(np.hypot(x - easting, y - northing)):.3f} m")

    inverse = pyproj.enums.TransformDirection.INVERSE
    rows = [("geographic -> U.T.M.", "pyproj float64", lambda: proj.transform(east64, lat64)),
            ("U.T.M. -> geographic", "pyproj float64",
             lambda: proj.transform(east_m64, north64, direction=inverse))]
    for module, label in ((mapconv, "ufunc"), (legacy, "before")):
        rows += [
            ("geographic -> U.T.M.", f"{label} float32",
             lambda m=module: m.geographic_to_utm(lat32, lon32)),
            ("geographic -> U.T.M.", f"{label} float64",
             lambda m=module: m.geographic_to_utm(lat64, lon64)),
            ("U.T.M. -> geographic", f"{label} float32",
             lambda m=module: m.utm_to_geographic(zone, northing, easting)),
            ("U.T.M. -> geographic", f"{label} float64",
             lambda m=module: m.utm_to_geographic(zone, north64, east_m64)),
            ("U.T.M. -> geographic", f"{label} scalar E",
             lambda m=module: m.utm_to_geographic(zone, northing, np.float32(500000))),
        ]
    for a, b in zip(mapconv.geographic_to_utm(lat64, lon64),
                    legacy.geographic_to_utm(lat64, lon64)):
        assert np.array_equal(a.view(np.uint32), b.view(np.uint32))
    rates = {}
    print(f"{'direction':22} {'function':17} {'points/s':>12}  vs pyproj  ufunc vs before")
    for direction, name, call in rows:
        rates[direction, name] = best_rate(call, n)
    for direction, name, _ in sorted(rows, key=lambda r: r[0]):
        ratio = rates[direction, name] / rates[direction, "pyproj float64"]
        gain = ""
        if name.startswith("ufunc"):
            before = rates[direction, name.replace("ufunc", "before")]
            gain = f"{(rates[direction, name] / before - 1) * 100:+6.1f} %"
        print(f"{direction:22} {name:17} {rates[direction, name]:12.4g}  {ratio:6.2f}x  {gain:>12}")


if __name__ == "__main__":
    main()
