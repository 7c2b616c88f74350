// Opening a web address through the desktop's opener: a stand-in xdg-open first on PATH shows
// what it was given; a recorder keeps requests from running at all.

#include "platform/shell/ShellApi.h"
#include "platform/win/WinUser.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Follows an address from ShellExecuteA to the program that opens it. The fixture writes a small
// xdg-open script into a folder of its own and puts that folder first on PATH, so a request that
// starts something leaves a file there holding the first argument. One test waits for that file,
// while the others check that nothing was written, either because the request was refused or
// because a recorder took it. PATH is changed for the whole process and is put back after each
// test.
std::uintptr_t code(HINSTANCE result) { return reinterpret_cast<std::uintptr_t>(result); }

class StandInOpener : public ::testing::Test {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() / ("opener-" + std::to_string(::getpid()));
        fs::create_directories(folder_);
        const fs::path script = folder_ / "xdg-open";
        // The script writes to a part file and then renames it, so the final name appears only
        // once the text is complete. The temporary stream closes at the end of the statement,
        // before the script can be run.
        std::ofstream(script) << "#!/bin/sh\nprintf '%s' \"$1\" > \"" << (folder_ / "opened.part").string()
                              << "\"\nmv \"" << (folder_ / "opened.part").string() << "\" \""
                              << (folder_ / "opened").string() << "\"\n";
        fs::permissions(script, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        // Copied before setenv changes the variable, and guarded because getenv gives null when
        // PATH is unset.
        savedPath_ = path ? path : "";
        ::setenv("PATH", (folder_.string() + ":" + savedPath_).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", savedPath_.c_str(), 1);
        fs::remove_all(folder_);
    }
    // What the stand-in was given, once it has run (it runs detached).
    std::string opened() {
        const fs::path file = folder_ / "opened";
        // Waits at most 500 times 10 milliseconds, about 5 seconds. After that the result is an
        // empty string, so the comparison fails instead of the test hanging.
        for (int attempt = 0; attempt < 500 && !fs::exists(file); ++attempt)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(file);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // The part file counts too, since the script may have started without having reached its
    // rename.
    bool ranAtAll() const { return fs::exists(folder_ / "opened") || fs::exists(folder_ / "opened.part"); }

    fs::path folder_;
    std::string savedPath_;
};

TEST_F(StandInOpener, OpenHandsTheAddressToTheDesktopsOpener) {
    const HINSTANCE result = ShellExecuteA(nullptr, "open", "https://example.org/a b?c=1&d=2", nullptr, nullptr, SW_SHOW);
    EXPECT_GT(code(result), 32u);
    // The address reaches the opener as one argument, blanks and shell characters included.
    EXPECT_EQ(opened(), "https://example.org/a b?c=1&d=2");
}

TEST_F(StandInOpener, OtherVerbsAndEmptyFilesOpenNothing) {
    EXPECT_EQ(code(ShellExecuteA(nullptr, "print", "https://example.org/", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "", nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", nullptr, nullptr, nullptr, SW_SHOW)), SE_ERR_FNF);
    EXPECT_FALSE(ranAtAll());
}

TEST_F(StandInOpener, ARecorderNotesTheRequestsAndStartsNothing) {
    // While the recorder exists, requests go to it and still answer success, as the result above
    // 32 shows.
    shell::ShellExecuteRecorder recorder;
    EXPECT_GT(code(ShellExecuteA(reinterpret_cast<HWND>(7), "open", "https://example.org/", nullptr, nullptr, SW_SHOW)),
              32u);
    const std::vector<shell::ShellExecuteCall> calls = recorder.take();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].owner, reinterpret_cast<HWND>(7));
    EXPECT_EQ(calls[0].verb, "open");
    EXPECT_EQ(calls[0].file, "https://example.org/");
    EXPECT_EQ(calls[0].parameters, "");
    EXPECT_EQ(calls[0].directory, "");
    EXPECT_EQ(calls[0].showCommand, SW_SHOW);
    // Taking the calls also empties the recorder.
    EXPECT_TRUE(recorder.take().empty());
    EXPECT_FALSE(ranAtAll());
}

} // namespace
