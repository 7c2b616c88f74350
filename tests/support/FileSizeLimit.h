#pragma once
// The system's limit on the size of the files this process writes (RLIMIT_FSIZE), lowered for the
// object's life: a write past it fails as a write to a full disk does, with EFBIG ("File too
// large"), the kernel's own refusal. SIGXFSZ, which would end the process, is ignored meanwhile.
// Only regular files are limited (the test's output through pipes and terminals is not), and a
// process started meanwhile keeps the limit for its life.

#include <signal.h>
#include <sys/resource.h>

namespace testing_support {

class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &previous_);
        previousHandler_ = ::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = previous_;
        lowered.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &lowered);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &previous_);
        ::signal(SIGXFSZ, previousHandler_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit previous_{};
    sighandler_t previousHandler_ = SIG_DFL;
};

} // namespace testing_support
