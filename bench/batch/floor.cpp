// The least a filter of point lines can do, as the measure of mapconv-batch's own cost:
// the same 128 KiB reads, std::from_chars for the values, the span conversion, and the
// row's fields as fixed-width digits, or for CSV and JSON Lines the shortest text of each
// value by std::to_chars. No checks, no messages, no carried fields, one thread.
// Standard input to standard output.
//
//   bench_batch_floor utm|degrees|minutes [row|csv|jsonl]
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "geodesy/geodesy.hpp"
#include "points/point.hpp"

namespace {

// The size of one read. The buffer in main is twice this, so a full read fits behind the kept
// start of a line as long as no line is longer than one read.
constexpr std::size_t read_bytes = 128 * 1024;

// The input forms, chosen once from the first argument. Each decides which columns main fills from
// the text and which conversion computes the rest.
enum class Form { utm, degrees, minutes };

// One array per field, as the span conversions take them. Sized once and used again for each
// block; view hands out just the part that the block filled.
struct Columns {
    std::vector<std::int32_t> zones, latitude_degrees, longitude_degrees;
    std::vector<float> northings, eastings, latitudes, longitudes, latitude_minutes,
        longitude_minutes;
    void resize(std::size_t n) {
        // Pointers, because a braced list cannot hold references and would otherwise copy the
        // vectors and resize the copies.
        for (auto* v : {&zones, &latitude_degrees, &longitude_degrees}) v->resize(n);
        for (auto* v : {&northings, &eastings, &latitudes, &longitudes, &latitude_minutes,
                        &longitude_minutes}) {
            v->resize(n);
        }
    }
    // Spans over the first n values of each array. They borrow the storage, so a resize makes them
    // invalid.
    points::PointColumns view(std::size_t n) {
        const auto first = [n](auto& v) { return std::span(v.data(), n); };
        // The order is that of PointColumns, not of the declarations above: both degree columns,
        // then both minute columns.
        return {first(zones),           first(northings),        first(eastings),
                first(latitudes),       first(longitudes),       first(latitude_degrees),
                first(longitude_degrees), first(latitude_minutes), first(longitude_minutes)};
    }
};

// Moves past blanks, tabs and commas, so "1,2" and "1 2" read alike. It stops at end without
// reading the byte there, and returns end when nothing else is left.
const char* skip_blanks(const char* at, const char* end) {
    while (at < end && (*at == ' ' || *at == '\t' || *at == ',')) ++at;
    return at;
}

// Right-aligned digits of value in width characters, ending at end.
void put_fixed(char* end, int width, std::int64_t value) {
    const bool negative = value < 0;
    // Negated as an unsigned number, where wrapping is defined, so that even the lowest 64-bit
    // value has a magnitude: -5 becomes 5.
    std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(value) : static_cast<std::uint64_t>(value);
    char* at = end;
    // Digits are written from the right. The body runs once even for 0, which gives "0", and stops
    // when the width is full, so no byte before the field is touched.
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && at > end - width);
    // The sign takes a column only if the digits left one: -45 in width 5 becomes two blanks, then
    // -45.
    if (negative && at > end - width) *--at = '-';
    while (at > end - width) *--at = ' ';
}

// A row of 68 characters and its line end, in the columns of the results row.
char* put_row(char* at, const Columns& c, std::size_t i) {
    // Blanks first, because the fields below leave gaps between them and the block's buffer may
    // still hold an earlier row.
    std::memset(at, ' ', 68);
    put_fixed(at + 4, 4, c.zones[i]);
    // The cast drops the fraction instead of rounding: 4500000.7 is written as 4500000.
    put_fixed(at + 16, 12, static_cast<std::int64_t>(c.northings[i]));
    put_fixed(at + 26, 10, static_cast<std::int64_t>(c.eastings[i]));
    // Degrees ending before column degrees_end, minutes to a tenth in the five columns
    // from minutes_at, then the letter.
    const auto angle = [&](int degrees_end, int width, int minutes_at, std::int32_t degrees,
                           float minutes, char plus, char minus) {
        // Either part can carry the sign: half a degree south is 0 degrees and -30 minutes, so
        // testing the degrees alone would give the wrong letter.
        const bool south = degrees < 0 || minutes < 0;
        put_fixed(at + degrees_end, width, std::abs(degrees));
        // Rounds the minutes to a whole number of tenths before splitting them: 7.26 becomes 72.6,
        // then 73.1, cut to 73, and is written 7.3.
        const auto tenths = static_cast<std::int64_t>(std::fabs(minutes) * 10 + 0.5f);
        put_fixed(at + minutes_at + 3, 3, tenths / 10);
        at[minutes_at + 3] = '.';
        at[minutes_at + 4] = static_cast<char>('0' + tenths % 10);
        at[minutes_at + 5] = south ? minus : plus;
    };
    // The latitude's letter falls in column 44 and the longitude's in column 67, the last of the
    // 68. Longitudes are positive to the west, so W is the plus letter.
    angle(37, 4, 39, c.latitude_degrees[i], c.latitude_minutes[i], 'N', 'S');
    angle(59, 6, 62, c.longitude_degrees[i], c.longitude_minutes[i], 'W', 'E');
    at[68] = '\n';
    // One past the line end, where the next row begins. The 69 bytes must agree with the size main
    // reserves per row.
    return at + 69;
}

// The same values as a CSV record or a JSON object, each number by std::to_chars.
char* put_record(char* at, const Columns& c, std::size_t i, std::uint64_t line, bool json) {
    // field picks a name by its index, so this order and the numbers in the calls below belong
    // together.
    constexpr const char* names[] = {"zone", "northing", "easting", "latitude", "longitude",
                                     "latitude_degrees", "latitude_minutes", "longitude_degrees",
                                     "longitude_minutes"};
    // Copies text and moves at forward. Nothing here tests for room: it relies on the 512 bytes
    // main reserves per record.
    const auto put = [&](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    put(json ? "{\"file\":\"-\",\"line\":" : "-,");
    // Twenty-four characters are enough for what is written here: a 64-bit line number has at most
    // 20 digits, and the shortest form of a float is shorter still.
    at = std::to_chars(at, at + 24, line).ptr;
    const auto field = [&](int k, auto value) {
        if (json) {
            put(",\"");
            put(names[k]);
            put("\":");
        } else {
            *at++ = ',';
        }
        // The type of value picks the overload. A float gets the shortest digits that read back as
        // the same float, so 0.1f is written 0.1; widened to double first, it would show many more
        // digits.
        at = std::to_chars(at, at + 24, value).ptr;
    };
    field(0, c.zones[i]);
    field(1, c.northings[i]);
    field(2, c.eastings[i]);
    field(3, c.latitudes[i]);
    field(4, c.longitudes[i]);
    field(5, c.latitude_degrees[i]);
    field(6, c.latitude_minutes[i]);
    field(7, c.longitude_degrees[i]);
    field(8, c.longitude_minutes[i]);
    // The letters come from the signs of the decimal angles; zero counts as N and W.
    const char north = c.latitudes[i] < 0 ? 'S' : 'N', west = c.longitudes[i] < 0 ? 'E' : 'W';
    if (json) {
        put(",\"latitude_letter\":\"");
        *at++ = north;
        put("\",\"longitude_letter\":\"");
        *at++ = west;
        put("\",\"carried\":\"\"}\n");
    } else {
        *at++ = ',';
        *at++ = north;
        *at++ = ',';
        *at++ = west;
        // Two empty fields, error and carried, so that the record has as many as the header.
        put(",,\n");
    }
    return at;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: bench_batch_floor utm|degrees|minutes [row|csv|jsonl]\n");
        return 2;
    }
    const std::string name = argv[1];
    const std::string output = argc == 3 ? argv[2] : "row";
    const bool row = output == "row", json = output == "jsonl";
    // Runs on across blocks. Each input line becomes one record, so the count is also the line
    // number that is printed.
    std::uint64_t records = 0;
    if (output == "csv") {
        // Written once before any input is read, so an empty input still yields the header.
        constexpr std::string_view header =
            "file,line,zone,northing,easting,latitude,longitude,latitude_degrees,latitude_minutes,"
            "longitude_degrees,longitude_minutes,latitude_letter,longitude_letter,error,carried\n";
        if (::write(1, header.data(), header.size()) < 0) return 1;
    }
    // Names other than utm and minutes are taken as degrees.
    const Form form = name == "utm" ? Form::utm : name == "minutes" ? Form::minutes : Form::degrees;
    mapconv::geodesy::ProjectionConstants k;
    mapconv::geodesy::set_projection_constants(k);

    // Plain new leaves the characters unset, where make_unique would first write zeros over them.
    std::unique_ptr<char[]> buffer(new char[2 * read_bytes]);
    std::size_t kept = 0;  // the start of a line not yet ended, moved to the front
    Columns c;
    c.resize(read_bytes);  // a line takes two bytes at the least
    std::string out;
    for (;;) {
        // Reads in behind the kept start of a line. At the end of input n is 0, and the loop body
        // runs once more for a last line without a newline.
        const ssize_t n = ::read(0, buffer.get() + kept, read_bytes);
        if (n < 0) return 1;
        const std::size_t size = kept + static_cast<std::size_t>(n);
        const char* const end = buffer.get() + size;
        std::size_t count = 0;
        const char* line = buffer.get();
        // Each turn finds the next newline. When there is none, the rest stays for the next read,
        // unless the input has ended and bytes remain: then the condition holds with stop null,
        // and the rest is taken as a line.
        for (const char* stop; (stop = static_cast<const char*>(std::memchr(line, '\n', static_cast<std::size_t>(end - line)))) != nullptr ||
                               (n == 0 && line < end);
             line = stop + 1) {
            if (stop == nullptr) stop = end;
            const char* at = skip_blanks(line, stop);
            switch (form) {
                // from_chars returns where it stopped, which is where the search for the next
                // value starts.
                case Form::utm:
                    at = skip_blanks(std::from_chars(at, stop, c.zones[count]).ptr, stop);
                    at = skip_blanks(std::from_chars(at, stop, c.northings[count]).ptr, stop);
                    std::from_chars(at, stop, c.eastings[count]);
                    break;
                case Form::degrees:
                    at = skip_blanks(std::from_chars(at, stop, c.latitudes[count]).ptr, stop);
                    std::from_chars(at, stop, c.longitudes[count]);
                    break;
                case Form::minutes:
                    at = skip_blanks(std::from_chars(at, stop, c.latitude_degrees[count]).ptr, stop);
                    at = skip_blanks(std::from_chars(at, stop, c.latitude_minutes[count]).ptr, stop);
                    at = skip_blanks(std::from_chars(at, stop, c.longitude_degrees[count]).ptr, stop);
                    std::from_chars(at, stop, c.longitude_minutes[count]);
                    break;
            }
            ++count;
            // A found newline lies before end, so this is true just for the last line without one.
            // Leaving here avoids stepping line to one past end.
            if (stop == end) {
                line = end;
                break;
            }
        }
        // The whole block is converted in one call per read, with spans cut to its number of
        // lines, which may be 0.
        switch (form) {
            case Form::utm: points::convert_from_utm(k, c.view(count)); break;
            case Form::degrees: points::convert_from_degrees(k, c.view(count)); break;
            case Form::minutes: points::convert_from_minutes(k, c.view(count)); break;
        }
        // An upper bound that put_row and put_record write into without checks. It is exact for
        // rows; records are shorter, and the second resize cuts off what they left.
        out.resize(count * (row ? 69 : 512));
        char* at = out.data();
        for (std::size_t i = 0; i < count; ++i) {
            // The counter is raised just for records; a row carries no line number.
            at = row ? put_row(at, c, i) : put_record(at, c, i, ++records, json);
        }
        out.resize(static_cast<std::size_t>(at - out.data()));
        // write may take fewer bytes than offered, as it can with a pipe, so it is repeated from
        // where it stopped.
        for (std::size_t done = 0; done < out.size();) {
            const ssize_t w = ::write(1, out.data() + done, out.size() - done);
            if (w <= 0) return 1;
            done += static_cast<std::size_t>(w);
        }
        // Tested after the output, so that a last line without a newline is still converted and
        // written.
        if (n == 0) return 0;
        kept = static_cast<std::size_t>(end - line);
        // The kept bytes may overlap their new place at the front, which memmove allows and memcpy
        // does not.
        std::memmove(buffer.get(), line, kept);
    }
}
