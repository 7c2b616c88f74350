/*
 * Exercises in-memory, string and file streams, and hand-written subclasses, against exact
 * positions, sizes and error texts. Read gives back a short count at the end of the data, whereas
 * ReadBuffer and a counted CopyFrom raise EReadError when the bytes run out. The file tests share
 * a fixture whose `folder` ends in a slash, so a path is formed by appending a name. The closing
 * tests send string lists through files, including a save that the system refuses.
 */
#include "platform/rtl/Classes.h"
#include "tests/support/FileSizeLimit.h"
#include "tests/support/TemporaryFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

// A fresh folder under the temporary folder, removed with its files afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // An empty result ends SetUp before `folder` is set; googletest then skips the test body
        // but still calls TearDown.
        const std::string made = testing_support::makeTemporaryFolder("quaymor-rtl");
        ASSERT_FALSE(made.empty());
        folder = made + "/";
    }
    void TearDown() override { EXPECT_EQ(std::system(("rm -rf '" + folder + "'").c_str()), 0); }
    String folder;
};

} // namespace

TEST(TMemoryStream, SeekFromEachOriginAndReadPastTheEnd) {
    TMemoryStream stream;
    stream.WriteBuffer("abcdef", 6);
    EXPECT_EQ(stream.Position(), 6);
    EXPECT_EQ(stream.Seek(2, soFromBeginning), 2);
    // The 64-bit offset selects the other Seek overload than the int origins around it; 2 + 1 = 3.
    EXPECT_EQ(stream.Seek(std::int64_t(1), soCurrent), 3);
    EXPECT_EQ(stream.Seek(-2, soFromEnd), 4);
    char buffer[8] = {};
    // Only "ef" is left from position 4, so 2 of the 8 bytes arrive; the zeroed buffer supplies
    // the terminator for the comparison.
    EXPECT_EQ(stream.Read(buffer, 8), 2);
    EXPECT_STREQ(buffer, "ef");
    EXPECT_EQ(stream.Read(buffer, 8), 0);
    stream.SetPosition(4);
    try {
        // Two bytes remain and three are asked for, which raises instead of returning 2.
        stream.ReadBuffer(buffer, 3);
        FAIL();
    } catch (const EReadError& e) {
        EXPECT_EQ(e.Message(), "Stream read error");
    }
    // Writing past the end grows the stream; the gap is zero.
    stream.SetPosition(8);
    // The data ended at 6, so bytes 6 and 7 become the gap and "z" lands at index 8, making the
    // size 9.
    stream.WriteBuffer("z", 1);
    EXPECT_EQ(stream.Size(), 9);
    EXPECT_EQ(static_cast<const char*>(stream.Memory())[7], '\0');
    // Position was 9 after the write; shrinking to 3 pulls it back to the new end.
    stream.SetSize(3);
    EXPECT_EQ(stream.Position(), 3);
    stream.Clear();
    EXPECT_EQ(stream.Size(), 0);
}

TEST(TStream, CopyFromZeroCopiesEverythingFromTheStart) {
    TStringStream source("hello world");
    source.SetPosition(6);
    TMemoryStream target;
    // A count of 0 rewinds the source first: 11 bytes arrive, not the 5 that follow position 6.
    EXPECT_EQ(target.CopyFrom(&source, 0), 11);
    EXPECT_EQ(String(static_cast<const char*>(target.Memory()), 11), "hello world");
    source.SetPosition(6);
    TStringStream part;
    // Any other count starts at the source's current position.
    EXPECT_EQ(part.CopyFrom(&source, 5), 5);
    EXPECT_EQ(part.DataString(), "world");
    source.SetPosition(8);
    // From position 8 only "rld" remains, fewer than the 5 bytes requested.
    EXPECT_THROW(part.CopyFrom(&source, 5), EReadError);
}

namespace {

// Overrides only the 32-bit Seek, as a stream written for the host may.
class OldStyleStream : public TStream {
public:
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t count) override { return count; }
    using TStream::Seek;
    // Behaves as a stream of 100 bytes. The using-declaration above keeps the base's other Seek
    // overload visible, which this override would otherwise hide.
    std::int32_t Seek(std::int32_t offset, int origin) override {
        position_ = origin == soFromEnd ? 100 + offset : origin == soFromCurrent ? position_ + offset : offset;
        return position_;
    }

private:
    std::int32_t position_ = 0;
};

class NoSeekStream : public TStream {
public:
    std::int32_t Read(void*, std::int32_t) override { return 0; }
    std::int32_t Write(const void*, std::int32_t) override { return 0; }
};

} // namespace

TEST(TStream, PositionAndSizeGoThroughWhicheverSeekIsOverridden) {
    OldStyleStream stream;
    stream.SetPosition(7);
    EXPECT_EQ(stream.Position(), 7);
    // The 100 can only come from a seek to the end, which moves position_; the next check shows
    // that Size puts it back to 7.
    EXPECT_EQ(stream.Size(), 100);
    EXPECT_EQ(stream.Position(), 7);
    NoSeekStream none;
    EXPECT_THROW(none.Position(), EStreamError);
}

TEST(TStringStream, ReadsAndWritesText) {
    TStringStream stream;
    stream.WriteString("abc");
    // Stored in the machine's byte order: on a little-endian machine 0x41 comes first, which reads
    // as "AB".
    stream.WriteValue<std::uint16_t>(0x4241);
    EXPECT_EQ(stream.DataString(), "abcAB");
    stream.SetPosition(1);
    // Asking for more than remains returns the 4 characters that are there.
    EXPECT_EQ(stream.ReadString(10), "bcAB");
}

using TFileStreamTest = TempFolder;

TEST_F(TFileStreamTest, CreateWriteReopenAndRead) {
    const String name = folder + "data.bin";
    {
        TFileStream file(name, fmCreate);
        file.WriteBuffer("0123456789", 10);
        // Cuts off "89", so the last three bytes read below are "567".
        file.SetSize(8);
    }
    TFileStream file(name, fmOpenRead | fmShareDenyWrite);
    EXPECT_EQ(file.Size(), 8);
    file.Seek(-3, soFromEnd);
    char buffer[4] = {};
    file.ReadBuffer(buffer, 3);
    EXPECT_STREQ(buffer, "567");
    EXPECT_THROW(file.ReadBuffer(buffer, 1), EReadError);
    EXPECT_THROW(file.WriteBuffer("x", 1), EWriteError);

    TMemoryStream memory;
    memory.LoadFromFile(name);
    EXPECT_EQ(memory.Size(), 8);
}

TEST_F(TFileStreamTest, OpeningOrCreatingFailuresNameTheFileAndTheSystemsReason) {
    try {
        TFileStream file(folder + "missing.txt", fmOpenRead);
        FAIL();
    } catch (const EFOpenError& e) {
        EXPECT_EQ(e.Message(), "Cannot open file \"" + folder + "missing.txt\". " + std::strerror(ENOENT));
    }
    try {
        // Creating a file does not create the missing folders above it.
        TFileStream file(folder + "no/such/folder.txt", fmCreate);
        FAIL();
    } catch (const EFCreateError& e) {
        EXPECT_EQ(e.Message(), "Cannot create file \"" + folder + "no/such/folder.txt\". " + std::strerror(ENOENT));
    }
    // A folder is refused even for reading, although a POSIX open with O_RDONLY would accept it.
    EXPECT_THROW(TFileStream(folder, fmOpenRead), EFOpenError);
}

TEST_F(TFileStreamTest, StringListFileRoundTrip) {
    TStringList list;
    list.Add("a=1");
    list.Add("b=2");
    list.SaveToFile(folder + "list.txt");
    TStringList read;
    read.LoadFromFile(folder + "list.txt");
    EXPECT_EQ(read.Values("b"), "2");
}

// A list saved over a file that the disk cannot take whole (the system's limit on the size of a
// file, which refuses as a full disk does) raises with the file and the C library's words, and the
// file keeps its old lines, with nothing left beside it.
TEST_F(TFileStreamTest, SavingWhatTheDiskCannotTakeLeavesTheOldFileAndSaysWhy) {
    TStringList list;
    list.Add("old");
    list.SaveToFile(folder + "list.txt");
    list.Clear();
    // A line of 4096 characters cannot fit in the 64 bytes allowed below.
    list.Add(String(4096, 'n'));
    {
        testing_support::FileSizeLimit full(64);
        try {
            list.SaveToFile(folder + "list.txt");
            FAIL();
        } catch (const EWriteError& e) {
            EXPECT_EQ(e.Message(), "Cannot write file \"" + folder + "list.txt\". " + std::strerror(EFBIG));
        }
    }
    // Read back outside the block that holds the limit; the first save's single line must still be
    // there.
    TStringList read;
    read.LoadFromFile(folder + "list.txt");
    EXPECT_EQ(read.ToVector(), std::vector<String>{"old"});
    std::size_t names = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder)) ++names;
    EXPECT_EQ(names, 1u);
}
