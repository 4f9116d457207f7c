"""CSV and JSON Lines of mapconv-batch, read back by Python's own parsers, give the exact
32-bit values: the tabulated results of the geodesy, the same bits in both formats, and
texts that mapconv reads back to the same stored values.

Usage: batch_roundtrip.py MAPCONV_BATCH
"""
import csv
import io
import json
import random
import struct
import subprocess
import sys

BATCH = sys.argv[1]
FLOATS = ["northing", "easting", "latitude", "longitude", "latitude_minutes", "longitude_minutes"]
INTEGERS = ["zone", "latitude_degrees", "longitude_degrees"]


def bits(x):
    """The 32-bit float nearest to x, as its bits."""
    return struct.unpack("<I", struct.pack("<f", x))[0]


def run(form, output, text):
    done = subprocess.run([BATCH, "-f", form, "-o", output], input=text.encode(),
                          capture_output=True, check=False)
    assert done.returncode in (0, 1), done.stderr
    return done.stdout.decode()


def csv_records(text):
    return list(csv.DictReader(io.StringIO(text, newline="")))


def json_records(text):
    return [json.loads(line) for line in text.splitlines()]


def check(condition, message):
    if not condition:
        print("FAIL:", message)
        sys.exit(1)


# The tabulated forward conversions of the geodesy, exact 32-bit values.
WORKED = [
    ("40", "105", 13, 4427547.5, 500000.0),
    ("45.5", "75.5", 18, 5038400.5, 460935.4375),
    ("0.5", "179", 1, 55295.4140625, 277410.5625),
    ("-33.9", "-18.4", 34, -3753918.0, 259577.25),
    ("52", "-1", 31, 5762708.0, 362700.9375),
    ("45", "102", 14, 4987112.0, 263546.9375),
    ("45", "-180", 61, 4987112.0, 263546.9375),
]
CARRIED = ['id-1, "quoted"', "Zürich ∞", "tab\there", ""]

lines = "".join("%s %s %s\n" % (lat, lon, CARRIED[i % len(CARRIED)])
                for i, (lat, lon, *_rest) in enumerate(WORKED))
for records in (csv_records(run("degrees", "csv", lines)), json_records(run("degrees", "jsonl", lines))):
    check(len(records) == len(WORKED), "one record a line")
    for i, (record, (lat, lon, zone, northing, easting)) in enumerate(zip(records, WORKED)):
        check(int(record["zone"]) == zone, "zone of %s %s" % (lat, lon))
        check(bits(float(record["northing"])) == bits(northing), "northing of %s %s" % (lat, lon))
        check(bits(float(record["easting"])) == bits(easting), "easting of %s %s" % (lat, lon))
        check(bits(float(record["latitude"])) == bits(float(lat)), "latitude %s" % lat)
        check(record["carried"] == CARRIED[i % len(CARRIED)], "carried %r" % record["carried"])

# Many points of every form, rejected lines among them: CSV and JSON Lines agree bit for bit.
rng = random.Random(8)
generated = {
    "degrees": lambda: "%.7g %.7g" % (rng.uniform(-91, 91), rng.uniform(-200, 181)),
    "minutes": lambda: "%d %.5g %d %.5g" % (rng.randint(-91, 91), rng.uniform(-70, 70),
                                            rng.randint(-181, 181), rng.uniform(-70, 70)),
    "utm": lambda: "%d %.9g %.9g" % (rng.randint(-1, 62), rng.uniform(-1e7, 1e7),
                                     rng.uniform(-1e6, 2e6)),
}
for form, point in generated.items():
    text = "".join(point() + (" n%d\n" % i if i % 3 else "\n") for i in range(3000))
    text += "4x.5 1 2 3\n"
    from_csv = csv_records(run(form, "csv", text))
    from_json = json_records(run(form, "jsonl", text))
    check(len(from_csv) == len(from_json) == 3001, form + ": a record for every line")
    rejected = 0
    for c, j in zip(from_csv, from_json):
        check(int(c["line"]) == j["line"], form + ": line numbers")
        check(c["file"] == j["file"] == "-", form + ": standard input named -")
        check(c["carried"] == j["carried"], form + ": carried fields")
        if "error" in j:
            rejected += 1
            check(c["error"] == j["error"] and c["zone"] == "", form + ": error records")
            continue
        for name in INTEGERS:
            check(int(c[name]) == j[name], "%s: %s" % (form, name))
        for name in FLOATS:
            shown = j[name]
            if shown is None:  # not a number: JSON has no word for it
                check(c[name] in ("nan", "inf", "-inf"), "%s: %s %s" % (form, name, c[name]))
                continue
            check(bits(float(c[name])) == bits(shown), "%s: %s %s %s" % (form, name, c[name], shown))
    check(rejected > 0 and from_csv[-1]["error"].startswith("F610"), form + ": rejections")

    # The stored values' texts, typed again, are stored as the same 32-bit values.
    if form == "degrees":
        accepted = [c for c in from_csv if c["error"] == ""]
        again = csv_records(run(form, "csv", "".join("%s,%s\n" % (c["latitude"], c["longitude"])
                                                    for c in accepted)))
        for first, second in zip(accepted, again):
            for name in ("latitude", "longitude", "northing", "easting"):
                check(first[name] == second[name], "typed again: %s %s" % (name, first[name]))

print("batch_roundtrip: CSV and JSON Lines read back to the same 32-bit values")
