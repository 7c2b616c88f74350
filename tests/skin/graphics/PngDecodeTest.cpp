// The PNG reader against files written by libpng: every colour type and depth, interlaced or
// not, each pixel compared with what the file holds.

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

#include "skin/graphics/vnPNG.h"
#include "tests/skin/graphics/PngReading.h"
#include "tests/skin/graphics/PngTestFiles.h"

using namespace pngtest;

namespace {

// Repeats the level in the three channels: 0x12 becomes 0x121212. The level must not exceed 255,
// or it would carry into the next channel.
TColor grey(unsigned level) { return static_cast<TColor>(level * 0x010101u); }

// The grey level a sample of the given depth shows once stored in the bitmap.
unsigned storedGrey(unsigned v, int depth) {
    // Each depth is stretched so that its largest sample gives 255; for 2 bits, 3 becomes index 15
    // and then 15 * 17 = 255. Sixteen bits are scaled with truncation and do not simply keep the
    // high byte: 0xFF00 gives 254, not 255.
    switch (depth) {
        case 1: return v * 255;
        case 2: return v * 5 * 17;  // 2-bit pixels become 4-bit indices 0, 5, 10, 15
        case 4: return v * 17;
        case 16: return v * 255 / 65535;
        default: return v;
    }
}

// The entries come from a fixed formula, so runs are repeatable. Red and blue wrap at 256 (entry 7
// has red 264 - 256 = 8), while green falls by 11 per entry and stays distinct for the 16 entries
// used here, so a wrong index shows up as a wrong colour.
Bytes randomPalette(int count) {
    Bytes p;
    for (int i = 0; i < count; ++i) p.insert(p.end(), {static_cast<std::uint8_t>(i * 37 + 5), static_cast<std::uint8_t>(250 - i * 11), static_cast<std::uint8_t>(i * 71)});
    return p;
}

using Layout = std::tuple<int, int, bool>;  // colour type, depth, interlaced

// Empty on purpose: it only carries the parameter tuple to the test body.
class PngLayoutTest : public ::testing::TestWithParam<Layout> {};

}  // namespace

// Writes one image with libpng, loads it with the reader and compares every pixel with the rows
// handed to the writer. The width of 13 is no multiple of 8, so rows of 1, 2 and 4 bits end inside
// a byte (13 pixels of 4 bits take 6.5 bytes) and interlace passes end on incomplete blocks.
TEST_P(PngLayoutTest, DecodesEveryPixelAsTheFileHoldsIt) {
    const auto [colorType, depth, interlaced] = GetParam();
    Image image;
    image.width = 13;
    image.height = 11;
    image.colorType = colorType;
    image.bitDepth = depth;
    image.interlaced = interlaced;
    // The seed depends on colour type and depth, not on interlacing: 16-bit RGB uses 216 both
    // ways, which makes a failure repeatable.
    image.rows = randomRows(image.width, image.height, colorType, depth, static_cast<unsigned>(colorType * 100 + depth));
    // One bit gets 2 entries, two bits 4, and depths 4 and 8 both get 16. The lookup below uses
    // the file's sample as an index, so 8-bit rows rely on samples below 16.
    if (colorType == 3) image.palette = randomPalette(depth >= 4 ? 16 : 1 << depth);
    auto png = load(writeWithLibpng(image));

    // Asserted, not merely expected, because the loops below read scan lines by these dimensions.
    ASSERT_EQ(png->Width(), 13);
    ASSERT_EQ(png->Height(), 11);
    EXPECT_EQ(png->ImageProperties().Interlaced, interlaced);
    const int spp = samplesPerPixel(colorType);
    for (int y = 0; y < image.height; ++y) {
        const Bytes& row = image.rows[static_cast<std::size_t>(y)];
        for (int x = 0; x < image.width; ++x) {
            SCOPED_TRACE(testing::Message() << "pixel " << x << "," << y);
            // Counts samples, not bytes: green of pixel 2 in an RGB row is sample 2 * 3 + 1 = 7.
            auto sample = [&](int c) { return sampleAt(row, x * spp + c, depth); };
            auto narrow = [&](unsigned v) { return depth == 16 ? v * 255 / 65535 : v; };
            switch (colorType) {
                // The bitmap stores blue, green, red, alpha and the file red, green, blue, alpha,
                // so channels 0 and 2 change places.
                case 6: {
                    ASSERT_EQ(png->PixelFormat(), pf32bit);
                    const auto* p = static_cast<const std::uint8_t*>(png->ScanLine(y)) + 4 * x;
                    EXPECT_EQ(p[0], narrow(sample(2)));
                    EXPECT_EQ(p[1], narrow(sample(1)));
                    EXPECT_EQ(p[2], narrow(sample(0)));
                    EXPECT_EQ(p[3], narrow(sample(3)));
                    break;
                }
                case 2: {
                    ASSERT_EQ(png->PixelFormat(), pf24bit);
                    const auto* p = static_cast<const std::uint8_t*>(png->ScanLine(y)) + 3 * x;
                    EXPECT_EQ(p[0], narrow(sample(2)));
                    EXPECT_EQ(p[1], narrow(sample(1)));
                    EXPECT_EQ(p[2], narrow(sample(0)));
                    break;
                }
                // Grey is stored in 1, 4 or 8 bits depending on depth, so the pixel is read as a
                // colour through the canvas instead of from raw bytes.
                case 0:
                    EXPECT_EQ(png->Canvas()->Pixel(x, y), grey(storedGrey(sample(0), depth)));
                    break;
                // The 8-bit bitmap has room for the grey sample alone; the alpha sample is not
                // compared.
                case 4:
                    ASSERT_EQ(png->PixelFormat(), pf8bit);
                    EXPECT_EQ(static_cast<const std::uint8_t*>(png->ScanLine(y))[x], narrow(sample(0)));
                    break;
                case 3: {
                    const unsigned index = sample(0);
                    const auto* c = &image.palette[3 * index];
                    // A TColor has red in its lowest byte, so the palette's red, green, blue order
                    // needs no swap.
                    EXPECT_EQ(png->Canvas()->Pixel(x, y), static_cast<TColor>(c[0] | (c[1] << 8) | (c[2] << 16)));
                    break;
                }
            }
        }
    }
}

// Split into three suites because PNG allows different depths per colour type: 10, 8 and 12
// combinations, 30 in all.
INSTANTIATE_TEST_SUITE_P(AllColourTypesAndDepths, PngLayoutTest,
                         ::testing::Combine(::testing::Values(0), ::testing::Values(1, 2, 4, 8, 16), ::testing::Bool()));
INSTANTIATE_TEST_SUITE_P(Indexed, PngLayoutTest,
                         ::testing::Combine(::testing::Values(3), ::testing::Values(1, 2, 4, 8), ::testing::Bool()));
INSTANTIATE_TEST_SUITE_P(ColourAndAlpha, PngLayoutTest,
                         ::testing::Combine(::testing::Values(2, 4, 6), ::testing::Values(8, 16), ::testing::Bool()));

// Two-bit pixels take the 4-bit format, and 16-bit samples the format of 8-bit ones.
TEST(PngPixelFormat, FollowsColourTypeAndDepth) {
    struct Case {
        int colorType, depth;
        TPixelFormat format;
    };
    const Case cases[] = {{0, 1, pf1bit}, {0, 2, pf4bit}, {0, 4, pf4bit}, {0, 8, pf8bit}, {0, 16, pf8bit},
                          {3, 1, pf1bit}, {3, 2, pf4bit}, {3, 8, pf8bit}, {2, 16, pf24bit}, {4, 8, pf8bit},
                          {6, 16, pf32bit}};
    for (const Case& c : cases) {
        // Filled by position: width, height, colour type, depth, interlaced, rows, palette, gamma.
        // A gamma of 0 leaves the gAMA chunk out.
        Image image{5, 3, c.colorType, c.depth, false, randomRows(5, 3, c.colorType, c.depth, 1), {}, 0};
        if (c.colorType == 3) image.palette = randomPalette(c.depth >= 4 ? 16 : 1 << c.depth);
        EXPECT_EQ(load(writeWithLibpng(image))->PixelFormat(), c.format) << c.colorType << "/" << c.depth;
    }
}

// The expected bytes come from a table built with the same pair of gammas that the reader has to
// use. Blue is compared with sample 2 and red with sample 0, both through the table, and alpha
// with the file's byte directly.
TEST(PngGamma, AppliesTheFileGammaToColourButNotAlpha) {
    Image image{4, 2, 6, 8, false, randomRows(4, 2, 6, 8, 7), {}, 0.45};
    auto png = load(writeWithLibpng(image));
    EXPECT_TRUE(png->ImageProperties().Options.Contains(ioUseGamma));
    EXPECT_FLOAT_EQ(png->ImageProperties().FileGamma, 0.45f);
    TColorManager reference;
    reference.SetGamma(0.45f, 2.2f);
    for (int x = 0; x < 4; ++x) {
        const auto* p = static_cast<const std::uint8_t*>(png->ScanLine(1)) + 4 * x;
        const Bytes& row = image.rows[1];
        EXPECT_EQ(p[0], reference.GammaTable()[row[4 * x + 2]]);
        EXPECT_EQ(p[2], reference.GammaTable()[row[4 * x]]);
        EXPECT_EQ(p[3], row[4 * x + 3]);
    }
    // Without gAMA a fresh picture takes the file's bytes unchanged.
    image.gamma = 0;
    auto plain = load(writeWithLibpng(image));
    EXPECT_EQ(static_cast<const std::uint8_t*>(plain->ScanLine(0))[0], image.rows[0][2]);
}

TEST(PngRegistration, PicturesLoadPngFilesAsThisClass) {
    ASSERT_NE(TPicture::FileFormatClass("png"), nullptr);
    Image image{3, 3, 2, 8, false, randomRows(3, 3, 2, 8, 3), {}, 0};
    const Bytes file = writeWithLibpng(image);
    const String name = "registration_test.png";
    {
        // The inner scope closes the file before the picture opens it by name.
        TFileStream out(name, fmCreate);
        out.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
    }
    TPicture picture;
    picture.LoadFromFile(name);
    // LoadFromFile picks the class from the file's extension; the cast proves that the registered
    // class made the graphic.
    auto* png = dynamic_cast<TPNGGraphic*>(picture.Graphic());
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(png->Width(), 3);
    EXPECT_TRUE(png->CanLoad(name));
    DeleteFile(name);
}
