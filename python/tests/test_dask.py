"""mapconv.dask: columns and arrays built lazily, the same bits as one process, on a
cluster of worker processes too, and after one of them dies."""
import logging
import os
import signal
import time
from pathlib import Path

import dask
import dask.array as da
import dask.dataframe as dd
import numpy as np
import pandas as pd
import pytest

import mapconv
import mapconv.dask
from exact import assert_same_bits


def frame(n, seed=3):
    rng = np.random.default_rng(seed)
    return pd.DataFrame({"id": np.arange(n), "lat": rng.uniform(-80, 84, n),
                         "lon": rng.uniform(-180, 180, n)},
                        index=pd.RangeIndex(1000, 1000 + n))


def test_frames_get_columns_of_the_stored_types_without_early_computing():
    points = frame(1000)
    calls = []

    def part(i):
        calls.append(i)
        return points.iloc[i * 250:(i + 1) * 250]
    lazy = dd.from_delayed([dask.delayed(part)(i) for i in range(4)], meta=points.iloc[:0])
    utm = mapconv.dask.geographic_to_utm(lazy)
    back = mapconv.dask.utm_to_geographic(utm, latitude="lat2", longitude="lon2")
    assert calls == []
    assert list(back.columns) == ["id", "lat", "lon", "zone", "northing", "easting",
                                  "lat2", "lon2"]
    assert list(back.dtypes[3:]) == [np.int32, np.float32, np.float32, np.float32, np.float32]
    result = back.compute(scheduler="synchronous")
    assert sorted(calls) == [0, 1, 2, 3]
    assert result.index.equals(points.index)
    zone, northing, easting = mapconv.geographic_to_utm(points["lat"], points["lon"])
    assert_same_bits(result["zone"].to_numpy(), zone, "zone")
    assert_same_bits(result["northing"].to_numpy(), northing, "northing")
    assert_same_bits(result["easting"].to_numpy(), easting, "easting")
    latitude, longitude = mapconv.utm_to_geographic(zone, northing, easting)
    assert_same_bits(result["lat2"].to_numpy(), latitude, "latitude")
    assert_same_bits(result["lon2"].to_numpy(), longitude, "longitude")


def test_frames_with_other_column_names_and_missing_values():
    points = pd.DataFrame({"φ": pd.array([45.5, None, -33.9], dtype="Float64"),
                           "λ": [75.5, 75.5, -18.4]})
    utm = mapconv.dask.geographic_to_utm(dd.from_pandas(points, npartitions=2),
                                         latitude="φ", longitude="λ", zone=0,
                                         northing="N", easting="E").compute()
    assert list(utm.columns) == ["φ", "λ", 0, "N", "E"]
    # A missing latitude is a missing point: nullable results, missing there, as the
    # ufuncs give them on the pandas array outside Dask.
    assert [str(utm[c].dtype) for c in (0, "N", "E")] == ["Int32", "Float32", "Float32"]
    assert utm[0].isna().tolist() == [False, True, False]
    assert utm[0][0] == 18 and utm[0][2] == 34
    assert utm["N"][0] == np.float32(5038400.5) and utm["N"].isna()[1]
    with pytest.raises(KeyError):
        mapconv.dask.geographic_to_utm(dd.from_pandas(points, npartitions=2))
    with pytest.raises(TypeError):
        mapconv.dask.geographic_to_utm(points)
    with pytest.raises(TypeError, match="_arrays"):
        mapconv.dask.geographic_to_utm(da.zeros(3), da.zeros(3))


def test_nullable_zones_give_the_same_missing_points_in_numpy_and_dask():
    points = pd.DataFrame({"zone": pd.array([18, None, 13, None], dtype="Int32"),
                           "northing": [5038400.5, 5e6, 4427547.5, np.nan],
                           "easting": pd.array([460935.4375, 5e5, 5e5, 5e5], dtype="Float64")})
    lazy = mapconv.dask.utm_to_geographic(dd.from_pandas(points, npartitions=3))
    assert [str(t) for t in lazy.dtypes[3:]] == ["Float32", "Float32"]
    frame = lazy.compute(scheduler="synchronous")
    lat, lon = mapconv.utm_to_geographic(points["zone"].array, points["northing"].to_numpy(),
                                         points["easting"].array)
    for name, values in (("lat", lat), ("lon", lon)):
        assert frame[name].isna().tolist() == [False, True, False, True], name
        assert frame[name].array.equals(values), name


def counted_tasks(collections, prefix):
    """Runs the collections on this thread; how many tasks of the named layer ran."""
    from dask.callbacks import Callback
    keys = []

    class Count(Callback):
        def _pretask(self, key, dsk, state):
            keys.append(key[0] if isinstance(key, tuple) else key)
    with Count():
        computed = dask.compute(*collections, scheduler="synchronous")
    return computed, sum(1 for k in keys if k.rsplit("-", 1)[0] == prefix)


def test_arrays_broadcast_block_by_block():
    rng = np.random.default_rng(5)
    lat = rng.uniform(-80, 84, (60, 1)).astype(np.float32)
    lon = rng.uniform(-180, 180, (1, 50))
    outputs = mapconv.dask.geographic_to_utm_arrays(da.from_array(lat, chunks=(7, 1)),
                                                    da.from_array(lon, chunks=(1, 13)))
    assert [o.dtype for o in outputs] == [np.int32, np.float32, np.float32]
    assert all(o.shape == (60, 50) for o in outputs)
    computed, calls = counted_tasks(outputs, "geographic_to_utm")
    assert calls == outputs[0].npartitions == 9 * 4  # once a block for all three
    for name, got, want in zip(("zone", "northing", "easting"), computed,
                               mapconv.geographic_to_utm(lat, lon)):
        assert_same_bits(got, want, name)
    back = mapconv.dask.utm_to_geographic_arrays(*outputs)
    for name, got, want in zip(("latitude", "longitude"),
                               dask.compute(*back, scheduler="synchronous"),
                               mapconv.utm_to_geographic(*computed)):
        assert_same_bits(got, want, name)
    zone, northing, easting = dask.compute(*mapconv.dask.geographic_to_utm_arrays(
        da.from_array(np.float32(45.5)), 75.5), scheduler="synchronous")
    assert (zone, northing, easting) == (18, np.float32(5038400.5), np.float32(460935.4375))


# On a cluster of two worker processes.

POINTS = 1_000_000
PARTITIONS = 16


@pytest.fixture(scope="module")
def client(tmp_path_factory):
    from distributed import Client, LocalCluster
    cluster = LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                           dashboard_address=None, silence_logs=logging.CRITICAL,
                           local_directory=str(tmp_path_factory.mktemp("dask")))
    with cluster, Client(cluster) as client:
        yield client


@pytest.fixture(scope="module")
def points():
    return frame(POINTS, seed=11)


@pytest.fixture(scope="module")
def single_process(points):
    zone, northing, easting = mapconv.geographic_to_utm(points["lat"], points["lon"])
    latitude, longitude = mapconv.utm_to_geographic(zone, northing, easting)
    return {"zone": zone, "northing": northing, "easting": easting,
            "lat2": latitude, "lon2": longitude}


def both_ways(collection):
    utm = mapconv.dask.geographic_to_utm(collection)
    return mapconv.dask.utm_to_geographic(utm, latitude="lat2", longitude="lon2")


def assert_as_single_process(result, single_process):
    assert len(result) == POINTS
    assert result["id"].tolist() == list(range(POINTS))
    for name, expected in single_process.items():
        assert_same_bits(result[name].to_numpy(), expected, name)


@pytest.mark.cluster
def test_cluster_gives_the_single_process_bits_both_ways(client, points, single_process):
    frame_result = client.compute(both_ways(dd.from_pandas(points, npartitions=PARTITIONS)))
    lat = da.from_array(points["lat"].to_numpy(), chunks=POINTS // PARTITIONS)
    lon = da.from_array(points["lon"].to_numpy(), chunks=POINTS // PARTITIONS)
    utm = mapconv.geographic_to_utm(lat, lon)  # the ufuncs, sent to the workers
    arrays = client.compute([*utm, *mapconv.utm_to_geographic(*utm)])
    assert_as_single_process(frame_result.result(), single_process)
    for name, future in zip(single_process, arrays):
        assert_same_bits(future.result(), single_process[name], name)


@pytest.mark.cluster
def test_cluster_result_is_complete_after_a_worker_is_killed(client, points, single_process):
    def slow(part):
        time.sleep(0.3)  # long enough a partition that the kill lands mid-computation
        return part
    partitions = dd.from_pandas(points, npartitions=PARTITIONS)
    result = both_ways(partitions.map_partitions(slow, meta=partitions._meta))
    output = result._name
    future = client.compute(result)

    def finished(dask_scheduler):
        from dask.utils import key_split
        held = {}
        for task in dask_scheduler.tasks.values():
            if task.state == "memory" and key_split(task.key) == key_split(output):
                for worker in task.who_has:
                    held[worker.address] = held.get(worker.address, 0) + 1
        return held

    def times_computed(dask_scheduler):
        from dask.utils import key_split
        return sum(1 for key, _, finish, *_ in dask_scheduler.transition_log
                   if finish == "memory" and key_split(key) == key_split(output))

    deadline = time.monotonic() + 120
    while sum((held := client.run_on_scheduler(finished)).values()) < 4:
        assert time.monotonic() < deadline, "the cluster finished no partitions in time"
        time.sleep(0.05)
    victim = max(held, key=held.get)
    pid = client.run(os.getpid)[victim]
    assert not future.done()
    os.kill(pid, signal.SIGKILL)
    assert_as_single_process(future.result(timeout=300), single_process)
    # The partitions held by the dead worker were computed again.
    assert client.run_on_scheduler(times_computed) >= PARTITIONS + held[victim]
    client.wait_for_workers(2, timeout=60)
    assert pid not in client.run(os.getpid).values()


@pytest.mark.cluster
def test_readme_example_runs_as_a_script(tmp_path):
    # The README's example, saved as a script as a user would: Client() starts worker
    # processes that import the script again, and it has to end, with the right numbers.
    import re
    import subprocess
    import sys
    readme = (Path(__file__).resolve().parents[2] / "README.md").read_text()
    blocks = re.findall(r"```python\n(.*?)```", readme, re.S)
    script = next(b for b in blocks if "Client()" in b)
    script = script.replace("Client()", "Client(n_workers=2, threads_per_worker=1, "
                                        "dashboard_address=None)")
    (tmp_path / "example.py").write_text(script)
    points = frame(400, seed=8)
    for i in range(2):
        points.iloc[i * 200:(i + 1) * 200].to_csv(tmp_path / f"points-{i}.csv", index=False)
    subprocess.run([sys.executable, "example.py"], cwd=tmp_path, check=True, timeout=120,
                   env={**os.environ, "PYTHONPATH": os.path.dirname(mapconv.__path__[0])})
    written = pd.concat(pd.read_csv(tmp_path / f"utm-{i}.csv") for i in range(2))
    zone, northing, easting = mapconv.geographic_to_utm(points["lat"], points["lon"])
    assert_same_bits(written["zone"].to_numpy(np.int32), zone.to_numpy(), "zone")
    assert_same_bits(written["northing"].to_numpy(np.float32), northing.to_numpy(), "northing")
