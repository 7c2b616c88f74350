// The options file read into the skin model: its syntax, each form of image value with the
// numbers worked out by hand from its columns, the sections with their parents and defaults, and
// the values from outside that the readers refuse.

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Jpeg.h"
#include "platform/win/SysColors.h"
#include "skin/engine/vSkinManager.h"
#include "tests/skin/files/ErrorBoxes.h"
#include "tests/skin/files/PackedFiles.h"
#include "tests/skin/files/SkinFolders.h"
#include "tests/skin/files/TempFolder.h"
#include "tests/skin/graphics/PngTestFiles.h"

using namespace skinfolder;
using filetest::TempFolder;

namespace {

// 100 x 60, grey, with a fuchsia pixel at (0, 20): the top-left corner of the border image that
// the tests cut from (0, 20)-(90, 60).
Bytes masterBitmap() {
    return bmp24(100, 60, [](int x, int y) { return x == 0 && y == 20 ? kFuchsia : kGrey; });
}

// A JPEG file encoded by the platform's JPEG class from a solid bitmap; only its size matters.
Bytes jpegOf(int width, int height) {
    TBitmap bitmap(width, height);
    bitmap.SetPixelFormat(pf24bit);
    TJPEGImage jpeg;
    jpeg.Assign(&bitmap);
    TMemoryStream stream;
    jpeg.SaveToStream(&stream);
    const auto* p = static_cast<const std::uint8_t*>(stream.Memory());
    return Bytes(p, p + stream.Size());
}

// The SOF0 marker (FF C0) gives the height and width as 16-bit big-endian numbers 3 and 5 bytes
// after its length field.
Bytes withSize(Bytes jpeg, int width, int height) {
    for (std::size_t i = 0; i + 8 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            jpeg[i + 5] = static_cast<std::uint8_t>(height >> 8);
            jpeg[i + 6] = static_cast<std::uint8_t>(height);
            jpeg[i + 7] = static_cast<std::uint8_t>(width >> 8);
            jpeg[i + 8] = static_cast<std::uint8_t>(width);
            break;
        }
    return jpeg;
}

// The start of a PNG file whose header claims `width` x `height` pixels (RGBA of 8 bits unless
// told), and nothing after: the signature, then the IHDR chunk (length 13, its name, width and
// height big-endian, depth, colour type, three zero bytes), its CRC left zero.
Bytes pngClaiming(std::uint32_t width, std::uint32_t height, std::uint8_t colourType = 6, std::uint8_t depth = 8) {
    Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
    for (const std::uint32_t v : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(v >> shift));
    out.insert(out.end(), {depth, colourType, 0, 0, 0, 0, 0, 0, 0});
    return out;
}

// A BMP file of one row whose header claims `height` rows: the height is the 32-bit value at
// byte 22.
Bytes bmpClaiming(int width, int height, int bits) {
    Bytes out = bmpPacked(width, bits, {Bytes(static_cast<std::size_t>(width * bits + 7) / 8, 0)},
                          bits <= 8 ? std::vector<Rgb>(2, kGrey) : std::vector<Rgb>{});
    for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(22 + i)] = static_cast<std::uint8_t>(height >> (8 * i));
    return out;
}

class SkinOptionsTest : public ::testing::Test {
protected:
    void TearDown() override {
        vcl::takeShownMessages();
        filetest::takeShownErrors();
    }

    // Loads skin "Test" written with these options lines and the master bitmap.
    TvSkinManager& load(std::initializer_list<const char*> options, std::map<std::string, Bytes> files = {}) {
        files.emplace("MASTER.BMP", masterBitmap());
        writeSkin(root.str(), "Test", lines(options), files);
        manager->SetSkinDirectory(root.str());
        manager->SetSkinName("Test");
        return *manager;
    }
    const TvMaskData* image(const char* section, const char* key) {
        const int index = manager->GetMaskIndex(section, key);
        return index < 0 ? nullptr : &manager->SkinImages()[static_cast<std::size_t>(index)];
    }
    const TvGeneralData& section(const char* name) {
        const int index = manager->GetSkinIndex(name);
        EXPECT_GE(index, 0) << name;
        return manager->SkinSections()[static_cast<std::size_t>(std::max(index, 0))];
    }

    TempFolder root{"skins"};
    std::unique_ptr<TvSkinManager> manager = std::make_unique<TvSkinManager>(nullptr);
};

}  // namespace

TEST(SkinOptionsText, LinesSectionsAndKeys) {
    TStringList text;
    text.SetText(lines({"Before=ignored", "  [GLOBALINFO]  ", "; a comment", "", "VERSION = 8.10 ", "NOVALUE",
                        "VERSION=7", "[globalinfo]", "A=lower", "[GLOBALINFO]", "B=again", "C=x=y"}));
    const TvSkinOptions options(text);
    EXPECT_EQ(options.Sections(), (std::vector<String>{"GLOBALINFO", "globalinfo"}));
    EXPECT_EQ(options.Keys("GLOBALINFO"), (std::vector<String>{"VERSION", "NOVALUE", "B", "C"}));
    EXPECT_EQ(options.ReadString("GLOBALINFO", "VERSION", "?"), "8.10");  // trimmed, the first of two
    EXPECT_EQ(options.ReadString("GLOBALINFO", "NOVALUE", "?"), "");
    EXPECT_EQ(options.ReadString("GLOBALINFO", "C", "?"), "x=y");
    EXPECT_EQ(options.ReadString("globalinfo", "A", "?"), "lower");
    EXPECT_EQ(options.ReadString("GLOBALINFO", "A", "?"), "?");  // names keep their case
    EXPECT_EQ(options.ReadString("GLOBALINFO", "Before", "?"), "?");
    EXPECT_TRUE(options.Keys("MISSING").empty());
}

TEST_F(SkinOptionsTest, ImageValuesOfEveryForm) {
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "DESCRIPTION=Skin #1",
          "[BUTTON]",
          // "@": columns 2-5, 7-10, 12-15, 17-20 the rectangle, 22 frames, 24 mask kind; the
          // characters between the columns are not read.
          "GLYPH=@0010x0002y0030z0040w3v1",
          // "^": borders 0 and BorderSize 5 at column 48.
          "SIZED=^0000 0000 0030 0010 0000 0000 0000 0000 1 0 0 5",
          // "^": borders 0, BorderSize 0: 90 / (3 x 3) = 10, 40 / ((1 + 1) x 3) = 6.
          "BORDERSMASK=^0000 0020 0090 0060 0000 0000 0000 0000 3 1 0 0",
          // "~": DrawFlags at 22-23, mask kind at 25.
          "PATTERN=~0000 0000 0020 0020 12 1",
          // "#": rectangle (0,0,30,12), 3 frames, mask kind 1, BorderSize 0 and DrawFlags 4:
          // borders 30 / 9 = 3 and 12 / 6 = 2.
          "NUMBERED=# (0,0,30,12) (3,1,0,4)",
          // A plain bitmap file: 3 frames, mask kind 1, borders 27 / 9 = 3 and 12 / 6 = 2.
          "PLAIN=OWN.BMP",
          // "!": file, frames 2, mask kind 0, type 2 (glyph): 4 words, so the borders are
          // 20 / (2 x 3) = 3 and 9 / 3 = 3, DrawFlags 1.
          "OWNGLYPH=!OWN2.BMP!2!0!2",
          // "!" with a lower-case extension is not an image.
          "LOWER=!own2.bmp!2!0!2",
          "COLOR=255"},
         {{"OWN.BMP", bmp24(27, 12, [](int, int) { return kGrey; })},
          {"OWN2.BMP", bmp24(20, 9, [](int, int) { return kGrey; })}});

    struct Expected {
        const char* section;
        const char* key;
        TvnImgType type;
        TRect rect;
        int frames, maskKind, drawFlags;
        int left, top, right, bottom;
        int corner;
        bool own;
    };
    const Expected cases[] = {
        {"BUTTON", "GLYPH", itisaGlyph, {10, 2, 30, 40}, 3, 1, 0, 0, 0, 0, 0, 0, false},
        {"BUTTON", "SIZED", itisaBorder, {0, 0, 30, 10}, 1, 0, 0, 5, 5, 5, 5, 0, false},
        {"BUTTON", "BORDERSMASK", itisaBorder, {0, 20, 90, 60}, 3, 1, 0, 10, 6, 10, 6, 1, false},
        {"BUTTON", "PATTERN", itisaTexture, {0, 0, 20, 20}, 1, 1, 12, 0, 0, 0, 0, 0, false},
        {"BUTTON", "NUMBERED", itisaBorder, {0, 0, 30, 12}, 3, 1, 4, 3, 2, 3, 2, 0, false},
        {"BUTTON", "PLAIN", itisaBorder, {0, 0, 27, 12}, 3, 1, 0, 3, 2, 3, 2, 0, true},
        {"BUTTON", "OWNGLYPH", itisaGlyph, {0, 0, 20, 9}, 2, 0, 1, 3, 3, 3, 3, 0, true},
        // The description "Skin #1": words "Skin" and "#1"; the rectangle reads 0.
        {"GLOBALINFO", "DESCRIPTION", itisaBorder, {0, 0, 0, 0}, 1, 0, 1, 0, 0, 0, 0, 0, false},
    };
    for (const Expected& e : cases) {
        SCOPED_TRACE(String(e.section) + "/" + e.key);
        const TvMaskData* md = image(e.section, e.key);
        ASSERT_NE(md, nullptr);
        EXPECT_EQ(md->EntryType, e.type);
        EXPECT_EQ(md->SrcRect, e.rect);
        EXPECT_EQ(md->FrameCount, e.frames);
        EXPECT_EQ(md->MaskKind, e.maskKind);
        EXPECT_EQ(md->DrawFlags, e.drawFlags);
        EXPECT_EQ((std::vector<int>{md->LeftBorder, md->TopBorder, md->RightBorder, md->BottomBorder}),
                  (std::vector<int>{e.left, e.top, e.right, e.bottom}));
        EXPECT_EQ(md->CornerKind, e.corner);
        EXPECT_EQ(md->ImageBitmap != nullptr, e.own);
        EXPECT_EQ(md->OwnerManager, manager.get());
    }
    EXPECT_EQ(image("BUTTON", "LOWER"), nullptr);
    EXPECT_EQ(image("BUTTON", "COLOR"), nullptr);

    // The master bitmap became 32-bit: opaque grey, the key colour with alpha 0.
    TBitmap* master = manager->MasterBitmap();
    ASSERT_EQ(master->PixelFormat(), pf32bit);
    EXPECT_EQ(static_cast<const std::uint32_t*>(master->ScanLine(0))[0], 0xFF808080u);
    EXPECT_EQ(static_cast<const std::uint32_t*>(master->ScanLine(20))[0], 0x00FF00FFu);
}

TEST_F(SkinOptionsTest, SectionsReadFromTheirParents) {
    load({"[GLOBALINFO]", "VERSION=8.10", "TITLEHEIGHT=0", "BORDERWIDTH=$10", "SHADOW1BLUR=3",
          "[BASE]", "COLOR=0x0000FF", "TCLEFT=-16777201", "FONTCOLOR=-1", "SHOWFOCUS=true", "GRADIENTDATA=1",
          "GRADIENTPERCENT=40",
          "[BUTTON]", "PARENTCLASS=BASE", "STATES=2", "HOTCOLOR=65280",
          "[FLAT]", "PARENTCLASS=BUTTON", "STATES=1", "HOTCOLOR=12345", "FONTCOLOR=777"});
    const TvSkinData& d = *manager->SkinData();
    EXPECT_EQ(d.TitleHeight, 30);  // 0 also gives 30
    EXPECT_EQ(d.MaxHeight, 30);
    EXPECT_EQ(d.BorderWidth, 16);
    EXPECT_EQ(d.Shadow1Blur, 3);
    EXPECT_DOUBLE_EQ(d.SkinVersion, 8.10);

    const TColor buttonFace = static_cast<TColor>(GetSysColor(COLOR_BTNFACE));
    const TvGeneralData& base = section("BASE");
    EXPECT_EQ(base.TCLeft, static_cast<TColor>(0xFF00000F));  // the system colour constant as written
    EXPECT_EQ(base.FontColor, 0);                              // -1 counts as missing
    EXPECT_TRUE(base.ShowFocus);
    EXPECT_EQ(base.GradientPercent, 0);                        // a gradient text shorter than 2
    EXPECT_EQ(base.StateCount, 3);

    const TvGeneralData& button = section("BUTTON");
    EXPECT_EQ(button.ParentSection, "BASE");
    EXPECT_EQ(button.Color, 0x0000FF);
    EXPECT_EQ(button.TCLeft, buttonFace);  // found in the parent: converted to RGB
    EXPECT_TRUE(button.ShowFocus);
    EXPECT_EQ(button.HotColor, 65280);
    EXPECT_EQ(button.Props[1].Color, 65280);
    EXPECT_EQ(button.Props[0].TCLeft, buttonFace);

    // One state: no hot values, the hot state a copy of the normal one.
    const TvGeneralData& flat = section("FLAT");
    EXPECT_EQ(flat.StateCount, 1);
    EXPECT_EQ(flat.HotColor, 0);
    EXPECT_EQ(flat.HotTCLeft, 0);
    EXPECT_EQ(flat.FontColor, 777);
    EXPECT_EQ(flat.Props[1].Color, flat.Props[0].Color);
    EXPECT_EQ(flat.Props[1].FontColor, 777);
}

// Frame, caption, caption-button and text-shadow measures stand within 1024 pixels either way,
// glow margins between 0 and 1024.
TEST_F(SkinOptionsTest, FormMeasuresStandWithinAThousandPixels) {
    load({"[GLOBALINFO]", "VERSION=8.10", "TITLEHEIGHT=30000", "MAXHEIGHT=-40000", "BORDERWIDTH=$7FFF",
          "FORMOFFSET=-32768", "ALIGNOFFSET=1025", "CENTEROFFSET=-5", "BISPACE=1024", "BIRIGHT=2000", "BILEFT=7",
          "BITOP=-1025", "SHADOW1OFFSET=99999", "SHADOW1BLUR=-99999", "BICONCLOSEGLOWMARGIN=-7",
          "BICONMAXGLOWMARGIN=5000", "BICONMINGLOWMARGIN=3", "[BUTTON]", "GLOWMARGIN=-2147483647", "[PANEL]",
          "GLOWMARGIN=6"});
    ASSERT_TRUE(filetest::takeShownErrors().empty());
    const TvSkinData& d = *manager->SkinData();
    EXPECT_EQ((std::vector<int>{d.TitleHeight, d.MaxHeight, d.BorderWidth, d.FormOffset, d.AlignOffset, d.CenterOffset}),
              (std::vector<int>{1024, -1024, 1024, -1024, 1024, -5}));
    EXPECT_EQ((std::vector<int>{d.BISpace, d.BIRight, d.BILeft, d.BITop, d.Shadow1Offset, d.Shadow1Blur}),
              (std::vector<int>{1024, 1024, 7, -1024, 1024, -1024}));
    EXPECT_EQ((std::vector<int>{d.BICloseGlowMargin, d.BIMaxGlowMargin, d.BIMinGlowMargin}),
              (std::vector<int>{0, 1024, 3}));
    EXPECT_EQ(section("BUTTON").GlowMargin, 0);
    EXPECT_EQ(section("PANEL").GlowMargin, 6);
}

TEST_F(SkinOptionsTest, ParentCyclesEndWithTheDefaults) {
    load({"[GLOBALINFO]", "VERSION=8.10", "[PING]", "PARENTCLASS=PONG", "[PONG]", "PARENTCLASS=PING",
          "[SELF]", "PARENTCLASS=SELF"});
    EXPECT_EQ(section("PING").Color, 0xFFFFFF);
    EXPECT_EQ(section("PONG").StateCount, 3);
    EXPECT_EQ(section("SELF").TCLeft, -1);
    EXPECT_EQ(manager->GetMaskIndex(manager->GetSkinIndex("PING"), "PING", "BORDERSMASK"), -1);
}

TEST_F(SkinOptionsTest, ImagesOutsideTheirBitmapAreDropped) {
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "[BUTTON]",
          "INSIDE=@0090 0050 0100 0060 1 0",       // the bottom-right corner exactly
          "WIDE=@0090 0050 0101 0060 1 0",         // one column too far
          "LOW=^0000 0059 0010 0061 0000 0000 0000 0000 1 0 0 0",
          "NEGATIVE=#(-5,0,10,10)(1,0)",
          "INVERTED=@0030 0000 0010 0010 1 0"});
    EXPECT_NE(image("BUTTON", "INSIDE"), nullptr);
    for (const char* key : {"WIDE", "LOW", "NEGATIVE", "INVERTED"}) EXPECT_EQ(image("BUTTON", key), nullptr) << key;
}

// A border image of an older skin is stretched when its middle part is exactly one pixel wide and
// high; from 7.4 on, the DrawFlags column alone decides.
TEST_F(SkinOptionsTest, OlderSkinsMarkStretchedBordersByTheirMiddlePart) {
    // Each rectangle (0, 0)-(30, 20) (or 30 x 10) with one frame: the middle part is 30 minus the
    // left and right borders wide and 20 / 2 (mask kind 1) minus the top and bottom borders high.
    const std::initializer_list<const char*> images = {
        "[GLOBALINFO]", "MASTERBITMAP=MASTER.BMP", "[BUTTON]",
        "ONEBYONE=^0000 0000 0030 0020 0014 0004 0015 0005 1 1 0 0",    // 30-14-15 = 1, 10-4-5 = 1
        "ONEBYONETWO=^0000 0000 0030 0020 0014 0004 0015 0005 1 1 2 0", // the same, DrawFlags 2
        "WIDE=^0000 0000 0030 0020 0014 0004 0014 0005 1 1 1 0",        // 30-14-14 = 2
        "TALL=^0000 0000 0030 0020 0014 0004 0015 0004 1 1 3 0",        // 10-4-4 = 2
        "NOMASK=^0000 0000 0030 0010 0014 0004 0015 0005 1 0 0 0",      // mask kind 0: never looked at
    };
    const struct {
        const char* version;
        int oneByOne, oneByOneTwo, wide, tall, noMask;
    } cases[] = {
        {"VERSION=7.30", 1, 3, 0, 2, 0},
        {"VERSION=7.40", 0, 2, 1, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        std::string text = lines({"[GLOBALINFO]", c.version});
        for (const char* line : images) text += std::string(line) + "\r\n";
        writeSkin(root.str(), "Test", text, {{"MASTER.BMP", masterBitmap()}});
        manager->SetSkinDirectory(root.str());
        manager->SetSkinName("Test");
        ASSERT_TRUE(filetest::takeShownErrors().empty());
        const int expected[] = {c.oneByOne, c.oneByOneTwo, c.wide, c.tall, c.noMask};
        const char* keys[] = {"ONEBYONE", "ONEBYONETWO", "WIDE", "TALL", "NOMASK"};
        for (int i = 0; i < 5; ++i) {
            const TvMaskData* md = image("BUTTON", keys[i]);
            ASSERT_NE(md, nullptr) << keys[i];
            EXPECT_EQ(md->DrawFlags, expected[i]) << keys[i];
        }
    }
}

// The corner check reads only pixels of the bitmap, whatever the borders say, and the large
// button's border mask is always of the second kind.
TEST_F(SkinOptionsTest, CornerChecksStayInsideTheBitmap) {
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP",
          // Borders of 50 around a 10 x 10 frame at (0, 20): the right-hand regions start at
          // 0 + 10 - 50 = -40 and the bottom ones at 20 + 10 - 50 = -20. Read from 0, the
          // bottom-right region (0..9, 0..29) holds the key pixel at (0, 20).
          "[WIDEBORDERS]", "BORDERSMASK=^0000 0020 0010 0030 0000 0000 0050 0050 1 0 0 0",
          // The same borders at the far corner (90, 50)-(100, 60): every region is cut at
          // column 99 and row 59, and none reaches the key pixel.
          "[FARCORNER]", "BORDERSMASK=^0090 0050 0100 0060 0050 0050 0050 0050 1 0 0 0",
          // A rectangle above the bitmap is scanned from row 0 and then left out.
          "[ABOVE]", "BORDERSMASK=#(0,-5,10,25)(1,0,30)",
          "[BUTTON_HUGE]", "BORDERSMASK=^0040 0000 0060 0010 0000 0000 0000 0000 1 0 0 0",
          "GLYPHMASK=^0000 0020 0010 0030 0003 0003 0003 0003 1 0 0 0"});
    const struct {
        const char* section;
        const char* key;
        int corner;
    } cases[] = {
        {"WIDEBORDERS", "BORDERSMASK", 1},
        {"FARCORNER", "BORDERSMASK", 0},
        {"BUTTON_HUGE", "BORDERSMASK", 2},  // no key colour in (40, 0)-(60, 10)
        {"BUTTON_HUGE", "GLYPHMASK", 1},    // the top-left region holds (0, 20)
    };
    for (const auto& c : cases) {
        const TvMaskData* md = image(c.section, c.key);
        ASSERT_NE(md, nullptr) << c.section;
        EXPECT_EQ(md->CornerKind, c.corner) << c.section << "/" << c.key;
    }
    EXPECT_EQ(image("ABOVE", "BORDERSMASK"), nullptr);
}

// PNG images of skins up to 7.45 only lose their white see-through pixels; later skins have
// their colours multiplied by alpha (c x a >> 8).
TEST_F(SkinOptionsTest, PngImagesByTheSkinsVersion) {
    // RGBA, 8 bits: warm half see-through, white alpha 0, white alpha 1.
    pngtest::Image png;
    png.width = 3;
    png.height = 1;
    png.colorType = 6;
    png.rows = {{200, 100, 50, 128, 255, 255, 255, 0, 255, 255, 255, 1}};
    const pngtest::Bytes file = pngtest::writeWithLibpng(png);
    const struct {
        const char* version;
        std::uint32_t warm, clear, faint;
    } cases[] = {
        {"VERSION=7.45", 0x80C86432u, 0u, 0x01FFFFFFu},
        // 200 x 128 >> 8 = 100, 100 x 128 >> 8 = 50, 50 x 128 >> 8 = 25; 255 x 1 >> 8 = 0.
        {"VERSION=7.46", 0x80643219u, 0u, 0x01000000u},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.version);
        writeSkin(root.str(), "Test",
                  lines({"[GLOBALINFO]", c.version, "MASTERBITMAP=MASTER.BMP", "[BUTTON]", "ICON=!PIC.PNG!1!0!2"}),
                  {{"MASTER.BMP", masterBitmap()}, {"PIC.PNG", file}});
        manager->SetSkinDirectory(root.str());
        manager->SetSkinName("Test");
        ASSERT_TRUE(filetest::takeShownErrors().empty());
        const TvMaskData* md = image("BUTTON", "ICON");
        ASSERT_NE(md, nullptr);
        ASSERT_NE(md->ImageBitmap, nullptr);
        ASSERT_EQ(md->ImageBitmap->PixelFormat(), pf32bit);
        const auto* row = static_cast<const std::uint32_t*>(md->ImageBitmap->ScanLine(0));
        EXPECT_EQ(row[0], c.warm);
        EXPECT_EQ(row[1], c.clear);
        EXPECT_EQ(row[2], c.faint);
    }
}

// What a skin says of an image's frames, mask parts and borders is held to the picture it cuts:
// at most one frame per column and one mask part per row; left and right borders share a frame's
// width, top and bottom ones a mask part's height, in their own proportion (of borders a and b
// over more than the extent e, the first gets e x a div (a + b), the second the rest); BorderSize
// stays within half of the smaller. Numbers beyond 16 bits stand at the ends of that range first
// rather than wrapping round.
TEST_F(SkinOptionsTest, GeometryStandsWithinItsPicture) {
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP",
          // The menu border of a hostile skin: 10 x 10 at (0, 50), borders 900 and 5.
          "[MAINMENU]", "BORDERSMASK=^0000 0050 0010 0060 0900 0005 0900 0005 1 0 0 0",
          "[BUTTON]",
          // 3 frames of 10 and mask kind 1 over 20 rows: parts of 10 rows.
          "WIDE=^0000 0000 0030 0020 9999 9999 9999 9999 3 1 0 0",
          // No borders, BorderSize 9: all four take it; 9 and 9 share 10 columns as 5 and 5, and
          // 5 rows (mask kind 1 over 10) as 5 x 9 div 18 = 2 and 3; BorderSize min(10, 5) div 2.
          "SIZED=^0000 0000 0030 0010 0000 0000 0000 0000 3 1 0 9",
          // 9 frames of a glyph 3 columns wide.
          "NARROW=@0000 0000 0003 0010 9 0",
          // 65536 frames read 32767, then 30; mask kind 11 (12 parts of 1 row); borders of 32767
          // share 1 pixel as 0 and 1; BorderSize 1 div 2 = 0.
          "NUMBERED=#(0,0,30,12)(65536,65535,40000,70000)",
          // A 9 x 9 picture of its own: 9 frames of 1 column shared by 32767 and 1 as 0 and 1; a
          // negative border reads 0.
          "OWN=!OWN.BMP!65537!0!0!40000!-40000!1!1!-70000"},
         {{"OWN.BMP", bmp24(9, 9, [](int, int) { return kGrey; })}});
    ASSERT_TRUE(filetest::takeShownErrors().empty());
    const struct {
        const char* section;
        const char* key;
        int frames, maskKind, borderSize;
        int left, top, right, bottom;
        int drawFlags;
    } cases[] = {
        {"MAINMENU", "BORDERSMASK", 1, 0, 0, 5, 5, 5, 5, 0},
        {"BUTTON", "WIDE", 3, 1, 0, 5, 5, 5, 5, 0},
        {"BUTTON", "SIZED", 3, 1, 2, 5, 2, 5, 3, 0},
        {"BUTTON", "NARROW", 3, 0, 0, 0, 0, 0, 0, 0},
        {"BUTTON", "NUMBERED", 30, 11, 0, 0, 0, 1, 1, 32767},
        {"BUTTON", "OWN", 9, 0, 0, 0, 0, 1, 1, -32768},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(String(c.section) + "/" + c.key);
        const TvMaskData* md = image(c.section, c.key);
        ASSERT_NE(md, nullptr);
        EXPECT_EQ(md->FrameCount, c.frames);
        EXPECT_EQ(md->MaskKind, c.maskKind);
        EXPECT_EQ(md->BorderSize, c.borderSize);
        EXPECT_EQ((std::vector<int>{md->LeftBorder, md->TopBorder, md->RightBorder, md->BottomBorder}),
                  (std::vector<int>{c.left, c.top, c.right, c.bottom}));
        EXPECT_EQ(md->DrawFlags, c.drawFlags);
    }
}

// An image that can only not be drawn (a glyph without frames, a picture of its own that is not a
// border, has its borders given and lacks frames or mask parts) is left out alone; the rest of
// the skin loads.
TEST_F(SkinOptionsTest, UnusableImagesAreLeftOutAlone) {
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "[BUTTON]", "COLOR=77",
          "GOOD=@0000 0000 0030 0010 3 0",
          "NOFRAMES=@0000 0000 0030 0010 0 0",
          "GLYPHNOFRAMES=!OWN.BMP!0!0!2!1!1!1!1",
          "TEXTURENOMASK=!OWN.BMP!1!-1!1!1!1!1!1",
          "PNGGLYPHNOFRAMES=!OWN.BMP!-3!0!4!1!1!1!1",
          "OWNGOOD=!OWN.BMP!1!0!2!1!1!1!1"},
         {{"OWN.BMP", bmp24(9, 9, [](int, int) { return kGrey; })}});
    EXPECT_TRUE(filetest::takeShownErrors().empty());
    EXPECT_EQ(section("BUTTON").Color, 77);
    EXPECT_NE(image("BUTTON", "GOOD"), nullptr);
    EXPECT_NE(image("BUTTON", "OWNGOOD"), nullptr);
    for (const char* key : {"NOFRAMES", "GLYPHNOFRAMES", "TEXTURENOMASK", "PNGGLYPHNOFRAMES"})
        EXPECT_EQ(image("BUTTON", key), nullptr) << key;
}

// A section follows at most 64 parents, for its values and for its images alike: LINK65 is 65
// steps below ROOT, LINK64 64.
TEST_F(SkinOptionsTest, ParentChainsEndAfterSixtyFourParents) {
    std::string text = lines({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "[ROOT]", "COLOR=4660",
                              "BORDERSMASK=@0000 0000 0030 0010 3 0"});
    for (int i = 1; i <= 65; ++i)
        text += "[LINK" + std::to_string(i) + "]\r\nPARENTCLASS=" + (i == 1 ? std::string("ROOT") : "LINK" + std::to_string(i - 1)) +
                "\r\n";
    writeSkin(root.str(), "Test", text, {{"MASTER.BMP", masterBitmap()}});
    manager->SetSkinDirectory(root.str());
    manager->SetSkinName("Test");
    ASSERT_TRUE(filetest::takeShownErrors().empty());
    const int rootImage = manager->GetMaskIndex("ROOT", "BORDERSMASK");
    ASSERT_GE(rootImage, 0);
    EXPECT_EQ(section("LINK64").Color, 4660);
    EXPECT_EQ(section("LINK64").BorderIndex, rootImage);
    EXPECT_EQ(manager->GetMaskIndex(manager->GetSkinIndex("LINK64"), "LINK64", "BORDERSMASK"), rootImage);
    EXPECT_EQ(section("LINK65").Color, 0xFFFFFF);
    EXPECT_EQ(section("LINK65").BorderIndex, -1);
    EXPECT_EQ(manager->GetMaskIndex(manager->GetSkinIndex("LINK65"), "LINK65", "BORDERSMASK"), -1);
}

namespace {

struct HostileCase {
    const char* name;
    std::vector<const char*> options;
    const char* error;
    bool claimingMaster = false;  // the master bitmap is the file of CLAIMS.BMP
};

}  // namespace

TEST_F(SkinOptionsTest, HostileValuesFailTheLoadAndKeepThePreviousSkin) {
    // A good skin first: one section, one image.
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "[GOOD]", "COLOR=123",
          "BORDERSMASK=@0000 0000 0030 0010 3 0"});
    ASSERT_EQ(section("GOOD").Color, 123);
    vcl::takeShownMessages();
    filetest::takeShownErrors();

    // Pictures are counted at 4 bytes a pixel against 256 MB (268,435,456 bytes), the master
    // bitmap's 100 x 60 x 4 = 24,000 bytes first.
    const HostileCase cases[] = {
        {"a border image without frames", {"[BUTTON]", "BORDERSMASK=^0000 0000 0030 0010 0001 0001 0001 0001 0 0 0 0"},
         "Skin image BUTTON/BORDERSMASK has an invalid frame count or mask kind"},
        {"frames missing from an own image", {"[BUTTON]", "OWN=!OWN.BMP"},
         "Skin image BUTTON/OWN has an invalid frame count or mask kind"},
        {"negative mask kind", {"[BUTTON]", "OWN=!OWN.BMP!3!-1!0!1!1!1!1"},
         "Skin image BUTTON/OWN has an invalid frame count or mask kind"},
        {"no states", {"[BUTTON]", "STATES=0"}, "Skin section BUTTON has no states"},
        {"negative states", {"[BUTTON]", "STATES=-7"}, "Skin section BUTTON has no states"},
        {"a blank inside a rectangle", {"[BUTTON]", "GLYPH=@00 0 0000 0030 0010 3 0"}, "'00 0' is not a valid integer value"},
        {"a short column value", {"[BUTTON]", "GLYPH=@0000 0000"}, "'' is not a valid integer value"},
        {"a unit after a strict number", {"[GLOBALINFO]", "VERSION=8.10", "SHADOW1OFFSET=5px"},
         "'5px' is not a valid integer value"},
        {"a bitmap that is not one", {"[BUTTON]", "PLAIN=BROKEN.BMP"}, nullptr},
        // 30000 x 30000 x 4 = 3.6 GB, refused by its header before a row is read.
        {"a bitmap whose header claims more than its file holds", {"[BUTTON]", "PLAIN=CLAIMS.BMP"},
         "Skin image CLAIMS.BMP does not fit in the 256 MB a skin's pictures may take"},
        // 9000 x 9000 x 4 = 324,000,000 bytes.
        {"a master bitmap larger than a skin may take", {"[BUTTON]", "COLOR=5"},
         "Skin image MASTER.BMP does not fit in the 256 MB a skin's pictures may take", true},
        {"a picture larger than a skin may take", {"[BUTTON]", "OWN=!HUGE.PNG!1!0!2"},
         "Skin image HUGE.PNG does not fit in the 256 MB a skin's pictures may take"},
        // 8192 x 8192 x 4 = 268,435,456 bytes: the whole budget, of which the master bitmap
        // already took 24,000.
        {"a picture that fills the budget beside the master bitmap", {"[BUTTON]", "OWN=!FULL.PNG!1!0!2"},
         "Skin image FULL.PNG does not fit in the 256 MB a skin's pictures may take"},
        // A JPEG texture is counted by its size when read, as it is decoded when drawn.
        {"a texture that fills the budget beside the master bitmap", {"[FORM]", "PATTERN=FULL.JPG"},
         "Skin image FORM/PATTERN does not fit in the 256 MB a skin's pictures may take"},
        {"a texture that is not a JPEG", {"[FORM]", "PATTERN=JUNK.JPG"}, nullptr},
        {"a PNG that is not one", {"[BUTTON]", "OWN=!JUNK.PNG!1!0!2"}, nullptr},
    };
    // A 1 x 1 bitmap whose header says 30000 x 30000 pixels (2.7 GB of rows): width and height
    // are the 32-bit values at bytes 18 and 22 of the file.
    Bytes claims = bmp24(1, 1, [](int, int) { return kGrey; });
    for (int at : {18, 22}) {
        claims[static_cast<std::size_t>(at)] = 30000 & 0xFF;
        claims[static_cast<std::size_t>(at) + 1] = 30000 >> 8;
    }
    const Bytes fullJpeg = withSize(jpegOf(16, 16), 8192, 8192);
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder other("other");
        std::vector<const char*> options = {"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP"};
        options.insert(options.end(), c.options.begin(), c.options.end());
        std::string text;
        for (const char* line : options) text += std::string(line) + "\r\n";
        writeSkin(other.str(), "Bad", text,
                  {{"MASTER.BMP", c.claimingMaster ? claims : masterBitmap()},
                   {"OWN.BMP", bmp24(9, 9, [](int, int) { return kGrey; })},
                   {"BROKEN.BMP", Bytes{'B', 'M', 1, 2, 3}},
                   {"CLAIMS.BMP", claims},
                   {"JUNK.JPG", Bytes{0xFF, 0xD8, 0xFF, 0x00, 'j', 'u', 'n', 'k'}},
                   {"HUGE.PNG", pngClaiming(9000, 9000)},
                   {"FULL.PNG", pngClaiming(8192, 8192)},
                   {"FULL.JPG", fullJpeg},
                   {"JUNK.PNG", Bytes{0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13}}});
        manager->SetSkinDirectory(other.str());
        manager->SetSkinName("Bad");
        const std::vector<String> shown = filetest::takeShownErrors();
        ASSERT_EQ(shown.size(), 1u);
        if (c.error) {
            EXPECT_EQ(shown[0], c.error);
        }
        // The previous skin, its name and its pictures are all still there.
        EXPECT_EQ(manager->SkinName(), "Test");
        EXPECT_TRUE(manager->SkinData()->SkinActive);
        EXPECT_EQ(section("GOOD").Color, 123);
        EXPECT_EQ(manager->GetSkinIndex("BUTTON"), -1);
        ASSERT_NE(image("GOOD", "BORDERSMASK"), nullptr);
        EXPECT_EQ(manager->MasterBitmap()->Width(), 100);
        manager->SetSkinDirectory(root.str());
    }
}

// A picture is admitted when everything its decoding holds at once fits beside what the skin
// holds already: here the master bitmap's 100 x 60 x 4 = 24,000 bytes leave 268,411,456 of the
// 256 MB. A row of 4096 pixels takes 4096 bytes decoded as 8-bit grey, 12,288 as 24-bit, 16,384
// as 32-bit, 512 as 1 bit, and 16,384 more as the 32-bit skin picture unless it is one already; a
// BMP file is read into a copy of its rows before the bitmap is made. The headers claim the rows
// and the files hold none: a picture admitted fails in its decoder, one refused in the budget.
TEST_F(SkinOptionsTest, PicturesAreAdmittedByWhatTheirDecodingHolds) {
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "[GOOD]", "COLOR=123"});
    ASSERT_EQ(section("GOOD").Color, 123);
    filetest::takeShownErrors();
    const struct {
        const char* kind;
        const char* file;
        std::function<Bytes(int height)> claiming;
        int rows;  // the most that fit
    } cases[] = {
        // 20,480 bytes a row: 13,106 rows take 268,410,880, one more 268,431,360.
        {"8-bit grey PNG", "PIC.PNG", [](int h) { return pngClaiming(4096, h, 0, 8); }, 13106},
        // 28,672 a row: 268,398,592, then 268,427,264.
        {"24-bit PNG", "PIC.PNG", [](int h) { return pngClaiming(4096, h, 2, 8); }, 9361},
        // 16,384 a row: 268,402,688, then 268,419,072.
        {"32-bit PNG", "PIC.PNG", [](int h) { return pngClaiming(4096, h, 6, 8); }, 16382},
        // 512 + 16,384 a row: 268,409,856, then 268,426,752.
        {"1-bit BMP", "PIC.BMP", [](int h) { return bmpClaiming(4096, h, 1); }, 15886},
        // 16,384 twice a row: 268,402,688, then 268,435,456.
        {"32-bit BMP", "PIC.BMP", [](int h) { return bmpClaiming(4096, h, 32); }, 8191},
    };
    const String refused = "Skin image ";
    for (const auto& c : cases) {
        for (const int rows : {c.rows, c.rows + 1}) {
            SCOPED_TRACE(std::string(c.kind) + ", rows " + std::to_string(rows));
            writeSkin(root.str(), "Claims",
                      lines({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "[BUTTON]",
                             (std::string("OWN=!") + c.file + "!1!0!2").c_str()}),
                      {{"MASTER.BMP", masterBitmap()}, {c.file, c.claiming(rows)}});
            manager->SetSkinName("Claims");
            const std::vector<String> shown = filetest::takeShownErrors();
            ASSERT_EQ(shown.size(), 1u);
            const String budget = refused + c.file + " does not fit in the 256 MB a skin's pictures may take";
            if (rows == c.rows) EXPECT_NE(shown[0], budget);
            else EXPECT_EQ(shown[0], budget);
            EXPECT_EQ(section("GOOD").Color, 123);
        }
    }
}

namespace {

// `size` zero bytes as one zlib stream, made a megabyte at a time.
Bytes deflatedZeros(std::size_t size) {
    z_stream zs{};
    deflateInit(&zs, Z_BEST_COMPRESSION);
    const Bytes zeros(1 << 20, 0);
    Bytes out;
    std::uint8_t buffer[1 << 16];
    int flush = Z_NO_FLUSH;
    do {
        if (zs.avail_in == 0 && flush == Z_NO_FLUSH) {
            const std::size_t piece = std::min(size, zeros.size());
            zs.next_in = const_cast<Bytef*>(zeros.data());
            zs.avail_in = static_cast<uInt>(piece);
            size -= piece;
            if (size == 0) flush = Z_FINISH;
        }
        zs.next_out = buffer;
        zs.avail_out = sizeof buffer;
        deflate(&zs, flush);
        out.insert(out.end(), buffer, buffer + (sizeof buffer - zs.avail_out));
    } while (flush != Z_FINISH || zs.avail_out == 0);
    deflateEnd(&zs);
    return out;
}

}  // namespace

// The packed skin of a few hundred bytes holding one 8192 x 8000 grey picture: its rows of zeros
// shrink a thousand times in the PNG and again in the packed file. The picture itself would take
// 262,144,000 bytes of the 256 MB (268,435,456), but decoding it holds its 65,536,000 bytes of
// 8-bit rows beside that: it is refused by its header, before any row is decoded.
TEST_F(SkinOptionsTest, APackedSkinOfAFewHundredBytesDoesNotDecodeAPictureBeyondTheBudget) {
    load({"[GLOBALINFO]", "VERSION=8.10", "MASTERBITMAP=MASTER.BMP", "[GOOD]", "COLOR=123"});
    filetest::takeShownErrors();
    const Bytes png = pngtest::concat({pngtest::signature(), pngtest::ihdr(8192, 8000, 8, 0),
                                       pngtest::chunk("IDAT", deflatedZeros(std::size_t(8192 + 1) * 8000)),
                                       pngtest::chunk("IEND", {})});
    const std::string options = lines({"[GLOBALINFO]", "VERSION=8.10", "[BUTTON]", "OWN=!HUGE.PNG!1!0!2"});
    const Bytes skin = packtest::packed(
        std::vector<packtest::Entry>{{"Options.dat", Bytes(options.begin(), options.end())}, {"HUGE.PNG", png}});
    EXPECT_LT(skin.size(), 1024u);
    filetest::writeFile(root / "Huge.vsz", skin);
    manager->SetSkinName("Huge");
    EXPECT_EQ(filetest::takeShownErrors(),
              std::vector<String>{"Skin image HUGE.PNG does not fit in the 256 MB a skin's pictures may take"});
    EXPECT_EQ(manager->SkinName(), "Test");
    EXPECT_EQ(section("GOOD").Color, 123);
}

// Pictures of each depth become the same 32-bit skin pixels, whichever way they are converted:
// each colour opaque, except the key colour (fuchsia), which stays with alpha 0. A skin of
// VERSION 7.45 leaves PNG colours as they are.
TEST_F(SkinOptionsTest, PicturesOfEveryDepthBecomeSkinPixels) {
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255}, dark{10, 20, 30};
    pngtest::Image grey2;  // levels 0 to 3, which stand for 0, 85, 170 and 255
    grey2.width = 4;
    grey2.height = 1;
    grey2.colorType = 0;
    grey2.bitDepth = 2;
    grey2.rows = {{0x1B}};
    pngtest::Image indexed1;
    indexed1.width = 2;
    indexed1.height = 1;
    indexed1.colorType = 3;
    indexed1.bitDepth = 1;
    indexed1.palette = {255, 0, 255, 10, 20, 30};
    indexed1.rows = {{0x40}};
    // Grey 8 bits with the transparency chunk, which the picture keeps.
    const Bytes greyKey = pngtest::concat({pngtest::signature(), pngtest::ihdr(2, 1, 8, 0), pngtest::chunk("tRNS", {0, 0x40}),
                                           pngtest::chunk("IDAT", pngtest::compress({0, 0x40, 0x80})),
                                           pngtest::chunk("IEND", {})});
    const struct {
        const char* file;
        Bytes bytes;
        std::vector<std::uint32_t> pixels;
    } cases[] = {
        {"MONO.BMP", bmpPacked(3, 1, {{0x40}}, {kGrey, kFuchsia}), {0xFF808080, 0x00FF00FF, 0xFF808080}},
        // Three colours of sixteen: index 15 takes the last.
        {"NIBBLE.BMP", bmpPacked(4, 4, {{0x01, 0x2F}}, {red, green, blue}), {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFF0000FF}},
        {"BYTE.BMP", bmpPacked(3, 8, {{2, 1, 0}}, {white, kFuchsia, dark}), {0xFF0A141E, 0x00FF00FF, 0xFFFFFFFF}},
        // 5-5-5: 0x7FFF white, 0x7C1F fuchsia, 0 black.
        {"WORD.BMP", bmpPacked(3, 16, {{0xFF, 0x7F, 0x1F, 0x7C, 0, 0}}), {0xFFFFFFFF, 0x00FF00FF, 0xFF000000}},
        {"GREY2.PNG", pngtest::writeWithLibpng(grey2), {0xFF000000, 0xFF555555, 0xFFAAAAAA, 0xFFFFFFFF}},
        {"INDEX1.PNG", pngtest::writeWithLibpng(indexed1), {0x00FF00FF, 0xFF0A141E}},
        {"GREYKEY.PNG", greyKey, {0xFF404040, 0xFF808080}},
    };
    std::string text = lines({"[GLOBALINFO]", "VERSION=7.45", "MASTERBITMAP=MASTER.BMP", "[BUTTON]"});
    std::map<std::string, Bytes> files = {{"MASTER.BMP", masterBitmap()}};
    for (const auto& c : cases) {
        text += std::string(c.file) + "=!" + c.file + "!1!0!2\r\n";
        files.emplace(c.file, c.bytes);
    }
    writeSkin(root.str(), "Depths", text, files);
    manager->SetSkinDirectory(root.str());
    manager->SetSkinName("Depths");
    ASSERT_TRUE(filetest::takeShownErrors().empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const TvMaskData* md = image("BUTTON", c.file);
        ASSERT_NE(md, nullptr);
        ASSERT_NE(md->ImageBitmap, nullptr);
        ASSERT_EQ(md->ImageBitmap->PixelFormat(), pf32bit);
        ASSERT_EQ(md->ImageBitmap->Width(), static_cast<int>(c.pixels.size()));
        const auto* row = static_cast<const std::uint32_t*>(md->ImageBitmap->ScanLine(0));
        EXPECT_EQ(std::vector<std::uint32_t>(row, row + c.pixels.size()), c.pixels);
    }
    const TvMaskData* keyed = image("BUTTON", "GREYKEY.PNG");
    ASSERT_NE(keyed, nullptr);
    EXPECT_TRUE(keyed->ImageBitmap->Transparent());
    EXPECT_EQ(keyed->ImageBitmap->TransparentColor(), 0x404040);
}

TEST_F(SkinOptionsTest, JpegTexturesByTheirSize) {
    load({"[GLOBALINFO]", "VERSION=8.10", "[FORM]", "PATTERN=small.jpg", "HOTPATTERN=LARGE.JPG",
          "[HUGE]", "PATTERN=huge.jpg"},
         {{"SMALL.JPG", jpegOf(1000, 899)}, {"LARGE.JPG", jpegOf(1000, 900)},
          {"HUGE.JPG", withSize(jpegOf(16, 16), 60000, 60000)}});
    // 1000 x 899 = 899000 < 900000: a 32-bit texture image; 1000 x 900 stays a JPEG.
    const TvMaskData* small = image("FORM", "PATTERN");
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->EntryType, itisaTexture);
    EXPECT_EQ(small->ImageBitmap->Width(), 1000);
    EXPECT_EQ(small->ImageBitmap->PixelFormat(), pf32bit);
    EXPECT_EQ(manager->GetPatternIndex(manager->GetSkinIndex("FORM"), "FORM", "HOTPATTERN"), 0);
    // 60000 x 60000 pixels is beyond any texture: measured, not decoded, and left out.
    EXPECT_EQ(manager->SkinTextures().size(), 1u);
    EXPECT_EQ(image("HUGE", "PATTERN"), nullptr);
}
