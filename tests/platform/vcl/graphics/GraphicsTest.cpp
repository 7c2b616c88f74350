/*
 * Exercises colours, fonts, bitmaps, canvases, pictures and icons through their public calls,
 * largely by drawing or loading something and reading single pixels back. Pixels are read either
 * straight from a scan line, where alpha and byte order show, or through the canvas, which gives a
 * colour whatever the pixel format. Files are built by hand or saved into memory streams, which
 * must be set back to position 0 before a load. Several tests make a resize or a load fail and
 * then check that the object still holds its old contents.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <vector>

#include <sys/resource.h>

#include "platform/vcl/Graphics.h"

namespace {

// Treats the row as 32-bit words, so the bitmap must already be pf32bit; ScanLine checks y, but
// nothing here checks x.
std::uint32_t pixel32(TBitmap& b, int x, int y) { return static_cast<std::uint32_t*>(b.ScanLine(y))[x]; }

TEST(VclColors, SystemColoursResolveThroughTheScheme) {
    // A system colour carries 0xFF in its top byte and the system colour index in its low byte,
    // here 0x0F, and must be looked up; a plain colour such as clRed passes through unchanged.
    EXPECT_EQ(ColorToRGB(clBtnFace), 0x00C8D0D4);
    EXPECT_EQ(ColorToRGB(clRed), clRed);
    EXPECT_EQ(clBtnFace, static_cast<TColor>(0xFF00000F));
}

TEST(VclFont, SizeAndHeightConvertAtNinetySixDpi) {
    TFont f;
    // A negative height is the character height in pixels: 8 points x 96 / 72 = 10.67, rounded to
    // 11. Ten points give 13.33, hence -13 below.
    EXPECT_EQ(f.Height(), -11);
    EXPECT_EQ(f.Size(), 8);
    f.SetSize(10);
    EXPECT_EQ(f.Height(), -13);
    int changes = 0;
    f.OnChange = [&](TObject*) { ++changes; };
    f.SetStyle(TFontStyles{fsBold});
    // Setting the style it already has must not fire OnChange, so the count stays at 1.
    f.SetStyle(TFontStyles{fsBold});
    EXPECT_EQ(changes, 1);
    LOGFONT lf;
    GetObject(f.Handle(), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfWeight, FW_BOLD);
    EXPECT_EQ(lf.lfHeight, -13);
    TFont copy;
    copy.Assign(&f);
    EXPECT_EQ(copy.Height(), -13);
    EXPECT_TRUE(copy.Style().Contains(fsBold));
}

TEST(VclBitmap, NewPixelsAreWhiteAndResizingKeepsTheOverlap) {
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(3, 2);
    EXPECT_EQ(pixel32(b, 2, 1), 0x00FFFFFFu);
    // The alpha byte 0x80 is set so that the resize below must carry over all 32 bits of the
    // pixel, not just its colour.
    static_cast<std::uint32_t*>(b.ScanLine(0))[0] = 0x80112233;
    b.SetSize(5, 4);
    EXPECT_EQ(pixel32(b, 0, 0), 0x80112233u);
    EXPECT_EQ(pixel32(b, 4, 3), 0x00FFFFFFu);
    // With a height of 4 the valid rows are 0 to 3, so 4 and -1 are the nearest values outside on
    // either side.
    EXPECT_THROW(b.ScanLine(4), EInvalidOperation);
    EXPECT_THROW(b.ScanLine(-1), EInvalidOperation);
    // Row 0 is the top row: drawing at y = 0 changes it.
    b.Canvas()->SetPixel(1, 0, clBlue);
    // A TColor holds blue in its high colour byte (0x00FF0000), while the stored pixel holds it in
    // the lowest, so clBlue reads back as 0x000000FF.
    EXPECT_EQ(pixel32(b, 1, 0), 0x000000FFu);
}

TEST(VclBitmap, PixelFormatConversions) {
    TBitmap b;
    b.SetPixelFormat(pf24bit);
    b.SetSize(2, 1);
    auto* row = static_cast<std::uint8_t*>(b.ScanLine(0));
    // A 24-bit pixel is stored blue, green, red: 0x30, 0x20, 0x10 in memory becomes the word
    // 0x00102030.
    row[0] = 0x30;
    row[1] = 0x20;
    row[2] = 0x10;
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(pixel32(b, 0, 0), 0x00102030u);  // 24 to 32 bits: alpha 0
    // Pixel 1 was not written, so it is still white and must come through the 8-bit palette and
    // back unchanged.
    b.SetPixelFormat(pf8bit);
    b.SetPixelFormat(pf32bit);
    EXPECT_EQ(pixel32(b, 1, 0), 0x00FFFFFFu);
    TBitmap grey;
    grey.SetPixelFormat(pf8bit);
    grey.SetSize(4, 1);
    // The bytes 0, 60, 120 and 180 are palette indices. They return unchanged only if each index's
    // colour, once expanded to 32 bits, is matched to the same index again.
    for (int x = 0; x < 4; ++x) static_cast<std::uint8_t*>(grey.ScanLine(0))[x] = static_cast<std::uint8_t>(x * 60);
    grey.SetPixelFormat(pf32bit);
    grey.SetPixelFormat(pf8bit);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(static_cast<std::uint8_t*>(grey.ScanLine(0))[x], x * 60);
    TBitmap mono;
    mono.SetMonochrome(true);
    // Nine pixels at one bit each spill into a second byte; the first byte holds eight white
    // pixels, and a set bit means white.
    mono.SetSize(9, 1);
    EXPECT_EQ(mono.PixelFormat(), pf1bit);
    EXPECT_EQ(static_cast<std::uint8_t*>(mono.ScanLine(0))[0], 0xFF);
}

TEST(VclBitmap, BmpRoundTripsKeepFormatPixelsAndAlpha) {
    for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
        TBitmap b;
        b.SetPixelFormat(format);
        b.SetSize(5, 3);
        b.Canvas()->Brush()->SetColor(clBlack);
        // The right and bottom edges are excluded, so only pixels (1, 1) and (2, 1) turn black.
        b.Canvas()->FillRect(TRect(1, 1, 3, 2));
        // Alpha is written through the scan line because canvas colours have none; for the same
        // reason it is compared separately after the loop.
        if (format == pf32bit) static_cast<std::uint32_t*>(b.ScanLine(2))[4] = 0x7F102030;
        TMemoryStream s;
        b.SaveToStream(&s);
        EXPECT_EQ(static_cast<const char*>(s.Memory())[0], 'B');
        // Saving leaves the position at the end of the data, and loading reads from the current
        // position.
        s.SetPosition(0);
        TBitmap back;
        back.LoadFromStream(&s);
        EXPECT_EQ(back.PixelFormat(), format) << format;
        ASSERT_EQ(back.Width(), 5);
        ASSERT_EQ(back.Height(), 3);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x)
                EXPECT_EQ(back.Canvas()->Pixel(x, y), b.Canvas()->Pixel(x, y)) << format << " " << x << "," << y;
        if (format == pf32bit) {
            EXPECT_EQ(pixel32(back, 4, 2), 0x7F102030u);
        }
    }
}

TEST(VclBitmap, TopDownFilesAndBadStreams) {
    // A hand-made top-down 24-bit file, 1 x 2: red above blue.
    std::uint8_t file[14 + 40 + 8] = {'B', 'M'};
    // The pixels start after the 14-byte file header and the 40-byte information header.
    const DWORD off = 54;
    std::memcpy(file + 10, &off, 4);
    BITMAPINFOHEADER h;
    h.biWidth = 1;
    // A negative height marks the rows as stored from the top down; read as bottom-up, the two
    // colours would change places.
    h.biHeight = -2;
    h.biBitCount = 24;
    std::memcpy(file + 14, &h, 40);
    // Each row is one blue, green, red triple padded to 4 bytes: 0, 0, 255 is red and 255, 0, 0 is
    // blue.
    const std::uint8_t rows[8] = {0, 0, 255, 0, 255, 0, 0, 0};
    std::memcpy(file + 54, rows, 8);
    TMemoryStream s;
    s.WriteBuffer(file, sizeof(file));
    s.SetPosition(0);
    TBitmap b;
    b.LoadFromStream(&s);
    EXPECT_EQ(b.Canvas()->Pixel(0, 0), clRed);
    EXPECT_EQ(b.Canvas()->Pixel(0, 1), clBlue);
    TMemoryStream bad;
    // The text is longer than a 14-byte file header but starts with XX instead of BM.
    bad.WriteBuffer("XX not a bitmap at all", 22);
    bad.SetPosition(0);
    try {
        b.LoadFromStream(&bad);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Bitmap image is not valid");
    }
}

// A 40-byte information header of one plane.
BITMAPINFOHEADER infoHeader(LONG width, LONG height, WORD bits) {
    // Zeroing first leaves the compression at uncompressed and biClrUsed at 0, which means the
    // full colour table for the depth; the icon test overwrites biClrUsed afterwards.
    BITMAPINFOHEADER h{};
    h.biSize = 40;
    h.biWidth = width;
    h.biHeight = height;
    h.biPlanes = 1;
    h.biBitCount = bits;
    return h;
}

// The process's peak resident memory in KiB.
long peakResidentKiB() {
    // This is a high-water mark that does not fall when memory is freed, so the difference of two
    // readings shows only growth beyond the earlier peak.
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// A size that the window system cannot make (a side above 32767) raises, and the bitmap keeps its
// size and its pixels: it never reports a size with no pixels behind it.
TEST(VclBitmap, ASizeTheWindowSystemCannotMakeLeavesTheBitmapAsItWas) {
    TBitmap b;
    b.SetPixelFormat(pf32bit);
    b.SetSize(2, 3);
    b.Canvas()->SetPixel(1, 2, clRed);
    EXPECT_THROW(b.SetSize(40000, 3), EOutOfMemory);
    // Two 32-bit pixels take 8 bytes a row, and 8 x 0x2D000007 = 0x168000038 does not fit in 32
    // bits. A size computed in 32 bits would wrap to 0x68000038 and look smaller than it is.
    EXPECT_THROW(b.SetSize(2, 0x2D000007), EOutOfMemory);
    EXPECT_EQ(b.Width(), 2);
    EXPECT_EQ(b.Height(), 3);
    EXPECT_EQ(b.PixelFormat(), pf32bit);
    EXPECT_EQ(b.Canvas()->Pixel(1, 2), clRed);
    TBitmap empty;
    // A bitmap that had no pixels must stay empty after the failure, not take on the refused size.
    EXPECT_THROW(empty.SetSize(40000, 40000), EOutOfMemory);
    EXPECT_TRUE(empty.Empty());
}

// Files whose header promises more rows than the file holds. Each is refused before memory is
// taken for the rows (the process's peak memory does not grow by the rows' size), and the bitmap
// keeps what it held.
TEST(VclBitmap, HeadersAskingForMoreThanTheFileHoldsAreRefused) {
    // One header to refuse: the size and depth it claims, where it says the pixels start, and how
    // many pixel bytes really follow.
    struct Case {
        const char* name;
        LONG width, height;
        WORD bits;
        DWORD offBits;
        std::size_t pixelBytes;  // bytes actually present after the headers
    };
    const Case cases[] = {
        // Stride (32767 x 32 + 31) div 32 x 4 = 131068 bytes, x 32767 rows = 4294705156 bytes.
        {"largest 32-bit picture, no rows", 32767, 32767, 32, 54, 0},
        // Top-down 8-bit: stride 32768 (32767 rounded up to 4), x 32767 rows = 1073709056 bytes.
        {"largest top-down 8-bit picture, no rows", 32767, -32767, 8, 54 + 256 * 4, 0},
        // Stride 3000 (1000 x 3), x 1000 rows = 3000000 bytes; ten are there.
        {"rows cut short", 1000, 1000, 24, 54, 10},
        // One 24-bit pixel (stride 4) whose rows would start far past the end.
        {"pixel offset past the end", 1, 1, 24, 0xFFFFFFF0u, 4},
    };
    for (const Case& c : cases) {
        // Depths up to 8 bits get a full table of 256 four-byte colours after the headers, 1078
        // bytes in all, so that the missing rows are the reason for refusal and not a missing
        // table.
        std::vector<std::uint8_t> file(c.bits <= 8 ? 54 + 256 * 4 : 54, 0);
        file[0] = 'B';
        file[1] = 'M';
        std::memcpy(file.data() + 10, &c.offBits, 4);
        const BITMAPINFOHEADER h = infoHeader(c.width, c.height, c.bits);
        std::memcpy(file.data() + 14, &h, 40);
        file.resize(file.size() + c.pixelBytes, 0x55);
        TMemoryStream s;
        s.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
        s.SetPosition(0);
        TBitmap b;
        b.SetSize(2, 3);
        // Read after the file and its stream are built, so that their own memory is not counted
        // against the load. The limit of 2048 KiB is 2097152 bytes, below the smallest claimed
        // size of 3000000.
        const long before = peakResidentKiB();
        EXPECT_THROW(b.LoadFromStream(&s), EInvalidGraphic) << c.name;
        // The smallest refused size above is 3000000 bytes; the largest near 4 GiB.
        EXPECT_LT(peakResidentKiB() - before, 2048) << c.name;
        EXPECT_EQ(b.Width(), 2) << c.name;
        EXPECT_EQ(b.Height(), 3) << c.name;
    }
}

TEST(VclCanvas, DrawsWithItsPenBrushAndFont) {
    TBitmap b(40, 20);
    TCanvas* c = b.Canvas();
    c->Brush()->SetColor(clRed);
    c->FillRect(TRect(0, 0, 4, 4));
    EXPECT_EQ(c->Pixel(3, 3), clRed);
    c->Pen()->SetColor(clBlue);
    c->MoveTo(0, 10);
    // A line leaves out its end point: pixels 0 to 4 are drawn and pixel 5 stays white.
    c->LineTo(5, 10);
    EXPECT_EQ(c->Pixel(4, 10), clBlue);
    EXPECT_EQ(c->Pixel(5, 10), clWhite);
    c->Font()->SetName("QuaymorTestFixed");
    c->Font()->SetHeight(-16);
    // At height -16 each character of this face is 8 pixels wide, so three give 24.
    EXPECT_EQ(c->TextWidth("abc"), 24);
    EXPECT_EQ(c->TextHeight("abc"), 16);
    // The brush also paints behind text, so it is cleared to let the white bitmap show around the
    // glyph.
    c->Brush()->SetStyle(bsClear);
    c->Font()->SetColor(clGreen);
    c->TextOut(8, 2, "x");
    // TextOut moves the pen to the end of the text: 8 + 8 = 16, on the same y.
    EXPECT_EQ(c->PenPos(), TPoint(16, 2));
    EXPECT_EQ(c->Pixel(9, 3), clGreen);
    EXPECT_EQ(c->Pixel(8, 3), clWhite);  // transparent background
    EXPECT_EQ(c->ClipRect(), TRect(0, 0, 40, 20));
}

TEST(VclCanvas, CopyRectAndTransparentDraw) {
    TBitmap src(2, 2);
    src.Canvas()->SetPixel(0, 0, clRed);
    src.Canvas()->SetPixel(1, 1, clRed);
    TBitmap dst(4, 4);
    // Doubling the size turns each source pixel into a 2 x 2 block: (1, 1) comes from red (0, 0)
    // and (2, 1) from white (1, 0).
    dst.Canvas()->CopyRect(TRect(0, 0, 4, 4), src.Canvas(), TRect(0, 0, 2, 2));
    EXPECT_EQ(dst.Canvas()->Pixel(1, 1), clRed);
    EXPECT_EQ(dst.Canvas()->Pixel(2, 1), clWhite);
    // Transparent: the bottom-left colour (white) is left out.
    TBitmap under(2, 2);
    under.Canvas()->Brush()->SetColor(clBlue);
    under.Canvas()->FillRect(TRect(0, 0, 2, 2));
    src.SetTransparent(true);
    // The mask drops the top byte, so that only the colour itself is compared.
    EXPECT_EQ(src.TransparentColor() & 0xFFFFFF, clWhite);
    under.Canvas()->Draw(0, 0, &src);
    EXPECT_EQ(under.Canvas()->Pixel(0, 0), clRed);
    EXPECT_EQ(under.Canvas()->Pixel(1, 0), clBlue);
}

// A stand-alone graphic that shows which calls reach a registered class: loading records the
// stream's size in loaded, and drawing sets one lime pixel at the rectangle's top-left corner.
class TTestGraphic : public TGraphic {
public:
    bool Empty() const override { return false; }
    int Width() const override { return 1; }
    int Height() const override { return 1; }
    void SetWidth(int) override {}
    void SetHeight(int) override {}
    void LoadFromStream(TStream* stream) override { loaded = stream->Size(); }
    void SaveToStream(TStream*) override {}
    void Draw(TCanvas* canvas, const TRect& r) override { canvas->SetPixel(r.Left, r.Top, clLime); }
    void Assign(TPersistent* source) override {
        // Only another TTestGraphic can be copied from; a null source or another class fails the
        // cast and goes to the base class.
        if (auto* t = dynamic_cast<TTestGraphic*>(source)) loaded = t->loaded;
        else TGraphic::Assign(source);
    }
    // Stays -1 until a stream is loaded, which sets apart an unused object from one that loaded an
    // empty stream.
    std::int64_t loaded = -1;
};

TEST(VclPicture, FileFormatRegistryChoosesTheClassByExtension) {
    const auto dir = std::filesystem::temp_directory_path();
    const String unknown = (dir / "quaymor_picture.xyz").string();
    const String custom = (dir / "quaymor_picture.tst").string();
    const String bmp = (dir / "quaymor_picture.bmp").string();
    TPicture p;
    try {
        // This file is not created, so the exception must come from the extension check, before an
        // attempt to open the file.
        p.LoadFromFile(unknown);
        FAIL() << "no exception";
    } catch (const EInvalidGraphic& e) {
        EXPECT_EQ(e.Message(), "Unknown picture file extension (.xyz)");
    }
    {
        // The block closes the file before the picture opens it.
        TFileStream f(custom, fmCreate);
        f.WriteBuffer("abc", 3);
    }
    // The factory function's address also identifies the class when it is unregistered below.
    TPicture::RegisterFileFormat("tst", "Test pictures", &NewGraphic<TTestGraphic>);
    p.LoadFromFile(custom);
    auto* g = dynamic_cast<TTestGraphic*>(p.Graphic());
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->loaded, 3);
    TPicture copy;
    copy.Assign(&p);
    ASSERT_NE(dynamic_cast<TTestGraphic*>(copy.Graphic()), nullptr);
    EXPECT_EQ(dynamic_cast<TTestGraphic*>(copy.Graphic())->loaded, 3);
    TBitmap target(2, 2);
    target.Canvas()->Draw(1, 1, p.Graphic());
    EXPECT_EQ(target.Canvas()->Pixel(1, 1), clLime);
    // The registry is shared by all pictures, so the test class is removed again; p keeps the
    // graphic it already holds.
    TPicture::UnregisterGraphicClass(&NewGraphic<TTestGraphic>);
    EXPECT_EQ(TPicture::FileFormatClass("tst"), nullptr);
    // Bitmaps are registered from the start; Bitmap() replaces another kind of graphic.
    TBitmap saved(3, 2);
    saved.SaveToFile(bmp);
    TPicture pic;
    pic.LoadFromFile(bmp);
    EXPECT_EQ(pic.Width(), 3);
    EXPECT_EQ(pic.Bitmap()->Height(), 2);
    // Asking for the bitmap replaces the TTestGraphic in p, so g must not be used after this call.
    p.Bitmap();
    EXPECT_NE(dynamic_cast<TBitmap*>(p.Graphic()), nullptr);
    std::remove(custom.c_str());
    std::remove(bmp.c_str());
}

}  // namespace

namespace {

// A two-image icon file: 16 x 16 at 4 bits and 32 x 32 at 32 bits with alpha.
TMemoryStream* makeIconFile() {
    // The caller owns the stream, which is returned at position 0.
    auto* s = new TMemoryStream();
    const std::uint8_t dir[6] = {0, 0, 1, 0, 2, 0};
    s->WriteBuffer(dir, 6);
    // Each image is header, colour table (4-bit image only), colour rows and mask rows: 40 + 64 +
    // 128 + 64 = 296 bytes, and 40 + 4096 + 128 = 4264.
    const DWORD size16 = 40 + 16 * 4 + 16 * 8 + 16 * 4, size32 = 40 + 32 * 32 * 4 + 32 * 4;
    const DWORD off16 = 6 + 32, off32 = off16 + size16;
    auto entry = [&](BYTE w, WORD bits, DWORD size, DWORD offset) {
        std::uint8_t e[16] = {w, w, 0, 0, 1, 0};
        std::memcpy(e + 6, &bits, 2);
        std::memcpy(e + 8, &size, 4);
        std::memcpy(e + 12, &offset, 4);
        s->WriteBuffer(e, 16);
    };
    entry(16, 4, size16, off16);
    entry(32, 32, size32, off32);
    BITMAPINFOHEADER h;
    h.biWidth = 16;
    // An icon's header gives twice the image height, because it counts the colour rows and the
    // mask rows together.
    h.biHeight = 32;
    h.biBitCount = 4;
    s->WriteBuffer(&h, 40);
    for (int i = 0; i < 16; ++i) {
        const std::uint8_t q[4] = {static_cast<std::uint8_t>(i * 16), 0, 0, 0};
        s->WriteBuffer(q, 4);
    }
    // Each byte holds two 4-bit pixels, both index 1, so a row of 16 takes 8 bytes.
    std::vector<std::uint8_t> rows(16 * 8, 0x11);
    s->WriteBuffer(rows.data(), static_cast<std::int64_t>(rows.size()));
    // A mask row needs 16 bits but is padded to 4 bytes; zero bits mean opaque.
    std::vector<std::uint8_t> mask(16 * 4, 0);
    s->WriteBuffer(mask.data(), static_cast<std::int64_t>(mask.size()));
    h.biWidth = 32;
    h.biHeight = 64;
    h.biBitCount = 32;
    s->WriteBuffer(&h, 40);
    std::vector<std::uint32_t> px(32 * 32, 0xFF00FF00);  // opaque green
    px[31 * 32] = 0;                                      // the top-left pixel (last row in the file) transparent
    s->WriteBuffer(px.data(), static_cast<std::int64_t>(px.size() * 4));
    std::vector<std::uint8_t> mask32(32 * 4, 0);
    s->WriteBuffer(mask32.data(), static_cast<std::int64_t>(mask32.size()));
    s->SetPosition(0);
    return s;
}

TEST(VclIcon, LoadsTheImageNearestTheRequestedSize) {
    std::unique_ptr<TMemoryStream> file(makeIconFile());
    TIcon icon;
    icon.LoadFromStream(file.get());
    EXPECT_EQ(icon.Width(), 32);
    TBitmap target(32, 32);
    target.Canvas()->Brush()->SetColor(clRed);
    target.Canvas()->FillRect(TRect(0, 0, 32, 32));
    target.Canvas()->Draw(0, 0, &icon);
    // The pixel of alpha 0 leaves the red in place, while the opaque 0x00FF00 beside it is clLime.
    EXPECT_EQ(target.Canvas()->Pixel(0, 0), clRed);
    EXPECT_EQ(target.Canvas()->Pixel(1, 0), clLime);
    TIcon small;
    // The size set before loading is the size asked for; without it the first icon took the 32 x
    // 32 image.
    small.SetSize(16, 16);
    file->SetPosition(0);
    small.LoadFromStream(file.get());
    EXPECT_EQ(small.Width(), 16);
    TMemoryStream saved;
    small.SaveToStream(&saved);
    // Saving gives back the whole file with both images, not just the chosen one.
    EXPECT_EQ(saved.Size(), file->Size());
    TIcon copy;
    copy.Assign(&icon);
    EXPECT_EQ(copy.Height(), 32);
    TMemoryStream bad;
    bad.WriteBuffer("\x89PNG", 4);
    bad.SetPosition(0);
    EXPECT_THROW(copy.LoadFromStream(&bad), EInvalidGraphic);
}

// An icon whose image header claims a size no bitmap holds, or a colour table longer than its
// depth allows, is refused as the short files are, and the icon keeps what it held.
TEST(VclIcon, HeadersBeyondWhatAnIconHoldsAreRefused) {
    struct Case {
        const char* name;
        LONG width, height;
        WORD bits;
        DWORD colorsUsed;
    };
    // Heights are doubled as in every icon header, so 2 means one row. The first width needs 2^28
    // x 32 = 2^33 bits a row, beyond 32 bits. An 8-bit depth allows 256 colours, one fewer than
    // 257, and 0xFFFFFFF0 read as a signed count is -16.
    const Case cases[] = {
        {"width whose row size overflows", 0x10000000, 2, 32, 0},
        {"wider than a bitmap", 32768, 2, 1, 0},
        {"taller than a bitmap", 1, 65536 * 2, 1, 0},
        {"colour table beyond an 8-bit depth", 1, 2, 8, 257},
        {"colour table with a negative count", 1, 2, 4, 0xFFFFFFF0u},
    };
    std::unique_ptr<TMemoryStream> good(makeIconFile());
    for (const Case& c : cases) {
        // The file header and the first 8 bytes of its one entry describe an ordinary 16 x 16
        // image at 32 bits; only the image header further on makes the impossible claim.
        std::vector<std::uint8_t> file = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0};
        // The image starts after the 6-byte header and one 16-byte entry, at 22.
        const DWORD imageSize = 40 + 1024, offset = 22;
        file.insert(file.end(), reinterpret_cast<const std::uint8_t*>(&imageSize),
                    reinterpret_cast<const std::uint8_t*>(&imageSize) + 4);
        file.insert(file.end(), reinterpret_cast<const std::uint8_t*>(&offset),
                    reinterpret_cast<const std::uint8_t*>(&offset) + 4);
        BITMAPINFOHEADER h = infoHeader(c.width, c.height, c.bits);
        h.biClrUsed = c.colorsUsed;
        file.insert(file.end(), reinterpret_cast<const std::uint8_t*>(&h), reinterpret_cast<const std::uint8_t*>(&h) + 40);
        // The data is as long as the entry says, so the entry itself agrees with the file.
        file.resize(file.size() + 1024, 0x55);
        TMemoryStream s;
        s.WriteBuffer(file.data(), static_cast<std::int64_t>(file.size()));
        s.SetPosition(0);
        TIcon icon;
        icon.LoadFromStream(good.get());
        EXPECT_THROW(icon.LoadFromStream(&s), EInvalidGraphic) << c.name;
        EXPECT_EQ(icon.Width(), 32) << c.name;
        // Set back for the next case, which loads the same good icon first.
        good->SetPosition(0);
    }
}

}  // namespace
