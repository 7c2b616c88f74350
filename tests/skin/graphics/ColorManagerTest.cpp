// Row conversions, gamma, palettes and layout checks of the colour manager.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "skin/graphics/vnPNG.h"

namespace {

// Describes both ends of a conversion. The setters check each value by itself, so a source and
// target that do not fit together pass here and are noticed when the first row is converted.
void layout(TColorManager& cm, TColorScheme source, TColorScheme target, int sourceBits, int targetBits, int sourceSamples,
            int targetSamples) {
    cm.SetSourceColorScheme(source);
    cm.SetTargetColorScheme(target);
    cm.SetSourceBitsPerSample(static_cast<std::uint8_t>(sourceBits));
    cm.SetTargetBitsPerSample(static_cast<std::uint8_t>(targetBits));
    cm.SetSourceSamplesPerPixel(static_cast<std::uint8_t>(sourceSamples));
    cm.SetTargetSamplesPerPixel(static_cast<std::uint8_t>(targetSamples));
}

// ConvertRow takes a list of plane pointers, and the interleaved sources here need just one. The
// top bit of the mask stands for the first pixel; 0xFF writes them all.
template <class T, std::size_t N>
void convert(TColorManager& cm, const void* source, T (&target)[N], unsigned count, std::uint8_t mask) {
    const void* planes[1] = {source};
    cm.ConvertRow(planes, target, count, mask);
}

}  // namespace

TEST(ColorManager, RgbaRowBecomesBgraWithAlphaCopied) {
    TColorManager cm;
    layout(cm, csRGBA, csBGRA, 8, 8, 4, 4);
    const std::uint8_t source[8] = {1, 2, 3, 4, 250, 251, 252, 253};
    std::uint8_t target[8] = {};
    convert(cm, source, target, 2, 0xFF);
    const std::uint8_t expected[8] = {3, 2, 1, 4, 252, 251, 250, 253};
    EXPECT_EQ(std::memcmp(target, expected, 8), 0);
}

TEST(ColorManager, PassMaskWritesOnlyItsPixelsFromConsecutiveSource) {
    TColorManager cm;
    layout(cm, csRGB, csBGR, 8, 8, 3, 3);
    const std::uint8_t source[6] = {10, 20, 30, 40, 50, 60};
    std::uint8_t target[3 * 8];
    // The 0xEE fill makes a stray write to the skipped pixels 1 to 3 visible.
    std::memset(target, 0xEE, sizeof target);
    // 0x88 is 10001000 in binary, so pixels 0 and 4 are written. The source is not indexed by
    // position: its second pixel, 40 50 60, goes to target pixel 4, which starts at byte 4 * 3 =
    // 12 and holds it as 60 50 40.
    convert(cm, source, target, 8, 0x88);
    EXPECT_EQ(target[0], 30);
    EXPECT_EQ(target[2], 10);
    for (int i = 3; i < 12; ++i) EXPECT_EQ(target[i], 0xEE) << i;
    EXPECT_EQ(target[12], 60);
    EXPECT_EQ(target[14], 40);
}

TEST(ColorManager, TwoBitIndicesWidenToFourBits) {
    TColorManager cm;
    // Four 2-bit values, the first in the top bits, become nibbles scaled by 15 / 3 = 5: 0 1 2 3
    // turn into 0 5 10 15, packed as 0x05 and 0xAF.
    layout(cm, csIndexed, csIndexed, 2, 4, 1, 1);
    const std::uint8_t source[1] = {0x1B};  // 0 1 2 3
    std::uint8_t target[2] = {};
    convert(cm, source, target, 4, 0xFF);
    EXPECT_EQ(target[0], 0x05);
    EXPECT_EQ(target[1], 0xAF);
}

TEST(ColorManager, SixteenBitGreyIsSwappedAndScaled) {
    TColorManager cm;
    layout(cm, csG, csG, 16, 8, 1, 1);
    // The sample is stored high byte first, so it has to be swapped before scaling: 0x1234 = 4660
    // gives 18, whereas an unswapped 0x3412 would come out near 52.
    cm.SourceOptions = TConvertOptions{coNeedByteSwap};
    const std::uint8_t source[2] = {0x12, 0x34};
    std::uint8_t target[1] = {};
    convert(cm, source, target, 1, 0xFF);
    EXPECT_EQ(target[0], 0x1234 * 255 / 65535);
    EXPECT_EQ(target[0], 18);
}

TEST(ColorManager, EightBitRgbWidensToSixteenBitBgr) {
    TColorManager cm;
    layout(cm, csRGB, csBGR, 8, 16, 3, 3);
    const std::uint8_t source[3] = {1, 2, 255};
    std::uint16_t target[3] = {};
    convert(cm, source, target, 1, 0xFF);
    // Multiplying by 257 repeats the byte in both halves, 2 becoming 0x0202, so 255 reaches the
    // full 65535.
    EXPECT_EQ(target[0], 255 * 257);
    EXPECT_EQ(target[1], 2 * 257);
    EXPECT_EQ(target[2], 1 * 257);
}

TEST(ColorManager, GammaTableFollowsMainAndDisplayGamma) {
    TColorManager cm;
    cm.SetGamma(0, 0);  // falls back to 1.0 and 2.2
    EXPECT_EQ(cm.GammaTable()[0], 0);
    EXPECT_EQ(cm.GammaTable()[255], 255);
    // The exponent is 1 / (main * display). With 1 / 2.2 entry 128 rises to 186; the product 0.99
    // below is almost linear and gives 127. Entries 0 and 255 stay put under either.
    EXPECT_EQ(cm.GammaTable()[128], static_cast<std::uint8_t>(std::nearbyint(std::pow(128 / 255.0, 1 / 2.2) * 255)));
    cm.SetGamma(0.45f, 2.2f);
    EXPECT_EQ(cm.GammaTable()[128], static_cast<std::uint8_t>(std::nearbyint(std::pow(128 / 255.0, 1 / (0.45f * 2.2f)) * 255)));
}

TEST(ColorManager, SettersRefuseBadValuesAndKeepTheOldOnes) {
    TColorManager cm;
    try {
        cm.SetSourceBitsPerSample(17);
        FAIL();
    } catch (const EColorConversionError& e) {
        EXPECT_EQ(e.Message(), "Color depth is invalid. Bits per sample must be 1, 2, 4, 8 or 16.");
    }
    EXPECT_EQ(cm.SourceBitsPerSample(), 8);
    cm.SetSourceBitsPerSample(3);
    EXPECT_EQ(cm.SourceBitsPerSample(), 3);
    try {
        cm.SetTargetSamplesPerPixel(5);
        FAIL();
    } catch (const EColorConversionError& e) {
        EXPECT_EQ(e.Message(), "Sample count per pixel does not correspond to the given color scheme.");
    }
    EXPECT_EQ(cm.TargetSamplesPerPixel(), 3);
}

TEST(ColorManager, MismatchedOrUnknownLayoutsRaiseAtTheFirstRow) {
    TColorManager cm;
    layout(cm, csG, csRGB, 8, 8, 1, 3);  // the setters accept it
    const std::uint8_t source[3] = {};
    std::uint8_t target[3] = {};
    try {
        convert(cm, source, target, 1, 0xFF);
        FAIL();
    } catch (const EColorConversionError& e) {
        EXPECT_EQ(e.Message(), "Conversion between indexed and non-indexed pixel formats is not supported.");
    }
    // The manager is used again after the exception, so a failed row must not keep it from taking
    // a new layout.
    layout(cm, csCMY, csBGR, 8, 8, 3, 3);
    try {
        convert(cm, source, target, 1, 0xFF);
        FAIL();
    } catch (const EColorConversionError& e) {
        EXPECT_EQ(e.Message(), "Color conversion failed. Could not find a proper method.");
    }
}

TEST(ColorManager, GreyscalePaletteAscendsOrStartsWithWhite) {
    TColorManager cm;
    // One bit per sample gives 2 palette entries. Each returned handle belongs to the caller,
    // hence the two deletions.
    layout(cm, csG, csG, 1, 1, 1, 1);
    PALETTEENTRY entries[2];
    HPALETTE ascending = cm.CreateGrayscalePalette(false);
    ASSERT_EQ(GetPaletteEntries(ascending, 0, 2, entries), 2u);
    EXPECT_EQ(entries[0].peRed, 0);
    EXPECT_EQ(entries[1].peRed, 255);
    DeleteObject(ascending);
    HPALETTE reversed = cm.CreateGrayscalePalette(true);
    GetPaletteEntries(reversed, 0, 2, entries);
    EXPECT_EQ(entries[0].peGreen, 255);
    EXPECT_EQ(entries[1].peGreen, 0);
    DeleteObject(reversed);
}

TEST(ColorManager, PixelFormatFitsTheLayout) {
    struct Case {
        int samples, bits;
        TPixelFormat format;
    };
    // One sample of 2 bits is stored as pf4bit, matching the widening test above, and one of 16
    // bits as pf8bit, matching the scaled grey. Combinations without a fitting format give
    // pfCustom.
    const Case cases[] = {{1, 1, pf1bit}, {1, 2, pf4bit}, {1, 4, pf4bit}, {1, 8, pf8bit}, {1, 16, pf8bit},
                          {3, 5, pf15bit}, {3, 8, pf24bit}, {4, 8, pf32bit}, {4, 4, pfCustom}, {2, 8, pfCustom}};
    for (const Case& c : cases) {
        TColorManager cm;
        cm.SetTargetSamplesPerPixel(static_cast<std::uint8_t>(c.samples));
        cm.SetTargetBitsPerSample(static_cast<std::uint8_t>(c.bits));
        EXPECT_EQ(cm.GetPixelFormat(1), c.format) << c.samples << "x" << c.bits;
    }
}

TEST(ColorManager, CmykAndYCbCrConvertToBgr) {
    TColorManager cm;
    layout(cm, csCMYK, csBGR, 8, 8, 4, 3);
    const std::uint8_t cmyk[4] = {255, 0, 0, 0};  // full cyan ink, no black
    std::uint8_t target[3] = {};
    convert(cm, cmyk, target, 1, 0xFF);
    EXPECT_EQ(target[0], 255);  // blue, from yellow
    EXPECT_EQ(target[1], 255);  // green, from magenta
    EXPECT_EQ(target[2], 0);    // red, from cyan
    layout(cm, csYCbCr, csBGR, 8, 8, 3, 3);
    // A chroma of 128 is neutral, so the luma 100 must appear in all three channels. This manager
    // has already converted a CMYK row, so the method chosen for it must not linger.
    const std::uint8_t grey[3] = {100, 128, 128};
    convert(cm, grey, target, 1, 0xFF);
    EXPECT_EQ(target[0], 100);
    EXPECT_EQ(target[1], 100);
    EXPECT_EQ(target[2], 100);
}
