/*
 * Covers three layers of picture handling: telling a file's format from its content, filling in
 * missing alpha, and an image list that keeps encoded pictures as items next to a system image
 * list. The file tests write small byte vectors to a temporary folder and pass the paths on. The
 * list tests start from one in-memory PNG strip, added as an item and then built into the system
 * list. Count() reports the system list while Items().Count() reports the stored items, and
 * several tests depend on the two differing.
 */
#include <gtest/gtest.h>

#include <random>
#include <filesystem>
#include <fstream>
#include <vector>

#include "platform/win/Resources.h"
#include "skin/graphics/vnAlphaImageList.h"
#include "skin/graphics/vnPNG.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/graphics/PngTestFiles.h"

using bmptest::px;

namespace {

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The random suffix keeps runs that share the temp directory from writing into each
        // other's folder.
        folder = std::filesystem::temp_directory_path() / ("vnimg-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    String write(const char* name, std::vector<std::uint8_t> bytes) {
        const auto path = folder / name;
        // The stream is a temporary, so it is flushed and closed at the end of this statement. A
        // named stream still open at the return could leave the caller reading an incomplete file.
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::filesystem::path folder;
};

TEST_F(ImageFileTest, FormatsAreToldByTheirFirstBytes) {
    // Starts as ifICO so that the ifPNG check below proves the call wrote the result.
    TvImageFormat format = ifICO;
    std::vector<std::uint8_t> png(PNGMagic, PNGMagic + 8);
    // A ninth byte is needed because a file of just the eight signature bytes is rejected, as the
    // last check of this test shows.
    png.push_back(0);
    EXPECT_TRUE(GetImageFormat(write("picture.bin", png), format));
    EXPECT_EQ(format, ifPNG);
    const std::vector<std::uint8_t> ico{0, 0, 1, 0, 1, 0};
    EXPECT_TRUE(GetImageFormat(write("ICON.ICO", ico), format));
    EXPECT_EQ(format, ifICO);
    // The same bytes passed as ICON.ICO, so an icon needs its extension as well as its header,
    // whereas the PNG above was recognised under .bin.
    EXPECT_FALSE(GetImageFormat(write("icon.bin", ico), format));
    EXPECT_FALSE(GetImageFormat((folder / "missing.png").string(), format));
    EXPECT_FALSE(HaveMagic(write("short.png", std::vector<std::uint8_t>(PNGMagic, PNGMagic + 8)), PNGMagic, 8))
        << "a file of exactly the signature's length";
}

TEST(FillEmptyAlphaTest, OnlyTheBottomLeftColourStaysTransparent) {
    // The bitmap is 3 x 2, so its bottom-left pixel is (0, 1). The colour there is the transparent
    // one: (2, 0) matches it and keeps alpha 0, while the other pixels get alpha 0xFF.
    auto b = bmptest::solid(3, 2, 0x00123456u);
    px(*b, 0, 1) = 0x00808000u;  // olive: red 0x80, green 0x80, blue 0
    px(*b, 2, 0) = 0x00808000u;
    FillEmptyAlpha(b.get());
    EXPECT_EQ(px(*b, 0, 1), 0x00808000u);
    EXPECT_EQ(px(*b, 2, 0), 0x00808000u);
    EXPECT_EQ(px(*b, 1, 0), 0xFF123456u);
    auto withAlpha = bmptest::solid(2, 1, 0x00123456u);
    // Alpha 1 on a single pixel is enough to count as existing alpha, so the neighbour with alpha
    // 0 is not made opaque.
    px(*withAlpha, 1, 0) = 0x01000000u;
    FillEmptyAlpha(withAlpha.get());
    EXPECT_EQ(px(*withAlpha, 0, 0), 0x00123456u) << "a picture with some alpha is left";
}

// A 6 x 2 RGBA picture of three 2-pixel glyphs: red, green and blue, opaque.
pngtest::Bytes threeGlyphs() {
    pngtest::Image image;
    image.width = 6;
    image.height = 2;
    image.colorType = 6;
    const pngtest::Bytes row{255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 0, 0, 255, 255};
    image.rows = {row, row};
    return pngtest::writeWithLibpng(image);
}

class AlphaImageListTest : public ::testing::Test {
protected:
    void SetUp() override {
        list.SetWidth(6);
        list.SetHeight(2);
        list.AfterConstruction();
        const pngtest::Bytes png = threeGlyphs();
        // The png vector ends with SetUp, yet tests read the item's bytes later, so the item has
        // to hold its own copy.
        list.AddItem(ifPNG, png.data(), static_cast<int>(png.size()));
        list.GenerateStdList();
    }
    TvAlphaImageList list{nullptr};
};

TEST_F(AlphaImageListTest, ItemsBuildTheSystemListAndKeepTheirBytes) {
    EXPECT_TRUE(list.Generated());
    // The strip is as wide as the list, 6 pixels, so it makes one image. The three glyphs inside
    // it are told apart only when drawing.
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->PictureWidth, 6);
    EXPECT_EQ(list.Item(0)->PictureHeight, 2);
    EXPECT_EQ(list.Item(0)->ImgData->Size(), static_cast<std::int64_t>(threeGlyphs().size()));
}

TEST_F(AlphaImageListTest, FullQualityPictureIsDecodedOnceAndCachedPerSize) {
    // The caller owns the returned bitmap, hence the unique_ptr here and in the other tests.
    std::unique_ptr<TBitmap> first(list.CreateBitmap32(0, 6, 2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(px(*first, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(px(*first, 5, 1), 0xFF0000FFu);
    // Spoil the stored file: a second request at the same size comes from the cache.
    list.Item(0)->ImgData->Clear();
    // These four bytes are no PNG, so decoding the item again could not give the green pixel
    // expected below.
    const std::uint8_t junk[4] = {1, 2, 3, 4};
    list.Item(0)->ImgData->Write(junk, 4);
    std::unique_ptr<TBitmap> second(list.CreateBitmap32(0, 6, 2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(px(*second, 2, 0), 0xFF00FF00u);
    // Index 1 is one past the only item and gives null.
    EXPECT_EQ(list.CreateBitmap32(1, 6, 2), nullptr);
}

TEST_F(AlphaImageListTest, GlyphOfAStateIsDrawnWithItsAlpha) {
    auto target = bmptest::solid(4, 4, 0);
    const TSize size = DrawAlphaImgList(&list, target.get(), 1, 1, 0, 0, clNone, 5, 3, false);
    // The width is that of one glyph, 6 / 3 = 2, and the height is the list's 2.
    EXPECT_EQ(size, TSize(2, 2));
    // State 5 of 3 glyphs draws the third (blue, opaque; the alpha copy may lose one step).
    EXPECT_EQ(px(*target, 1, 1) & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_GE(px(*target, 1, 1) & 0xFFu, 0xFEu);
    // Drawing started at (1, 1), so this pixel lies outside the glyph and stays untouched.
    EXPECT_EQ(px(*target, 0, 0), 0u);
    // A bitmap without dimensions has nothing to draw on, and the returned size is zero.
    auto empty = std::make_unique<TBitmap>();
    EXPECT_EQ(DrawAlphaImgList(&list, empty.get(), 0, 0, 0, 0, clNone, 0, 3, false), TSize());
}

TEST_F(AlphaImageListTest, AssignCopiesSizeSettingsAndItemsWithoutNotifying) {
    TvAlphaImageList copy{nullptr};
    copy.AfterConstruction();
    int changes = 0;
    // Attached before Assign, so a notification sent during the copy would be counted.
    copy.OnChange = [&](TObject*) { ++changes; };
    copy.Assign(&list);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(copy.Width(), 6);
    EXPECT_EQ(copy.Height(), 2);
    EXPECT_EQ(copy.Count(), 1);
    ASSERT_EQ(copy.Items().Count(), 1);
    EXPECT_EQ(copy.Item(0)->ImgData->Size(), list.Item(0)->ImgData->Size());
    EXPECT_EQ(copy.Item(0)->PictureWidth, 6);
    EXPECT_EQ(copy.BkColor(), clNone) << "the source's background was set to none by the copy";
    // Decoding from the copy shows that its item holds usable picture bytes and not just the right
    // size.
    std::unique_ptr<TBitmap> picture(copy.CreateBitmap32(0, 6, 2));
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(px(*picture, 2, 0), 0xFF00FF00u);
    // The other way round, and none empties the list.
    TvAlphaImageList other{nullptr};
    other.AfterConstruction();
    // AssignTo runs the same copy from the source's side, so the target must end up with one image
    // too.
    list.AssignTo(&other);
    EXPECT_EQ(other.Count(), 1);
    other.Assign(nullptr);
    EXPECT_FALSE(other.HandleAllocated());
}

TEST_F(AlphaImageListTest, AnOpenUpdateHoldsBackTheNotification) {
    int changes = 0;
    list.OnChange = [&](TObject*) { ++changes; };
    list.AcBeginUpdate();
    const pngtest::Bytes png = threeGlyphs();
    list.AddItem(ifPNG, png.data(), static_cast<int>(png.size()));
    list.SetWidth(6);  // no change of size; nothing to tell
    // Passing false closes the update without a rebuild or a notification. The list now holds two
    // items but still one image.
    list.AcEndUpdate(false);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(list.Count(), 1) << "the new item waits for a rebuild";
    list.AcBeginUpdate();
    // Passing true compares the two counts, finds 2 items against 1 image, rebuilds and notifies
    // once.
    list.AcEndUpdate(true);
    EXPECT_EQ(list.Count(), 2) << "more items than images: rebuilt";
    EXPECT_EQ(changes, 1);
}

TEST_F(AlphaImageListTest, KillingTheListAndTakingAnotherListsDimensions) {
    TImageList other{nullptr};
    other.SetWidth(24);
    other.SetHeight(12);
    // Only the handle is passed, so the new size has to be read from the system list itself,
    // replacing the fixture's 6 x 2.
    list.SetNewDimensions(other.Handle());
    EXPECT_EQ(list.Width(), 24);
    EXPECT_EQ(list.Height(), 12);
    list.KillImgList();
    EXPECT_FALSE(list.HandleAllocated());
    EXPECT_EQ(list.Items().Count(), 1) << "the items stay";
}

TEST(AlphaImageListResources, ResourcesAreAddedAsItemsOrAsIcons) {
    TvAlphaImageList list{nullptr};
    list.SetWidth(48);
    list.SetHeight(16);
    list.AfterConstruction();
    EXPECT_TRUE(AddImageFromRes(HInstance, &list, "SF", ifPNG));
    EXPECT_EQ(list.Count(), 1);
    ASSERT_EQ(list.Items().Count(), 1);
    EXPECT_EQ(list.Item(0)->ImageFormat, ifPNG);
    std::uint8_t head[8] = {};
    // Read continues from the current stream position, so the stream is rewound to reach the
    // signature.
    list.Item(0)->ImgData->SetPosition(0);
    list.Item(0)->ImgData->Read(head, 8);
    EXPECT_TRUE(std::equal(head, head + 8, PNGMagic)) << "the resource's bytes as they are";
    // An icon resource goes into the system list only.
    TvAlphaImageList icons{nullptr};
    icons.AfterConstruction();
    EXPECT_TRUE(AddImageFromRes(HInstance, &icons, "MAINICON", ifICO));
    EXPECT_EQ(icons.Count(), 1);
    // Unlike the PNG above, the icon leaves no item behind, so its source bytes cannot be read
    // back from the list.
    EXPECT_EQ(icons.Items().Count(), 0);
    EXPECT_FALSE(AddImageFromRes(HInstance, &icons, "NOSUCHICON", ifICO));
}

}  // namespace
