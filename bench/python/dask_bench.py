"""Points per second of the ufuncs on Dask Arrays (mapconv.dask imported) on a LocalCluster
of 1, 2 and 4 worker processes.

The points are made and kept on the workers first, so the time is that of the
conversion and of the scheduler, not of sending data. Both directions, one chunk per
task; each cluster size runs three times on new points and the best is kept. Prints figures, asserts
nothing.

    PYTHONPATH=build/bench/python /usr/bin/python3 bench/python/dask_bench.py [points] [chunks]
"""
import logging
import sys
import tempfile
import time

import dask.array as da
import numpy as np
from distributed import Client, LocalCluster, wait

import mapconv
import mapconv.dask


def points_on_workers(client, n, step, seed):
    # New points each time: the same keys would find the last results still there.
    rng = da.random.RandomState(seed)
    lat = rng.uniform(-80, 84, n, chunks=step).astype(np.float32)
    lon = rng.uniform(-180, 180, n, chunks=step).astype(np.float32)
    lat, lon = client.persist([lat, lon])
    wait([lat, lon])
    return lat, lon


def timed(client, outputs):
    start = time.perf_counter()
    persisted = client.persist(list(outputs))
    wait(persisted)
    return time.perf_counter() - start, persisted


def main():
    n = int(float(sys.argv[1])) if len(sys.argv) > 1 else 10**7
    chunks = int(sys.argv[2]) if len(sys.argv) > 2 else 64
    single = {}
    lat = np.random.default_rng(1).uniform(-80, 84, n).astype(np.float32)
    lon = np.random.default_rng(2).uniform(-180, 180, n).astype(np.float32)
    start = time.perf_counter()
    zone, northing, easting = mapconv.geographic_to_utm(lat, lon)
    single["forward"] = n / (time.perf_counter() - start)
    start = time.perf_counter()
    mapconv.utm_to_geographic(zone, northing, easting)
    single["inverse"] = n / (time.perf_counter() - start)
    del lat, lon, zone, northing, easting

    print(f"{n} points in {chunks} chunks; one process without Dask: "
          f"forward {single['forward']:.4g}/s, inverse {single['inverse']:.4g}/s")
    print(f"{'workers':>7} {'forward/s':>11} {'inverse/s':>11} {'speed-up':>9}")
    base = None
    for workers in (1, 2, 4):
        with tempfile.TemporaryDirectory() as scratch, \
                LocalCluster(n_workers=workers, threads_per_worker=1, processes=True,
                             dashboard_address=None, silence_logs=logging.ERROR,
                             local_directory=scratch) as cluster, \
                Client(cluster) as client:
            step = -(-n // chunks)
            client.run(lambda: __import__("mapconv.dask") and None)  # imported before timing
            forward = inverse = float("inf")
            for seed in range(3):
                lat, lon = points_on_workers(client, n, step, seed)
                took, utm = timed(client, mapconv.geographic_to_utm(lat, lon))
                forward = min(forward, took)
                took, _ = timed(client, mapconv.utm_to_geographic(*utm))
                inverse = min(inverse, took)
                del lat, lon, utm, _
            rates = n / forward, n / inverse
            base = base or rates
            print(f"{workers:7} {rates[0]:11.4g} {rates[1]:11.4g} "
                  f"{rates[0] / base[0]:5.2f}/{rates[1] / base[1]:.2f}")


if __name__ == "__main__":
    main()
