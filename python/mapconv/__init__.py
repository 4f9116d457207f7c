from mapconv._core import (
    __doc__,
    __version__,
    degrees_minutes_to_degrees,
    degrees_to_degrees_minutes,
    geographic_to_utm,
    meridian_arc,
    results_row,
    results_rows,
    utm_to_geographic,
)

__all__ = [
    "__version__",
    "degrees_minutes_to_degrees",
    "degrees_to_degrees_minutes",
    "geographic_to_utm",
    "meridian_arc",
    "results_row",
    "results_rows",
    "utm_to_geographic",
]
