// A file replaced whole: the new content in place, the old file's permissions kept, nothing left
// beside it; a link at the name replaced or written through as asked, never to another user's
// choice; what is not a regular file refused and left alone; a full disk leaves the old file. The
// files are read back with the standard library and stat, and the words of each reason are the C
// library's (strerror).

#include "platform/rtl/FileReplacement.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

class FileReplacement : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/quaymor-replace-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder = pattern;
        path = folder + "/settings.txt";
    }
    void TearDown() override { fs::remove_all(folder); }

    static std::string contentOf(const std::string& file) {
        std::ifstream stream(file, std::ios::binary);
        std::stringstream content;
        content << stream.rdbuf();
        return content.str();
    }
    static void put(const std::string& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
    std::set<std::string> names() const {
        std::set<std::string> found;
        for (const auto& entry : fs::directory_iterator(folder))
            found.insert(entry.path().filename().string());
        return found;
    }
    static mode_t modeOf(const std::string& file) {
        struct stat info {};
        ::lstat(file.c_str(), &info);
        return info.st_mode & 07777;
    }

    std::string folder;
    std::string path;
};

TEST_F(FileReplacement, ANewFileTakesTheModeLessTheUmaskAndAReplacedOneKeepsItsMode) {
    EXPECT_FALSE(ReplaceFileContents(path, "first\n", TLinkAtName::Replace, 0600));
    EXPECT_EQ(contentOf(path), "first\n");
    EXPECT_EQ(modeOf(path), 0600u);

    const mode_t previous = ::umask(027);
    EXPECT_FALSE(ReplaceFileContents(folder + "/export.kml", "<kml/>", TLinkAtName::Replace, 0666));
    ::umask(previous);
    EXPECT_EQ(modeOf(folder + "/export.kml"), 0640u);

    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    struct stat before {};
    ::stat(path.c_str(), &before);
    EXPECT_FALSE(ReplaceFileContents(path, "second, longer\n", TLinkAtName::Replace, 0600));
    EXPECT_EQ(contentOf(path), "second, longer\n");
    EXPECT_EQ(modeOf(path), 0604u);
    struct stat after {};
    ::stat(path.c_str(), &after);
    EXPECT_NE(after.st_ino, before.st_ino) << "a new file, renamed over the old one";
    EXPECT_EQ(names(), (std::set<std::string>{"settings.txt", "export.kml"})) << "nothing left beside";
}

TEST_F(FileReplacement, ALinkAtTheNameIsReplacedOrWrittenThroughAsAsked) {
    const std::string target = folder + "/kept/elsewhere.txt";
    fs::create_directory(folder + "/kept");
    put(target, "the target\n");

    // Replace: the link goes, its target is not touched.
    fs::create_symlink(target, path);
    EXPECT_FALSE(ReplaceFileContents(path, "own\n"));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(contentOf(path), "own\n");
    EXPECT_EQ(contentOf(target), "the target\n");

    // Write through: over a chain of links (one relative) to the file they end at; the links stay.
    fs::remove(path);
    fs::create_symlink("kept/elsewhere.txt", folder + "/middle");
    fs::create_symlink(folder + "/middle", path);
    ASSERT_EQ(::chmod(target.c_str(), 0640), 0);
    TFileReplacement through(path, TLinkAtName::WriteThrough);
    ASSERT_TRUE(through.Write("through\n", 8));
    ASSERT_TRUE(through.Commit()) << through.Failure().Reason();
    EXPECT_EQ(through.Target(), folder + "/kept/elsewhere.txt");
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_TRUE(fs::is_symlink(folder + "/middle"));
    EXPECT_EQ(contentOf(target), "through\n");
    EXPECT_EQ(modeOf(target), 0640u);

    // A link to a file not made yet makes it.
    fs::remove(path);
    fs::create_symlink(folder + "/kept/new.txt", path);
    EXPECT_FALSE(ReplaceFileContents(path, "new\n", TLinkAtName::WriteThrough));
    EXPECT_EQ(contentOf(folder + "/kept/new.txt"), "new\n");

    // A loop of links ends.
    fs::remove(path);
    fs::create_symlink(path, path);
    const TReplaceFailure loop = ReplaceFileContents(path, "x", TLinkAtName::WriteThrough);
    EXPECT_EQ(loop.step, TReplaceStep::Open);
    EXPECT_EQ(loop.Reason(), path + ": " + std::strerror(ELOOP));
}

TEST_F(FileReplacement, WhatIsNotARegularFileIsRefusedWithTheReasonAndLeftAlone) {
    fs::create_directory(path);
    put(path + "/inside", "kept");
    const TReplaceFailure folderAtName = ReplaceFileContents(path, "x");
    EXPECT_EQ(folderAtName.step, TReplaceStep::Open);
    EXPECT_EQ(folderAtName.Reason(), path + ": " + std::strerror(EISDIR));
    EXPECT_EQ(contentOf(path + "/inside"), "kept");
    fs::remove_all(path);

    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const TReplaceFailure pipeAtName = ReplaceFileContents(path, "x", TLinkAtName::WriteThrough);
    EXPECT_EQ(pipeAtName.Reason(), path + ": not a regular file");
    EXPECT_TRUE(fs::is_fifo(path));
    fs::remove(path);

    const TReplaceFailure noFolder = ReplaceFileContents(folder + "/missing/settings.txt", "x");
    EXPECT_EQ(noFolder.step, TReplaceStep::Open);
    EXPECT_EQ(noFolder.Reason(), folder + "/missing/settings.txt: " + std::strerror(ENOENT));
    EXPECT_TRUE(names().empty()) << "nothing left behind";
}

// Another user's link in a shared folder does not choose where this user's file is written.
TEST_F(FileReplacement, AnotherUsersLinkIsNotWrittenThrough) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "a link of another user is made by root";
    put(folder + "/victim.txt", "the victim's\n");
    fs::create_symlink(folder + "/victim.txt", path);
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0);
    const TReplaceFailure refused = ReplaceFileContents(path, "x", TLinkAtName::WriteThrough);
    EXPECT_EQ(refused.step, TReplaceStep::Open);
    EXPECT_EQ(refused.Reason(), path + ": a symbolic link of another user, which is not followed");
    EXPECT_EQ(contentOf(folder + "/victim.txt"), "the victim's\n");
    EXPECT_TRUE(fs::is_symlink(path));
}

// A disk that fills up while the new file is written: a small file system of its own (tmpfs of
// one page) in a mount namespace of a child process, so that nothing outside sees it.
TEST_F(FileReplacement, AFullDiskLeavesTheOldFileWholeAndNothingBeside) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    const std::string disk = folder + "/disk";
    fs::create_directory(disk);
    const pid_t child = ::fork();
    if (child == 0) {
        // 1: no namespace, 2: no mount; 3: the old file not kept; 4: the failure not told right.
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            ::_exit(1);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4k") != 0)
            ::_exit(2);
        const std::string file = disk + "/settings.txt";
        put(file, "old settings\n");
        const TReplaceFailure full = ReplaceFileContents(file, std::string(64 * 1024, 'x'));
        if (contentOf(file) != "old settings\n" || fs::directory_iterator(disk) == fs::directory_iterator() ||
            std::distance(fs::directory_iterator(disk), fs::directory_iterator()) != 1)
            ::_exit(3);
        if (full.step != TReplaceStep::Write || full.Reason() != file + ": " + std::strerror(ENOSPC))
            ::_exit(4);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace
