// Linked into every test program: a case that runs far longer than any case should (a deadlock, a
// wait for something that never comes) names itself and ends the program, instead of leaving the
// whole suite to the runner's time-out, which prints nothing about the case that hung.

#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace {

// Far above the slowest case under the sanitizers on a loaded two-core machine, and above a wait
// for what must happen, so that such a wait that fails reports itself before its case is ended.
// A case that hangs in a loop of such waits is ended here, once, after this long.
constexpr std::chrono::seconds caseLimit{360};
static_assert(caseLimit > testing_support::mustHappenWithin + std::chrono::seconds(30));

class CaseTimeLimit : public testing::EmptyTestEventListener {
public:
    void OnTestProgramStart(const testing::UnitTest&) override {
        watchdog_ = std::thread([this] { watch(); });
    }

    void OnTestProgramEnd(const testing::UnitTest&) override {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        if (watchdog_.joinable()) watchdog_.join();
    }

    void OnTestStart(const testing::TestInfo& info) override {
        std::lock_guard lock(mutex_);
        running_ = std::string(info.test_suite_name()) + "." + info.name();
        ++caseNumber_;
        changed_.notify_all();
    }

    void OnTestEnd(const testing::TestInfo&) override {
        std::lock_guard lock(mutex_);
        running_.clear();
        changed_.notify_all();
    }

private:
    void watch() {
        std::unique_lock lock(mutex_);
        while (!ended_) {
            if (running_.empty()) {
                changed_.wait(lock);
                continue;
            }
            const unsigned watched = caseNumber_;
            if (changed_.wait_for(lock, caseLimit, [&] { return ended_ || caseNumber_ != watched || running_.empty(); }))
                continue;
            std::fprintf(stderr, "\n[  HUNG    ] %s has run for more than %lld s\n", running_.c_str(),
                         static_cast<long long>(caseLimit.count()));
            std::fflush(stderr);
            std::abort();
        }
    }

    std::mutex mutex_;
    std::condition_variable changed_;
    std::thread watchdog_;
    std::string running_;
    unsigned caseNumber_ = 0;
    bool ended_ = false;
};

[[maybe_unused]] const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new CaseTimeLimit);
    return true;
}();

} // namespace
