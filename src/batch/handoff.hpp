// oneTBB hands a pipeline's tokens from stage to stage and thread to thread inside its
// library, and Debian's libtbb is not instrumented: ThreadSanitizer would take every chunk
// and every serial stage's state for a race. The stages tell it of each handoff here;
// in any other build these are nothing.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define MAPCONV_TSAN_HANDOFF 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define MAPCONV_TSAN_HANDOFF 1
#endif
#endif

#ifdef MAPCONV_TSAN_HANDOFF
#include <sanitizer/tsan_interface.h>
#endif

namespace batch {

// What this thread wrote to *object is seen by the thread that takes it over next.
inline void handed_over([[maybe_unused]] const void* object) {
#ifdef MAPCONV_TSAN_HANDOFF
    if (object != nullptr) __tsan_release(const_cast<void*>(object));
#endif
}

inline void taken_over([[maybe_unused]] const void* object) {
#ifdef MAPCONV_TSAN_HANDOFF
    if (object != nullptr) __tsan_acquire(const_cast<void*>(object));
#endif
}

}  // namespace batch
