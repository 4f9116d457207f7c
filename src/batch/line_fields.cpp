#include "batch/line_fields.hpp"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "batch/number_text.hpp"
#include "batch/records.hpp"
#include "textio/conversion.hpp"
#include "textio/shown_text.hpp"

namespace batch {
namespace {

using points::Angle;
using points::Field;
using points::Prompt;
using points::Reading;
using points::Relation;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return c == ' ' || c == '\t' || c == ','; }

// One value's text, and when it is a plain decimal (a sign, then 1 to 18 digits with at
// most one point among them) what the reader makes of its characters: taken in the same
// pass as the line is cut into values, so a common value is not read twice.
struct Token {
    std::string_view text;
    bool plain = false;
    bool negative = false;
    bool point = false;
    int digit_count = 0;
    std::uint64_t digits = 0;  // all of them as one integer
    int scale = 0;             // minus the digits after the point
};
constexpr int plain_digits_limit = 18;
constexpr int plain_integer_limit = 9;  // below 10^9: no magnitude check needed

// Blanks, then at most one comma and the blanks after it.
std::size_t skip_separator(std::string_view line, std::size_t at) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at < line.size() && line[at] == ',') {
        ++at;
        while (at < line.size() && is_blank(line[at])) ++at;
    }
    return at;
}

// Blank, or a comment: nothing of it is read.
bool is_kept(std::string_view line) {
    std::size_t at = 0;
    while (at < line.size() && is_blank(line[at])) ++at;
    return at == line.size() || line[at] == '#';
}

std::string_view without_return(std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

// At most this much of an unreadable value is quoted back.
constexpr std::size_t shown_value_length = 40;

void append_shown(std::string& out, std::string_view text) {
    out += '"';
    textio::append_shown(out, text.substr(0, shown_value_length), true);
    out += '"';
    if (text.size() > shown_value_length) out += "...";
}

// The hemisphere letter that ends an angle's last value, either case: +1 for the
// positive hemisphere of the screens (N, W), -1 for the other (S, E), 0 for none. A
// letter alone is no value with a letter.
int hemisphere(const Reading& r, std::string_view text) {
    if (r.angle == Angle::none || text.size() < 2) return 0;
    const char c = static_cast<char>(text.back() & ~0x20);
    if (r.angle == Angle::latitude) return c == 'N' ? 1 : c == 'S' ? -1 : 0;
    return c == 'W' ? 1 : c == 'E' ? -1 : 0;
}

char letter_of(const Reading& r, int sign) {
    if (r.angle == Angle::latitude) return sign > 0 ? 'N' : 'S';
    return sign > 0 ? 'W' : 'E';
}

// Reads text as the field's kind into the point; false with the reason, quoting shown,
// when it cannot be read. length is that of the text as a reply would hold it.
bool read_field(const Field& f, std::string_view text, std::size_t length, std::string_view shown,
                points::Point& p, std::string& reason) {
    textio::Error error;
    if (f.is_integer()) {
        const auto n = textio::integer_from_value(text, length);
        p.*f.integer = n.value;
        error = n.error;
    } else {
        const auto x = textio::real_from_value(text, length);
        p.*f.real = x.value;
        error = x.error;
    }
    if (error == textio::Error::none) return true;
    reason = unreadable_reason(error, shown);
    return false;
}

void negate(const Field& f, points::Point& p) {
    if (f.is_integer()) {
        std::int32_t& v = p.*f.integer;
        if (v != std::numeric_limits<std::int32_t>::min()) v = -v;  // never read
    } else {
        p.*f.real = -(p.*f.real);  // exact: the bits but the sign unchanged
    }
}

// A value that is not a plain decimal, or an integer too long for the quick way: the
// reader's own conversion, with the hemisphere letter of the angle if there is one.
// Apart, so that the quick way stays short.
[[gnu::noinline]] bool take_other_value(const Reading& r, std::size_t i, const Token& t,
                                        int letter, points::Point& p, std::string& reason) {
    const Field& f = r.fields[i];
    std::string_view text = t.text;
    if (i == r.field_count - 1 && letter != 0) text.remove_suffix(1);
    const bool minus = !text.empty() && text[0] == '-';
    const bool plus = !text.empty() && text[0] == '+';
    const auto disagree = [&] {
        reason = r.angle == Angle::latitude ? "latitude " : "longitude ";
        append_shown(reason, t.text);
        reason += ": sign and hemisphere letter ";
        reason += letter_of(r, letter);
        reason += " disagree";
        return false;
    };
    if ((letter > 0 && minus) || (letter < 0 && plus)) return disagree();
    if (letter < 0 && !minus && !f.is_integer()) {
        // Exactly the value typed with a minus sign, also where a sign changes the
        // reading (a mantissa without digits is +0 whatever its sign).
        char signed_text[textio::value_capacity + 1];
        const std::size_t kept = std::min(text.size(), textio::value_capacity);
        signed_text[0] = '-';
        std::memcpy(signed_text + 1, text.data(), kept);
        return read_field(f, std::string_view(signed_text, kept + 1), text.size() + 1, t.text, p,
                          reason);
    }
    if (!read_field(f, text, text.size(), t.text, p, reason)) return false;
    // Whole degrees: the sign may also follow a radix ("16#-1f"), and there is no -0.
    if (letter != 0 && f.is_integer()) {
        std::int32_t& v = p.*f.integer;
        if (letter > 0 && v < 0) return disagree();
        if (letter < 0 && v > 0) v = -v;
    }
    return true;
}

// The values of one reading from their tokens into the point, with the hemisphere letter
// or the convention's sign, then the reading's check. False with the reason when the
// line is rejected.
[[gnu::always_inline]] inline bool take_reading(const Reading& r, std::span<const Token> tokens,
                                                Convention cv, points::Point& p, std::string& reason) {
    const std::size_t last = r.field_count - 1;
    // A plain decimal ends in a digit or a point, never in a letter.
    const int letter = tokens[last].plain ? 0 : hemisphere(r, tokens[last].text);
    for (std::size_t i = 0; i < r.field_count; ++i) {
        const Field& f = r.fields[i];
        const Token& t = tokens[i];
        if (t.plain && letter == 0 && !f.is_integer()) {
            p.*f.real = textio::real_from_digits(t.negative, t.digits, t.scale).value;
        } else if (t.plain && letter == 0 && !t.point && t.digit_count <= plain_integer_limit) {
            const auto magnitude = static_cast<std::int32_t>(t.digits);
            p.*f.integer = t.negative ? -magnitude : magnitude;
        } else if (!take_other_value(r, i, t, letter, p, reason)) {
            return false;
        }
    }
    if (letter == 0 && cv.east && r.angle == Angle::longitude) {
        for (const Field& f : r.used_fields()) negate(f, p);
    }
    if (!points::accepted(r, p)) [[unlikely]] {
        reason = check_reason(r.prompt, p, cv.east);
        return false;
    }
    return true;
}

// The values of a line, one reading after the other in the order the line holds them,
// each read and checked as soon as its texts are there. The cursor's next gives the next
// value's text, false when it is missing. After a rejection the rest is only looked for,
// so that the caller knows whether every value was there. Made for each form and order,
// so that the table's readings are constants in its code.
template <Form F, bool Swapped, class Cursor>
ParsedLine parse_values(Convention cv, Cursor& cursor, bool& all_present) {
    static constexpr std::span<const Reading> readings = points::readings_of(F);
    ParsedLine parsed;
    parsed.kind = LineKind::rejected;
    bool failed = false;
    bool missing = false;
    const auto take = [&]<std::size_t N>(std::integral_constant<std::size_t, N>) {
        if (missing) return;
        const Reading& r = readings[Swapped ? readings.size() - 1 - N : N];
        std::array<Token, 2> tokens{};
        for (std::size_t i = 0; i < r.field_count; ++i) {
            if (!cursor.next(tokens[i])) {
                if (!failed) {
                    parsed.reason = r.fields[i].name;
                    parsed.reason += " missing";
                }
                missing = true;
                return;
            }
        }
        if (!failed) {
            failed = !take_reading(r, {tokens.data(), r.field_count}, cv, parsed.point, parsed.reason);
        }
    };
    [&]<std::size_t... N>(std::index_sequence<N...>) {
        (take(std::integral_constant<std::size_t, N>{}), ...);
    }(std::make_index_sequence<readings.size()>{});
    all_present = !missing;
    if (!missing && !failed) parsed.kind = LineKind::point;
    return parsed;
}

template <class Cursor>
ParsedLine parse_values(Form form, Convention cv, Cursor& cursor, bool& all_present) {
    switch (form) {
        case Form::utm: return parse_values<Form::utm, false>(cv, cursor, all_present);
        case Form::degrees:
            return cv.lon_lat ? parse_values<Form::degrees, true>(cv, cursor, all_present)
                              : parse_values<Form::degrees, false>(cv, cursor, all_present);
        case Form::minutes: break;
    }
    return cv.lon_lat ? parse_values<Form::minutes, true>(cv, cursor, all_present)
                      : parse_values<Form::minutes, false>(cv, cursor, all_present);
}

// One field of a CSV line from at: its text without quotes and the blanks around it, and
// where the next field begins (npos after the last). A quoted field keeps a doubled quote
// as two: no number contains one.
struct CsvField {
    std::string_view text;
    std::size_t next;
};
CsvField csv_field(std::string_view line, std::size_t at) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at < line.size() && line[at] == '"') {
        const std::size_t start = ++at;
        while (at < line.size() && !(line[at] == '"' && (at + 1 == line.size() || line[at + 1] != '"'))) {
            at += line[at] == '"' ? 2 : 1;
        }
        const std::size_t comma = line.find(',', std::min(at, line.size()));
        return {line.substr(start, std::min(at, line.size()) - start),
                comma == std::string_view::npos ? comma : comma + 1};
    }
    const std::size_t comma = line.find(',', at);
    std::size_t end = comma == std::string_view::npos ? line.size() : comma;
    while (end > at && is_blank(line[end - 1])) --end;
    return {line.substr(at, end - at), comma == std::string_view::npos ? comma : comma + 1};
}

// The values of a plain line: blanks, tabs or one comma between them.
struct LineCursor {
    std::string_view line;
    std::size_t at = 0;
    bool first = true;

    bool next(Token& token) {
        if (first) {
            while (at < line.size() && is_blank(line[at])) ++at;
            first = false;
        } else {
            at = skip_separator(line, at);
        }
        if (at == line.size() || line[at] == ',') return false;  // none, or an empty one
        // Locals, so that the loop over the characters runs in registers.
        const char* const text = line.data();
        const std::size_t end = line.size();
        const std::size_t start = at;
        std::size_t i = at;
        bool negative = false;
        if (text[i] == '-' || text[i] == '+') {
            negative = text[i] == '-';
            ++i;
        }
        std::uint64_t digits = 0;
        const std::size_t first_digit = i;
        std::size_t point = end;
        for (; i < end; ++i) {
            const auto d = static_cast<unsigned>(text[i] - '0');
            if (d < 10) {
                digits = digits * 10 + d;  // wraps only beyond 19 digits, never plain
            } else if (text[i] == '.' && point == end) {
                point = i;
            } else {
                break;
            }
        }
        const int count = static_cast<int>(i - first_digit) - (point == end ? 0 : 1);
        token.plain = (i == end || ends_value(text[i])) && count > 0 && count <= plain_digits_limit;
        if (token.plain) {
            token.negative = negative;
            token.point = point != end;
            token.digit_count = count;
            token.digits = digits;
            token.scale = point == end ? 0 : -static_cast<int>(i - point - 1);
        } else {
            while (i < end && !ends_value(text[i])) ++i;
        }
        token.text = line.substr(start, i - start);
        at = i;
        return true;
    }
};

}  // namespace

ParsedLine parse_line(Form form, std::string_view line, Convention convention) {
    line = without_return(line);
    if (is_kept(line)) return {};
    LineCursor cursor{line};
    bool all_present = false;
    ParsedLine parsed = parse_values(form, convention, cursor, all_present);
    if (all_present) parsed.carried = line.substr(skip_separator(line, cursor.at));
    return parsed;
}

ColumnMap map_columns(std::string_view header_line, std::span<const std::string> names) {
    ColumnMap map;
    header_line = without_return(header_line);
    if (header_line.starts_with("\xEF\xBB\xBF")) header_line.remove_prefix(3);  // a byte-order mark
    for (const std::string& name : names) {
        if (map.count == map.index.size()) break;
        bool found = false;
        std::size_t index = 0;
        for (std::size_t at = 0; at != std::string_view::npos; ++index) {
            const CsvField f = csv_field(header_line, at);
            at = f.next;
            if (f.text == name) {
                found = true;
                break;
            }
        }
        if (!found) {
            map.error = "no column ";
            append_shown(map.error, name);
            map.error += " in the header line";
            return map;
        }
        map.index[map.count++] = index;
    }
    return map;
}

std::optional<ColumnMap> record_columns(Form form, Convention convention,
                                        std::string_view header_line) {
    header_line = without_return(header_line);
    std::string_view own = header(Format::csv, convention);
    own.remove_suffix(1);  // its line end
    if (header_line != own) return std::nullopt;
    std::vector<std::string> names;
    for (const Reading& r : points::readings_of(form)) {
        for (const Field& f : r.used_fields()) {
            std::string name(f.name);
            std::replace(name.begin(), name.end(), ' ', '_');  // "latitude degrees" is a column "latitude_degrees"
            names.push_back(std::move(name));
        }
    }
    if (convention.lon_lat && form != Form::utm) {
        // The longitude's values first, as a line of the convention holds them.
        const std::size_t half = names.size() / 2;
        std::rotate(names.begin(), names.begin() + static_cast<std::ptrdiff_t>(half), names.end());
    }
    return map_columns(header_line, names);
}

ParsedLine parse_columns(Form form, std::string_view line, const ColumnMap& columns,
                         Convention convention) {
    line = without_return(line);
    if (is_kept(line)) return {};
    std::array<std::optional<std::string_view>, points::most_values> texts{};
    std::size_t index = 0;
    for (std::size_t at = 0; at != std::string_view::npos; ++index) {
        const CsvField f = csv_field(line, at);
        at = f.next;
        for (std::size_t k = 0; k < columns.count; ++k) {
            if (columns.index[k] == index && !f.text.empty()) texts[k] = f.text;
        }
    }
    struct {
        const std::array<std::optional<std::string_view>, points::most_values>& texts;
        std::size_t count, taken = 0;
        bool next(Token& token) {
            if (taken == count || !texts[taken]) return false;
            token.text = *texts[taken++];  // read by the reader's own rules
            return true;
        }
    } cursor{texts, columns.count};
    bool all_present = false;
    return parse_values(form, convention, cursor, all_present);
}

std::string check_reason(Prompt prompt, const points::Point& p, bool east) {
    const Reading& r = points::reading_of(prompt);
    const Field& f = r.fields[r.checked];
    points::Check check = r.check;
    // East positive, the values and the bounds as the user writes them: mirrored.
    const bool mirrored = east && r.angle == Angle::longitude;
    const double sign = mirrored ? -1 : 1;
    std::string reason(f.name);
    reason += ' ';
    if (f.is_integer()) {
        append_integer(reason, static_cast<std::int64_t>(sign * p.*f.integer));
    } else {
        append_float(reason, static_cast<float>(sign * p.*f.real));
    }
    const auto bound = [&](double value) {
        append_float(reason, static_cast<float>(sign * value));
    };
    switch (check.relation) {
        case Relation::within:
            reason += " not in ";
            append_integer(reason, static_cast<std::int64_t>(mirrored ? -check.high : check.low));
            reason += " to ";
            append_integer(reason, static_cast<std::int64_t>(mirrored ? -check.low : check.high));
            break;
        case Relation::below:
            reason += mirrored ? " not above " : " not below ";
            bound(check.high);
            break;
        case Relation::at_most:
            reason += mirrored ? " below " : " above ";
            bound(check.high);
            break;
        case Relation::none:
            break;  // never fails
    }
    return reason;
}

std::string unreadable_reason(textio::Error error, std::string_view text) {
    std::string reason = textio::error_code(error);
    reason += ' ';
    reason += textio::error_message(error);
    reason += ": ";
    append_shown(reason, text);
    return reason;
}

}  // namespace batch
