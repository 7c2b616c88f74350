// Linked into every test program: the program keeps its files in a folder of its own, made at its
// start below TEST_TMPDIR (or TMPDIR, or /tmp) and removed with all it holds at its end. Its cases,
// and the programs they start, find it as TMPDIR and TEST_TMPDIR, where std::filesystem and
// GoogleTest look for the temporary folder. So a case never meets what another run, or another
// user's run, left under a fixed name, and a case that fails before its clean-up leaves nothing in
// the shared folder either. A program ended before its end (an abort, a SIGKILL) leaves its
// folder: the next test program of the same user removes it at its start.

#include "tests/support/program/PrivateTempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace testing_support {

namespace {

// The process that made the test folder `name` ("quaymor-test-<pid>-XXXXXX"); 0 where the name is
// no test folder's.
pid_t makerOfTestFolder(const std::string& name) {
    static constexpr char prefix[] = "quaymor-test-";
    if (name.rfind(prefix, 0) != 0) return 0;
    long pid = 0;
    std::size_t at = sizeof prefix - 1;
    for (; at < name.size() && name[at] >= '0' && name[at] <= '9' && pid < 1L << 31; ++at)
        pid = pid * 10 + (name[at] - '0');
    const bool named = at > sizeof prefix - 1 && at + 1 < name.size() && name[at] == '-';
    return named && pid > 0 && pid < 1L << 31 ? static_cast<pid_t>(pid) : 0;
}

} // namespace

void removeFoldersOfEndedTestPrograms(const std::string& shared) {
    std::error_code error;
    for (std::filesystem::directory_iterator entry(shared, error), end; !error && entry != end;
         entry.increment(error)) {
        const pid_t maker = makerOfTestFolder(entry->path().filename().string());
        struct stat status {};
        // lstat: a link is no folder, whatever it points to.
        if (maker == 0 || ::lstat(entry->path().c_str(), &status) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != ::geteuid())
            continue;
        // Only a process that is gone: one of another user's still answers, with EPERM.
        if (::kill(maker, 0) == 0 || errno != ESRCH) continue;
        // remove_all takes each link below away as a link, never what it points to.
        std::error_code ignored;
        std::filesystem::remove_all(entry->path(), ignored);
    }
}

} // namespace testing_support

namespace {

std::string sharedTemporaryFolder() {
    for (const char* variable : {"TEST_TMPDIR", "TMPDIR"}) {
        const char* value = std::getenv(variable);
        if (value != nullptr && value[0] == '/')
            return value;
    }
    return "/tmp";
}

class PrivateTempFolder : public testing::EmptyTestEventListener {
public:
    // Runs before main, while the program has one thread: setenv is safe only then.
    PrivateTempFolder() {
        testing_support::removeFoldersOfEndedTestPrograms(sharedTemporaryFolder());
        std::string pattern = sharedTemporaryFolder() + "/quaymor-test-" + std::to_string(::getpid()) + "-XXXXXX";
        if (::mkdtemp(pattern.data()) == nullptr) {
            std::perror(("Cannot make the test program's temporary folder " + pattern).c_str());
            std::exit(1);
        }
        folder_ = pattern;
        // Others may pass through to what a case makes for them (a case that becomes another user
        // keeps its files below), but may neither list nor add anything here.
        ::chmod(folder_.c_str(), 0711);
        ::setenv("TMPDIR", folder_.c_str(), 1);
        ::setenv("TEST_TMPDIR", folder_.c_str(), 1);
    }

    // A child that a case forked and that ends through exit() runs this too: only the process that
    // made the folder removes it.
    void OnTestProgramEnd(const testing::UnitTest&) override {
        if (::getpid() != owner_)
            return;
        std::error_code error;
        std::filesystem::remove_all(folder_, error);
        if (error)
            std::fprintf(stderr, "Cannot remove the test program's temporary folder %s: %s\n", folder_.c_str(),
                         error.message().c_str());
    }

private:
    const pid_t owner_ = ::getpid();
    std::string folder_;
};

[[maybe_unused]] const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new PrivateTempFolder);
    return true;
}();

} // namespace
