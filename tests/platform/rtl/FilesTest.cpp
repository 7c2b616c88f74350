/*
 * Checks the file and process side of the runtime library: splitting and expanding names, the
 * command line, seeded random numbers, the last error, and making, copying, finding and removing
 * files. The file tests share a fixture that gives each test a fresh temporary folder, build real
 * files in it, and compare the library's answers with strerror, std::filesystem or fixed texts. A
 * failed call leaves its reason in a last error kept per thread, so the tests read it on the
 * thread that made the call, before another failure replaces it.
 */
#include "platform/rtl/SysUtils.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

namespace {

// `folder` ends in a slash, so tests append names to it directly. The current folder belongs to
// the whole process, so it is noted before a test and put back after it.
class Files : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string made = testing_support::makeTemporaryFolder("quaymor-files");
        // Stops before the slash is appended: an empty name would otherwise make `folder` "/",
        // which TearDown deletes recursively.
        ASSERT_FALSE(made.empty());
        folder = made + "/";
        previousDir = GetCurrentDir();
    }
    void TearDown() override {
        // Leave the temporary folder before it is removed, or later tests would run in a current
        // folder that no longer exists.
        SetCurrentDir(previousDir);
        // Write permission comes back first, since entries cannot be removed from a folder that
        // lacks it. The semicolon runs rm whatever chmod returned, and the status checked is rm's.
        EXPECT_EQ(std::system(("chmod -R u+w '" + folder + "'; rm -rf '" + folder + "'").c_str()), 0);
    }
    // The stream is a temporary, so the file is flushed and closed before the next statement of
    // the test looks at it.
    void write(const String& name, const String& text) { std::ofstream(folder + name) << text; }
    String folder;
    String previousDir;
};

} // namespace

// The path part keeps its last slash and the dir part drops it, except at the root, where both are
// "/". Backslashes come out as slashes. Only a dot in the last component starts an extension:
// "/a.b/c" has none, and "archive.tar.gz" has ".gz".
TEST(Paths, PartsOfAFileName) {
    struct Case { const char* name; const char* path; const char* dir; const char* file; const char* ext; };
    const Case cases[] = {
        {"/a/b/c.txt", "/a/b/", "/a/b", "c.txt", ".txt"},
        {"skins\\Blue\\Options.dat", "skins/Blue/", "skins/Blue", "Options.dat", ".dat"},
        {"name", "", "", "name", ""},
        {"/a.b/c", "/a.b/", "/a.b", "c", ""},
        {"/top", "/", "/", "top", ""},
        {"archive.tar.gz", "", "", "archive.tar.gz", ".gz"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ExtractFilePath(c.name), c.path) << c.name;
        EXPECT_EQ(ExtractFileDir(c.name), c.dir) << c.name;
        EXPECT_EQ(ExtractFileName(c.name), c.file) << c.name;
        EXPECT_EQ(ExtractFileExt(c.name), c.ext) << c.name;
    }
    EXPECT_EQ(ChangeFileExt("/a/b.kml", ".kmz"), "/a/b.kmz");
    // The dot in the folder's name is not taken for an extension, so ".txt" is appended rather
    // than replacing ".d/b".
    EXPECT_EQ(ChangeFileExt("/a.d/b", ".txt"), "/a.d/b.txt");
    EXPECT_EQ(IncludeTrailingPathDelimiter("/a"), "/a/");
    EXPECT_EQ(IncludeTrailingPathDelimiter("a\\"), "a/");
    EXPECT_EQ(ExcludeTrailingPathDelimiter("/a/"), "/a");
    // "." is dropped, ".." takes "b" away with it, and the backslash separates like a slash, which
    // leaves /a/c/d.
    EXPECT_EQ(ExpandFileName("/a/./b/../c\\d"), "/a/c/d");
    EXPECT_EQ(ExpandFileName("\\x\\y"), "/x/y");
    // The drive letter is dropped and the rest is taken from the root.
    EXPECT_EQ(ExpandFileName("C:\\x"), "/x");
    EXPECT_EQ(ExpandFileName("rel"), IncludeTrailingPathDelimiter(GetCurrentDir()) + "rel");
}

TEST(Process, ProgramFolderIsTheRealExecutablesFolder) {
    char name[] = "test_rtl";
    char arg[] = "--flag";
    char* argv[] = {name, arg};
    InitCommandLine(2, argv);
    // The count leaves out the program's name, so argc 2 gives 1; an index past the end gives an
    // empty text, not an error.
    EXPECT_EQ(ParamCount(), 1);
    EXPECT_EQ(ParamStr(1), "--flag");
    EXPECT_EQ(ParamStr(2), "");
    // Index 0 is not argv[0], which has no folder here, but an absolute path to an existing file.
    // The name check holds only while the test program itself is called test_rtl.
    const String exe = ParamStr(0);
    EXPECT_EQ(exe[0], '/');
    EXPECT_EQ(ExtractFileName(exe), "test_rtl");
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(ExecutableFolder(), ExtractFilePath(exe));
}

TEST(Process, RandomIsRepeatableWithASeed) {
    RandSeed(42);
    std::vector<int> first;
    for (int i = 0; i < 5; ++i) first.push_back(Random(1000));
    // The same seed must restart the sequence, whatever was drawn since the first seeding.
    RandSeed(42);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Random(1000), first[static_cast<std::size_t>(i)]);
    for (int i = 0; i < 100; ++i) {
        const double r = Random();
        EXPECT_GE(r, 0.0);
        EXPECT_LT(r, 1.0);
    }
    EXPECT_EQ(Random(0), 0);
}

TEST(Process, LastErrorIsPerThreadAndUsesTheHostsNumbersWithTheSystemsWords) {
    SetLastError(2);
    // 99 is a value the worker must overwrite: reading 0 shows that a new thread starts with no
    // error, not with this thread's 2.
    std::uint32_t other = 99;
    std::thread worker([&] { other = GetLastError(); });
    worker.join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_EQ(ErrorCodeFromErrno(EACCES), 5u);
    EXPECT_EQ(ErrorCodeFromErrno(ENOTEMPTY), 145u);
    // Every number in the words of the errno it stands for: one wording, the system's.
    const std::map<int, int> wordedAs{{2, ENOENT},    {5, EACCES},     {80, EEXIST},
                                      {87, EINVAL},   {112, ENOSPC},   {145, ENOTEMPTY},
                                      {206, ENAMETOOLONG}, {10061, ECONNREFUSED}};
    for (const auto& [code, errnoValue] : wordedAs) EXPECT_EQ(SysErrorMessage(code), std::strerror(errnoValue)) << code;
    EXPECT_EQ(SysErrorMessage(4242), "Unknown error 4242");
    // Still the 2 set at the top: neither the worker nor the translations in between changed this
    // thread's error.
    EXPECT_EQ(LastErrorMessage(), std::strerror(ENOENT));
}

// A platform function's failure keeps the system's own reason, which the host's number alone
// would blur (5 stands for a refused permission and a read-only file system alike); from every
// thread at once.
TEST_F(Files, LastErrorMessageIsTheSystemsReasonForTheLastFailureOnEachThread) {
    write("plain", "a file where a folder is asked for");
    std::vector<std::thread> threads;
    // Sized before the threads start, so each one writes its own element and the vector never
    // reallocates under them.
    std::vector<String> said(8);
    for (std::size_t i = 0; i < said.size(); ++i)
        threads.emplace_back([&, i] {
            // Even threads fail with ENOTDIR, because "plain" is a file, and odd ones with ENOENT.
            // A reason shared between threads would show up as the wrong text.
            const bool made = i % 2 == 0 ? ForceDirectories(folder + "plain/sub") : DeleteFile(folder + "missing");
            said[i] = made ? "made" : LastErrorMessage();
        });
    for (std::thread& thread : threads) thread.join();
    for (std::size_t i = 0; i < said.size(); ++i)
        EXPECT_EQ(said[i], std::strerror(i % 2 == 0 ? ENOTDIR : ENOENT)) << i;
    SetLastError(5);
    EXPECT_EQ(LastErrorMessage(), std::strerror(EACCES)) << "a number set by hand is worded by its number";
    try {
        RaiseLastOSError();
        FAIL();
    } catch (const EOSError& e) {
        EXPECT_EQ(e.Message(), String("System Error.  Code: 5.\n") + std::strerror(EACCES));
    }
}

TEST_F(Files, CreateCopyRenameDelete) {
    EXPECT_TRUE(ForceDirectories(folder + "x\\y/z"));
    EXPECT_TRUE(DirectoryExists(folder + "x/y/z"));
    EXPECT_FALSE(FileExists(folder + "x/y/z"));
    write("a.txt", "hello");
    EXPECT_TRUE(FileExists(folder + "a.txt"));
    EXPECT_EQ(FileSize(folder + "a.txt"), 5);
    // With true the copy refuses a target that exists, so the same call succeeds once and then
    // fails; with false it overwrites.
    EXPECT_TRUE(CopyFile(folder + "a.txt", folder + "x/b.txt", true));
    EXPECT_FALSE(CopyFile(folder + "a.txt", folder + "x/b.txt", true));
    EXPECT_TRUE(CopyFile(folder + "a.txt", folder + "x/b.txt", false));
    EXPECT_FALSE(RenameFile(folder + "a.txt", folder + "x/b.txt"));  // never replaces
    EXPECT_TRUE(RenameFile(folder + "a.txt", folder + "c.txt"));
    EXPECT_FALSE(FileExists(folder + "a.txt"));
    EXPECT_TRUE(DeleteFile(folder + "c.txt"));
    EXPECT_FALSE(DeleteFile(folder + "c.txt"));
    EXPECT_EQ(GetLastError(), 2u);
    // x still holds b.txt and y, so it stays; the empty x/y/z below can be removed and made again,
    // but not made twice.
    EXPECT_FALSE(RemoveDir(folder + "x"));  // not empty
    EXPECT_EQ(GetLastError(), 145u);
    EXPECT_TRUE(RemoveDir(folder + "x/y/z"));
    EXPECT_TRUE(CreateDir(folder + "x/y/z"));
    EXPECT_FALSE(CreateDir(folder + "x/y/z"));
}

TEST_F(Files, FindFirstListsMatchesWithAttributes) {
    write("one.txt", "1");
    write("Two.TXT", "22");
    write("three.dat", "333");
    write(".hidden.txt", "h");
    CreateDir(folder + "sub.txt");
    FileSetAttr(folder + "one.txt", faReadOnly);

    const auto list = [&](const String& mask, int attr) {
        std::map<String, int> found;
        TSearchRec rec;
        // FindFirst already fills `rec` with the first match, hence the do loop; FindClose is
        // called whether or not anything was found.
        if (FindFirst(folder + mask, attr, rec) == 0) {
            do found[rec.Name] = rec.Attr;
            while (FindNext(rec) == 0);
        }
        FindClose(rec);
        return found;
    };
    // The mask ignores case, so "*.txt" finds Two.TXT. A read-only file is listed without being
    // asked for, unlike the folder and the hidden file.
    const auto plain = list("*.txt", 0);
    EXPECT_EQ(plain.size(), 2u);  // no folders, no hidden files unless asked
    EXPECT_EQ(plain.at("one.txt"), faReadOnly | faArchive);
    EXPECT_EQ(plain.at("Two.TXT"), faArchive);
    const auto all = list("*.txt", faAnyFile);
    EXPECT_EQ(all.size(), 4u);
    EXPECT_EQ(all.at("sub.txt"), faDirectory);
    EXPECT_EQ(all.at(".hidden.txt") & faHidden, faHidden);
    // "?" stands for exactly one character, so Two.TXT matches and three.dat does not.
    EXPECT_EQ(list("t?o.*", 0).size(), 1u);
    TSearchRec rec;
    EXPECT_NE(FindFirst(folder + "*.none", faAnyFile, rec), 0);
    EXPECT_EQ(FileGetAttr(folder + "sub.txt"), faDirectory);
    EXPECT_EQ(FileGetAttr(folder + "missing"), -1);
    TSearchRec sized;
    ASSERT_EQ(FindFirst(folder + "three.dat", 0, sized), 0);
    EXPECT_EQ(sized.Size, 3);
    EXPECT_NEAR(sized.TimeStamp, Now(), 1.0);
}

TEST_F(Files, PrivateFoldersAreMadeForTheirUserAloneAndFoldersThatExistKeepTheirPermissions) {
    ASSERT_TRUE(ForceDirectories(folder + "shared"));
    // Set outright, so that the mode compared below does not depend on the umask.
    std::filesystem::permissions(folder + "shared", std::filesystem::perms(0755));
    EXPECT_TRUE(ForcePrivateDirectories(folder + "shared/data/quaymor/"));
    const auto permissionsOf = [&](const std::string& path) {
        // Only the owner, group and other bits are compared; a set-group-ID bit inherited from a
        // parent folder would not matter.
        return std::filesystem::status(folder + path).permissions() & std::filesystem::perms::all;
    };
    EXPECT_EQ(permissionsOf("shared"), std::filesystem::perms(0755));
    EXPECT_EQ(permissionsOf("shared/data"), std::filesystem::perms(0700));
    EXPECT_EQ(permissionsOf("shared/data/quaymor"), std::filesystem::perms(0700));
    EXPECT_TRUE(ForcePrivateDirectories(folder + "shared/data/quaymor"));
    write("plain", "a file where a folder should be");
    EXPECT_FALSE(ForcePrivateDirectories(folder + "plain/quaymor"));
}

TEST_F(Files, CaseInsensitiveLookupFindsTheRealName) {
    ForceDirectories(folder + "Skins/BlueSky");
    write("Skins/BlueSky/Options.dat", "x");
    // Each component is matched on its own and returned as spelled on disk; one that has no match
    // makes the whole result empty.
    EXPECT_EQ(FindFileIgnoringCase(folder + "skins\\bluesky\\OPTIONS.DAT"), folder + "Skins/BlueSky/Options.dat");
    EXPECT_EQ(FindFileIgnoringCase(folder + "skins/missing/options.dat"), "");
    SetCurrentDir(folder);
    // A relative name is looked up from the current folder and stays relative in the result.
    EXPECT_EQ(FindFileIgnoringCase("SKINS/blueSKY"), "Skins/BlueSky");
    EXPECT_EQ(IncludeTrailingPathDelimiter(GetCurrentDir()), ExpandFileName(folder));
}
