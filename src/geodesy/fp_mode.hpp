#pragma once
// The floating-point mode the geodesy's bits are defined in, whatever the caller's:
// round to nearest, subnormals kept (no flush to zero, no denormals-are-zero), every
// exception masked, and for the x87 64-bit precision. A caller built with -ffast-math
// runs with flush to zero; another may have set a directed rounding. Each guard reads
// the mode, writes it only where it differs, and puts the caller's back at the end,
// keeping the exception flags raised in between.
//
// StandardMode: the vector and double arithmetic, at every public entry.
// ExtendedMode: the x87 control word, around the extended evaluation only (reading it
// costs more than the fast path's arithmetic does).
// The compiler moves arithmetic across a mode change that it does not see (it assumes
// the standard mode throughout): what runs under a guard is a call into another unit,
// which the guards' memory clobbers keep in place, or arithmetic whose inputs and
// result pass through fence().

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <xmmintrin.h>
#elif defined(__aarch64__)
#elif !defined(__wasm__)
#include <cfenv>
#endif

namespace mapconv::geodesy::fp {

// v as the compiler must see it here: computations on it stay after this point, or a
// result before it. Volatile asm keeps its order with the guards' own.
template <class T>
inline void fence(T& v) {
  __asm__ __volatile__("" : "+m"(v) : : "memory");
}

#if defined(__x86_64__) || defined(__i386__)

class StandardMode {
 public:
  StandardMode() : caller_(_mm_getcsr()) {
    if ((caller_ & ~flags) != standard) _mm_setcsr(standard | (caller_ & flags));
    __asm__ __volatile__("" : : : "memory");
  }
  ~StandardMode() {
    __asm__ __volatile__("" : : : "memory");
    if ((caller_ & ~flags) != standard) _mm_setcsr(caller_ | (_mm_getcsr() & flags));
  }
  StandardMode(const StandardMode&) = delete;
  StandardMode& operator=(const StandardMode&) = delete;

 private:
  // MXCSR: the six exception flags, and the rest as after reset: all exceptions
  // masked, round to nearest, FTZ and DAZ clear.
  static constexpr std::uint32_t flags = 0x003F, standard = 0x1F80;
  std::uint32_t caller_;
};

#elif defined(__aarch64__)

class StandardMode {
 public:
  StandardMode() : caller_(read()) {
    if (caller_ & controls) write(caller_ & ~controls);
  }
  ~StandardMode() {
    if (caller_ & controls) write(caller_);
  }
  StandardMode(const StandardMode&) = delete;
  StandardMode& operator=(const StandardMode&) = delete;

 private:
  // FPCR: FZ (bit 24), RMode (22-23), the trap enables (8-12, 15), and FEAT_AFP's AH
  // and FIZ (1, 0), all clear in the standard mode. The flags live in FPSR, untouched.
  static constexpr std::uint64_t controls = 0x01C09F03;
  static std::uint64_t read() {
    std::uint64_t v;
    __asm__ __volatile__("mrs %0, fpcr" : "=r"(v) : : "memory");
    return v;
  }
  static void write(std::uint64_t v) { __asm__ __volatile__("msr fpcr, %0" : : "r"(v) : "memory"); }
  std::uint64_t caller_;
};

#elif defined(__wasm__)

// WebAssembly has one mode: round to nearest, subnormals kept.
class StandardMode {
 public:
  StandardMode() {}
  ~StandardMode() {}
  StandardMode(const StandardMode&) = delete;
  StandardMode& operator=(const StandardMode&) = delete;
};

#else

// Elsewhere the rounding, as far as standard C++ reaches.
class StandardMode {
 public:
  StandardMode() : caller_(std::fegetround()) {
    if (caller_ != FE_TONEAREST) std::fesetround(FE_TONEAREST);
  }
  ~StandardMode() {
    if (caller_ != FE_TONEAREST) std::fesetround(caller_);
  }
  StandardMode(const StandardMode&) = delete;
  StandardMode& operator=(const StandardMode&) = delete;

 private:
  int caller_;
};

#endif

#if defined(__x86_64__) || defined(__i386__)

class ExtendedMode {
 public:
  ExtendedMode() : caller_(read()) {
    if ((caller_ & controls) != standard) write(static_cast<std::uint16_t>((caller_ & ~controls) | standard));
  }
  ~ExtendedMode() {
    if ((caller_ & controls) != standard) write(caller_);
  }
  ExtendedMode(const ExtendedMode&) = delete;
  ExtendedMode& operator=(const ExtendedMode&) = delete;

 private:
  // The x87 control word: rounding (bits 10-11) to nearest, precision (8-9) 64 bits,
  // the six exception masks (0-5) set.
  static constexpr std::uint16_t controls = 0x0F3F, standard = 0x033F;
  static std::uint16_t read() {
    std::uint16_t v;
    __asm__ __volatile__("fnstcw %0" : "=m"(v) : : "memory");
    return v;
  }
  static void write(std::uint16_t v) { __asm__ __volatile__("fldcw %0" : : "m"(v) : "memory"); }
  std::uint16_t caller_;
};

#else

// No x87: the portable extended type runs in the mode StandardMode has set.
class ExtendedMode {
 public:
  ExtendedMode() {}
  ~ExtendedMode() {}
  ExtendedMode(const ExtendedMode&) = delete;
  ExtendedMode& operator=(const ExtendedMode&) = delete;
};

#endif

}  // namespace mapconv::geodesy::fp
