// Images of an image list copied into a bitmap, and pictures read from JPEG or BMP files.

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ImgList.h"
#include "skin/graphics/vGraphUtils.h"

namespace {

// CopyImage: the list's size, its background (magenta for none) where the image is clear.
TEST(CopyImageTest, TheImageOverTheListsBackground) {
    TImageList list{nullptr};
    list.SetWidth(4);
    list.SetHeight(3);
    TBitmap image;
    image.SetPixelFormat(pf32bit);
    image.SetSize(4, 3);
    image.Canvas()->Brush()->SetColor(clBlue);
    image.Canvas()->FillRect(TRect{0, 0, 4, 3});
    TBitmap mask;
    mask.SetPixelFormat(pf32bit);
    mask.SetSize(4, 3);
    mask.Canvas()->Brush()->SetColor(clBlack);
    mask.Canvas()->FillRect(TRect{0, 0, 4, 3});
    mask.Canvas()->SetPixel(0, 0, clWhite);  // transparent
    ASSERT_EQ(list.Add(&image, &mask), 0);
    TBitmap out;
    out.SetPixelFormat(pf32bit);
    CopyImage(&out, &list, 0);
    EXPECT_EQ(out.Width(), 4);
    EXPECT_EQ(out.Height(), 3);
    EXPECT_EQ(out.Canvas()->Pixel(0, 0), static_cast<TColor>(0xFF00FF));
    EXPECT_EQ(out.Canvas()->Pixel(2, 1), clBlue);
}

TEST(LoadJpegOrBmpTest, AMissingFileEmptiesThePictureAndBitmapsBecome32BitGrey) {
    TPicture picture;
    picture.Bitmap()->SetSize(3, 3);
    EXPECT_FALSE(LoadJpegOrBmp(&picture, "/nonexistent/picture.bmp", false));
    EXPECT_EQ(picture.Graphic(), nullptr);
    // A red bitmap on disk, read back greyed.
    TBitmap red;
    red.SetPixelFormat(pf24bit);
    red.SetSize(2, 2);
    red.Canvas()->Brush()->SetColor(clRed);
    red.Canvas()->FillRect(TRect{0, 0, 2, 2});
    const String file = String(std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp") + "/loadjpegorbmp-test.bmp";
    red.SaveToFile(file);
    EXPECT_FALSE(LoadJpegOrBmp(&picture, file, true));
    ASSERT_NE(picture.Graphic(), nullptr);
    EXPECT_EQ(picture.Bitmap()->PixelFormat(), pf32bit);
    const TColor grey = picture.Bitmap()->Canvas()->Pixel(1, 1);
    EXPECT_EQ(grey & 0xFF, (grey >> 8) & 0xFF);
    EXPECT_EQ(grey & 0xFF, (grey >> 16) & 0xFF);
    DeleteFile(file);
}

}  // namespace
