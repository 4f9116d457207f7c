// Writes src/geodesy/sincos_table.inc: every float latitude's six sines and cosines,
// x86-64's sinl and cosl against the portable evaluation, and the arguments where the
// library's result must come from a table (a stored value would differ, or the
// evaluation could not decide its rounding). Positive latitudes only: r and its
// multiples change sign with the latitude, and a sample of negatives checks that both
// evaluations are odd and even. Run by hand on x86-64, in chunks of 2^24 latitudes;
// each finished chunk is a file in the work directory, so a stopped run resumes.
//
//   sweep_sincos --dir DIR [--threads N] [--chunks FIRST-LAST]   sweep (chunks 0-127)
//   sweep_sincos --dir DIR --table FILE                          write the table
//   sweep_sincos --dir DIR --redo-parity yes [--threads N]       the parity sample again

#include <gnu/libc-version.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "geodesy/soft_sincos.hpp"
#include "sincos_stored.hpp"

namespace {

namespace fs = std::filesystem;
using namespace sincos_stored;
using mapconv::geodesy::SoftExtended;

constexpr int chunk_bits = 24;
constexpr int chunk_count = 1 << (31 - chunk_bits);  // the positive half
// One latitude in this many also runs with its sign changed.
constexpr std::uint32_t parity_sample = 64;

Value ours_sine(long double x) {
  const auto r = mapconv::geodesy::soft_sincos::sine_rounded(to_soft(x));
  return {to_long_double(r.value), r.decided};
}
Value ours_cosine(long double x) {
  const auto r = mapconv::geodesy::soft_sincos::cosine_rounded(to_soft(x));
  return {to_long_double(r.value), r.decided};
}

struct Counts {
  std::uint64_t latitudes = 0;
  std::uint64_t compared[slots] = {};
  std::uint64_t differs[slots] = {};
  std::uint64_t undecided[slots] = {};
  std::uint64_t stored_differs[2] = {};
  std::uint64_t arc_differs = 0;
  std::uint64_t parity_checked = 0;
  std::uint64_t parity_failed = 0;

  void add(const Counts& o) {
    latitudes += o.latitudes;
    for (int k = 0; k < slots; ++k) {
      compared[k] += o.compared[k];
      differs[k] += o.differs[k];
      undecided[k] += o.undecided[k];
    }
    stored_differs[0] += o.stored_differs[0];
    stored_differs[1] += o.stored_differs[1];
    arc_differs += o.arc_differs;
    parity_checked += o.parity_checked;
    parity_failed += o.parity_failed;
  }
};

// sin(-x) = -sin x and cos(-x) = cos x, bit for bit, in the library and in ours.
bool parity_holds(long double x, bool cosine) {
  const long double a = cosine ? library_cosine(x) : library_sine(x);
  const long double b = cosine ? library_cosine(-x) : library_sine(-x);
  const long double c = (cosine ? ours_cosine(x) : ours_sine(x)).value;
  const long double d = (cosine ? ours_cosine(-x) : ours_sine(-x)).value;
  // A NaN comes back quieted with its own sign, from either function; an infinity of
  // either sign gives the one default NaN.
  const bool odd = std::isnan(x) || (!cosine && !std::isinf(x));
  return same_bits(a, odd ? -b : b) && same_bits(c, odd ? -d : d);
}

const char* const slot_names[slots] = {"sin r", "cos r", "sin 2r", "sin 4r", "sin 6r", "sin 8r"};

// A table line: function, argument and library result as 80-bit patterns, reasons.
struct Line {
  bool cosine;
  std::uint16_t se;
  std::uint64_t m;
  std::uint16_t rse;
  std::uint64_t rm;
  unsigned reasons;
};

std::string chunk_path(const fs::path& dir, int chunk) {
  char name[32];
  std::snprintf(name, sizeof name, "chunk_%03d.txt", chunk);
  return (dir / name).string();
}

// The parity sample of one latitude's six arguments.
void check_parity(std::uint32_t bits, const Outcome& o, Counts& n) {
  if (bits % parity_sample != 0) return;
  for (int k = 0; k < slots; ++k) {
    ++n.parity_checked;
    n.parity_failed += !parity_holds(o.argument[k], k == cos_r);
  }
}

// Redoes the parity sample of a finished chunk, rewriting its parity line only.
void redo_parity(const fs::path& dir, int chunk) {
  Counts n;
  const std::uint32_t first = std::uint32_t(chunk) << chunk_bits;
  for (std::uint64_t b = first; b < first + (std::uint64_t{1} << chunk_bits); b += parity_sample) {
    float latitude;
    const auto bits = static_cast<std::uint32_t>(b);
    std::memcpy(&latitude, &bits, 4);
    Outcome o;
    const float r = latitude * mapconv::geodesy::constants::degrees_to_radians;
    for (int k = 0; k < slots; ++k) o.argument[k] = multiple[k] * static_cast<long double>(r);
    check_parity(bits, o, n);
  }
  const std::string path = chunk_path(dir, chunk);
  std::ifstream in(path);
  std::ostringstream out;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("parity ", 0) == 0) line = "parity " + std::to_string(n.parity_checked) + " " + std::to_string(n.parity_failed);
    out << line << "\n";
  }
  in.close();
  std::ofstream(path + ".part") << out.str();
  fs::rename(path + ".part", path);
}

void sweep_chunk(const fs::path& dir, int chunk) {
  Counts n;
  std::map<std::tuple<bool, std::uint16_t, std::uint64_t>, Line> lines;
  const std::uint32_t first = std::uint32_t(chunk) << chunk_bits;
  const std::uint32_t last = first + ((1u << chunk_bits) - 1);
  for (std::uint64_t b = first; b <= last; ++b) {
    float latitude;
    const auto bits = static_cast<std::uint32_t>(b);
    std::memcpy(&latitude, &bits, 4);
    const Outcome o = check_latitude(latitude, ours_sine, ours_cosine);
    ++n.latitudes;
    for (int k = 0; k < slots; ++k) {
      ++n.compared[k];
      n.differs[k] += o.differs[k];
      n.undecided[k] += o.undecided[k];
    }
    n.stored_differs[0] += o.stored_differs[0];
    n.stored_differs[1] += o.stored_differs[1];
    n.arc_differs += o.arc_differs;
    for (const Entry& e : o.entries) {
      const SoftExtended a = to_soft(e.argument), r = to_soft(e.library);
      Line& line = lines[{e.cosine, a.sign_exponent(), a.significand()}];
      line = {e.cosine, a.sign_exponent(), a.significand(), r.sign_exponent(), r.significand(),
              line.reasons | e.reason};
    }
    check_parity(bits, o, n);
  }
  const std::string path = chunk_path(dir, chunk);
  std::ofstream out(path + ".part");
  out << "latitudes " << n.latitudes << "\n";
  for (int k = 0; k < slots; ++k)
    out << "slot " << k << " " << n.compared[k] << " " << n.differs[k] << " " << n.undecided[k] << "\n";
  out << "stored " << n.stored_differs[0] << " " << n.stored_differs[1] << "\narc " << n.arc_differs << "\n";
  out << "parity " << n.parity_checked << " " << n.parity_failed << "\n";
  for (const auto& [key, l] : lines) {
    char text[96];
    std::snprintf(text, sizeof text, "entry %d %04X %016" PRIX64 " %04X %016" PRIX64 " %u\n", l.cosine ? 1 : 0,
                  l.se, l.m, l.rse, l.rm, l.reasons);
    out << text;
  }
  out << "end\n";
  out.close();
  fs::rename(path + ".part", path);
}

bool read_chunk(const fs::path& dir, int chunk, Counts& n, std::vector<Line>& lines) {
  std::ifstream in(chunk_path(dir, chunk));
  if (!in) return false;
  std::string word;
  bool complete = false;
  while (in >> word) {
    if (word == "latitudes") {
      in >> n.latitudes;
    } else if (word == "slot") {
      int k;
      in >> k;
      in >> n.compared[k] >> n.differs[k] >> n.undecided[k];
    } else if (word == "stored") {
      in >> n.stored_differs[0] >> n.stored_differs[1];
    } else if (word == "arc") {
      in >> n.arc_differs;
    } else if (word == "parity") {
      in >> n.parity_checked >> n.parity_failed;
    } else if (word == "entry") {
      int cosine;
      Line l;
      in >> cosine >> std::hex >> l.se >> l.m >> l.rse >> l.rm >> std::dec >> l.reasons;
      l.cosine = cosine != 0;
      lines.push_back(l);
    } else if (word == "end") {
      complete = true;
    }
  }
  return complete;
}

void print_counts(std::FILE* f, const char* prefix, const Counts& n) {
  std::fprintf(f, "%slatitudes %" PRIu64 "\n", prefix, n.latitudes);
  for (int k = 0; k < slots; ++k)
    std::fprintf(f, "%s%-7s compared %" PRIu64 ", differ from the library %" PRIu64 ", undecided %" PRIu64 "\n",
                 prefix, slot_names[k], n.compared[k], n.differs[k], n.undecided[k]);
  std::fprintf(f, "%sstored float differs: sin r %" PRIu64 ", cos r %" PRIu64 "; arc S or M differs %" PRIu64 "\n",
               prefix, n.stored_differs[0], n.stored_differs[1], n.arc_differs);
  std::fprintf(f, "%sparity (odd sine, even cosine, both evaluations): %" PRIu64 " checked, %" PRIu64 " failed\n",
               prefix, n.parity_checked, n.parity_failed);
}

int write_table(const fs::path& dir, const std::string& file, const std::string& program,
                const std::string& command) {
  Counts total;
  std::vector<Line> lines;
  std::vector<int> done;
  for (int c = 0; c < chunk_count; ++c) {
    Counts n;
    if (read_chunk(dir, c, n, lines)) {
      total.add(n);
      done.push_back(c);
    }
  }
  // Ranges of finished chunks, as latitude bit patterns.
  std::string covered;
  for (std::size_t i = 0; i < done.size();) {
    std::size_t j = i;
    while (j + 1 < done.size() && done[j + 1] == done[j] + 1) ++j;
    char range[64];
    std::snprintf(range, sizeof range, "%s0x%08X-0x%08X", covered.empty() ? "" : ", ",
                  unsigned(done[i]) << chunk_bits, ((unsigned(done[j]) + 1) << chunk_bits) - 1);
    covered += range;
    i = j + 1;
  }
  std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
    return std::tie(a.cosine, a.se, a.m) < std::tie(b.cosine, b.se, b.m);
  });
  // Chunks may meet the same argument (r of one latitude, 2r of another).
  std::vector<Line> merged;
  for (const Line& l : lines) {
    if (!merged.empty() && merged.back().cosine == l.cosine && merged.back().se == l.se && merged.back().m == l.m) {
      if (merged.back().rse != l.rse || merged.back().rm != l.rm) {
        std::fprintf(stderr, "conflicting library results for one argument\n");
        return 1;
      }
      merged.back().reasons |= l.reasons;
    } else {
      merged.push_back(l);
    }
  }
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (!f) {
    std::perror(file.c_str());
    return 1;
  }
  std::fprintf(f, "// Generated by tools/geodesy/sweep_sincos on x86-64, glibc %s; do not edit.\n",
               gnu_get_libc_version());
  std::fprintf(f, "// Regenerate (the sweep resumes, chunk by chunk; 20 minutes on 2 threads):\n");
  std::fprintf(f, "//   %s --dir %s --threads 2\n", program.c_str(), dir.string().c_str());
  std::fprintf(f, "//   %s\n", command.c_str());
  std::fprintf(f, "// Positive latitude bit patterns swept: %s; the negatives by parity.\n",
               covered.empty() ? "none" : covered.c_str());
  print_counts(f, "// ", total);
  std::fprintf(f, "// Reasons: 1 a stored sin r or cos r, 2 an arc S or M, 4 undecided rounding.\n");
  for (int cosine = 0; cosine < 2; ++cosine) {
    std::vector<const Line*> these;
    for (const Line& l : merged)
      if (l.cosine == (cosine != 0)) these.push_back(&l);
    std::fprintf(f, "constexpr std::array<Recorded, %zu> %s_recorded{{\n", these.size(), cosine ? "cosine" : "sine");
    for (const Line* l : these) {
      long double x = to_long_double(SoftExtended::from_bits(l->se, l->m));
      std::fprintf(f, "    {0x%04X, 0x%016" PRIX64 ", 0x%04X, 0x%016" PRIX64 "},  // %.21Lg, %u\n", l->se, l->m,
                   l->rse, l->rm, x, l->reasons);
    }
    std::fprintf(f, "}};\n");
  }
  std::fclose(f);
  print_counts(stdout, "", total);
  std::printf("chunks %zu of %d: %s\ntable: %zu entries\n", done.size(), chunk_count,
              covered.empty() ? "none" : covered.c_str(), merged.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir, table;
  int threads = 2, first = 0, last = chunk_count - 1;
  bool redo = false;
  const std::string program = argv[0];
  std::string command = program;
  for (int i = 1; i < argc; ++i) command += std::string(" ") + argv[i];
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i], value = argv[i + 1];
    if (option == "--dir") dir = value;
    else if (option == "--table") table = value;
    else if (option == "--threads") threads = std::max(1, std::atoi(value.c_str()));
    else if (option == "--chunks") std::sscanf(value.c_str(), "%d-%d", &first, &last);
    else if (option == "--redo-parity") redo = value == "yes";
    else {
      std::fprintf(stderr, "unknown option %s\n", option.c_str());
      return 2;
    }
  }
  if (dir.empty() || (argc % 2) == 0) {
    std::fprintf(stderr, "usage: sweep_sincos --dir DIR [--threads N] [--chunks FIRST-LAST] [--redo-parity yes] | --dir DIR --table FILE\n");
    return 2;
  }
  fs::create_directories(dir);
  if (!table.empty()) return write_table(dir, table, program, command);

  first = std::clamp(first, 0, chunk_count - 1);
  last = std::clamp(last, first, chunk_count - 1);
  std::vector<int> todo;
  for (int c = first; c <= last; ++c) {
    Counts n;
    std::vector<Line> ignored;
    if (read_chunk(dir, c, n, ignored) == redo) todo.push_back(c);
  }
  std::printf("%zu chunks to sweep of %d-%d, %d threads\n", todo.size(), first, last, threads);
  std::fflush(stdout);
  std::atomic<std::size_t> next{0};
  std::mutex print;
  const auto start = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  for (int t = 0; t < threads; ++t) {
    pool.emplace_back([&] {
      for (std::size_t i; (i = next++) < todo.size();) {
        if (redo) redo_parity(dir, todo[i]);
        else sweep_chunk(dir, todo[i]);
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::lock_guard lock(print);
        std::printf("chunk %d done (latitudes 0x%08X-), %.0f s elapsed\n", todo[i], unsigned(todo[i]) << chunk_bits, s);
        std::fflush(stdout);
      }
    });
  }
  for (auto& t : pool) t.join();
  return 0;
}
