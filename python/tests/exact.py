"""Expected values are compared as float32 bit patterns, sign of zero and NaN included."""
import numpy as np


def f32(value):
    """A tabulated decimal that must be exactly a float32: a typo fails instead of rounding."""
    stored = np.float32(value)
    assert float(stored) == value or np.isnan(value), f"{value!r} is not a float32 value"
    return stored


def bits(values):
    return np.asarray(values, dtype=np.float32).view(np.uint32)


def assert_same_bits(actual, expected, context=""):
    actual = np.asarray(actual)
    expected = np.asarray(expected)
    assert actual.dtype == expected.dtype, f"{context}: dtype {actual.dtype} != {expected.dtype}"
    assert actual.shape == expected.shape, f"{context}: shape {actual.shape} != {expected.shape}"
    if actual.dtype == np.float32:
        actual, expected = actual.view(np.uint32), expected.view(np.uint32)
    mismatch = np.flatnonzero(actual != expected)
    assert mismatch.size == 0, (
        f"{context}: {mismatch.size} elements differ, first at {mismatch[0]}: "
        f"{actual.flat[mismatch[0]]!r} != {expected.flat[mismatch[0]]!r}")
