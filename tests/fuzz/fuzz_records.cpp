// Any point, file name, line number, reason and carried text through the record writer,
// in every format and convention: each record written parses back, by a reader written apart from
// the writer, to the same values bit for bit (RFC 4180 CSV with its header, JSON with
// well-formed UTF-8 strings, the 68-column row), carried text and reason included.
//
// Byte 0: bits 0-1 the format (3 is jsonl too), bit 2 a rejected line, bit 3 --east,
// bit 4 --lon-lat, bit 5 --mark-rejected. Then 36 bytes of the point's fields, 8 of the
// line number, and the rest: the reason up to a zero byte, the file name up to the next,
// then the carried text (line ends taken out, as a line has none).
#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/records.hpp"

namespace {

// Prints what did not match and the record as written, then aborts so that the fuzzer keeps the
// input. It never returns, and the checks rely on that: after `if (!names) finding(...)` the
// optional is dereferenced with no further test, and the lookup lambdas end in this call instead
// of a return.
[[noreturn]] void finding(const char* what, std::string_view out) {
    std::fprintf(stderr, "fuzz_records: %s\noutput: \"%.*s\"\n", what, static_cast<int>(out.size()),
                 out.data());
    std::abort();
}

// ---- CSV, RFC 4180: fields, quoted with doubled quotes where they need it ----

std::optional<std::vector<std::string>> csv_record(std::string_view& text) {
    std::vector<std::string> fields(1);
    std::size_t at = 0;
    while (true) {
        if (at < text.size() && text[at] == '"') {
            ++at;
            for (;; ++at) {
                if (at == text.size()) return std::nullopt;  // unterminated
                if (text[at] == '"') {
                    // A doubled quote stands for one quote. This step moves to the second of the
                    // pair and the loop's own increment moves past it; a quote with anything else
                    // after it closes the field.
                    if (at + 1 < text.size() && text[at + 1] == '"') {
                        fields.back() += '"';
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                fields.back() += text[at];
            }
        } else {
            while (at < text.size() && text[at] != ',' && text[at] != '\n') {
                if (text[at] == '"' || text[at] == '\r') return std::nullopt;  // must be quoted
                fields.back() += text[at++];
            }
        }
        if (at == text.size()) return std::nullopt;  // every record ends with a line end
        if (text[at] == '\n') {
            text.remove_prefix(at + 1);
            return fields;
        }
        // Reached with another character only after a closing quote, since the unquoted loop stops
        // just at a comma or a line feed. It refuses "a"b, where text follows the quoted part.
        if (text[at] != ',') return std::nullopt;
        ++at;
        fields.emplace_back();
    }
}

// ---- JSON: one flat object of numbers, strings and null ----

struct JsonValue {
    enum Kind { number, string, null } kind;
    std::string text;  // the number as written, or the string decoded to UTF-8
};

// Appends the code point c in one to four bytes, choosing the length by range. U+00E9 takes two:
// 0xC0 | 3 is 0xC3 and 0x80 | 0x29 is 0xA9. The caller passes neither surrogates nor values beyond
// 0x10FFFF; nothing here checks for them.
void put_utf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | c >> 6);
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | c >> 12);
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | c >> 18);
        out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Well-formed UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing beyond U+10FFFF.
bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = 0;
        std::uint32_t c = 0;
        if (b < 0x80) { ++i; continue; }
        // The lead byte gives the number n of continuation bytes and the top bits of c. Starting
        // at 0xC2 already excludes the overlong two-byte forms, so the range test after the loop
        // needs no case for n == 1.
        if (b >= 0xC2 && b <= 0xDF) { n = 1; c = b & 0x1F; }
        else if (b >= 0xE0 && b <= 0xEF) { n = 2; c = b & 0x0F; }
        else if (b >= 0xF0 && b <= 0xF4) { n = 3; c = b & 0x07; }
        else return false;
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= s.size()) return false;
            const auto t = static_cast<unsigned char>(s[i + k]);
            if ((t & 0xC0) != 0x80) return false;
            c = c << 6 | (t & 0x3F);
        }
        // Needs the whole value, as the lead byte alone does not settle these cases: E0 80 80
        // decodes to 0 and is overlong, ED A0 80 is the surrogate 0xD800, and F4 90 80 80 is
        // 0x110000, beyond the last code point.
        if ((n == 2 && c < 0x800) || (n == 3 && c < 0x10000) || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            return false;
        }
        i += n + 1;
    }
    return true;
}

// Recursive descent over a view of the text, which must outlive the reader. at_ is the one piece
// of state: it moves forward only past characters already checked to exist, so it never exceeds
// the size and substr(at_, ...) cannot throw. White space is not skipped, so a record with blanks
// between its tokens is refused.
class Json {
public:
    explicit Json(std::string_view text) : s_(text) {}

    // Stops just after the closing brace, so the caller must also ask at_end() to rule out
    // trailing text. A repeated key fails instead of replacing the first value, and a comma before
    // the brace fails because a key must follow it.
    std::optional<std::map<std::string, JsonValue>> object() {
        std::map<std::string, JsonValue> members;
        if (!take('{')) return std::nullopt;
        if (take('}')) return members;
        do {
            const auto key = string();
            if (!key || !take(':')) return std::nullopt;
            const auto value = this->value();
            if (!value || members.count(*key) != 0) return std::nullopt;
            members.emplace(*key, *value);
        } while (take(','));
        if (!take('}')) return std::nullopt;
        return members;
    }
    bool at_end() const { return at_ == s_.size(); }

private:
    // Consumes c if it is next and otherwise leaves the position alone, which lets callers try
    // alternatives in turn, such as e and then E.
    bool take(char c) {
        if (at_ < s_.size() && s_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::optional<JsonValue> value() {
        if (s_.substr(at_, 4) == "null") {
            at_ += 4;
            return JsonValue{JsonValue::null, {}};
        }
        if (at_ < s_.size() && s_[at_] == '"') {
            const auto text = string();
            if (!text) return std::nullopt;
            return JsonValue{JsonValue::string, *text};
        }
        // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
        const std::size_t start = at_;
        const auto digits = [&] {
            const std::size_t from = at_;
            while (at_ < s_.size() && s_[at_] >= '0' && s_[at_] <= '9') ++at_;
            return at_ > from;
        };
        take('-');
        // A leading zero is the whole integer part. For 01 the number ends after the 0, and the 1
        // left over then fails in object(), which expects a comma or a brace.
        if (take('0')) {
        } else if (!digits()) {
            return std::nullopt;
        }
        if (take('.') && !digits()) return std::nullopt;
        if (take('e') || take('E')) {
            if (!take('+')) take('-');
            if (!digits()) return std::nullopt;
        }
        return JsonValue{JsonValue::number, std::string(s_.substr(start, at_ - start))};
    }
    std::optional<std::uint32_t> hex4() {
        if (at_ + 4 > s_.size()) return std::nullopt;
        std::uint32_t v = 0;
        const auto [end, error] = std::from_chars(s_.data() + at_, s_.data() + at_ + 4, v, 16);
        // from_chars stops without an error at the first character that is no hexadecimal digit,
        // so 12G4 would read as 0x12. Requiring the end to be four characters on rejects it.
        if (error != std::errc{} || end != s_.data() + at_ + 4) return std::nullopt;
        at_ += 4;
        return v;
    }
    // Decodes a quoted string to UTF-8, for both keys and values. Raw bytes from 0x20 up are
    // copied unchecked in the loop, and the result is checked as a whole at the end.
    std::optional<std::string> string() {
        if (!take('"')) return std::nullopt;
        std::string out;
        while (true) {
            if (at_ == s_.size()) return std::nullopt;
            const auto c = static_cast<unsigned char>(s_[at_++]);
            if (c == '"') break;
            if (c < 0x20) return std::nullopt;  // control characters must be escaped
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (at_ == s_.size()) return std::nullopt;
            const char e = s_[at_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    auto u = hex4();
                    if (!u) return std::nullopt;
                    // Code points above 0xFFFF are escaped as a high and a low surrogate, and each
                    // half is an error without the other. For D83D DE00: 0x3D << 10 is 0xF400,
                    // plus 0x200 and 0x10000 gives 0x1F600.
                    if (*u >= 0xD800 && *u <= 0xDBFF) {
                        if (!take('\\') || !take('u')) return std::nullopt;
                        const auto low = hex4();
                        if (!low || *low < 0xDC00 || *low > 0xDFFF) return std::nullopt;
                        u = 0x10000 + ((*u - 0xD800) << 10) + (*low - 0xDC00);
                    } else if (*u >= 0xDC00 && *u <= 0xDFFF) {
                        return std::nullopt;
                    }
                    put_utf8(out, *u);
                    break;
                }
                default: return std::nullopt;
            }
        }
        if (!valid_utf8(out)) return std::nullopt;
        return out;
    }

    std::string_view s_;
    std::size_t at_ = 0;
};

// ---- what each field must read back as ----

struct Expected {
    std::string name;
    bool integer;
    std::int64_t whole;
    float real;
};

// The whole text must be one number. Bits are compared because == would take -0 for 0. A NaN is
// matched by any NaN, since its payload is not carried by the text.
bool same_float(std::string_view text, float expected) {
    float value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) return false;
    if (std::isnan(expected)) return std::isnan(value);
    return std::bit_cast<std::uint32_t>(value) == std::bit_cast<std::uint32_t>(expected);
}

bool same_integer(std::string_view text, std::int64_t expected) {
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc{} && end == text.data() + text.size() && value == expected;
}

// The nine values of a converted point in the order the CSV columns must have. With cv.east the
// longitude, its degrees and its minutes change sign, 75.5 becoming -75.5; with cv.lon_lat each
// longitude value goes before its latitude one.
std::vector<Expected> expected_values(const points::Point& p, points::Convention cv) {
    const auto east = [&](float v) { return cv.east ? -v : v; };
    // 64 bits wide so that the product is too: negating the lowest 32-bit degrees, -2147483648,
    // gives 2147483648 without overflow.
    const std::int64_t d = cv.east ? -1 : 1;
    std::vector<Expected> v{{"zone", true, p.zone, 0}, {"northing", false, 0, p.northing},
                            {"easting", false, 0, p.easting}};
    const Expected latitude{"latitude", false, 0, p.latitude},
        longitude{"longitude", false, 0, east(p.longitude)},
        latitude_degrees{"latitude_degrees", true, p.latitude_degrees, 0},
        latitude_minutes{"latitude_minutes", false, 0, p.latitude_minutes},
        longitude_degrees{"longitude_degrees", true, d * p.longitude_degrees, 0},
        longitude_minutes{"longitude_minutes", false, 0, east(p.longitude_minutes)};
    if (cv.lon_lat) {
        v.insert(v.end(), {longitude, latitude, longitude_degrees, longitude_minutes, latitude_degrees,
                           latitude_minutes});
    } else {
        v.insert(v.end(), {latitude, longitude, latitude_degrees, latitude_minutes, longitude_degrees,
                           longitude_minutes});
    }
    return v;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    constexpr std::size_t fixed = 1 + 36 + 8;
    if (size < fixed) return 0;
    const int choice = data[0];
    const auto format = static_cast<batch::Format>(std::min(choice & 3, 2));
    const bool rejected = (choice & 4) != 0;
    const points::Convention cv{(choice & 8) != 0, (choice & 16) != 0};
    points::Point p;
    // Copied bytewise because the fields lie at unaligned offsets. Any bit pattern may arrive, so
    // NaN, infinities, -0 and extreme integers all reach the writer.
    std::memcpy(&p.zone, data + 1, 4);
    std::memcpy(&p.northing, data + 5, 4);
    std::memcpy(&p.easting, data + 9, 4);
    std::memcpy(&p.latitude, data + 13, 4);
    std::memcpy(&p.longitude, data + 17, 4);
    std::memcpy(&p.latitude_degrees, data + 21, 4);
    std::memcpy(&p.longitude_degrees, data + 25, 4);
    std::memcpy(&p.latitude_minutes, data + 29, 4);
    std::memcpy(&p.longitude_minutes, data + 33, 4);
    std::uint64_t line = 0;
    std::memcpy(&line, data + 37, 8);
    const std::string_view rest(reinterpret_cast<const char*>(data + fixed), size - fixed);
    // find gives npos when there is no zero byte, and the min calls here and below turn that into
    // the end of the text, so substr never starts past it. Without any zero byte everything is the
    // reason, and the file name and carried text are empty.
    const std::size_t zero = std::min(rest.find('\0'), rest.size());
    const std::string reason(rest.substr(0, zero));
    const std::string_view after = rest.substr(std::min(zero + 1, rest.size()));
    const std::size_t second = std::min(after.find('\0'), after.size());
    const std::string file(after.substr(0, second));
    std::string carried(after.substr(std::min(second + 1, after.size())));
    std::erase(carried, '\n');
    const bool marked = (choice & 32) != 0;

    std::string out(batch::header(format, cv));
    // The header and the record share one buffer. The CSV check uses this size to prove that the
    // first record read is exactly the header.
    const std::size_t header_size = out.size();
    if (rejected) {
        batch::append_rejected(out, format, {file, line}, reason, carried, marked);
    } else {
        batch::append_point(out, format, {file, line}, p, carried, cv);
    }

    if (format == batch::Format::row) {
        if (rejected) {
            const std::string marker =
                std::string(batch::rejected_marker) + (carried.empty() ? "" : " " + carried) + "\n";
            // A rejected line leaves nothing in row format unless it is marked; then the marker
            // stands in for the row, with the carried text after a space. The reason is not part
            // of it.
            if (out != (marked ? marker : std::string())) finding("a rejected line's row", out);
            return 0;
        }
        const std::string tail = carried.empty() ? "\n" : " " + carried + "\n";
        if (out.size() != 68 + tail.size() || out.compare(68, std::string::npos, tail) != 0) {
            finding("a row that is not 68 columns and the carried text", out);
        }
        // npos is the largest size, so a character that is absent passes. A zero byte in the
        // carried text passes too, as it lies beyond column 68.
        if (out.find('\0') < 68 || out.find('\n') < 68) finding("a row with a terminator inside", out);
        return 0;
    }

    const std::vector<Expected> values = expected_values(p, cv);
    const std::string latitude_letter(1, points::shown_latitude(p.latitude_degrees, p.latitude_minutes).letter);
    const std::string longitude_letter(1, points::shown_longitude(p.longitude_degrees, p.longitude_minutes).letter);
    // A blank hemisphere letter is written as an empty string in CSV and JSON.
    const auto letter = [](const std::string& l) { return l == " " ? std::string() : l; };
    if (format == batch::Format::csv) {
        std::string_view text = out;
        const auto names = csv_record(text);
        if (!names || text.size() != out.size() - header_size) finding("the CSV header", out);
        const auto record = csv_record(text);
        if (!record || !text.empty()) finding("not one CSV record", out);
        // File, line, the nine values, two letters, carried text and error make 15. The lookup
        // below indexes record by a position found in names, so both sizes must be settled first.
        if (names->size() != 15 || record->size() != 15) finding("a CSV record of other than 15 fields", out);
        const auto field = [&](const std::string& name) -> const std::string& {
            for (std::size_t i = 0; i < names->size(); ++i) {
                if ((*names)[i] == name) return (*record)[i];
            }
            finding("a CSV column missing", out);
        };
        if (field("file") != file) finding("CSV file", out);
        if (!same_integer(field("line"), static_cast<std::int64_t>(line))) finding("CSV line", out);
        if (field("carried") != carried) finding("CSV carried text", out);
        if (rejected) {
            if (field("error") != reason) finding("CSV reason", out);
            for (const Expected& e : values) {
                if (!field(e.name).empty()) finding("a value in a rejected CSV record", out);
            }
            return 0;
        }
        // Values are looked up by name, so a header with swapped columns could still match; this
        // separate count holds the nine to columns 2 to 10 in the order of the convention.
        std::size_t column = 2;  // after file and line
        for (const Expected& e : values) {
            if ((*names)[column++] != e.name) finding("CSV columns out of order", out);
            const std::string& f = field(e.name);
            if (e.integer ? !same_integer(f, e.whole) : !same_float(f, e.real)) finding("a CSV value", out);
        }
        if (field("latitude_letter") != letter(latitude_letter) ||
            field("longitude_letter") != letter(longitude_letter) || !field("error").empty()) {
            finding("CSV letters or error", out);
        }
        return 0;
    }

    // JSON Lines: one object, one line.
    if (out.back() != '\n' || out.find('\n') != out.size() - 1) finding("not one JSON line", out);
    Json json(std::string_view(out).substr(0, out.size() - 1));
    const auto object = json.object();
    if (!object || !json.at_end()) finding("not a JSON object", out);
    const auto member = [&](const std::string& name) -> const JsonValue& {
        const auto it = object->find(name);
        if (it == object->end()) finding("a JSON member missing", out);
        return it->second;
    };
    const JsonValue& f = member("file");
    // A JSON string cannot hold ill-formed UTF-8, so for such a name only the kind is checked
    // here; string() has already required what was written to be well formed. The carried text and
    // the reason are treated alike.
    if (f.kind != JsonValue::string || (valid_utf8(file) && f.text != file)) finding("JSON file", out);
    const JsonValue& l = member("line");
    if (l.kind != JsonValue::number || !same_integer(l.text, static_cast<std::int64_t>(line))) finding("JSON line", out);
    const JsonValue& c = member("carried");
    if (c.kind != JsonValue::string || (valid_utf8(carried) && c.text != carried)) finding("JSON carried text", out);
    if (rejected) {
        const JsonValue& r = member("error");
        if (r.kind != JsonValue::string || (valid_utf8(reason) && r.text != reason)) finding("JSON reason", out);
        // File, line, carried and error are the four. Since repeated keys were refused, the count
        // proves that no value of the point was written.
        if (object->size() != 4) finding("values in a rejected JSON record", out);
        return 0;
    }
    for (const Expected& e : values) {
        const JsonValue& v = member(e.name);
        // JSON has no form for NaN or the infinities, so they must appear as null. CSV has no such
        // case: there the text itself must read back as the same value.
        if (!e.integer && !std::isfinite(e.real)) {
            if (v.kind != JsonValue::null) finding("a JSON value that is no number, not null", out);
            continue;
        }
        if (v.kind != JsonValue::number || (e.integer ? !same_integer(v.text, e.whole) : !same_float(v.text, e.real))) {
            finding("a JSON value", out);
        }
    }
    if (member("latitude_letter").text != letter(latitude_letter) ||
        member("longitude_letter").text != letter(longitude_letter)) {
        finding("JSON letters", out);
    }
    return 0;
}
