// How far the program's numbers are from an exact transverse Mercator on the same
// ellipsoid. Writes two CSV files of errors in metres: a grid over four zones and a
// random sample of the world. report.py turns them into the tables and pictures.
//
// Every point is measured three ways, forward (latitude and longitude to U.T.M.) and
// inverse (U.T.M. to latitude and longitude):
//   legacy  the program's own results, 32-bit stores and all;
//   series  the same series and constants in double precision, with no 32-bit store:
//           what the method gives when the arithmetic is not in the way;
//   float   the exact result rounded to 32 bits: no 32-bit result can do better.
// The forward direction is also measured from the point before its rounding to the
// 32-bit input, so that the input's own rounding counts ("unrounded").
// The truth is GeographicLib's TransverseMercatorExact, good to nanometres.

#include <GeographicLib/Geodesic.hpp>
#include <GeographicLib/TransverseMercatorExact.hpp>
#include <tbb/global_control.h>
#include <tbb/parallel_for.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <numbers>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "geodesy/geodesy.hpp"

namespace {

// Clarke 1866 is defined by its two axes.
constexpr double clarke_a = 6378206.4;
constexpr double clarke_b = 6356583.8;
constexpr double clarke_f = (clarke_a - clarke_b) / clarke_a;
constexpr double utm_k0 = 0.9996;

struct Truth {
    GeographicLib::TransverseMercatorExact projection{clarke_a, clarke_f, utm_k0};
    GeographicLib::Geodesic geodesic{clarke_a, clarke_f};

    double distance(double lat1, double lon1, double lat2, double lon2) const {
        double s12 = 0;
        geodesic.Inverse(lat1, lon1, lat2, lon2, s12);
        return s12;
    }
};

// Degrees east of Greenwich; the program's central meridian is 183 - 6 zone degrees west.
double central_meridian_east(std::int32_t zone) { return 6.0 * zone - 183.0; }

// ---- the program's series in double precision, constants as their decimals ----

struct Series {
    double degrees_to_radians = std::numbers::pi / 180;
    double e2 = 0.006768658;
    double sin1 = std::sin(std::numbers::pi / 648000);
    double a = clarke_a;
    double k0 = utm_k0;
    double ep2 = e2 / (1 - e2);

    double arc(double latitude) const {
        const double r = latitude * degrees_to_radians;
        return (latitude * 111132.086 - std::sin(2 * r) * 16216.944 + std::sin(4 * r) * 17.209356 -
                std::sin(6 * r) * 0.022723 + std::sin(8 * r) * 3.2e-05) *
               k0;
    }

    void forward(double latitude, double longitude_west, std::int32_t zone, double& northing,
                 double& easting) const {
        const double p = ((183.0 - 6 * zone) - longitude_west) * 3600;
        const double r = latitude * degrees_to_radians;
        const double s = std::sin(r), c = std::cos(r);
        const double s2 = s * s, c2 = c * c, c4 = c2 * c2;
        const double nu = a / std::sqrt(1 - e2 * s2);
        const double ps = p * sin1;
        const double q = ep2 * c2;
        northing = arc(latitude) + k0 * nu * s * c * ps * ps / 2 +
                   std::pow(ps, 4) * k0 * nu * c * c2 * s / 24 * (4 * q * q + 9 * q - s2 / c2 + 5);
        easting = 500000 + k0 * nu * c * ps * (1 + ps * ps * (c2 - s2 + ep2 * c4) / 6);
    }

    // The footpoint as the program finds it: a whole degree, then two steps with the
    // arc of that degree.
    void inverse(std::int32_t zone, double northing, double easting, double& latitude,
                 double& longitude_west) const {
        double g = std::trunc(northing / 110523 + 1) - 1;
        double m = arc(g);
        while (northing < m) m = arc(--g);
        const double dm = arc(g + 1) - m;
        const double phi_a = (northing - m) / dm + g;
        const double phi = (northing - arc(phi_a)) / dm + phi_a;

        const double r = phi * degrees_to_radians;
        const double s = std::sin(r), c = std::cos(r);
        const double s2 = s * s, c2 = c * c, c4 = c2 * c2;
        const double sec = 1 / c, sec2 = sec * sec;
        const double nu = a / std::sqrt(1 - e2 * s2);
        const double x = (easting - 500000) / (k0 * nu), x2 = x * x;
        const double w = ep2 * c2 + 1;
        const double t = (1 - s2 * 2) * ep2 * 6 + sec2 * 3 + 2;
        const double h = ep2 * c4;
        const double v = (t - (c2 * s2 * 3 + h) * ep2 * 3) / 12;
        latitude = phi - (w - x2 * v) * x2 * (s / (sin1 * c * 7200));
        const double dl = (x * 6 - x * x2 * (h + s2 + 1) * sec2) * (sec / (sin1 * 21600));
        longitude_west = (183.0 - 6 * zone) - dl;
    }
};

// ---- one point ----

struct Errors {
    std::int32_t zone = 0;
    double offset = 0;  // exact easting - 500000, metres: where the point lies in its zone
    double forward = 0, forward_northing = 0, forward_easting = 0;  // legacy - exact, grid metres
    double forward_series = 0, forward_float = 0;
    double forward_unrounded = 0;  // legacy against the point before its rounding to 32 bits
    double inverse = 0, inverse_series = 0, inverse_float = 0;  // metres on the ellipsoid
};

// A west-positive longitude within 180 degrees of the zone's central meridian.
double near_meridian(double longitude_west, std::int32_t zone) {
    const double meridian = 183.0 - 6 * zone;
    while (longitude_west - meridian > 180) longitude_west -= 360;
    while (longitude_west - meridian < -180) longitude_west += 360;
    return longitude_west;
}

// The forward conversion takes the point as 32 bits; the inverse takes the exact grid
// coordinates of the point as 32 bits, so its exact answer is not itself a 32-bit value.
Errors measure(const Truth& truth, const Series& series, const mapconv::geodesy::ProjectionConstants& k,
               double point_latitude, double point_longitude_west) {
    const auto latitude = static_cast<float>(point_latitude);
    const auto longitude_west = static_cast<float>(point_longitude_west);
    Errors out;
    float northing = 0, easting = 0;
    mapconv::geodesy::geographic_to_utm(k, latitude, longitude_west, out.zone, northing, easting);
    const double lon0 = central_meridian_east(out.zone);

    double x = 0, y = 0;
    truth.projection.Forward(lon0, latitude, -double{longitude_west}, x, y);
    const double exact_easting = x + 500000;
    out.offset = x;
    out.forward_northing = northing - y;
    out.forward_easting = easting - exact_easting;
    out.forward = std::hypot(out.forward_northing, out.forward_easting);
    double sn = 0, se = 0;
    series.forward(latitude, longitude_west, out.zone, sn, se);
    out.forward_series = std::hypot(sn - y, se - exact_easting);
    out.forward_float = std::hypot(static_cast<float>(y) - y,
                                   static_cast<float>(exact_easting) - exact_easting);

    truth.projection.Forward(lon0, point_latitude, -point_longitude_west, x, y);
    out.forward_unrounded = std::hypot(northing - y, easting - (x + 500000));
    const auto grid_northing = static_cast<float>(y);
    const auto grid_easting = static_cast<float>(x + 500000);
    double lat = 0, lon = 0;
    truth.projection.Reverse(lon0, double{grid_easting} - 500000, grid_northing, lat, lon);
    float legacy_lat = 0, legacy_lon = 0;
    mapconv::geodesy::utm_to_geographic(k, out.zone, grid_northing, grid_easting, legacy_lat, legacy_lon);
    out.inverse = truth.distance(lat, lon, legacy_lat, -double{legacy_lon});
    double slat = 0, slon = 0;
    series.inverse(out.zone, grid_northing, grid_easting, slat, slon);
    out.inverse_series = truth.distance(lat, lon, slat, -slon);
    const float float_lat = static_cast<float>(lat);
    const float float_lon = static_cast<float>(near_meridian(-lon, out.zone));
    out.inverse_float = truth.distance(lat, lon, float_lat, -double{float_lon});
    return out;
}

// ---- samples ----

struct Input {
    double latitude;
    double longitude_west;
    double east_degrees;  // east of the central meridian, for the grid
};

// A point at random in each cell of 0.2 degree of latitude from 80 S to 84 N by 0.025
// degree of longitude across the zone. At random, because a regular grid would meet the
// 32-bit spacing of the longitude in a few phases only.
std::vector<Input> zone_grid(std::int32_t zone, std::uint64_t seed) {
    std::mt19937_64 random(seed + static_cast<std::uint64_t>(zone));
    auto uniform = [&] { return static_cast<double>(random() >> 11) * 0x1p-53; };
    std::vector<Input> points;
    const double meridian = 183.0 - 6 * zone;
    for (int i = 0; i < 820; ++i) {
        for (int j = 0; j < 240; ++j) {
            const double latitude = -80 + 0.2 * (i + uniform());
            const double east = -3 + 0.025 * (j + uniform());
            points.push_back({latitude, meridian - east, east});
        }
    }
    return points;
}

// Uniform by area on the sphere between two latitudes (80 S and 84 N, where U.T.M. is
// used), or uniform in latitude.
std::vector<Input> world_sample(std::size_t count, std::uint64_t seed, double south, double north,
                                bool by_area) {
    std::mt19937_64 random(seed);
    auto uniform = [&] { return static_cast<double>(random() >> 11) * 0x1p-53; };
    const double radians = std::numbers::pi / 180;
    const double low = by_area ? std::sin(south * radians) : south;
    const double high = by_area ? std::sin(north * radians) : north;
    std::vector<Input> points(count);
    for (Input& p : points) {
        const double v = low + (high - low) * uniform();
        const double latitude = by_area ? std::asin(v) / radians : v;
        const double longitude_east = -180 + 360 * uniform();
        p = {latitude, -longitude_east, 0};
    }
    return points;
}

std::vector<Errors> measure_all(const std::vector<Input>& points) {
    const Truth truth;
    const Series series;
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);
    std::vector<Errors> out(points.size());
    tbb::parallel_for(std::size_t{0}, points.size(), [&](std::size_t i) {
        out[i] = measure(truth, series, k, points[i].latitude, points[i].longitude_west);
    });
    return out;
}

const char* const error_columns =
    "forward,forward_northing,forward_easting,forward_series,forward_float,forward_unrounded,"
    "inverse,inverse_series,inverse_float";

void write_errors(std::FILE* f, const Errors& e) {
    std::fprintf(f, "%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f,%.5f\n", e.forward,
                 e.forward_northing, e.forward_easting, e.forward_series, e.forward_float,
                 e.forward_unrounded, e.inverse, e.inverse_series, e.inverse_float);
}

// Writes the header and one row a point; the caller's columns come first.
template <class Leading>
void write_csv(const std::string& path, const char* leading_columns, std::size_t rows,
               const std::vector<Errors>& errors, Leading leading) {
    std::FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) throw std::runtime_error("cannot write " + path);
    std::fprintf(f, "%s,%s\n", leading_columns, error_columns);
    for (std::size_t i = 0; i < rows; ++i) {
        leading(f, i);
        write_errors(f, errors[i]);
    }
    if (std::ferror(f) != 0 || std::fclose(f) != 0) throw std::runtime_error("cannot write " + path);
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{"Errors of the program's conversions against an exact transverse Mercator, as CSV"};
    app.require_subcommand(1);
    app.option_defaults()->always_capture_default();
    std::string output;
    std::uint64_t seed = 1866;
    unsigned threads = std::min(8u, std::max(1u, std::thread::hardware_concurrency()));
    app.add_option("--seed", seed, "seed of the random points");
    app.add_option("-j,--threads", threads, "threads")->check(CLI::Range(1u, 256u));

    CLI::App* grid = app.add_subcommand("grid", "one point at random in each 0.2 x 0.025 degree cell of some zones");
    std::vector<std::int32_t> zones = {4, 18, 50, 55};
    grid->add_option("-o,--output", output, "CSV file")->required();
    grid->add_option("--zones", zones, "zones")->check(CLI::Range(1, 60));

    CLI::App* world = app.add_subcommand("world", "points at random over the world");
    std::size_t count = 1'000'000;
    std::vector<double> latitudes = {-80, 84};
    bool by_degree = false;
    world->add_option("-o,--output", output, "CSV file")->required();
    world->add_option("-n,--points", count, "points")->check(CLI::PositiveNumber);
    world->add_option("--latitudes", latitudes, "south and north ends")
        ->expected(2)->check(CLI::Range(-90.0, 90.0));
    world->add_flag("--by-degree", by_degree, "uniform in latitude, not by area");
    CLI11_PARSE(app, argc, argv);
    if (latitudes[0] >= latitudes[1]) {
        std::fprintf(stderr, "mapconv_accuracy: --latitudes wants the south end first\n");
        return 2;
    }
    const tbb::global_control limit(tbb::global_control::max_allowed_parallelism, threads);

    try {
        if (grid->parsed()) {
            std::vector<Input> points;
            for (const std::int32_t zone : zones) {
                const std::vector<Input> cells = zone_grid(zone, seed);
                points.insert(points.end(), cells.begin(), cells.end());
            }
            const std::vector<Errors> errors = measure_all(points);
            write_csv(output, "zone,latitude,east_degrees,offset_km", points.size(), errors,
                      [&](std::FILE* f, std::size_t i) {
                          std::fprintf(f, "%d,%.6f,%.6f,%.4f,", errors[i].zone, points[i].latitude,
                                       points[i].east_degrees, errors[i].offset / 1000);
                      });
        } else {
            const std::vector<Input> points =
                world_sample(count, seed, latitudes[0], latitudes[1], !by_degree);
            const std::vector<Errors> errors = measure_all(points);
            write_csv(output, "zone,latitude,longitude_east", points.size(), errors,
                      [&](std::FILE* f, std::size_t i) {
                          std::fprintf(f, "%d,%.7f,%.7f,", errors[i].zone, points[i].latitude,
                                       -points[i].longitude_west);
                      });
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "mapconv_accuracy: %s\n", e.what());
        return 1;
    }
    return 0;
}
