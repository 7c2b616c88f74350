#pragma once
// QUAYMOR_LEAK_CHECKER is defined when the build carries the leak checker (with AddressSanitizer
// or alone), and the checker's interface is then declared.

#if defined(__SANITIZE_ADDRESS__)
#define QUAYMOR_LEAK_CHECKER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer)
#define QUAYMOR_LEAK_CHECKER 1
#endif
#endif
#if defined(QUAYMOR_LEAK_CHECKER)
#include <sanitizer/lsan_interface.h>
#endif
