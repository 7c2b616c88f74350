// A file replaced whole: the new content in place, the old file's permissions kept, nothing left
// beside it; a link at the name replaced or written through as asked, never to another user's
// choice; what is not a regular file refused and left alone; a full disk leaves the old file; a
// name at the system's limit replaced too; what a killed replacement left removed, nothing else. The
// files are read back with the standard library and stat, and the words of each reason are the C
// library's (strerror).

#include "platform/rtl/FileReplacement.h"
#include "platform/rtl/Classes.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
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
        folder = testing_support::makeTemporaryFolder("quaymor-replace");
        ASSERT_FALSE(folder.empty());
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

// A name at the system's limit (255 bytes on the usual file systems, NAME_MAX) is as good as any:
// the temporary file's name, which adds ten characters, is cut to fit, at the start of a
// character. Saved through the class library, as a program saves a list, new and then replaced;
// nothing is left beside it.
TEST_F(FileReplacement, ANameAtTheSystemsLimitIsSavedThroughTheClassLibrary) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    const std::string accented = "\xc3\xa9";  // two bytes, one character
    const std::string longNames[] = {
        std::string(static_cast<std::size_t>(limit) - 10, 'a'),  // the longest whose temporary fitted
        std::string(static_cast<std::size_t>(limit) - 9, 'b'),   // the shortest whose did not
        std::string(static_cast<std::size_t>(limit), 'c'),
        // Cut after the 245th byte, that would split a character.
        "d" + [&] {
            std::string text;
            while (text.size() + accented.size() <= static_cast<std::size_t>(limit) - 1) text += accented;
            return text;
        }(),
    };
    for (const std::string& name : longNames) {
        const std::string file = folder + "/" + name;
        for (const char* line : {"first save", "second save"}) {
            TStringList list;
            list.Add(line);
            ASSERT_NO_THROW(list.SaveToFile(file)) << name.size() << " bytes";
            EXPECT_EQ(contentOf(file), line + std::string("\r\n")) << name.size() << " bytes";
        }
        EXPECT_EQ(names(), std::set<std::string>{name}) << name.size() << " bytes";
        fs::remove(file);
    }
}

// Whether a replacement of `path` was killed in the middle of its write, in a child process.
bool killedInTheMiddle(const std::string& path, TLinkAtName links) {
    const pid_t child = ::fork();
    if (child == 0) {
        TFileReplacement replacement(path, links);
        replacement.Write("half a", 6);
        ::kill(::getpid(), SIGKILL);
        ::_exit(1);
    }
    int status = 0;
    return ::waitpid(child, &status, 0) == child && WIFSIGNALED(status);
}

// What a replacement left when its process was killed in the middle of the write is removed by
// RemoveLeftoverReplacements, and nothing else: not the file, not another file's temporaries,
// not names that only look alike, not a link of such a name (nor what it leads to), a folder, a
// file with another name, another user's file, nor anything in a folder reached through a link.
TEST_F(FileReplacement, LeftoversOfAKilledReplacementAreRemovedAndNothingElse) {
    const long limit = ::pathconf(folder.c_str(), _PC_NAME_MAX);
    const std::string longName = std::string(static_cast<std::size_t>(limit), 'n');
    // Two writes killed halfway, one of them of a name at the limit: their temporaries stay.
    for (const std::string& name : {std::string("report.txt"), longName})
        ASSERT_TRUE(killedInTheMiddle(folder + "/" + name, TLinkAtName::Replace));
    std::set<std::string> left = names();
    ASSERT_EQ(left.size(), 2u) << "the killed writes left their temporaries";
    for (const std::string& name : left) EXPECT_LE(name.size(), static_cast<std::size_t>(limit)) << name;

    put(folder + "/report.txt", "the report\n");
    const std::string elsewhere = folder + "/elsewhere";
    fs::create_directory(elsewhere);
    put(elsewhere + "/target.txt", "kept\n");
    const std::set<std::string> kept = {
        "report.txt",
        ".report.txt.AB12CD34",   // not the temporaries' letters
        ".report.txt.ab12cd3",    // too short
        ".report.txt.ab12cd345",  // too long
        ".other.txt.ab12cd34",    // another file's
        "report.txt.ab12cd34",    // not hidden
        ".report.txt.link0000",   // a link
        ".report.txt.fold0000",   // a folder
        ".report.txt.hard0000",   // a file with another name besides
        "elsewhere",
    };
    for (const char* name : {".report.txt.AB12CD34", ".report.txt.ab12cd3", ".report.txt.ab12cd345",
                             ".other.txt.ab12cd34", "report.txt.ab12cd34"})
        put(folder + "/" + name, "alike\n");
    fs::create_symlink(elsewhere + "/target.txt", folder + "/.report.txt.link0000");
    fs::create_directory(folder + "/.report.txt.fold0000");
    put(elsewhere + "/linked.txt", "linked\n");
    fs::create_hard_link(elsewhere + "/linked.txt", folder + "/.report.txt.hard0000");
    std::set<std::string> expected = kept;
    if (::geteuid() == 0) {
        put(folder + "/.report.txt.user0000", "another user's\n");
        ASSERT_EQ(::chown((folder + "/.report.txt.user0000").c_str(), 65534, 65534), 0);
        expected.insert(".report.txt.user0000");
    }
    // A folder reached through a link at its name is not searched.
    const std::string throughLink = folder + "/through";
    fs::create_symlink(elsewhere, throughLink);
    put(elsewhere + "/.report.txt.abcd1234", "a temporary of the folder's own\n");
    expected.insert("through");
    EXPECT_EQ(RemoveLeftoverReplacements(throughLink + "/report.txt"), 0);
    EXPECT_TRUE(fs::exists(elsewhere + "/.report.txt.abcd1234"));

    EXPECT_EQ(RemoveLeftoverReplacements(folder + "/report.txt"), 1);
    EXPECT_EQ(RemoveLeftoverReplacements(folder + "/" + longName), 1);
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(contentOf(elsewhere + "/target.txt"), "kept\n");
    EXPECT_EQ(contentOf(elsewhere + "/linked.txt"), "linked\n");
    EXPECT_EQ(contentOf(folder + "/report.txt"), "the report\n");
}

// A write through links leaves its temporary beside the file they end at, reached as the write
// reaches it (here through a link at that folder's name): that is where its leftovers are looked
// for, not beside the link. Another user's link on the way is not followed: nothing is removed.
TEST_F(FileReplacement, LeftoversOfAWriteThroughLinksAreLookedForBesideTheFileTheyEndAt) {
    const std::string real = folder + "/real";
    fs::create_directory(real);
    put(real + "/report.txt", "the report\n");
    fs::create_directory_symlink(real, folder + "/through");
    fs::create_symlink("through/report.txt", folder + "/name.txt");
    ASSERT_TRUE(killedInTheMiddle(folder + "/name.txt", TLinkAtName::WriteThrough));
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(real)) left.insert(entry.path().filename().string());
    ASSERT_EQ(left.size(), 2u) << "the killed write left its temporary beside the file";

    if (::geteuid() == 0) {
        fs::create_symlink(folder + "/name.txt", folder + "/theirs.txt");
        ASSERT_EQ(::lchown((folder + "/theirs.txt").c_str(), 65534, 65534), 0);
        EXPECT_EQ(RemoveLeftoverReplacements(folder + "/theirs.txt", TLinkAtName::WriteThrough), 0);
        fs::remove(folder + "/theirs.txt");
    }
    EXPECT_EQ(RemoveLeftoverReplacements(folder + "/name.txt"), 0) << "replacing the link, it looks beside the link";
    EXPECT_EQ(RemoveLeftoverReplacements(folder + "/name.txt", TLinkAtName::WriteThrough), 1);
    left.clear();
    for (const auto& entry : fs::directory_iterator(real)) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, std::set<std::string>{"report.txt"});
    EXPECT_EQ(contentOf(real + "/report.txt"), "the report\n");
    EXPECT_EQ(names(), (std::set<std::string>{"real", "through", "name.txt"}));
}

} // namespace
