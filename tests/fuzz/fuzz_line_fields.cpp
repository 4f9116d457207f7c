// Any bytes as the lines of a point file, in every form and convention, plain or as CSV
// columns: every line is kept, a point or a rejection with a reason, never a crash or a
// read beyond the line; a point passes every check of its form; a rejection's reason
// holds no control byte; the carried text is the end of the line; and each value read in
// the line reader's one pass is the reader's own conversion of its text.
//
// Byte 0 chooses the setting: bits 0-1 the form (3 is minutes too), bit 2 --east, bit 3
// --lon-lat, bit 4 CSV columns named a, b, c, d in the first line. The rest is the input.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "batch/line_fields.hpp"
#include "points/fields.hpp"
#include "textio/conversion.hpp"

namespace {

[[noreturn]] void finding(const char* what, std::string_view line) {
    std::fprintf(stderr, "fuzz_line_fields: %s\nline: \"", what);
    for (const char c : line) std::fprintf(stderr, "\\x%02x", static_cast<unsigned char>(c));
    std::fprintf(stderr, "\"\n");
    std::abort();
}

std::uint32_t bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// The values of a plain line by the rules of the manual page, written apart from the
// reader: blanks and tabs, at most one comma among them, between values.
std::vector<std::string_view> plain_values(std::string_view line, std::size_t count) {
    std::vector<std::string_view> values;
    std::size_t at = 0;
    const auto blanks = [&] {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    };
    blanks();
    while (values.size() < count) {
        if (!values.empty()) {
            blanks();
            if (at < line.size() && line[at] == ',') {
                ++at;
                blanks();
            }
        }
        if (at == line.size() || line[at] == ',') break;
        const std::size_t start = at;
        while (at < line.size() && line[at] != ' ' && line[at] != '\t' && line[at] != ',') ++at;
        values.push_back(line.substr(start, at - start));
    }
    return values;
}

bool has_letter(std::string_view text) {
    if (text.size() < 2) return false;
    switch (text.back()) {
        case 'N': case 'S': case 'E': case 'W': case 'n': case 's': case 'e': case 'w': return true;
        default: return false;
    }
}

void check_line(points::Form form, points::Convention cv, const batch::ColumnMap* columns,
                std::string_view line) {
    const batch::ParsedLine p = columns ? batch::parse_columns(form, line, *columns, cv)
                                        : batch::parse_line(form, line, cv);
    if ((p.kind == batch::LineKind::rejected) != !p.reason.empty()) finding("reason and kind disagree", line);
    for (const char c : p.reason) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) finding("a raw byte in a reason", line);
    }
    std::string_view whole = line;
    if (!whole.empty() && whole.back() == '\r') whole.remove_suffix(1);
    if (!p.carried.empty()) {
        if (columns) finding("columns carried text", line);
        if (p.carried.data() < whole.data() ||
            p.carried.data() + p.carried.size() != whole.data() + whole.size()) {
            finding("carried text is not the end of the line", line);
        }
    }
    if (p.kind != batch::LineKind::point) return;
    for (const points::Reading& r : points::readings_of(form)) {
        if (!points::accepted(r, p.point)) finding("a point that fails a check", line);
        for (const points::Field& f : r.used_fields()) {
            if (f.is_integer() && p.point.*f.integer == std::numeric_limits<std::int32_t>::min()) {
                finding("-2147483648 was stored", line);
            }
            if (!f.is_integer() && !std::isfinite(p.point.*f.real)) finding("a real beyond the range", line);
        }
    }
    if (columns || cv.east || cv.lon_lat) return;
    // The one pass against the reader's own conversions, where no letter signs a value.
    const std::vector<std::string_view> texts = plain_values(whole, points::value_count(form));
    if (texts.size() != points::value_count(form)) finding("a point with values missing", line);
    std::size_t k = 0;
    for (const points::Reading& r : points::readings_of(form)) {
        if (has_letter(texts[k + r.field_count - 1]) && r.angle != points::Angle::none) return;
        for (const points::Field& f : r.used_fields()) {
            const std::string_view text = texts[k++];
            if (f.is_integer()) {
                const auto n = textio::integer_from_text(text);
                if (n.error != textio::Error::none || n.value != p.point.*f.integer) {
                    finding("an integer unlike the reader's", line);
                }
            } else {
                const auto x = textio::real_from_text_extended(text);
                if (x.error != textio::Error::none || bits(x.value) != bits(p.point.*f.real)) {
                    finding("a real unlike the reader's", line);
                }
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const int choice = data[0];
    const auto form = static_cast<points::Form>(std::min(choice & 3, 2));
    const points::Convention cv{(choice & 4) != 0, (choice & 8) != 0};
    const bool csv = (choice & 16) != 0;
    std::string_view input(reinterpret_cast<const char*>(data + 1), size - 1);

    std::optional<batch::ColumnMap> columns;
    if (csv) {
        static const std::vector<std::string> names{"a", "b", "c", "d"};
        const std::size_t header_end = std::min(input.find('\n'), input.size());
        const std::span<const std::string> wanted(names.data(), points::value_count(form));
        columns = batch::map_columns(input.substr(0, header_end), wanted);
        input.remove_prefix(std::min(header_end + 1, input.size()));
        if (!columns->error.empty()) return 0;
    }
    while (!input.empty()) {
        const std::size_t end = std::min(input.find('\n'), input.size());
        check_line(form, cv, columns ? &*columns : nullptr, input.substr(0, end));
        input.remove_prefix(std::min(end + 1, input.size()));
    }
    return 0;
}
