#include <gtest/gtest.h>

#include <random>
#include <filesystem>
#include <fstream>
#include <vector>

#include "skin/graphics/vnAlphaImageList.h"
#include "skin/graphics/vnPNG.h"
#include "tests/skin/graphics/BitmapTestSupport.h"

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

}  // namespace
