// The bits of the portable core on this processor against those of the x87 definition.
//
//   expected_bits write FILE   (x86-64 with the x87 type) records the inputs and the
//                              outputs of the extended evaluation and the reader
//   expected_bits check FILE   recomputes every output of FILE here, in every way this
//                              build has (single point, spans, extended; the reader's
//                              shortcut and its extended reading), and compares the bits
//
// check prints each way's mismatch count and its first mismatches, and fails on any.
// The inputs: the tabulated conversions, special values (zeros, denormals, the ends of
// the ranges, huge, infinite, NaN) and the verification tool's reproducible random
// points; replies as the reader's tests build them (edge forms, random decimals, decimals
// beside the float half-ways).

#include <hwy/targets.h>

#include <bit>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "geodesy/arithmetic.hpp"
#include "geodesy/extended.hpp"
#include "geodesy/geodesy.hpp"
#include "geodesy/sample_points.hpp"
#include "geodesy/tabulated.hpp"
#include "geodesy/vector_batch.hpp"
#include "textio/conversion.hpp"

namespace {

using Word = std::uint32_t;
using Words = std::vector<Word>;

// Words carry bit patterns, not numbers, so the comparison sees what == on floats would hide:
// w(0.0f) is 00000000h and w(-0.0f) is 80000000h. w(1.0f) is 3F800000h and w(-1) is FFFFFFFFh. f
// and i turn a word back into the number it came from.
Word w(float v) { return std::bit_cast<Word>(v); }
Word w(std::int32_t v) { return static_cast<Word>(v); }
float f(Word v) { return std::bit_cast<float>(v); }
std::int32_t i(Word v) { return static_cast<std::int32_t>(v); }

// A table of cases: per record, a fixed number of input words (or one text) and of
// output words.
struct Section {
  std::string name;
  // The stride of in and of out: record r takes in_words words from r * in_words and out_words
  // words from r * out_words. Both are fixed by the letter strings in kinds().
  std::size_t in_words = 0, out_words = 0;
  bool text = false;
  // Filled only where text is true. Such a section has in_words 0 and leaves in empty, so its
  // records are counted here.
  std::vector<std::string> texts;
  Words in, out;
  // text has to be tested first: a text section has in_words 0, and the division would be by zero.
  std::size_t size() const { return text ? texts.size() : in.size() / in_words; }
  // In a text section this points at no words. check still passes it to print_words, which reads
  // none of them because the section's input letters are an empty string.
  const Word* input(std::size_t r) const { return in.data() + r * in_words; }
};

// One way of computing a section's outputs from its inputs, all records at once.
struct Way {
  const char* name;
  // Appends exactly out_words words a record, in record order, to an out that the caller hands
  // over empty. check finds record r at r * out_words, so a record skipped or a word too many
  // would shift every later comparison.
  void (*run)(const Section&, Words& out);
};

using geodesy_sample::standard_constants;

// ---- the ways: the first of each section is the definition the file records ----

void forward_extended(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r) {
    std::int32_t zone;
    float northing, easting;
    mapconv::geodesy::extended::geographic_to_utm(standard_constants(), f(s.input(r)[0]), f(s.input(r)[1]), zone, northing, easting);
    // The order zone, northing, easting must agree with the letters "iff" in kinds(), which check
    // uses to print the words.
    out.insert(out.end(), {w(zone), w(northing), w(easting)});
  }
}

void forward_single(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r) {
    std::int32_t zone;
    float northing, easting;
    mapconv::geodesy::geographic_to_utm(standard_constants(), f(s.input(r)[0]), f(s.input(r)[1]), zone, northing, easting);
    out.insert(out.end(), {w(zone), w(northing), w(easting)});
  }
}

// Takes the records apart into one array a quantity, converts them all in one call and puts the
// results back into record order. The words then line up with those of the one-by-one ways.
void forward_spans(const Section& s, Words& out) {
  const std::size_t n = s.size();
  // The output arrays get their full length before the call, as the results are written into
  // existing elements.
  std::vector<float> latitudes(n), longitudes(n), northings(n), eastings(n);
  std::vector<std::int32_t> zones(n);
  for (std::size_t r = 0; r < n; ++r) {
    latitudes[r] = f(s.input(r)[0]);
    longitudes[r] = f(s.input(r)[1]);
  }
  mapconv::geodesy::geographic_to_utm(standard_constants(), latitudes, longitudes, zones, northings, eastings);
  for (std::size_t r = 0; r < n; ++r) out.insert(out.end(), {w(zones[r]), w(northings[r]), w(eastings[r])});
}

void inverse_extended(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r) {
    float latitude, longitude;
    // The zone goes through i, not f: its word is an integer's pattern. Out-of-range zones such as
    // -1 come through unchanged and are part of the test.
    mapconv::geodesy::extended::utm_to_geographic(standard_constants(), i(s.input(r)[0]), f(s.input(r)[1]), f(s.input(r)[2]),
                                         latitude, longitude);
    out.insert(out.end(), {w(latitude), w(longitude)});
  }
}

void inverse_single(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r) {
    float latitude, longitude;
    mapconv::geodesy::utm_to_geographic(standard_constants(), i(s.input(r)[0]), f(s.input(r)[1]), f(s.input(r)[2]), latitude,
                               longitude);
    out.insert(out.end(), {w(latitude), w(longitude)});
  }
}

void inverse_spans(const Section& s, Words& out) {
  const std::size_t n = s.size();
  std::vector<std::int32_t> zones(n);
  std::vector<float> northings(n), eastings(n), latitudes(n), longitudes(n);
  for (std::size_t r = 0; r < n; ++r) {
    zones[r] = i(s.input(r)[0]);
    northings[r] = f(s.input(r)[1]);
    eastings[r] = f(s.input(r)[2]);
  }
  mapconv::geodesy::utm_to_geographic(standard_constants(), zones, northings, eastings, latitudes, longitudes);
  for (std::size_t r = 0; r < n; ++r) out.insert(out.end(), {w(latitudes[r]), w(longitudes[r])});
}

void arc_extended(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r)
    out.push_back(w(mapconv::geodesy::extended::meridian_arc(standard_constants(), f(s.input(r)[0]))));
}

void arc_public(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r) out.push_back(w(mapconv::geodesy::meridian_arc(standard_constants(), f(s.input(r)[0]))));
}

// This section has no second way, so check compares this build's extended evaluation with the
// recorded one and nothing else.
void footpoint_extended(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r)
    out.push_back(w(mapconv::geodesy::extended::footpoint_latitude(standard_constants(), f(s.input(r)[0]))));
}

void split(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r) {
    std::int32_t degrees;
    float minutes;
    mapconv::geodesy::degrees_to_degrees_minutes(f(s.input(r)[0]), degrees, minutes);
    out.insert(out.end(), {w(degrees), w(minutes)});
  }
}

void join(const Section& s, Words& out) {
  for (std::size_t r = 0; r < s.size(); ++r)
    out.push_back(w(mapconv::geodesy::degrees_minutes_to_degrees(i(s.input(r)[0]), f(s.input(r)[1]))));
}

// A reply's outputs: its error, and its value where there is no error (else unspecified).
template <class Number>
void reply(const textio::Converted<Number>& c, Words& out) {
  out.push_back(static_cast<Word>(c.error));
  // With an error the value is unspecified and could differ between two correct readers, so a 0
  // stands in its place and only the error number is compared.
  out.push_back(c.error == textio::Error::none ? std::bit_cast<Word>(c.value) : 0);
}

void real_extended(const Section& s, Words& out) {
  for (const std::string& t : s.texts) reply(textio::real_from_text_extended(t), out);
}

void real_shortcut(const Section& s, Words& out) {
  for (const std::string& t : s.texts) reply(textio::real_from_text(t), out);
}

void integer(const Section& s, Words& out) {
  for (const std::string& t : s.texts) reply(textio::integer_from_text(t), out);
}

// A section's words, one letter each: f a float, i a 32-bit integer, e an error number.
struct Kind {
  // Also the section's name in the file: read refuses a file whose names differ from these or come
  // in another order.
  const char* section;
  // The length of the string is the number of words, so "iff" makes a record of three. The letters
  // choose how print_words shows each word, and a text section has an empty string here.
  const char* in_words;
  const char* out_words;
  bool text;
  // The first entry is the one write runs to record the outputs. Moving another way to the front
  // would change what the file defines as right.
  std::vector<Way> ways;
  Section empty() const { return {section, std::strlen(in_words), std::strlen(out_words), text, {}, {}, {}}; }
};

// The position in this table ties everything together: draw_inputs fills sections by index, write
// and check pair sections[k] with kinds()[k], and the file holds the sections in this order. An
// entry added or moved needs the same change in draw_inputs and a newly written file.
const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"forward", "ff", "iff", false,
       {{"extended", forward_extended}, {"single point", forward_single}, {"spans", forward_spans}}},
      {"inverse", "iff", "ff", false,
       {{"extended", inverse_extended}, {"single point", inverse_single}, {"spans", inverse_spans}}},
      {"meridian arc", "f", "f", false, {{"extended", arc_extended}, {"public", arc_public}}},
      {"footpoint latitude", "f", "f", false, {{"extended", footpoint_extended}}},
      {"degrees to degrees and minutes", "f", "if", false, {{"public", split}}},
      {"degrees and minutes to degrees", "if", "f", false, {{"public", join}}},
      {"real replies", "", "ef", true, {{"extended reading", real_extended}, {"shortcut", real_shortcut}}},
      {"integer replies", "", "ei", true, {{"public", integer}}},
  };
  return all;
}

// ---- the inputs, drawn on the writing machine only ----

constexpr std::size_t random_points = 200000;
constexpr std::size_t random_angles = 100000;

const float inf = std::numeric_limits<float>::infinity();
const float nan = std::numeric_limits<float>::quiet_NaN();
const float tiny = std::numeric_limits<float>::denorm_min();
const float largest = std::numeric_limits<float>::max();

// Each magnitude is followed by its negative, so {0, 45} gives 0, -0, 45, -45. The negative zero
// is an input of its own, with other bits than the positive one.
std::vector<float> signed_values(std::initializer_list<float> magnitudes) {
  std::vector<float> v;
  for (const float m : magnitudes) v.insert(v.end(), {m, -m});
  return v;
}

void forward_inputs(Section& s) {
  for (const auto& c : geodesy_test::tabulated_forward) s.in.insert(s.in.end(), {w(c.latitude), w(c.longitude)});
  const std::vector<float> latitudes =
      signed_values({0.0f, tiny, 1e-38f, 1e-20f, 0.5f, 45.0f, 84.0f, 89.99999f, 90.0f, 90.00001f, 92.0f, 1e6f, 1e30f,
                     largest, inf, nan});
  const std::vector<float> longitudes =
      signed_values({0.0f, tiny, 1e-30f, 3.0f, 101.999f, 102.0f, 180.0f, 186.0f, 190.0f, 1e7f, 1.29e10f, 1.3e10f,
                     1e30f, largest, inf, nan});
  // Every latitude meets every longitude: 32 by 32 signed values make 1024 records, so a special
  // value in one argument is also tried with ordinary and special values in the other.
  for (const float lat : latitudes)
    for (const float lon : longitudes) s.in.insert(s.in.end(), {w(lat), w(lon)});
  for (std::uint64_t n = 0; n < random_points; ++n) {
    const auto p = geodesy_sample::forward_input(n);
    s.in.insert(s.in.end(), {w(p.latitude), w(p.longitude)});
  }
}

void inverse_inputs(Section& s) {
  for (const auto& c : geodesy_test::tabulated_inverse)
    s.in.insert(s.in.end(), {w(c.zone), w(c.northing), w(c.easting)});
  // Zones on both sides of the 1 to 60 of UTM, and both ends of the integer range, to compare what
  // the ways do with a zone that does not exist.
  const std::int32_t zones[] = {0, 1, 13, 31, 60, 61, 62, -1, std::numeric_limits<std::int32_t>::min(),
                                std::numeric_limits<std::int32_t>::max()};
  const std::vector<float> northings =
      signed_values({0.0f, tiny, 1.0f, 110523.0f, 9997887.0f, 1e7f, 2e12f, largest, inf, nan});
  const std::vector<float> eastings =
      signed_values({0.0f, tiny, 100000.0f, 500000.0f, 500000.03f, 900000.0f, 1e7f, 1e20f, inf, nan});
  // 10 zones, 20 northings and 20 eastings give 4000 records.
  for (const std::int32_t zone : zones)
    for (const float northing : northings)
      for (const float easting : eastings) s.in.insert(s.in.end(), {w(zone), w(northing), w(easting)});
  // Near the ends of the footpoint search, which takes a step a degree: few of them.
  for (const float northing : signed_values({5.5e11f, 6e11f, 1.85e12f}))
    s.in.insert(s.in.end(), {w(31), w(northing), w(400000.0f)});
  for (std::uint64_t n = 0; n < random_points; ++n) {
    const auto p = geodesy_sample::inverse_input(standard_constants(), n);
    s.in.insert(s.in.end(), {w(p.zone), w(p.northing), w(p.easting)});
  }
}

// Latitudes or angles: special values, then a third each uniform, every float of the
// range equally, and every float of any size equally.
void angle_inputs(Section& s, float range, std::uint64_t seed) {
  for (const float v : signed_values({0.0f, tiny, 1e-38f, 0.5f, 1.0f / 60, 59.999996f, 90.0f, 92.0f, 360.0f, 1e6f,
                                      2147483520.0f, 2147483648.0f, 1e30f, largest, inf, nan}))
    s.in.push_back(w(v));
  // The seed fixes the sequence of draws. The two sections filled by this function pass different
  // seeds and ranges, so they do not share their points.
  geodesy_sample::Draw d{seed};
  for (std::size_t n = 0; n < random_angles; ++n) {
    switch (n % 3) {
      case 0: s.in.push_back(w(d.uniform(-range, range))); break;
      case 1: s.in.push_back(w(d.any_float(range))); break;
      // The low 32 bits of the draw are taken as a float's pattern as they are, so NaNs,
      // infinities and denormals can come up, and range does not apply.
      default: s.in.push_back(static_cast<Word>(d.next())); break;
    }
  }
}

void footpoint_inputs(Section& s) {
  for (const float v : signed_values({0.0f, tiny, 1.0f, 110523.0f, 9997887.0f, 1e7f, 2e12f, largest, inf, nan}))
    s.in.push_back(w(v));
  geodesy_sample::Draw d{1866};
  for (std::size_t n = 0; n < random_angles; ++n)
    s.in.push_back(w(n % 2 ? d.uniform(-1.0e7, 1.0e7) : d.any_float(1.2e7f)));
}

void join_inputs(Section& s) {
  // 16777217 is 2^24 + 1, the first positive integer a float cannot hold, so it shows whether the
  // degrees are rounded to float too early or in another way.
  const std::int32_t degrees[] = {0, 1, -1, 45, -45, 90, 180, -180, 16777217,
                                  std::numeric_limits<std::int32_t>::max(), std::numeric_limits<std::int32_t>::min()};
  for (const std::int32_t d : degrees)
    for (const float m : signed_values({0.0f, tiny, 0.5f, 30.0f, 59.999996f, 60.0f, 90.0f, 1e30f, inf, nan}))
      s.in.insert(s.in.end(), {w(d), w(m)});
  geodesy_sample::Draw d{6060};
  for (std::size_t n = 0; n < random_angles; ++n) {
    // The remainder is 0 to 720 and the result -360 to 360. The cast to a signed type comes before
    // the subtraction, which in an unsigned type would wrap round below zero.
    const auto degree = static_cast<std::int32_t>(static_cast<std::int64_t>(d.next() % 721) - 360);
    s.in.insert(s.in.end(), {w(degree), w(n % 2 ? d.uniform(-60, 60) : d.any_float(1e4f))});
  }
}

// Leading zeros are possible and wanted. Each digit takes one draw, so a change of count also
// changes everything drawn afterwards from the same d.
std::string digits(geodesy_sample::Draw& d, int count) {
  std::string t;
  for (int n = 0; n < count; ++n) t += static_cast<char>('0' + d.next() % 10);
  return t;
}

void real_texts(Section& s) {
  // Every form and limit the reader's tests table.
  s.texts = {"45.5", "-75.25", "0.1", "1.5d2", "1.5D2", "1.5E+2", "1.5e-2", "1.5+2", "1.5-2", "1.", ".5", ".", "-",
             "e5", "-e5", "0e99999", "1e-50", "-1e-50", "1.4e-45", "7.1e-46", "7e-46", "1.1754942e-38",
             "3.4028234e38", "-3.4028234e38", "3.4028235e38", "3.402823466385289e38", "3.4028234663852894e38",
             "1e39", "1e99999999999", "0.000000000000000000000000000000000000001e39", "1.00000005960464478",
             "1.0000000596046448869", "1.0000000596046449", "123456789012345678999999", "16777217",
             "16777217.000000001", "16777217.0000001", "-16777217", "1.6777217e7", "abc", "1.5e", "1.5e+", "1.5+",
             "1.5.2", "1.5e2.", "1.5e2x", "1,5", "..5", "-..", "16#ff", "1." + std::string(98, '0'),
             "1." + std::string(99, '0')};
  geodesy_sample::Draw d{20240611};
  // Replies as people and programs write them: any digits, a point anywhere, signs and
  // exponents of either letter or none.
  for (int n = 0; n < 40000; ++n) {
    const int length = 1 + static_cast<int>(d.next() % 24);
    const std::string m = digits(d, length);
    // 0 to length inclusive, so the point can stand before the first digit or after the last.
    const auto point = static_cast<std::size_t>(d.next() % (length + 1));
    // Form 0 has a minus, 1 a plus and 2 no point. Forms 5, 6 and 7 have an exponent after e,
    // after D or after no letter; 3 and 4 are plain. Form 2 keeps only the digits before the
    // point, so with point 0 it gives an empty reply.
    const int form = static_cast<int>(d.next() % 8);
    std::string t = form == 0 ? "-" : form == 1 ? "+" : "";
    t += m.substr(0, point);
    if (form != 2) t += "." + m.substr(point);
    // -85 to 45, which with up to 24 digits reaches past both ends of the float range.
    const int exponent = static_cast<int>(d.next() % 131) - 85;
    // Without a letter the exponent's sign has to mark it: digits 123 with the point after the
    // first and exponent -12 give "1.23-12". A positive one, such as 12, only adds digits:
    // "1.2312".
    if (form >= 5) t += (form == 5 ? "e" : form == 6 ? "D" : "") + std::to_string(exponent);
    s.texts.push_back(t);
  }
  // Decimals of 9 to 17 digits beside a float half-way, and of 18 beside the double
  // half-way beside it, where the extended step alone decides the float.
  for (int n = 0; n < 40000; ++n) {
    // Patterns 1 to 7F7FFFFEh: positive, not zero, and one short of the largest finite float, so
    // that above is finite too.
    const float below = std::bit_cast<float>(static_cast<Word>(1 + d.next() % 0x7F7FFFFE));
    const float above = std::nextafter(below, inf);
    const double half_way = (static_cast<double>(below) + above) / 2;  // exact
    char text[64];
    if (n % 2) {
      // The precision is 8 to 16 digits after the point, so 9 to 17 in all. Rounding to so few can
      // put the decimal on either side of the half-way or on it.
      std::snprintf(text, sizeof text, "%.*e", 8 + n % 9, half_way);
    } else {
      // The even n alternate between the double below half_way (n = 0, 4, ...) and the one above
      // (n = 2, 6, ...).
      const double side = n % 4 ? 1e308 : -1e308;
      // The middle of two neighbouring doubles needs one bit more than a double has. The x87 type
      // holds it, and write has made sure of that type before any input is drawn.
      const long double target = (static_cast<long double>(half_way) + std::nextafter(half_way, side)) / 2;
      std::snprintf(text, sizeof text, "%.17Le", target);
    }
    s.texts.push_back(text);
  }
}

void integer_texts(Section& s) {
  s.texts = {"17", "+17", "017", "-0", "-", "+", "-45", "2147483647", "-2147483647", "2147483648", "-2147483648",
             "99999999999", "12.5", "1e3", "abc", "5-", "--5", "16#FF", "16#ff", "#ff", "2#101", "36#zZ", "16#-ff",
             "16#", "16#7FFFFFFF", "16#80000000", "99999999999#1", "1#0", "37#0", "-16#ff", "+#1", "8#9", "2#102",
             "16#1#0", "##1", "10#16#ff"};
  geodesy_sample::Draw d{1984};
  for (int n = 0; n < 10000; ++n) {
    std::string t = n % 3 == 0 ? "-" : "";
    // Bases 2 to 36, put before the sign, as in "16#-45". The digits are decimal whatever the
    // base, so small bases often meet a digit they do not have.
    if (n % 4 == 1) t = std::to_string(2 + d.next() % 35) + "#" + t;
    // Up to 11 digits, one more than the largest 32-bit integer has, so overflow comes up as well.
    t += digits(d, 1 + static_cast<int>(d.next() % 11));
    s.texts.push_back(t);
  }
}

std::vector<Section> draw_inputs() {
  std::vector<Section> sections;
  for (const Kind& k : kinds()) sections.push_back(k.empty());
  // The indexes are positions in kinds(). An input function given the wrong section would fill it
  // with records of another width.
  forward_inputs(sections[0]);
  inverse_inputs(sections[1]);
  angle_inputs(sections[2], 92, 4);
  footpoint_inputs(sections[3]);
  angle_inputs(sections[4], 400, 5);
  join_inputs(sections[5]);
  real_texts(sections[6]);
  integer_texts(sections[7]);
  return sections;
}

// ---- the file: little-endian words, whatever the machine ----

constexpr std::string_view magic = "mapconv expected bits 1\n";

// Shifts give the byte order, not the memory of the machine: 12345678h is written as 78 56 34 12
// everywhere.
void put(std::FILE* out, Word v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                              static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
  std::fwrite(b, 1, 4, out);
}

// The length comes first and no terminator follows, so a text may hold any byte and may be empty.
void put(std::FILE* out, std::string_view text) {
  put(out, static_cast<Word>(text.size()));
  std::fwrite(text.data(), 1, text.size(), out);
}

struct Input {
  std::FILE* file;
  // Turns false at a read that comes up short. From then on word gives 0 and text an empty string,
  // so a caller may finish its record and test ok afterwards.
  bool ok = true;
  Word word() {
    unsigned char b[4];
    if (std::fread(b, 1, 4, file) != 4) ok = false;
    return ok ? Word{b[0]} | Word{b[1]} << 8 | Word{b[2]} << 16 | Word{b[3]} << 24 : 0;
  }
  std::string text() {
    const Word n = word();
    // A length above 2^24 is taken as damage before memory is asked for; a wrong word could
    // otherwise claim up to 4 GB.
    if (!ok || n > (1u << 24)) return ok = false, std::string();
    std::string t(n, '\0');
    if (std::fread(t.data(), 1, n, file) != n) ok = false;
    return t;
  }
};

int write(const char* path) {
  // Tested before anything is drawn or opened, so a machine without the type leaves an existing
  // file as it was.
  if (!MAPCONV_HAVE_X87) {
    std::fprintf(stderr, "expected_bits: the expected bits come from a machine with the x87 type\n");
    return 2;
  }
  std::vector<Section> sections = draw_inputs();
  for (std::size_t k = 0; k < sections.size(); ++k) kinds()[k].ways.front().run(sections[k], sections[k].out);
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::perror(path);
    return 2;
  }
  std::fwrite(magic.data(), 1, magic.size(), out);
  put(out, static_cast<Word>(sections.size()));
  for (const Section& s : sections) {
    put(out, s.name);
    // The count goes ahead of the records because read has no other mark for where a section ends.
    put(out, static_cast<Word>(s.size()));
    for (std::size_t r = 0; r < s.size(); ++r) {
      // Each record is kept together: its text if it has one, its input words, then its output
      // words. read takes them back in exactly this order.
      if (s.text) put(out, s.texts[r]);
      for (std::size_t j = 0; j < s.in_words; ++j) put(out, s.input(r)[j]);
      for (std::size_t j = 0; j < s.out_words; ++j) put(out, s.out[r * s.out_words + j]);
    }
  }
  if (std::fclose(out) != 0) {
    std::perror(path);
    return 2;
  }
  std::size_t records = 0;
  for (const Section& s : sections) records += s.size();
  std::printf("%s: %zu records in %zu sections\n", path, records, sections.size());
  return 0;
}

bool read(const char* path, std::vector<Section>& sections) {
  Input in{std::fopen(path, "rb")};
  if (!in.file) {
    std::perror(path);
    return false;
  }
  std::string head(magic.size(), '\0');
  // The && runs the reads in file order and stops at the first that fails: the magic text, then
  // the number of sections, which must be that of kinds().
  in.ok = std::fread(head.data(), 1, head.size(), in.file) == head.size() && head == magic &&
          in.word() == kinds().size();
  for (const Kind& k : kinds()) {
    if (!in.ok) break;
    Section s = k.empty();
    in.ok = in.text() == s.name;
    const Word n = in.word();
    // ok is tested for every record, so a cut file with a large count ends the loop at the first
    // record that is not there instead of filling memory with zeros.
    for (Word r = 0; r < n && in.ok; ++r) {
      if (s.text) s.texts.push_back(in.text());
      for (std::size_t j = 0; j < s.in_words; ++j) s.in.push_back(in.word());
      for (std::size_t j = 0; j < s.out_words; ++j) s.out.push_back(in.word());
    }
    sections.push_back(std::move(s));
  }
  // Bytes left over after the last section also make the file invalid.
  in.ok = in.ok && std::fgetc(in.file) == EOF;
  std::fclose(in.file);
  if (!in.ok) std::fprintf(stderr, "%s: not a complete file of this program's sections\n", path);
  return in.ok;
}

void print_words(const char* label, const Word* v, const char* types) {
  std::printf(" %s", label);
  for (std::size_t j = 0; types[j]; ++j) {
    // Nine significant digits tell any two floats apart, and the hexadecimal word shows what they
    // cannot, such as the bits of a NaN. Integers and error numbers take the other branch.
    if (types[j] == 'f') std::printf(" %08X (%.9g)", v[j], static_cast<double>(f(v[j])));
    else std::printf(" %d", i(v[j]));
  }
}

// The status is 0 when every bit agrees, 1 on any mismatch and 2 when the file cannot be used, so
// a caller can tell a wrong result from a missing one.
int check(const char* path) {
  std::vector<Section> sections;
  if (!read(path, sections)) return 2;
  const std::vector<std::int64_t> targets = mapconv::geodesy::vector_targets();
  std::printf("spans on %s, %zu doubles a vector\n", targets.empty() ? "none" : hwy::TargetName(targets.front()),
              mapconv::geodesy::vector_lanes());
  constexpr std::size_t shown = 5;
  long all = 0;
  for (std::size_t k = 0; k < sections.size(); ++k) {
    const Section& s = sections[k];
    for (const Way& way : kinds()[k].ways) {
      Words got;
      // The time covers the way alone, with its unpacking and packing of words, but not the
      // comparison.
      const auto start = std::chrono::steady_clock::now();
      way.run(s, got);
      const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
      long mismatches = 0;
      for (std::size_t r = 0; r < s.size(); ++r) {
        const Word* expected = s.out.data() + r * s.out_words;
        const Word* here = got.data() + r * s.out_words;
        // Compares bits: two NaNs with the same pattern agree, while 0 and -0 do not. One
        // differing word makes the whole record a single mismatch.
        if (std::memcmp(expected, here, s.out_words * sizeof(Word)) == 0) continue;
        // Past the fifth, mismatches are still counted but no longer printed, so the totals stay
        // exact.
        if (++mismatches > static_cast<long>(shown)) continue;
        std::printf("  %s, %s, record %zu:", s.name.c_str(), way.name, r);
        if (s.text) std::printf(" \"%s\"", s.texts[r].c_str());
        print_words("in", s.input(r), kinds()[k].in_words);
        print_words("expected", expected, kinds()[k].out_words);
        print_words("here", here, kinds()[k].out_words);
        std::printf("\n");
      }
      std::printf("%s, %s: %zu records, %ld mismatches (%.2f s)\n", s.name.c_str(), way.name, s.size(),
                  mismatches, seconds.count());
      all += mismatches;
    }
  }
  std::printf("%ld mismatches in all\n", all);
  return all == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "write") == 0) return write(argv[2]);
  if (argc == 3 && std::strcmp(argv[1], "check") == 0) return check(argv[2]);
  std::fprintf(stderr, "usage: expected_bits write|check FILE\n");
  return 2;
}
