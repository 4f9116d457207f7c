#include "batch/line_fields.hpp"

#include <array>
#include <cstddef>
#include <span>
#include <type_traits>

#include "batch/number_text.hpp"
#include "points/checks.hpp"
#include "textio/conversion.hpp"
#include "textio/shown_text.hpp"

namespace batch {
namespace {

using points::Prompt;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool ends_value(char c) { return c == ' ' || c == '\t' || c == ','; }

// The values of a line in the order of the dialogue's readings; a check follows the
// value named, as it follows the reading in the dialogue.
struct Value {
    std::string_view name;
    bool integer;
    bool checked;
    Prompt prompt;  // the dialogue's reading that the value belongs to
};
constexpr Value utm_values[] = {
    {"zone", true, true, Prompt::zone},
    {"northing", false, true, Prompt::northing},
    {"easting", false, false, Prompt::easting},
};
constexpr Value degree_values[] = {
    {"latitude", false, true, Prompt::latitude},
    {"longitude", false, true, Prompt::longitude},
};
constexpr Value minute_values[] = {
    {"latitude degrees", true, false, Prompt::latitude_minutes},
    {"latitude minutes", false, true, Prompt::latitude_minutes},  // checks the degrees
    {"longitude degrees", true, false, Prompt::longitude_minutes},
    {"longitude minutes", false, true, Prompt::longitude_minutes},
};
constexpr std::size_t most_values = 4;

std::span<const Value> values_of(Form form) {
    switch (form) {
        case Form::utm: return utm_values;
        case Form::degrees: return degree_values;
        case Form::minutes: break;
    }
    return minute_values;
}

// Where each value of the form is stored in the point.
void store(Form form, std::size_t index, points::Point& p, std::int32_t integer, float real) {
    switch (form) {
        case Form::utm:
            if (index == 0) p.zone = integer;
            if (index == 1) p.northing = real;
            if (index == 2) p.easting = real;
            return;
        case Form::degrees:
            (index == 0 ? p.latitude : p.longitude) = real;
            return;
        case Form::minutes:
            if (index == 0) p.latitude_degrees = integer;
            if (index == 1) p.latitude_minutes = real;
            if (index == 2) p.longitude_degrees = integer;
            if (index == 3) p.longitude_minutes = real;
            return;
    }
}

bool accepted(Prompt prompt, const points::Point& p) {
    switch (prompt) {
        case Prompt::zone: return points::zone_accepted(p.zone);
        case Prompt::northing: return points::northing_accepted(p.northing);
        case Prompt::latitude: return points::latitude_accepted(p.latitude);
        case Prompt::longitude: return points::longitude_accepted(p.longitude);
        case Prompt::latitude_minutes: return points::whole_latitude_accepted(p.latitude_degrees);
        case Prompt::longitude_minutes:
            return points::whole_longitude_accepted(p.longitude_degrees);
        case Prompt::easting: break;
    }
    return true;
}

// Blanks, then at most one comma and the blanks after it.
std::size_t skip_separator(std::string_view line, std::size_t at) {
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at < line.size() && line[at] == ',') {
        ++at;
        while (at < line.size() && is_blank(line[at])) ++at;
    }
    return at;
}

// At most this much of an unreadable value is quoted back.
constexpr std::size_t shown_value_length = 40;

void append_shown(std::string& out, std::string_view text) {
    out += '"';
    textio::append_shown(out, text.substr(0, shown_value_length), true);
    out += '"';
    if (text.size() > shown_value_length) out += "...";
}

}  // namespace

ParsedLine parse_line(Form form, std::string_view line) {
    ParsedLine parsed;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::size_t at = 0;
    while (at < line.size() && is_blank(line[at])) ++at;
    if (at == line.size() || line[at] == '#') return parsed;

    const std::span<const Value> values = values_of(form);
    std::array<std::string_view, most_values> texts{};
    std::size_t present = 0;
    for (; present < values.size(); ++present) {
        if (present > 0) at = skip_separator(line, at);
        if (at == line.size() || line[at] == ',') break;  // none, or an empty one
        const std::size_t start = at;
        while (at < line.size() && !ends_value(line[at])) ++at;
        texts[present] = line.substr(start, at - start);
    }
    if (present == values.size()) parsed.carried = line.substr(skip_separator(line, at));

    parsed.kind = LineKind::rejected;
    for (std::size_t i = 0; i < values.size(); ++i) {
        const Value& v = values[i];
        if (i == present) {
            parsed.reason = std::string(v.name) + " missing";
            return parsed;
        }
        const std::string_view text = texts[i];
        std::int32_t integer = 0;
        float real = 0;
        textio::Error error;
        if (v.integer) {
            const auto n = textio::integer_from_value(text, text.size());
            integer = n.value;
            error = n.error;
        } else {
            const auto x = textio::real_from_value(text, text.size());
            real = x.value;
            error = x.error;
        }
        if (error != textio::Error::none) {
            parsed.reason = unreadable_reason(error, text);
            return parsed;
        }
        store(form, i, parsed.point, integer, real);
        if (v.checked && !accepted(v.prompt, parsed.point)) {
            parsed.reason = check_reason(v.prompt, parsed.point);
            return parsed;
        }
    }
    parsed.kind = LineKind::point;
    return parsed;
}

std::string check_reason(Prompt prompt, const points::Point& p) {
    std::string reason;
    auto range = [&](std::string_view name, auto value, auto low, auto high) {
        reason = name;
        reason += ' ';
        if constexpr (std::is_same_v<decltype(value), float>) {
            append_float(reason, value);
        } else {
            append_integer(reason, value);
        }
        reason += " not in ";
        append_integer(reason, static_cast<std::int64_t>(low));
        reason += " to ";
        append_integer(reason, static_cast<std::int64_t>(high));
    };
    auto bound = [&](std::string_view name, float value, std::string_view relation, float limit) {
        reason = name;
        reason += ' ';
        append_float(reason, value);
        reason += relation;
        append_float(reason, limit);
    };
    switch (prompt) {
        case Prompt::zone:
            range("zone", p.zone, points::lowest_zone, points::highest_zone);
            break;
        case Prompt::northing:
            bound("northing", p.northing, " not below ", points::pole_northing);
            break;
        case Prompt::latitude:
            range("latitude", p.latitude, -points::latitude_limit, points::latitude_limit);
            break;
        case Prompt::longitude:
            bound("longitude", p.longitude, " above ", points::longitude_limit);
            break;
        case Prompt::latitude_minutes:
            range("latitude degrees", p.latitude_degrees, -points::whole_latitude_limit,
                  points::whole_latitude_limit);
            break;
        case Prompt::longitude_minutes:
            range("longitude degrees", p.longitude_degrees, -points::whole_longitude_limit,
                  points::whole_longitude_limit);
            break;
        case Prompt::easting:
            break;  // no check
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
