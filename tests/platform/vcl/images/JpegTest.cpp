// JPEG pictures: files written by libjpeg itself are decoded, pictures made from bitmaps are
// compressed and read back, and the decoding settings change what is decoded.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/vcl/Jpeg.h"
#include "tests/platform/vcl/images/ImagesTestSupport.h"

// After the platform headers: libjpeg defines TRUE and FALSE as macros.
#include <jpeglib.h>

namespace {

// Left half red, right half blue (all light grey when `plain`), written by libjpeg directly
// (arithmetic-coded and progressive when asked).
std::vector<std::uint8_t> WriteTwoColourJpeg(int width, int height, int quality, bool arithmetic = false,
                                             bool progressive = false, bool plain = false) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    info.arith_code = arithmetic ? TRUE : FALSE;
    if (progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> row(static_cast<std::size_t>(width) * 3);
    for (int x = 0; x < width; ++x) {
        const bool left = x < width / 2;
        row[3 * x] = plain ? 200 : left ? 255 : 0;
        row[3 * x + 1] = plain ? 200 : 0;
        row[3 * x + 2] = plain ? 200 : left ? 0 : 255;
    }
    while (info.next_scanline < info.image_height) {
        JSAMPROW p = row.data();
        jpeg_write_scanlines(&info, &p, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<std::uint8_t> data(buffer, buffer + size);
    std::free(buffer);
    return data;
}

// Width and height as libjpeg reads them from the data.
std::pair<int, int> LibjpegSize(const std::vector<std::uint8_t>& data) {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data.data(), static_cast<unsigned long>(data.size()));
    jpeg_read_header(&info, TRUE);
    const std::pair<int, int> size(static_cast<int>(info.image_width), static_cast<int>(info.image_height));
    jpeg_destroy_decompress(&info);
    return size;
}

std::unique_ptr<TJPEGImage> LoadJpeg(const std::vector<std::uint8_t>& data) {
    TMemoryStream stream;
    stream.WriteBuffer(data.data(), static_cast<std::int32_t>(data.size()));
    stream.SetPosition(0);
    auto jpeg = std::make_unique<TJPEGImage>();
    jpeg->LoadFromStream(&stream);
    return jpeg;
}

std::vector<std::uint8_t> Saved(TJPEGImage& jpeg) {
    TMemoryStream stream;
    jpeg.SaveToStream(&stream);
    const auto* p = static_cast<const std::uint8_t*>(stream.Memory());
    return std::vector<std::uint8_t>(p, p + stream.Size());
}

// The pixel of a 24-bit or 32-bit bitmap as 0xRRGGBB.
std::uint32_t RgbAt(TBitmap& bitmap, int x, int y) {
    const auto* row = static_cast<const std::uint8_t*>(bitmap.ScanLine(y));
    const int step = bitmap.PixelFormat() == pf24bit ? 3 : 4;  // the device format is 32 bits
    const std::uint8_t* p = row + x * step;
    return (static_cast<std::uint32_t>(p[2]) << 16) | (p[1] << 8) | p[0];
}

void ExpectNear(std::uint32_t actual, std::uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 24; shift += 8) {
        const int a = static_cast<int>((actual >> shift) & 0xFF), e = static_cast<int>((expected >> shift) & 0xFF);
        EXPECT_NEAR(a, e, tolerance) << std::hex << "actual 0x" << actual << " expected 0x" << expected;
    }
}

TEST(JPEGImage, DecodesAFileWrittenByLibjpegWithinASmallTolerance) {
    const auto data = WriteTwoColourJpeg(32, 16, 95);
    auto jpeg = LoadJpeg(data);
    EXPECT_EQ(jpeg->Width(), 32);
    EXPECT_EQ(jpeg->Height(), 16);
    TBitmap* bitmap = jpeg->Bitmap();
    EXPECT_EQ(bitmap->PixelFormat(), pf24bit);
    ExpectNear(RgbAt(*bitmap, 4, 8), 0xFF0000, 8);
    ExpectNear(RgbAt(*bitmap, 27, 3), 0x0000FF, 8);
    EXPECT_EQ(Saved(*jpeg), data) << "loaded data are saved as they were read";
}

TEST(JPEGImage, BitmapRoundTripsThroughCompression) {
    std::unique_ptr<TBitmap> source(NewBitmap32(40, 24, 0));
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 40; ++x) SetPixel32(*source, x, y, (static_cast<std::uint32_t>(x * 6) << 16) | (y * 10 << 8) | 0x60);
    TJPEGImage jpeg;
    jpeg.Assign(source.get());
    jpeg.SetCompressionQuality(92);
    const auto data = Saved(jpeg);
    EXPECT_EQ(LibjpegSize(data), std::make_pair(40, 24));

    auto back = LoadJpeg(data);
    TBitmap* decoded = back->Bitmap();
    for (const auto& [x, y] : {std::pair{0, 0}, {20, 12}, {39, 23}, {10, 20}})
        ExpectNear(RgbAt(*decoded, x, y), Pixel32(*source, x, y) & 0xFFFFFF, 10);

    TJPEGImage rough;
    rough.Assign(source.get());
    rough.SetCompressionQuality(10);
    EXPECT_LT(Saved(rough).size(), data.size());

    TBitmap copy;
    copy.Assign(back.get());
    EXPECT_EQ(copy.Width(), 40);
    ExpectNear(RgbAt(copy, 20, 12), Pixel32(*source, 20, 12) & 0xFFFFFF, 10);
}

TEST(JPEGImage, ScaleGrayscaleAndPixelFormatDecodeAgain) {
    auto jpeg = LoadJpeg(WriteTwoColourJpeg(32, 16, 95));
    jpeg->SetScale(jsHalf);
    EXPECT_EQ(jpeg->Width(), 16);
    EXPECT_EQ(jpeg->Bitmap()->Height(), 8);
    jpeg->SetScale(jsEighth);
    EXPECT_EQ(jpeg->Bitmap()->Width(), 4);
    jpeg->SetScale(jsFullSize);

    jpeg->SetGrayscale(true);
    TBitmap* grey = jpeg->Bitmap();
    EXPECT_EQ(grey->PixelFormat(), pf8bit);
    EXPECT_NEAR(static_cast<const std::uint8_t*>(grey->ScanLine(8))[4], 76, 6) << "luminance of red";
    jpeg->SetGrayscale(false);

    jpeg->SetPixelFormat(jf8Bit);
    jpeg->SetPerformance(jpBestSpeed);
    TBitmap* indexed = jpeg->Bitmap();
    EXPECT_EQ(indexed->PixelFormat(), pf8bit);
    ExpectNear(static_cast<std::uint32_t>(ColorToRGB(indexed->Canvas()->Pixel(4, 8))), 0x0000FF /* TColor red */, 16);
}

TEST(JPEGImage, DataThatAreNotJpegRaise) {
    TJPEGImage jpeg;
    TStringStream notJpeg("GIF89a, not what we read");
    EXPECT_THROW(jpeg.LoadFromStream(&notJpeg), EJPEG);
    TMemoryStream empty;
    EXPECT_THROW(jpeg.LoadFromStream(&empty), EInvalidGraphic);
    EXPECT_TRUE(jpeg.Empty());

    auto truncated = WriteTwoColourJpeg(32, 16, 95);
    truncated.resize(20);
    EXPECT_THROW(LoadJpeg(truncated), EJPEG);
}

// Every 8 x 8 block of a complete file costs at least one bit, so a file holds at most 512 pixels
// per byte; a picture whose header claims more is read and measured, but decoding it raises
// before any memory is taken for its pixels.
TEST(JPEGImage, APictureClaimingMorePixelsThanItsDataCanHoldIsNotDecoded) {
    const auto file = WriteTwoColourJpeg(64, 32, 90);
    ASSERT_LT(file.size(), 4096u);
    // The baseline frame header that libjpeg writes after its JFIF marker and two quantisation
    // tables: height and width 5 and 7 bytes after the marker.
    auto withSize = [&](int width, int height) {
        auto changed = file;
        const std::size_t frame = 2 + 18 + 2 * 69;
        EXPECT_EQ(changed[frame], 0xFF);
        EXPECT_EQ(changed[frame + 1], 0xC0);
        changed[frame + 5] = static_cast<std::uint8_t>(height >> 8);
        changed[frame + 6] = static_cast<std::uint8_t>(height);
        changed[frame + 7] = static_cast<std::uint8_t>(width >> 8);
        changed[frame + 8] = static_cast<std::uint8_t>(width);
        return changed;
    };
    const auto huge = withSize(60000, 60000);
    ASSERT_EQ(LibjpegSize(huge), std::make_pair(60000, 60000));
    const auto jpeg = LoadJpeg(huge);
    EXPECT_EQ(jpeg->Width(), 60000);
    EXPECT_THROW(jpeg->DIBNeeded(), EJPEG);
    // The largest size the file's bytes allow still decodes, cut short as a truncated file is.
    const int side = static_cast<int>(std::sqrt(512.0 * static_cast<double>(file.size())));
    EXPECT_EQ(LoadJpeg(withSize(side, side))->Bitmap()->Width(), side);
}

// Arithmetic coding spends far less than a bit on a plain block, so libjpeg's own files pass
// 512 pixels per byte; they decode up to 2048 x 2048 pixels, and a larger one is refused before
// the decoder takes time and memory for its size.
TEST(JPEGImage, ArithmeticCodedPicturesDecodeUpToTheirBudget) {
    struct Case {
        int side;
        bool progressive;
        bool decoded;
    };
    for (const Case c : {Case{1024, false, true}, Case{2048, true, true}, Case{4096, true, false}, Case{4096, false, false}}) {
        const auto file = WriteTwoColourJpeg(c.side, c.side, 90, true, c.progressive, true);
        ASSERT_GT(static_cast<double>(c.side) * c.side / static_cast<double>(file.size()), 512.0) << c.side;
        const auto jpeg = LoadJpeg(file);
        EXPECT_EQ(jpeg->Width(), c.side);
        if (!c.decoded) {
            try {
                jpeg->DIBNeeded();
                ADD_FAILURE() << c.side << " decoded";
            } catch (const EJPEG& error) {
                EXPECT_EQ(error.Message(), "JPEG error: Image is larger than its data can hold") << c.side;
            }
            continue;
        }
        TBitmap* bitmap = jpeg->Bitmap();
        ExpectNear(RgbAt(*bitmap, c.side / 4, c.side / 2), 0xC8C8C8, 4);
        ExpectNear(RgbAt(*bitmap, c.side - 1, c.side - 1), 0xC8C8C8, 4);
    }
}

TEST(JPEGImage, PicturesLoadJpegFilesByExtension) {
    const auto data = WriteTwoColourJpeg(16, 8, 90);
    const String path = "picture-test.JPG";
    {
        TMemoryStream stream;
        stream.WriteBuffer(data.data(), static_cast<std::int32_t>(data.size()));
        stream.SaveToFile(path);
    }
    TPicture picture;
    picture.LoadFromFile(path);
    std::remove(path.c_str());
    ASSERT_NE(dynamic_cast<TJPEGImage*>(picture.Graphic()), nullptr);
    EXPECT_EQ(picture.Width(), 16);
    EXPECT_EQ(TPicture::FileFormatClass("jpeg"), TPicture::FileFormatClass("jpg"));

    std::unique_ptr<TBitmap> target(NewBitmap32(16, 8, 0));
    target->Canvas()->Draw(0, 0, picture.Graphic());
    ExpectNear(Pixel32(*target, 2, 4) & 0xFFFFFF, 0xFF0000, 10);
}

}  // namespace
