#pragma once
// What a test may not do under the thread checker's build (`make tsan`).

#include <gtest/gtest.h>

namespace testsupport {

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizer = true;
#else
inline constexpr bool kThreadSanitizer = false;
#endif
#else
inline constexpr bool kThreadSanitizer = false;
#endif

} // namespace testsupport

// For a test that starts another program (a reader of the exported file): ThreadSanitizer's
// runtime crashes in the child QProcess forks, so under it the test is skipped, saying why; the
// ordinary build runs it.
#define SKIP_STARTING_PROGRAMS_UNDER_THREAD_SANITIZER()                                                  \
    do {                                                                                                 \
        if (testsupport::kThreadSanitizer)                                                               \
            GTEST_SKIP() << "starts another program, which ThreadSanitizer's runtime cannot follow "     \
                            "through QProcess's fork; the ordinary build runs it";                       \
    } while (false)
