// Packed skin files: the writer checked by reading its files with zlib, the readers on files
// written by the test from the layout, and a table of hostile files that must fail cleanly.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/vcl/Dialogs.h"
#include "skin/engine/vnSkinPack.h"
#include "skin/engine/vnZLibEx.h"
#include "tests/skin/files/PackedFiles.h"
#include "tests/skin/files/TempFolder.h"

using namespace filetest;
using namespace packtest;
using ztest::text;
namespace fs = std::filesystem;

namespace {

std::unique_ptr<TvnSkinConvertor> extract(const Bytes& file) {
    auto convertor = std::make_unique<TvnSkinConvertor>();
    convertor->PackedData = new TMemoryStream;
    ztest::write(*convertor->PackedData, file);
    ExtractPackedData(convertor);
    return convertor;
}

Bytes bytesOf(TMemoryStream& stream) { return ztest::contents(stream); }

String failureOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const EZLibError& e) {
        return "zlib: " + e.Message();
    } catch (const EStreamError& e) {
        return "stream: " + e.Message();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "(none)";
}

}  // namespace

TEST(PackDir, WritesDatBmpPngJpgFilesThatZlibReadsBack) {
    TempFolder skin("skin"), out("out");
    writeFile(skin / "Options.dat", "[GLOBALINFO]\r\nVERSION=8.10\r\n");
    writeFile(skin / "Master.bmp", ztest::randomBytes(3000, 1));
    writeFile(skin / "glyph.png", ztest::randomBytes(500, 2));
    writeFile(skin / "back.jpg", ztest::randomBytes(700, 3));
    writeFile(skin / "notes.txt", "not packed");
    writeFile(skin / ".hidden.bmp", "not packed");
    fs::create_directory(skin / "folder.bmp");
    PackDir(skin.str(), out / "Test.vsz");

    const std::vector<Entry> entries = unpacked(readFile(out / "Test.vsz"));
    ASSERT_EQ(entries.size(), 4u);
    const char* order[] = {"Options.dat", "Master.bmp", "glyph.png", "back.jpg"};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(entries[i].name, order[i]);
        EXPECT_EQ(entries[i].content, readFile(skin / order[i]));
    }
}

TEST(PackDir, NoMatchingFileWritesNoFile) {
    TempFolder skin("skin"), out("out");
    writeFile(skin / "readme.txt", "x");
    PackDir(skin.str(), out / "Empty.vsz");
    EXPECT_FALSE(fs::exists(out / "Empty.vsz"));
}

TEST(PackedSkin, PackedFolderLoadsBackByteForByte) {
    TempFolder skin("skin"), out("out");
    writeFile(skin / "Options.dat", "[BUTTON]\r\nCOLOR=255\r\n");
    writeFile(skin / "Empty.bmp", Bytes());  // an empty file makes an entry of size 0
    writeFile(skin / "Big.bmp", ztest::randomBytes(300000, 4));  // its stream spans three reading blocks
    writeFile(skin / "Back.png", ztest::randomBytes(100, 5));
    PackDir(skin.str(), out / "Test.vsz");

    std::unique_ptr<TvnSkinConvertor> convertor;
    LoadSkinFromFile(out / "Test.vsz", convertor, true);
    ASSERT_TRUE(convertor);
    EXPECT_EQ(convertor->PackedData, nullptr);
    EXPECT_EQ(convertor->ImageCount, 3);
    ASSERT_TRUE(convertor->Options);
    EXPECT_EQ(bytesOf(*convertor->Options), readFile(skin / "Options.dat"));
    ASSERT_EQ(convertor->Files.size(), 3u);
    for (const TvnImageItem& item : convertor->Files) {
        SCOPED_TRACE(item.FileName);
        EXPECT_EQ(bytesOf(*item.Data), readFile(skin / item.FileName));
        EXPECT_EQ(item.Data->Position(), item.Data->Size());
        EXPECT_EQ(item.IsBitmap, item.FileName != "Back.png");
    }

    // Loading again reuses and clears the convertor; a missing file changes nothing.
    LoadSkinFromFile(out / "Test.vsz", convertor, false);
    EXPECT_EQ(convertor->Files.size(), 3u);
    EXPECT_NE(convertor->PackedData, nullptr);
    LoadSkinFromFile(out / "Missing.vsz", convertor, true);
    EXPECT_EQ(convertor->Files.size(), 3u);
}

TEST(PackedSkin, NamesAndCounts) {
    auto convertor = extract(packed(std::vector<Entry>{
        {"OPTIONS.DAT", text("[X]")}, {"Back.bmp", text("b")}, {"back.BMP", text("c")}, {"Back.png", text("d")}}));
    ASSERT_TRUE(convertor->Options);
    EXPECT_EQ(bytesOf(*convertor->Options), text("[X]"));
    ASSERT_EQ(convertor->Files.size(), 3u);
    EXPECT_TRUE(convertor->Files[0].IsBitmap);
    EXPECT_TRUE(convertor->Files[1].IsBitmap);
    EXPECT_FALSE(convertor->Files[2].IsBitmap);

    auto none = extract(packed(std::vector<Entry>{}));
    EXPECT_EQ(none->ImageCount, -1);
    EXPECT_TRUE(none->Files.empty());
    EXPECT_FALSE(none->Options);

    // Two options entries: the second replaces the first; ImageCount counts entries less one.
    auto twice = extract(packed(std::vector<Entry>{{"Options.dat", text("1")}, {"options.dat", text("2")}}));
    EXPECT_EQ(bytesOf(*twice->Options), text("2"));
    EXPECT_EQ(twice->ImageCount, 1);
    EXPECT_TRUE(twice->Files.empty());
}

TEST(PackedSkin, EntryWhoseCheckValueLiesInTheNextReadingBlock) {
    // The first entry's stream starts at byte 4 + 4 + 4 + 9 + 4 = 25; stored blocks of 65535 and
    // 65525 bytes put its Adler-32 value 131072 bytes further, just past the first reading block.
    const Bytes content = ztest::randomBytes(65535 + 65525, 6);
    const RawEntry first{9, "Large.bmp", static_cast<std::int32_t>(content.size()),
                         ztest::storedStream(content, {65535, 65525})};
    auto convertor = extract(packed({first, honest("Options.dat", text("[NEXT]"))}));
    ASSERT_EQ(convertor->Files.size(), 1u);
    EXPECT_EQ(bytesOf(*convertor->Files[0].Data), content);
    ASSERT_TRUE(convertor->Options);
    EXPECT_EQ(bytesOf(*convertor->Options), text("[NEXT]"));
}

TEST(PackedSkin, WrongMagicIsRefusedAndALentStreamStaysItsOwners) {
    for (const char* magic : {"vSzf", "VSZF", "VSzF", "XXXX", "VSz\0"}) {
        SCOPED_TRACE(magic);
        const Bytes file = packed(std::vector<RawEntry>{honest("Options.dat", text("x"))}, -1, magic);
        TMemoryStream lent;
        ztest::write(lent, file);
        auto convertor = std::make_unique<TvnSkinConvertor>();
        convertor->PackedData = &lent;
        convertor->OwnsPackedData = false;
        EXPECT_EQ(failureOf([&] { ExtractPackedData(convertor); }), "Loaded data is not a packed skin file");
        EXPECT_FALSE(convertor);
        EXPECT_EQ(ztest::contents(lent), file);  // still whole and usable
    }
    EXPECT_EQ(failureOf([] { extract(Bytes{'V', 'S'}); }), "Loaded data is not a packed skin file");
}

TEST(PackedSkin, HostileFilesFailCleanlyKeepingTheEntriesBefore) {
    const Bytes ten = text("0123456789");
    const Bytes stream = ztest::zlibCompress(ten);
    Bytes corrupt = stream;
    corrupt[2] = 0x07;  // a reserved block type
    z_stream zs{};
    deflateInit(&zs, Z_DEFAULT_COMPRESSION);
    deflateSetDictionary(&zs, ten.data(), 10);
    Bytes withDictionary(64);
    zs.next_in = const_cast<Bytef*>(ten.data());
    zs.avail_in = 10;
    zs.next_out = withDictionary.data();
    zs.avail_out = 64;
    deflate(&zs, Z_FINISH);
    withDictionary.resize(zs.total_out);
    deflateEnd(&zs);
    const Bytes cut(stream.begin(), stream.begin() + 5);

    const RawEntry good = honest("First.bmp", text("kept"));
    // An entry that says it unpacks to 2 bytes short of 256 MB (268,435,456 bytes), which with the
    // 4 of the first entry is more than a skin's files may take together. The bytes after it are
    // enough for a stream of that size (at most 1032 to 1), so only the total refuses it.
    const std::int32_t nearlyAll = 268435456 - 2;
    Bytes room = stream;
    room.resize(room.size() + 262144);
    const struct {
        const char* name;
        Bytes file;
        const char* failure;
    } cases[] = {
        {"negative name length", packed({good, RawEntry{-5, "x", 10, stream}}), "Loaded data is not a packed skin file"},
        {"empty name", packed({good, RawEntry{0, "", 10, stream}}), "Loaded data is not a packed skin file"},
        {"name longer than a path", packed({good, RawEntry{100000, "x", 10, stream}}), "Loaded data is not a packed skin file"},
        {"name beyond the file", packed({good, RawEntry{50, "short", 10, Bytes()}}), "Loaded data is not a packed skin file"},
        {"negative size", packed({good, RawEntry{5, "a.bmp", -1, stream}}), "Loaded data is not a packed skin file"},
        {"size no stream of the bytes left can hold", packed({good, RawEntry{5, "a.bmp", 0x7FFFFFFF, stream}}),
         "Loaded data is not a packed skin file"},
        {"size larger than the content", packed({good, RawEntry{5, "a.bmp", 20, stream}}), "stream: Stream read error"},
        {"size smaller than the content", packed({good, RawEntry{5, "a.bmp", 4, stream}, good}), "zlib: data error"},
        {"corrupt stream", packed({good, RawEntry{5, "a.bmp", 10, corrupt}}), "zlib: data error"},
        {"stream that needs a dictionary", packed({good, RawEntry{5, "a.bmp", 10, withDictionary}}), "zlib: need dictionary"},
        {"stream cut short", packed({good, RawEntry{5, "a.bmp", 10, cut}}), "stream: Stream read error"},
        {"stream without its check value", packed({good, RawEntry{5, "a.bmp", 10, Bytes(stream.begin(), stream.end() - 4)}}),
         "zlib: buffer error"},
        {"more entries counted than written", packed({good}, 3), "stream: Stream read error"},
        {"files larger together than a skin may hold", packed({good, RawEntry{5, "a.bmp", nearlyAll, room}}),
         "Packed skin files take more than 256 MB: a.bmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto convertor = std::make_unique<TvnSkinConvertor>();
        convertor->PackedData = new TMemoryStream;
        ztest::write(*convertor->PackedData, c.file);
        EXPECT_EQ(failureOf([&] { ExtractPackedData(convertor); }), c.failure);
        ASSERT_TRUE(convertor);
        ASSERT_GE(convertor->Files.size(), 1u);
        EXPECT_EQ(convertor->Files[0].FileName, "First.bmp");
        EXPECT_EQ(bytesOf(*convertor->Files[0].Data), text("kept"));
    }
}

TEST(PackedSkin, NegativeEntryCountsAreRefused) {
    // The count's four bytes, little-endian: -1 and the smallest 32-bit number.
    for (const Bytes& count : {Bytes{0xFF, 0xFF, 0xFF, 0xFF}, Bytes{0x00, 0x00, 0x00, 0x80}}) {
        const Bytes file{'V', 'S', 'z', 'f', count[0], count[1], count[2], count[3]};
        EXPECT_EQ(failureOf([&] { extract(file); }), "Loaded data is not a packed skin file");
        TempFolder out("out");
        writeFile(out / "Negative.vsz", file);
        EXPECT_EQ(failureOf([&] { UnpackSkinFile(out / "Negative.vsz", out / "target"); }),
                  "Loaded data is not a packed skin file");
        EXPECT_TRUE(fs::is_empty(out / "target"));
    }
}

TEST(UnpackSkinFile, WritesEveryEntryIntoTheFolder) {
    TempFolder skin("skin"), out("out");
    writeFile(skin / "Options.dat", "[GLOBALINFO]");
    writeFile(skin / "Empty.bmp", Bytes());
    writeFile(skin / "Image.png", ztest::randomBytes(2000, 8));
    PackDir(skin.str(), out / "Test.vsz");
    writeFile(out / "unpacked/Options.dat", "old content");
    UnpackSkinFile(out / "Test.vsz", out / "unpacked");
    for (const char* name : {"Options.dat", "Empty.bmp", "Image.png"})
        EXPECT_EQ(readFile(out / (std::string("unpacked/") + name)), readFile(skin / name)) << name;
}

TEST(UnpackSkinFile, WrongMagicWarnsAndWritesNothing) {
    TempFolder out("out");
    writeFile(out / "Bad.vsz", packed(std::vector<RawEntry>{honest("Options.dat", text("x"))}, -1, "VSZF"));
    vcl::takeShownMessages();
    UnpackSkinFile(out / "Bad.vsz", out / "target");
    EXPECT_EQ(vcl::takeShownMessages(), (std::vector<String>{out / "Bad.vsz" + " is not packed skin file"}));
    EXPECT_TRUE(fs::is_empty(out / "target"));
}

// A damaged entry ends the unpacking with its error: the entries before it are written whole, the
// damaged one not at all, not even where an older file of its name stood.
TEST(UnpackSkinFile, DamagedEntryLeavesNoHalfWrittenFile) {
    const Bytes content = ztest::randomBytes(5000, 3);
    Bytes damaged = ztest::zlibCompress(content);
    damaged.resize(damaged.size() / 2);  // the stream ends in the middle
    const struct {
        const char* name;
        RawEntry entry;
        const char* failure;
    } cases[] = {
        {"stream cut short", RawEntry{9, "Image.bmp", 5000, damaged}, "stream: Stream read error"},
        {"size larger than the content", RawEntry{9, "Image.bmp", 6000, ztest::zlibCompress(content)},
         "stream: Stream read error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder out("out");
        writeFile(out / "target/Image.bmp", "older");
        writeFile(out / "Damaged.vsz", packed({honest("Options.dat", text("fine")), c.entry}));
        EXPECT_EQ(failureOf([&] { UnpackSkinFile(out / "Damaged.vsz", out / "target"); }), c.failure);
        EXPECT_EQ(readFile(out / "target/Options.dat"), text("fine"));
        EXPECT_FALSE(fs::exists(out / "target/Image.bmp"));
    }
}

// Entries that together take more than the loader takes (256 MB, 268,435,456 bytes) are refused
// with the loader's error before the one that goes beyond is written, and the files written for
// them go again; a file of that name from before stays. The last entry says it unpacks to
// 268,435,450 bytes, 2 more than the 8 written before it leave, with enough bytes after it for a
// stream of that size (at most 1032 to 1), so only the total refuses it.
TEST(UnpackSkinFile, EntriesLargerTogetherThanASkinAreRefusedAndRemoved) {
    const Bytes stream = ztest::zlibCompress(text("0123456789"));
    Bytes room = stream;
    room.resize(room.size() + 262144);
    TempFolder out("out");
    writeFile(out / "target/Big.bmp", "older");
    writeFile(out / "Large.vsz", packed({honest("Options.dat", text("fine")), honest("Small.bmp", text("tiny")),
                                         RawEntry{7, "Big.bmp", 268435450, room}}));
    EXPECT_EQ(failureOf([&] { UnpackSkinFile(out / "Large.vsz", out / "target"); }),
              "Packed skin files take more than 256 MB: Big.bmp");
    EXPECT_FALSE(fs::exists(out / "target/Options.dat"));
    EXPECT_FALSE(fs::exists(out / "target/Small.bmp"));
    EXPECT_EQ(readFile(out / "target/Big.bmp"), text("older"));
}

TEST(UnpackSkinFile, EntryNamesThatLeaveTheFolderAreRefused) {
    const char* names[] = {"../evil.bmp", "..\\evil.bmp", "sub/evil.bmp", "sub\\evil.bmp", "C:evil.bmp",
                           "C:\\evil.bmp", "/evil.bmp", "..", "evil\x01.bmp", "a..b.bmp"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        TempFolder out("out");
        writeFile(out / "Hostile.vsz", packed(std::vector<Entry>{{"Options.dat", text("fine")}, {name, text("EVIL")}}));
        EXPECT_EQ(failureOf([&] { UnpackSkinFile(out / "Hostile.vsz", out / "target"); }).substr(0, 41),
                  "Packed skin entry name leaves its folder:");
        // Only the entry before the hostile one was written, inside the folder.
        std::vector<std::string> written;
        for (const auto& entry : fs::recursive_directory_iterator(out.path()))
            if (entry.is_regular_file()) written.push_back(fs::relative(entry.path(), out.path()).string());
        std::sort(written.begin(), written.end());
        EXPECT_EQ(written, (std::vector<std::string>{"Hostile.vsz", "target/Options.dat"}));
    }
}
