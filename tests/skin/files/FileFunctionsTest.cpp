// Paths, folders, files and published properties by name.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/vcl/TypInfo.h"
#include "skin/engine/vnUtils.h"
#include "tests/skin/files/TempFolder.h"

using namespace filetest;
namespace fs = std::filesystem;

// A lone letter is taken as a drive, so "C" becomes "C:\". Otherwise only the end is settled: a
// closing slash turns into a backslash and a missing one is added, while the slash inside
// "C:/data/" stays. Empty input stays empty and does not become a root.
TEST(FileFunctions, NormalDirEndsInOneBackslash) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"C", "C:\\"}, {"C:/data/", "C:/data\\"}, {"C:\\data", "C:\\data\\"}, {"", ""},
        {"C:\\data\\", "C:\\data\\"}, {"skins", "skins\\"},
    };
    for (const auto& c : cases) EXPECT_EQ(NormalDir(c.in), c.out) << c.in;
}

// The colon and the backslash pass, so a full path is accepted as well as a bare name. The forward
// slash is among the refused characters, and so is an empty name.
TEST(FileFunctions, ValidFileNameRefusesTheSevenCharacters) {
    EXPECT_TRUE(ValidFileName("C:\\dir\\name.txt"));
    EXPECT_FALSE(ValidFileName(""));
    for (const char* bad : {"a<b", "a>b", "a\"b", "a|b", "a*b", "a?b", "a/b"}) EXPECT_FALSE(ValidFileName(bad)) << bad;
}

TEST(FileFunctions, ClearDirDeletesReadOnlyFilesAndNeverFollowsLinks) {
    TempFolder root("root"), outside("outside");
    writeFile(root / "a.txt", "a");
    writeFile(root / "locked.txt", "b");
    // With the write bits of owner, group and others all gone the file counts as read-only, which
    // ClearDir has to cope with.
    fs::permissions(root / "locked.txt", fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    writeFile(root / "sub/inner.txt", "c");
    writeFile(outside / "keep.txt", "d");
    // The link leads to a folder outside the tree. If ClearDir walked through it, keep.txt would
    // be lost; only the link itself may go.
    fs::create_directory_symlink(outside.path(), root / "link");

    // Without the flag the folder and its sub-folder stay, emptied.
    EXPECT_TRUE(ClearDir(root.str(), false));
    EXPECT_TRUE(fs::is_directory(root / "sub"));
    EXPECT_TRUE(fs::is_empty(root / "sub"));
    EXPECT_FALSE(fs::exists(root / "locked.txt"));
    // symlink_status looks at the link itself. A plain exists would follow it, and would answer
    // false for a link that is still there but whose target had been deleted.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root / "link")));
    EXPECT_TRUE(fs::exists(outside / "keep.txt"));

    // With it everything goes, the folder too.
    writeFile(root / "sub/again.txt", "e");
    EXPECT_TRUE(ClearDir(root.str(), true));
    EXPECT_FALSE(fs::exists(root.path()));
    // The folder is already gone after the call before, and clearing a missing folder answers
    // false.
    EXPECT_FALSE(ClearDir(root.str(), true));
}

// Plain files and names with a leading dot are left out, and the names come without their path.
TEST(FileFunctions, GetDirsListsSubFoldersOnly) {
    TempFolder root("root");
    fs::create_directory(root / "beta");
    fs::create_directory(root / "alpha");
    fs::create_directory(root / ".hidden");
    writeFile(root / "file.dat", "x");
    TStringList list;
    // An entry from before, to show that GetDirs empties the list first and does not append.
    list.Add("old");
    GetDirs(root.str(), &list);
    std::vector<String> names = list.ToVector();
    // The order in which a file system lists folders is not fixed, so the names are sorted before
    // they are compared.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<String>{"alpha", "beta"}));
    // A missing folder also empties the list: "alpha" and "beta" from the call before must not
    // remain.
    GetDirs(root / "missing", &list);
    EXPECT_EQ(list.Count(), 0);
}

// The mask ignores case, so "*.bmp" takes B.BMP too. Names with a leading dot and folders are
// skipped even when they fit the mask.
TEST(FileFunctions, CopyFilesByMaskIntoANewFolder) {
    TempFolder source("source"), target("target");
    writeFile(source / "a.bmp", "A");
    writeFile(source / "B.BMP", "B");
    writeFile(source / "c.png", "C");
    writeFile(source / ".d.bmp", "D");
    // A folder whose name fits the mask, to show that the match alone is not enough for an entry
    // to be copied.
    fs::create_directory(source / "e.bmp");
    // An older file of the same name already lies in the target. Its text must become "A", so
    // copying overwrites.
    writeFile(target / "new/a.bmp", "old");
    CopyFiles("*.bmp", source.str(), target / "new");
    EXPECT_EQ(readText(target / "new/a.bmp"), "A");
    EXPECT_EQ(readText(target / "new/B.BMP"), "B");
    EXPECT_FALSE(fs::exists(target / "new/c.png"));
    EXPECT_FALSE(fs::exists(target / "new/.d.bmp"));
    EXPECT_FALSE(fs::exists(target / "new/e.bmp"));
}

TEST(FileFunctions, FileSizeAndAttributes) {
    TempFolder root("root");
    writeFile(root / "data.bin", std::vector<std::uint8_t>(1234, 7));
    EXPECT_EQ(GetFileSize(root / "data.bin"), 1234);
    EXPECT_EQ(GetFileSize(root / "missing.bin"), -1);
    // All bits set is the answer for a missing file, so it has to be ruled out before single
    // attribute bits are tested.
    EXPECT_EQ(vnFileGetAttr(root / "missing.bin"), 0xFFFFFFFFu);
    // This function answers 0 for success and another value for failure, the reverse of the true
    // and false of its neighbours.
    EXPECT_EQ(vnFileSetAttr(root / "data.bin", faReadOnly), 0);
    EXPECT_TRUE(vnFileGetAttr(root / "data.bin") & faReadOnly);
    EXPECT_NE(vnFileSetAttr(root / "missing.bin", faReadOnly), 0);
    // The last argument forbids overwriting: the first copy succeeds, and the same call again
    // fails because copy.bin now exists.
    EXPECT_TRUE(vnCopyFile(root / "data.bin", root / "copy.bin", true));
    EXPECT_FALSE(vnCopyFile(root / "data.bin", root / "copy.bin", true));
    EXPECT_TRUE(vnDeleteFile(root / "copy.bin"));
    EXPECT_FALSE(vnDeleteFile(root / "copy.bin"));
    EXPECT_TRUE(vnCreateDir(root / "one"));
    EXPECT_FALSE(vnCreateDir(root / "two/three"));  // one level only
    EXPECT_TRUE(vnDirExists(root / "one"));
    EXPECT_TRUE(vnRemoveDir(root / "one"));
    // A document gets the shell's document icon, owned by the caller; a missing file has none.
    EXPECT_EQ(GetIconForFile(root / "missing.bin", 0), nullptr);
    const std::unique_ptr<TIcon> icon(GetIconForFile(root / "data.bin", 0));
    // A null icon has to end the test here, because the next line dereferences it.
    ASSERT_NE(icon, nullptr);
    EXPECT_FALSE(icon->Empty());
}

TEST(FileFunctions, PathConversionKeepsEveryElementOrEmptiesMissingOnes) {
    TempFolder root("root");
    writeFile(root / "Sub/File.txt", "x");
    const String base = root.str();
    EXPECT_EQ(ShortToLongPath(base + "\\Sub\\File.txt"), base + "\\Sub\\File.txt");
    // Both directions give an existing path back unchanged, with the case of each element kept.
    EXPECT_EQ(LongToShortPath(base + "\\Sub\\File.txt"), base + "\\Sub\\File.txt");
    // Neither "missing" nor "x" exists: both elements come out empty.
    EXPECT_EQ(ShortToLongPath(base + "\\missing\\x"), base + "\\\\");
    // Only the last element comes back, without its folder; if it does not exist the result is
    // empty.
    EXPECT_EQ(ShortToLongFileName(base + "\\Sub"), "Sub");
    EXPECT_EQ(ShortToLongFileName(base + "\\nothing"), "");
}

namespace {

enum class TProbeOption { poFirst, poSecond, poThird };

// Carries one property of each registered kind (a set, an integer and an object reference), so
// that the by-name functions can be tried on a small class with known values.
class TPropertyProbe : public TPersistent {
public:
    TSet<TProbeOption> Options() const { return options_; }
    void SetOptions(TSet<TProbeOption> value) { options_ = value; }
    int Count() const { return count_; }
    void SetCount(int value) { count_ = value; }
    TPersistent* Link() const { return link_; }
    void SetLink(TPersistent* value) { link_ = value; }

    // The static's initialiser runs once per process, so every property test can call this first,
    // in any order or alone, without registering the names twice.
    static void Register() {
        static const bool once = [] {
            // The element names stand in the order of the enum's values, which is how a name is
            // matched to its element.
            RegisterSetProperty<TPropertyProbe, TProbeOption>("Options", &TPropertyProbe::Options,
                                                              &TPropertyProbe::SetOptions, {"poFirst", "poSecond", "poThird"});
            RegisterOrdProperty<TPropertyProbe, int>("Count", &TPropertyProbe::Count, &TPropertyProbe::SetCount);
            RegisterObjectProperty<TPropertyProbe, TPersistent>("Link", &TPropertyProbe::Link, &TPropertyProbe::SetLink);
            return true;
        }();
        (void)once;
    }

private:
    TSet<TProbeOption> options_;
    // Starts at 5 so that a successful read differs from the -1 given for a missing property.
    int count_ = 5;
    // Only refers to the other object; the probe never frees it.
    TPersistent* link_ = nullptr;
};

}  // namespace

TEST(FileFunctions, SystemFindFunctionsGiveEveryEntryWithItsSizeInHalves) {
    TempFolder root("root");
    writeFile(root / "small.txt", "abc");
    fs::create_directory(root / "sub");
    // A sparse file of 5 GiB: 5 x 2^30 = 2^32 + 2^30, so the high half is 1 and the low 2^30.
    fs::resize_file((writeFile(root / "large.bin", ""), root / "large.bin"), 5ull << 30);

    TWin32FindData data;
    // The first call already fills data with an entry, hence the do loop below: it stores that
    // entry before asking for the next. A while loop would lose it.
    TFindHandle search = vnFindFirstFile(root / "*", data);
    ASSERT_NE(search, nullptr);
    // Keyed by name, since the order of the entries is not fixed.
    std::map<std::string, TWin32FindData> found;
    do found[data.cFileName] = data;
    while (vnFindNextFile(search, data));
    FindCloseFile(search);

    // The count is checked before the lookups, because operator[] on a map inserts a name that is
    // absent and would change the size.
    EXPECT_EQ(found.size(), 5u);  // ".", "..", the two files and the folder
    EXPECT_TRUE(found["."].dwFileAttributes & faDirectory);
    EXPECT_TRUE(found[".."].dwFileAttributes & faDirectory);
    EXPECT_TRUE(found["sub"].dwFileAttributes & faDirectory);
    // The full size is high x 2^32 + low, so the three bytes of "abc" give 0 and 3.
    EXPECT_EQ(found["small.txt"].nFileSizeHigh, 0u);
    EXPECT_EQ(found["small.txt"].nFileSizeLow, 3u);
    EXPECT_EQ(found["large.bin"].nFileSizeHigh, 1u);
    EXPECT_EQ(found["large.bin"].nFileSizeLow, 1u << 30);

    // No match gives a null handle, so there is nothing to close.
    EXPECT_EQ(vnFindFirstFile(root / "*.none", data), nullptr);
    EXPECT_FALSE(vnFindNextFile(nullptr, data));
    EXPECT_TRUE(vnDirExists(GetSystemDir()));
}

// Property names are found whatever their case: "count", "Count" and "COUNT" are the same one. For
// a missing name, reading gives -1 or null.
TEST(PropertyFunctions, ReadAndWriteByNameWithQuietAnswersForMissingOnes) {
    TPropertyProbe::Register();
    TPropertyProbe probe, other;
    EXPECT_TRUE(HasProperty(&probe, "count"));
    EXPECT_FALSE(HasProperty(&probe, "Missing"));
    EXPECT_EQ(GetIntProp(&probe, "Count"), 5);
    EXPECT_EQ(GetIntProp(&probe, "Missing"), -1);
    SetIntProp(&probe, "COUNT", 9);
    // Writing to a missing property is silently ignored; Count must still hold the 9 set just
    // before.
    SetIntProp(&probe, "Missing", 1);
    EXPECT_EQ(probe.Count(), 9);
    SetObjProp(&probe, "Link", &other);
    EXPECT_EQ(GetObjProp(&probe, "link"), &other);
    EXPECT_EQ(GetObjProp(&probe, "Missing"), nullptr);
}

TEST(PropertyFunctions, SetElementsIncludedAndExcludedByName) {
    TPropertyProbe::Register();
    TPropertyProbe probe;
    // The answer is false although the element does go in, as the next line shows. A missing
    // property also gives false, so the result does not tell whether the write took place.
    EXPECT_FALSE(SetSetPropValue(&probe, "Options", "poSecond", true));
    EXPECT_EQ(GetSetProp(&probe, "Options"), "poSecond");
    // Including an element that is already in the set changes nothing.
    SetSetPropValue(&probe, "Options", "poSecond", true);
    EXPECT_EQ(GetSetProp(&probe, "Options"), "poSecond");
    EXPECT_TRUE(CheckSetProp(&probe, "Options", "poSecond"));
    EXPECT_FALSE(CheckSetProp(&probe, "Options", "posecond"));  // the element's name with its case
    EXPECT_FALSE(CheckSetProp(&probe, "Missing", "poSecond"));

    // poFirst is added after poSecond, yet the text lists the elements in the order of the enum,
    // not in the order of adding.
    SetSetPropValue(&probe, "Options", "poFirst", true);
    SetSetPropValue(&probe, "Options", "poThird", true);
    EXPECT_EQ(GetSetProp(&probe, "Options"), "poFirst,poSecond,poThird");
    SetSetPropValue(&probe, "Options", "poSecond", false);
    EXPECT_EQ(GetSetProp(&probe, "Options"), "poFirst,poThird");
    SetSetPropValue(&probe, "Options", "poFirst", false);
    SetSetPropValue(&probe, "Options", "poThird", false);
    // An empty set reads as empty text, without brackets.
    EXPECT_EQ(GetSetProp(&probe, "Options"), "");
    EXPECT_FALSE(SetSetPropValue(&probe, "Missing", "poFirst", true));
}
