#include <gtest/gtest.h>

#include <random>
#include <filesystem>
#include <fstream>
#include <vector>

#include "skin/graphics/vnAlphaImageList.h"
#include "skin/graphics/vnPNG.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/graphics/PngTestFiles.h"

using bmptest::px;

namespace {

class ImageFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder = std::filesystem::temp_directory_path() / ("vnimg-" + std::to_string(std::random_device{}()));
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }
    String write(const char* name, std::vector<std::uint8_t> bytes) {
        const auto path = folder / name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                     static_cast<std::streamsize>(bytes.size()));
        return path.string();
    }
    std::filesystem::path folder;
};

TEST_F(ImageFileTest, FormatsAreToldByTheirFirstBytes) {
    TvImageFormat format = ifICO;
    std::vector<std::uint8_t> png(PNGMagic, PNGMagic + 8);
    png.push_back(0);
    EXPECT_TRUE(GetImageFormat(write("picture.bin", png), format));
    EXPECT_EQ(format, ifPNG);
    const std::vector<std::uint8_t> ico{0, 0, 1, 0, 1, 0};
    EXPECT_TRUE(GetImageFormat(write("ICON.ICO", ico), format));
    EXPECT_EQ(format, ifICO);
    EXPECT_FALSE(GetImageFormat(write("icon.bin", ico), format));
    EXPECT_FALSE(GetImageFormat((folder / "missing.png").string(), format));
    EXPECT_FALSE(HaveMagic(write("short.png", std::vector<std::uint8_t>(PNGMagic, PNGMagic + 8)), PNGMagic, 8))
        << "a file of exactly the signature's length";
}

TEST(FillEmptyAlphaTest, OnlyTheBottomLeftColourStaysTransparent) {
    auto b = bmptest::solid(3, 2, 0x00123456u);
    px(*b, 0, 1) = 0x00808000u;  // olive: red 0x80, green 0x80, blue 0
    px(*b, 2, 0) = 0x00808000u;
    FillEmptyAlpha(b.get());
    EXPECT_EQ(px(*b, 0, 1), 0x00808000u);
    EXPECT_EQ(px(*b, 2, 0), 0x00808000u);
    EXPECT_EQ(px(*b, 1, 0), 0xFF123456u);
    auto withAlpha = bmptest::solid(2, 1, 0x00123456u);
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
        list.AddItem(ifPNG, png.data(), static_cast<int>(png.size()));
        list.GenerateStdList();
    }
    TvAlphaImageList list{nullptr};
};

TEST_F(AlphaImageListTest, ItemsBuildTheSystemListAndKeepTheirBytes) {
    EXPECT_TRUE(list.Generated());
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.Item(0)->PictureWidth, 6);
    EXPECT_EQ(list.Item(0)->PictureHeight, 2);
    EXPECT_EQ(list.Item(0)->ImgData->Size(), static_cast<std::int64_t>(threeGlyphs().size()));
}

TEST_F(AlphaImageListTest, FullQualityPictureIsDecodedOnceAndCachedPerSize) {
    std::unique_ptr<TBitmap> first(list.CreateBitmap32(0, 6, 2));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(px(*first, 0, 0), 0xFFFF0000u);
    EXPECT_EQ(px(*first, 5, 1), 0xFF0000FFu);
    // Spoil the stored file: a second request at the same size comes from the cache.
    list.Item(0)->ImgData->Clear();
    const std::uint8_t junk[4] = {1, 2, 3, 4};
    list.Item(0)->ImgData->Write(junk, 4);
    std::unique_ptr<TBitmap> second(list.CreateBitmap32(0, 6, 2));
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(px(*second, 2, 0), 0xFF00FF00u);
    EXPECT_EQ(list.CreateBitmap32(1, 6, 2), nullptr);
}

TEST_F(AlphaImageListTest, GlyphOfAStateIsDrawnWithItsAlpha) {
    auto target = bmptest::solid(4, 4, 0);
    const TSize size = DrawAlphaImgList(&list, target.get(), 1, 1, 0, 0, clNone, 5, 3, false);
    EXPECT_EQ(size, TSize(2, 2));
    // State 5 of 3 glyphs draws the third (blue, opaque; the alpha copy may lose one step).
    EXPECT_EQ(px(*target, 1, 1) & 0xFFFFFF00u, 0xFF000000u);
    EXPECT_GE(px(*target, 1, 1) & 0xFFu, 0xFEu);
    EXPECT_EQ(px(*target, 0, 0), 0u);
    auto empty = std::make_unique<TBitmap>();
    EXPECT_EQ(DrawAlphaImgList(&list, empty.get(), 0, 0, 0, 0, clNone, 0, 3, false), TSize());
}

}  // namespace
