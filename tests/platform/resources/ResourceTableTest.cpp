// The program's resource table: lookups by name, id and type, string tables, tables of other
// libraries, and the resource stream.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/win/Resources.h"

namespace {

// The content the embedded test file must have: bytes 0 to 255 in order, then a line of 62
// characters, 318 bytes in all. The NUL at the front means it can't be compared as a C string.
std::string expectedTestBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes.push_back(static_cast<char>(i));
    return bytes + "Quaymor resource test: every byte value once, then this line.\n";
}

// Copies a resource out by its recorded size, so NUL bytes survive. A failed lookup gives a
// readable marker, which makes a comparison fail with a clear text where a null handle would
// otherwise be used.
std::string resourceBytes(LPCSTR name, LPCSTR type) {
    HRSRC res = FindResource(HInstance, name, type);
    if (!res) return "<missing>";
    const auto* data = static_cast<const char*>(LockResource(LoadResource(HInstance, res)));
    return std::string(data, SizeofResource(HInstance, res));
}

TEST(ResourceTable, ReadsEmbeddedFileByteForByteWhateverTheCaseOfItsName) {
    EXPECT_EQ(resourceBytes("QUAYMORTEST", RT_RCDATA), expectedTestBytes());
    EXPECT_EQ(resourceBytes("quaymorTest", RT_RCDATA), expectedTestBytes());
    // A null module stands for the program itself, and names that differ just in case lead to the
    // same entry.
    EXPECT_EQ(FindResource(nullptr, "QuaymorTest", RT_RCDATA), FindResource(HInstance, "QUAYMORTEST", RT_RCDATA));
}

TEST(ResourceTable, TypeAndModuleMustMatch) {
    EXPECT_EQ(FindResource(HInstance, "QUAYMORTEST", RT_BITMAP), nullptr);
    // RT_RCDATA is a numeric type; the text "RCDATA" names a different one.
    EXPECT_EQ(FindResource(HInstance, "QUAYMORTEST", "RCDATA"), nullptr);
    EXPECT_EQ(FindResource(HInstance, "NOSUCHRESOURCE", RT_RCDATA), nullptr);
    // An unknown module handle finds nothing; the lookup does not fall back to the program's own
    // table.
    EXPECT_EQ(FindResource(reinterpret_cast<HMODULE>(0x1234), "QUAYMORTEST", RT_RCDATA), nullptr);
    EXPECT_EQ(GetModuleHandle(nullptr), HInstance);
    EXPECT_EQ(GetModuleHandle("nosuchlibrary"), nullptr);
}

TEST(ResourceTable, ProgramPicturesHaveTheirFormatsAndSizes) {
    // PNG: signature, then IHDR with width and height big-endian.
    auto pngSize = [](const std::string& png) {
        // Each byte is made unsigned before the shift, because a plain char of 0x80 or more could
        // be negative and spoil the higher bits. The bytes 00 00 00 21 give 33.
        auto be32 = [&](std::size_t at) {
            return (static_cast<unsigned char>(png[at]) << 24) | (static_cast<unsigned char>(png[at + 1]) << 16) |
                   (static_cast<unsigned char>(png[at + 2]) << 8) | static_cast<unsigned char>(png[at + 3]);
        };
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        // The colour type follows 8 bytes of signature, 4 of chunk length, 4 of chunk name, 4 of
        // width, 4 of height and 1 of bit depth, so it sits at offset 25. Width and height are at
        // 16 and 20 by the same count.
        EXPECT_EQ(png[25], 6) << "RGBA";
        return std::make_pair(be32(16), be32(20));
    };
    for (const char* name : {"vnSHDA", "vnSHDI"}) EXPECT_EQ(pngSize(resourceBytes(name, RT_RCDATA)), std::make_pair(33, 33)) << name;
    for (const char* name : {"SF", "SR", "SD", "SE", "SC"}) {
        const std::string png = resourceBytes(name, RT_RCDATA);
        EXPECT_EQ(pngSize(png), std::make_pair(48, 16)) << name;
        EXPECT_NE(png.find("gAMA"), std::string::npos) << name;
    }
    EXPECT_EQ(pngSize(resourceBytes("ACGL", RT_RCDATA)), std::make_pair(60, 20));
}

TEST(ResourceTable, LaterTableOfAnotherLibraryAddsAndHidesEntries) {
    // The table refers to these arrays without holding their bytes itself, so they have to live at
    // least as long as the registration.
    static const BYTE replacement[] = {1, 2, 3};
    static const BYTE extra[] = {'x'};
    static const ResourceEntry table[] = {
        {RT_RCDATA, "QUAYMORTEST", replacement, sizeof replacement},
        {RT_RCDATA, MAKEINTRESOURCE(77), extra, sizeof extra},
        {"CUSTOM", "Thing", extra, sizeof extra},
    };
    {
        // The entries count while this object lives. The inner block ends it, after which the
        // program's own QUAYMORTEST shows again and id 77 is gone.
        ResourceTableRegistration registration(table, 3);
        EXPECT_EQ(resourceBytes("QuaymorTest", RT_RCDATA), "\x01\x02\x03");
        EXPECT_EQ(resourceBytes(MAKEINTRESOURCE(77), RT_RCDATA), "x");
        // A name of "#" and digits means the numeric id, so this finds the same entry as the line
        // above.
        EXPECT_EQ(resourceBytes("#77", RT_RCDATA), "x");
        EXPECT_EQ(resourceBytes("THING", "custom"), "x");
    }
    EXPECT_EQ(resourceBytes("QUAYMORTEST", RT_RCDATA), expectedTestBytes());
    EXPECT_EQ(FindResource(HInstance, MAKEINTRESOURCE(77), RT_RCDATA), nullptr);
}

TEST(ResourceTable, LoadStringReadsStringTablesInUtf8AndTruncates) {
    char buffer[64];
    // The result counts characters without the terminator.
    EXPECT_EQ(LoadString(HInstance, 65000, buffer, sizeof buffer), 28);
    EXPECT_STREQ(buffer, "Quaymor resource test string");
    LoadString(HInstance, 65001, buffer, sizeof buffer);
    EXPECT_STREQ(buffer, "Second string of the same block\twith a tab");
    // String tables come in blocks of 16 ids: 65000 to 65002 lie in 64992 to 65007, and 65017 in
    // the next block, 65008 to 65023. The literal is split before "e" because the hex escape would
    // otherwise take it in as another digit.
    EXPECT_EQ(LoadStr(65017), "A string in the next block: Gr\xC3\xB6\xC3\x9F" "e");
    // A buffer of 8 leaves room for 7 characters and the terminator.
    EXPECT_EQ(LoadString(HInstance, 65000, buffer, 8), 7);
    EXPECT_STREQ(buffer, "Quaymor");
    EXPECT_EQ(LoadString(HInstance, 65002, buffer, sizeof buffer), 0) << "empty slot of a present block";
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(LoadString(HInstance, 12345, buffer, sizeof buffer), 0);
    EXPECT_EQ(LoadStr(12345), "");
}

TEST(ResourceStream, ReadsTheResourceAndRefusesWrites) {
    TResourceStream stream(HInstance, "quaymortest", RT_RCDATA);
    // Ends the test on a mismatch, since the buffer below is sized from the stream.
    ASSERT_EQ(stream.Size(), static_cast<std::int64_t>(expectedTestBytes().size()));
    std::string read(static_cast<std::size_t>(stream.Size()), '\0');
    stream.ReadBuffer(read.data(), static_cast<std::int32_t>(read.size()));
    EXPECT_EQ(read, expectedTestBytes());
    EXPECT_THROW(stream.Write("a", 1), EStreamError);
}

TEST(ResourceStream, MissingResourceRaisesResNotFound) {
    try {
        TResourceStream stream(HInstance, "NoSuchPicture", RT_RCDATA);
        FAIL() << "no exception";
    } catch (const EResNotFound& e) {
        // The message carries the name as it was asked for, or the number when the lookup went by
        // id.
        EXPECT_EQ(e.Message(), "Resource NoSuchPicture not found");
    }
    try {
        std::unique_ptr<TResourceStream> stream(TResourceStream::CreateFromID(HInstance, 4711, RT_RCDATA));
        FAIL() << "no exception";
    } catch (const EResNotFound& e) {
        EXPECT_EQ(e.Message(), "Resource 4711 not found");
    }
    // The name exists, but under another type, which counts as not found too.
    EXPECT_THROW(TResourceStream(HInstance, "QUAYMORTEST", RT_BITMAP), EResNotFound);
}

}  // namespace
