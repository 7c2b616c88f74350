// Opening documents with the desktop's handler, and the shell's file icons and image lists.

#include "platform/shell/ShellApi.h"
#include "platform/win/Gdi.h"
#include "platform/win/ImageList.h"
#include "platform/win/WinUser.h"
#include "tests/support/Waits.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Checks the answers of ShellExecute and SHGetFileInfo. In Recorded mode requests are only noted,
// while in Run mode an xdg-open found on PATH is started, and the tests put a script of their own
// there. The noted requests live in a list shared between tests, which takeShellRequests returns
// and empties, so tests drain it around their work. ShellExecute answers with a number dressed as
// a handle, where more than 32 means success, hence the conversion to int. The icon tests compare
// image lists, icon indexes, type names and icon sizes.
int code(HINSTANCE result) { return static_cast<int>(reinterpret_cast<std::intptr_t>(result)); }

// A folder of its own for one test, removed afterwards.
class TempFolder {
public:
    // The process id keeps test programs running side by side apart, and the counter keeps folders
    // within one process apart: two folders made in a row end in numbers such as 0 and 1.
    TempFolder() {
        path_ = fs::temp_directory_path() / ("quaymor-shell-" + std::to_string(::getpid()) + "-" + std::to_string(counter()++));
        fs::create_directories(path_);
    }
    ~TempFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

private:
    // Returned by reference so that the caller's increment advances the one number all folders
    // share.
    static int& counter() {
        static int n = 0;
        return n;
    }
    fs::path path_;
};

// PATH for a scope.
class ScopedPath {
public:
    // The old value is copied because setenv may invalidate the text getenv points to. An unset
    // PATH is remembered as empty, as a string cannot be built from null.
    explicit ScopedPath(const std::string& path) : previous_(std::getenv("PATH") ? std::getenv("PATH") : "") {
        ::setenv("PATH", path.c_str(), 1);
    }
    ~ScopedPath() { ::setenv("PATH", previous_.c_str(), 1); }

private:
    std::string previous_;
};

std::string readWhenWritten(const fs::path& file) {
    // The handler runs in the background; its answer file is awaited (bounded), not slept for.
    const auto limit = std::chrono::steady_clock::now() + testing_support::mustHappenWithin;
    // The script creates the marker only after its answer is written and closed, so waiting for
    // the marker avoids reading half an answer. If the time runs out, whatever is there is
    // returned, or an empty string when there is no file.
    while (!fs::exists(file.string() + ".done") && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(ShellExecute, WithoutADisplayRequestsAreRecordedAndAnswerSuccess) {
    shell::ScopedShellExecuteMode recorded(shell::ShellExecuteMode::Recorded);
    // Drops requests left by earlier tests, which would upset the count below.
    shell::takeShellRequests();
    const HWND owner = reinterpret_cast<HWND>(0x1234);
    EXPECT_GT(code(ShellExecuteA(owner, "open", "https://example.org/ais", nullptr, nullptr, SW_SHOW)), 32);
    EXPECT_GT(code(ShellExecuteW(owner, nullptr, "/tmp/report.kml", "-x", "/tmp", SW_SHOWNORMAL)), 32);
    const auto requests = shell::takeShellRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].owner, owner);
    EXPECT_EQ(requests[0].verb, "open");
    EXPECT_EQ(requests[0].file, "https://example.org/ais");
    EXPECT_EQ(requests[0].parameters, "");
    EXPECT_EQ(requests[0].show, SW_SHOW);
    // A null verb is recorded as an empty string, as the null parameters of the first request are.
    EXPECT_EQ(requests[1].verb, "");
    EXPECT_EQ(requests[1].parameters, "-x");
    EXPECT_EQ(requests[1].directory, "/tmp");
    EXPECT_TRUE(shell::takeShellRequests().empty());
}

TEST(ShellExecute, FailuresAnswerThirtyTwoOrLess) {
    struct Case {
        const char* verb;
        const char* file;
        int expected;
    };
    const Case cases[] = {
        {"open", "", SE_ERR_FNF},
        {"open", nullptr, SE_ERR_FNF},
        {"print", "/tmp/report.txt", SE_ERR_NOASSOC},  // the handler only opens
    };
    shell::ScopedShellExecuteMode recorded(shell::ShellExecuteMode::Recorded);
    for (const Case& c : cases) EXPECT_EQ(code(ShellExecuteA(nullptr, c.verb, c.file, nullptr, nullptr, SW_SHOW)), c.expected) << c.verb;
    // Refused requests are recorded as well, one for each of the three cases.
    EXPECT_EQ(shell::takeShellRequests().size(), 3u);
}

TEST(ShellExecute, RunsTheDesktopsHandlerInTheFolderWithTheAddressUntouchedByAnyShell) {
    TempFolder bin, work;
    const fs::path answer = work.path() / "answer";
    {
        // The inner block closes the file before the script is run; until then its text may still
        // be in the buffer, and Linux refuses to execute a file that is open for writing.
        std::ofstream script(bin.path() / "xdg-open");
        // The script writes its working folder and then each argument in brackets on a line of its
        // own, so an address split at its blank would show as two lines.
        script << "#!/bin/sh\n"
               << "{ pwd; for a in \"$@\"; do echo \"[$a]\"; done; } > '" << answer.string() << "'\n"
               << "touch '" << answer.string() << ".done'\n";
    }
    fs::permissions(bin.path() / "xdg-open", fs::perms::owner_all);
    // The script's folder comes first, so it wins over an installed xdg-open. The system folders
    // stay because the script needs touch.
    ScopedPath path(bin.path().string() + ":/usr/bin:/bin");
    shell::ScopedShellExecuteMode run(shell::ShellExecuteMode::Run);
    // A shell that interpreted this text could split it at the blank, end it at a quote or run the
    // touch command, which would leave a file named pwned in the working folder.
    const std::string tricky = "a b'$(touch pwned)\";x.txt";
    EXPECT_GT(code(ShellExecuteA(nullptr, "open", tricky.c_str(), nullptr, work.path().c_str(), SW_SHOW)), 32);
    // The folder is compared in its canonical form, in case the path of the temporary folder goes
    // through a symbolic link.
    EXPECT_EQ(readWhenWritten(answer), fs::canonical(work.path()).string() + "\n[" + tricky + "]\n");
    EXPECT_FALSE(fs::exists(work.path() / "pwned"));
    shell::takeShellRequests();
}

TEST(ShellExecute, WithoutAHandlerOnThePathNothingOpens) {
    TempFolder empty;
    // PATH names only an empty folder, so the search fails even on a machine that has xdg-open
    // installed.
    ScopedPath path(empty.path().string());
    shell::ScopedShellExecuteMode run(shell::ShellExecuteMode::Run);
    EXPECT_EQ(code(ShellExecuteA(nullptr, "open", "https://example.org/", nullptr, nullptr, SW_SHOW)), SE_ERR_NOASSOC);
    shell::takeShellRequests();
}

TEST(SHGetFileInfo, TheShellsTwoImageListsAreSharedAndSizedSixteenAndThirtyTwo) {
    SHFILEINFO info;
    // With SHGFI_SYSICONINDEX the return value is the handle of the image list itself, hence the
    // cast. The list belongs to the system, so the test does not destroy it.
    const auto small = reinterpret_cast<HIMAGELIST>(SHGetFileInfo("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    const auto large = reinterpret_cast<HIMAGELIST>(
        SHGetFileInfo("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SHELLICONSIZE));
    ASSERT_NE(small, nullptr);
    ASSERT_NE(large, nullptr);
    EXPECT_NE(small, large);
    int cx = 0, cy = 0;
    ASSERT_TRUE(ImageList_GetIconSize(small, &cx, &cy));
    EXPECT_EQ(cx, 16);
    EXPECT_EQ(cy, 16);
    ASSERT_TRUE(ImageList_GetIconSize(large, &cx, &cy));
    EXPECT_EQ(cx, 32);
    EXPECT_EQ(cy, 32);
    // A repeated request must give the same handle, not a copy.
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SHGetFileInfo("", 0, &info, sizeof info, SHGFI_SYSICONINDEX | SHGFI_SMALLICON)), small);
}

TEST(SHGetFileInfo, FilesFoldersAndProgramsHaveTheirOwnIconsAndNamesAndMissingFilesNone) {
    TempFolder folder;
    const fs::path document = folder.path() / "report.txt";
    const fs::path program = folder.path() / "run";
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // its icon is asked for.
    std::ofstream(document) << "x";
    std::ofstream(program) << "#!/bin/sh\n";
    fs::permissions(program, fs::perms::owner_all);
    SHFILEINFO doc, dir, exe;
    const UINT flags = SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_DISPLAYNAME | SHGFI_TYPENAME;
    ASSERT_NE(SHGetFileInfo(document.c_str(), 0, &doc, sizeof doc, flags), 0u);
    ASSERT_NE(SHGetFileInfo(folder.path().c_str(), 0, &dir, sizeof dir, flags), 0u);
    ASSERT_NE(SHGetFileInfo(program.c_str(), 0, &exe, sizeof exe, flags), 0u);
    EXPECT_NE(doc.iIcon, dir.iIcon);
    EXPECT_NE(doc.iIcon, exe.iIcon);
    EXPECT_NE(dir.iIcon, exe.iIcon);
    EXPECT_STREQ(doc.szDisplayName, "report.txt");
    EXPECT_STREQ(doc.szTypeName, "TXT File");
    EXPECT_STREQ(dir.szTypeName, "File folder");
    EXPECT_EQ(dir.szDisplayName, folder.path().filename().string());

    SHFILEINFO missing;
    EXPECT_EQ(SHGetFileInfo((folder.path() / "nothing.txt").c_str(), 0, &missing, sizeof missing, flags), 0u);
    // With the caller's attributes the file need not exist.
    SHFILEINFO assumed;
    EXPECT_NE(SHGetFileInfo((folder.path() / "nothing").c_str(), FILE_ATTRIBUTE_DIRECTORY, &assumed, sizeof assumed,
                            flags | SHGFI_USEFILEATTRIBUTES),
              0u);
    // The path does not exist, so the folder icon can only come from the attribute passed in.
    EXPECT_EQ(assumed.iIcon, dir.iIcon);
}

TEST(SHGetFileInfo, TypeNamesFollowTheExtension) {
    struct Case {
        const char* name;
        const char* type;
    };
    // The type is the text after the last dot in capitals, so "archive.tar.Gz" gives "GZ File". A
    // name with no dot, with only a leading dot or with nothing after its dot is a plain "File".
    const Case cases[] = {
        {"track.kml", "KML File"}, {"archive.tar.Gz", "GZ File"}, {"README", "File"}, {".profile", "File"}, {"end.", "File"},
    };
    for (const Case& c : cases) {
        SHFILEINFO info;
        ASSERT_NE(SHGetFileInfo(c.name, 0, &info, sizeof info, SHGFI_TYPENAME | SHGFI_USEFILEATTRIBUTES), 0u);
        EXPECT_STREQ(info.szTypeName, c.type) << c.name;
    }
}

TEST(SHGetFileInfo, AnIconAskedForIsANewIconOfTheAskedSize) {
    for (const auto& [flag, size] : {std::pair{SHGFI_SMALLICON, 16}, std::pair{SHGFI_LARGEICON, 32}}) {
        SHFILEINFO info;
        ASSERT_NE(SHGetFileInfo("x.txt", 0, &info, sizeof info, SHGFI_ICON | flag | SHGFI_USEFILEATTRIBUTES), 0u);
        ASSERT_NE(info.hIcon, nullptr);
        ICONINFO parts;
        // GetIconInfo hands out new bitmaps that the caller must delete, apart from the icon,
        // which is destroyed separately below.
        ASSERT_TRUE(GetIconInfo(info.hIcon, &parts));
        BITMAP bitmap{};
        GetObject(parts.hbmColor, sizeof bitmap, &bitmap);
        EXPECT_EQ(bitmap.bmWidth, size);
        EXPECT_EQ(bitmap.bmHeight, size);
        DeleteObject(parts.hbmColor);
        DeleteObject(parts.hbmMask);
        EXPECT_TRUE(DestroyIcon(info.hIcon));
    }
}

} // namespace
