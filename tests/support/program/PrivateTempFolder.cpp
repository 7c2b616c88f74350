// Linked into every test program: the program keeps its files in a folder of its own, made at its
// start below TEST_TMPDIR (or TMPDIR, or /tmp) and removed with all it holds at its end. Its cases,
// and the programs they start, find it as TMPDIR and TEST_TMPDIR, where std::filesystem and
// GoogleTest look for the temporary folder. So a case never meets what another run, or another
// user's run, left under a fixed name, and a case that fails before its clean-up leaves nothing in
// the shared folder either.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <sys/stat.h>
#include <unistd.h>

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
