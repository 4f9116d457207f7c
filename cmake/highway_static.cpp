// The part of Highway's library that a build of one form (HWY_COMPILE_ONLY_STATIC or
// _EMU128) still calls: the supported targets (that form, which the processor has or the
// program would not run), their mock for tests, and the assertion report.
#include <hwy/base.h>
#include <hwy/targets.h>

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#if !defined(HWY_COMPILE_ONLY_STATIC) && !defined(HWY_COMPILE_ONLY_EMU128)
#error "only for builds of one form, which dispatch statically"
#endif

namespace hwy {
namespace {

std::atomic<int64_t> targets_for_test{0};
std::atomic<int64_t> disabled_targets{0};

}  // namespace

HWY_DLLEXPORT int64_t SupportedTargets() {
  int64_t targets = targets_for_test.load();
  if (targets == 0) targets = HWY_ENABLED_BASELINE | HWY_SCALAR | HWY_EMU128;
  targets &= ~disabled_targets.load();
  // As the library does: never none, so that there is always one to call.
  return targets == 0 ? HWY_STATIC_TARGET : targets;
}

HWY_DLLEXPORT void DisableTargets(int64_t disabled) { disabled_targets.store(disabled); }

HWY_DLLEXPORT void SetSupportedTargetsForTest(int64_t targets) { targets_for_test.store(targets); }

HWY_DLLEXPORT ChosenTarget& GetChosenTarget() {
  static ChosenTarget chosen;
  return chosen;
}

HWY_DLLEXPORT HWY_NORETURN void HWY_FORMAT(3, 4) Abort(const char* file, int line, const char* format, ...) {
  char message[800];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  std::fprintf(stderr, "Abort at %s:%d: %s\n", file, line, message);
  std::fflush(stderr);
  std::abort();
}

}  // namespace hwy
