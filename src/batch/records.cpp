/*
 * Turns the outcome of one input line into output text, appended to a string the caller owns and
 * sends on. A converted point, a rejected line and a kept line each have their own function, which
 * branches on the format. The names, order and signs of the point's values come from one table,
 * fields_of, used for the CSV header as well as for CSV and JSON records, so these cannot drift
 * apart. Rejected CSV records leave the same number of columns empty. Apart from the two header
 * texts, built once, nothing is remembered between calls.
 */
#include "batch/records.hpp"

#include <array>
#include <cmath>
#include <cstring>

#include "batch/number_text.hpp"
#include "textio/row_format.hpp"

namespace batch {
namespace {

constexpr std::size_t row_text_length = 68;  // the visible text, up to the terminator

// Quotes are added only when the text holds a comma, a quote or a line break character, and inner
// quotes are doubled: a"b becomes "a""b". Empty text gives an empty field.
void append_csv_field(std::string& out, std::string_view text) {
    if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
        out += text;
        return;
    }
    out += '"';
    for (const char c : text) {
        if (c == '"') out += '"';
        out += c;
    }
    out += '"';
}

// The length of the well-formed UTF-8 sequence at the start of text, or 0.
std::size_t utf8_sequence(std::string_view text) {
    // Plain char may be signed, which would make bytes from 0x80 up negative and spoil the
    // comparisons. The lead byte is read unchecked, so text must not be empty.
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
    // 0xC0 and 0xC1 could only begin overlong forms, and 0x80 to 0xBF only continue a sequence, so
    // none of them is accepted as a lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;  // no overlong forms
        if (lead == 0xED) high = 0x9F; // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F; // nothing beyond U+10FFFF
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off by the end of the text gives 0 and is not
    // read past.
    if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
    }
    return length;
}

// A JSON string. JSON holds only Unicode, so a byte that is not well-formed UTF-8
// becomes U+FFFD.
void append_json_string(std::string& out, std::string_view text) {
    constexpr char hex[] = "0123456789abcdef";
    out += '"';
    // The loop header has no step, because each branch advances i by the bytes it has used.
    for (std::size_t i = 0; i < text.size();) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += text[i++];
        } else if (c < 0x20) {
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
            ++i;
        } else if (const std::size_t n = utf8_sequence(text.substr(i)); n > 0) {
            out += text.substr(i, n);
            i += n;
        } else {
            // One replacement for each bad byte, then a fresh start at the next: E2 82 41 gives
            // two replacements and the letter A.
            out += "\\ufffd";
            ++i;
        }
    }
    out += '"';
}

// Returns views of string literals, so they outlive the call. Any other character gives empty
// text, which is an empty CSV field or "" in JSON.
std::string_view letter_text(char letter) {
    switch (letter) {
        case 'N': return "N";
        case 'S': return "S";
        case 'W': return "W";
        case 'E': return "E";
        default: return "";  // no hemisphere
    }
}

// The values of a converted point, in the order of the CSV columns.
struct Field {
    // Tells which one of the three value members below counts; the other two keep their defaults.
    enum Kind { integer, real, letter } kind;
    std::string_view name;
    std::int64_t whole = 0;
    float real_value = 0;
    char letter_value = ' ';
};
// Must equal the number of fields listed in both orders of fields_of. A shorter list would still
// compile and end in a field without a name.
constexpr std::size_t point_fields = 11;
// A record up to its carried fields, at the most: each field's name, quotes and number.
constexpr std::size_t record_room = integer_text_room + point_fields * (32 + float_text_room);

// The letters are taken from the point as stored, before any change of sign, so they are the same
// under both sign conventions.
std::array<Field, point_fields> fields_of(const points::Point& p, points::Convention cv) {
    const char latitude_letter =
        points::shown_latitude(p.latitude_degrees, p.latitude_minutes).letter;
    const char longitude_letter =
        points::shown_longitude(p.longitude_degrees, p.longitude_minutes).letter;
    // East positive: negated, which is exact; the letters say the hemisphere as they are.
    const auto east = [&](float v) { return cv.east ? -v : v; };
    // Degrees and minutes both carry the sign, so both change: a stored 75 and 30.5 become -75 and
    // -30.5 when east is positive.
    const std::int64_t whole_sign = cv.east ? -1 : 1;
    const Field latitude{Field::real, "latitude", 0, p.latitude};
    const Field longitude{Field::real, "longitude", 0, east(p.longitude)};
    const Field latitude_degrees{Field::integer, "latitude_degrees", p.latitude_degrees};
    const Field latitude_minutes{Field::real, "latitude_minutes", 0, p.latitude_minutes};
    const Field longitude_degrees{Field::integer, "longitude_degrees",
                                  whole_sign * p.longitude_degrees};
    const Field longitude_minutes{Field::real, "longitude_minutes", 0, east(p.longitude_minutes)};
    const Field latitude_mark{Field::letter, "latitude_letter", 0, 0, latitude_letter};
    const Field longitude_mark{Field::letter, "longitude_letter", 0, 0, longitude_letter};
    const Field zone{Field::integer, "zone", p.zone};
    const Field northing{Field::real, "northing", 0, p.northing};
    const Field easting{Field::real, "easting", 0, p.easting};
    if (cv.lon_lat) {
        return {{zone, northing, easting, longitude, latitude, longitude_degrees,
                 longitude_minutes, latitude_degrees, latitude_minutes, longitude_mark,
                 latitude_mark}};
    }
    return {{zone, northing, easting, latitude, longitude, latitude_degrees, latitude_minutes,
             longitude_degrees, longitude_minutes, latitude_mark, longitude_mark}};
}

// Only the names are used, so an empty point will do to fetch them.
std::string make_csv_header(points::Convention cv) {
    std::string text = "file,line";
    for (const Field& f : fields_of(points::Point{}, cv)) {
        text += ',';
        text += f.name;
    }
    return text + ",error,carried\n";
}

}  // namespace

std::string_view header(Format format, points::Convention convention) {
    // Built on the first call and kept until the program ends, so the returned views stay valid.
    // East positive changes values but no names, so two headers serve all conventions.
    static const std::string csv_header = make_csv_header({});
    static const std::string lon_lat_header = make_csv_header({false, true});
    if (format != Format::csv) return {};
    return convention.lon_lat ? lon_lat_header : csv_header;
}

void append_point(std::string& out, Format format, Place place, const points::Point& p,
                  std::string_view carried, points::Convention convention) {
    if (format == Format::row) {
        // make_result_row takes its point by non-const reference, so it is given a copy and p
        // stays untouched.
        points::Point shown = p;
        textio::RowBuffer row;
        points::make_result_row(shown, row);
        out.append(row.data(), row_text_length);
        if (!carried.empty()) {
            out += ' ';
            out += carried;
        }
        out += '\n';
        return;
    }
    // Made in one buffer and appended at once: this runs for every point of a file.
    const bool csv = format == Format::csv;
    // Holds only the parts whose length has a limit: numbers, field names and letters. The file
    // name and the carried text can be of any length, so they go straight to out.
    char record[record_room];
    char* at = record;
    char* const end = record + sizeof record;
    // Does no bounds check and relies on record_room. The longest name has 17 characters, which
    // with its comma, quotes and colon makes 21 of the 32 allowed for it.
    const auto put = [&](std::string_view text) {
        std::memcpy(at, text.data(), text.size());
        at += text.size();
    };
    if (csv) {
        append_csv_field(out, place.file);
        out += ',';
    } else {
        out += "{\"file\":";
        append_json_string(out, place.file);
        out += ",\"line\":";
    }
    // The number completes the prefix just put in out, so nothing else may be appended there until
    // the buffer has followed it.
    at = put_integer(at, end, static_cast<std::int64_t>(place.line));
    for (const Field& f : fields_of(p, convention)) {
        if (csv) {
            *at++ = ',';
        } else {
            put(",\"");
            put(f.name);
            put("\":");
        }
        switch (f.kind) {
            case Field::integer: at = put_integer(at, end, f.whole); break;
            case Field::real:
                // JSON has no text for infinities or NaN, so they become null there; CSV keeps
                // them as inf or nan.
                if (csv || std::isfinite(f.real_value)) {
                    at = put_float(at, end, f.real_value);
                } else {
                    put("null");
                }
                break;
            case Field::letter:
                // A letter or nothing: no character of it needs escaping in JSON.
                if (!csv) *at++ = '"';
                put(letter_text(f.letter_value));
                if (!csv) *at++ = '"';
                break;
        }
    }
    out.append(record, at);
    if (csv) {
        out += ",,";  // no error
        append_csv_field(out, carried);
        out += '\n';
    } else {
        out += ",\"carried\":";
        append_json_string(out, carried);
        out += "}\n";
    }
}

void append_rejected(std::string& out, Format format, Place place, std::string_view reason,
                     std::string_view carried, bool marked) {
    switch (format) {
        case Format::row:
            // Without the marker a rejected line leaves no trace in row output, and output lines
            // then no longer match input lines one to one.
            if (!marked) return;
            out += rejected_marker;
            if (!carried.empty()) {
                out += ' ';
                out += carried;
            }
            out += '\n';
            return;
        case Format::csv:
            append_csv_field(out, place.file);
            out += ',';
            append_integer(out, static_cast<std::int64_t>(place.line));
            // Each comma opens one empty point column and the next one opens the error column: 2 +
            // 11 + 2 gives the 15 columns of the header.
            out.append(point_fields, ',');
            out += ',';
            append_csv_field(out, reason);
            out += ',';
            append_csv_field(out, carried);
            out += '\n';
            return;
        // The point's names are left out rather than set to null. Converted records have no
        // "error" name, so its presence tells the two kinds apart.
        case Format::jsonl:
            out += "{\"file\":";
            append_json_string(out, place.file);
            out += ",\"line\":";
            append_integer(out, static_cast<std::int64_t>(place.line));
            out += ",\"error\":";
            append_json_string(out, reason);
            out += ",\"carried\":";
            append_json_string(out, carried);
            out += "}\n";
            return;
    }
}

// CSV and JSON Lines have no place for such a line, so there the line numbers of successive
// records may skip.
void append_kept(std::string& out, Format format, std::string_view line) {
    if (format != Format::row) return;
    out += line;
    out += '\n';
}

}  // namespace batch
