// Bitmaps and icons made from the program's resources and the system's icons; copies of images.
#include <gtest/gtest.h>

#include "platform/win/Resources.h"

namespace {

// Copies a bitmap's pixels into memory as 32-bit values, so a test can look at single ones
// whatever the bitmap's own layout. It does not take over the handle; the caller still deletes the
// bitmap.
struct Pixels {
    explicit Pixels(HBITMAP bitmap) {
        BITMAP info;
        GetObject(bitmap, sizeof info, &info);
        width = info.bmWidth;
        height = info.bmHeight;
        BITMAPINFO request;
        request.bmiHeader.biWidth = width;
        // A negative height asks for the rows from the top down, so that at(0, 0) is the top left
        // corner.
        request.bmiHeader.biHeight = -height;
        request.bmiHeader.biBitCount = 32;
        // Rows of 32-bit pixels need no padding, so width times height is enough: 45 by 45 gives
        // 2025 values.
        data.resize(static_cast<std::size_t>(width) * height);
        HDC dc = CreateCompatibleDC(nullptr);
        GetDIBits(dc, bitmap, 0, static_cast<UINT>(height), data.data(), &request, DIB_RGB_COLORS);
        DeleteDC(dc);
    }
    // Row first, then column: at(22, 30) in a bitmap 45 wide reads element 30 * 45 + 22 = 1372.
    // Coordinates are not checked.
    std::uint32_t at(int x, int y) const { return data[static_cast<std::size_t>(y) * width + x]; }
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> data;
};

TEST(ResourceImages, LogoIsA45By45BitmapWithTransparentCornersAndOpaqueMiddle) {
    HBITMAP logo = LoadBitmap(HInstance, "QuaymorLogo");
    ASSERT_NE(logo, nullptr);
    BITMAP info;
    GetObject(logo, sizeof info, &info);
    EXPECT_EQ(info.bmBitsPixel, 32);
    const Pixels px(logo);
    EXPECT_EQ(px.width, 45);
    EXPECT_EQ(px.height, 45);
    EXPECT_EQ(px.at(0, 0) >> 24, 0u);
    EXPECT_EQ(px.at(44, 44) >> 24, 0u);
    EXPECT_EQ(px.at(22, 30) >> 24, 255u);
    DeleteObject(logo);
    EXPECT_EQ(LoadBitmap(HInstance, "NoSuchBitmap"), nullptr);
}

TEST(ResourceImages, ProgramIconLoadsAtTheSystemSizeOrAsAsked) {
    HICON icon = LoadIcon(HInstance, "MAINICON");
    ASSERT_NE(icon, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(icon, &info));
    const Pixels colour(info.hbmColor);
    // LoadIcon takes no size, so the system's icon width is expected; LoadImage below is asked for
    // 16.
    EXPECT_EQ(colour.width, GetSystemMetrics(SM_CXICON));
    EXPECT_EQ(colour.at(0, 0) >> 24, 0u);
    EXPECT_EQ(colour.at(colour.width / 2, colour.height / 2) >> 24, 255u);
    // GetIconInfo creates both bitmaps for the caller, so they are deleted separately from the
    // icon.
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(icon);

    HICON small = static_cast<HICON>(LoadImage(HInstance, "MainIcon", IMAGE_ICON, 16, 16, LR_DEFAULTCOLOR));
    ASSERT_NE(small, nullptr);
    ASSERT_TRUE(GetIconInfo(small, &info));
    EXPECT_EQ(Pixels(info.hbmColor).width, 16);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(small);
}

TEST(ResourceImages, SystemApplicationIconIsSharedAndDrawable) {
    HICON icon = LoadIcon(nullptr, IDI_APPLICATION);
    ASSERT_NE(icon, nullptr);
    // A second load gives the same handle. The icon is shared, so this test never destroys it.
    EXPECT_EQ(LoadIcon(nullptr, IDI_APPLICATION), icon);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(100)), nullptr);

    BITMAPINFO bi;
    bi.bmiHeader.biWidth = 40;
    bi.bmiHeader.biHeight = -40;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP target = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, target);
    // A white ground makes any pixel the icon paints stand out.
    PatBlt(dc, 0, 0, 40, 40, WHITENESS);
    // Zero width and height without DI_DEFAULTSIZE draw the icon at its own size.
    EXPECT_TRUE(DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    // The bitmap must be out of the device context before GetDIBits reads it below.
    SelectObject(dc, old);
    DeleteDC(dc);
    const Pixels px(target);
    // The mask drops the alpha byte, so just the colour is compared.
    EXPECT_EQ(px.at(0, 0) & 0xFFFFFF, 0xFFFFFFu) << "outside the icon's shape";
    EXPECT_NE(px.at(16, 20) & 0xFFFFFF, 0xFFFFFFu) << "inside it";
    DeleteObject(target);
}

TEST(ResourceImages, CopyImageStretchesAndCanDeleteTheOriginal) {
    HBITMAP logo = LoadBitmap(HInstance, "QUAYMORLOGO");
    // Size 0 by 0 keeps the original's size, so LR_COPYRETURNORG hands back the original itself.
    // There is still one bitmap to delete, not two.
    HBITMAP same = static_cast<HBITMAP>(static_cast<HGDIOBJ>(CopyImage(logo, IMAGE_BITMAP, 0, 0, LR_COPYRETURNORG)));
    EXPECT_EQ(same, logo);
    HBITMAP big = static_cast<HBITMAP>(static_cast<HGDIOBJ>(CopyImage(logo, IMAGE_BITMAP, 90, 90, LR_COPYDELETEORG)));
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(GetObjectType(logo), 0u) << "the original was deleted";
    const Pixels px(big);
    EXPECT_EQ(px.width, 90);
    EXPECT_EQ(px.at(0, 0) >> 24, 0u);
    // Both sides are doubled, so the opaque pixel at (22, 30) of the logo lies at (44, 60).
    EXPECT_EQ(px.at(44, 60) >> 24, 255u);
    DeleteObject(big);

    HICON icon = LoadIcon(HInstance, "MAINICON");
    HICON copy = static_cast<HICON>(CopyImage(icon, IMAGE_ICON, 24, 24, 0));
    ASSERT_NE(copy, nullptr);
    ICONINFO info;
    ASSERT_TRUE(GetIconInfo(copy, &info));
    EXPECT_EQ(Pixels(info.hbmColor).width, 24);
    DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    DestroyIcon(copy);
    DestroyIcon(icon);
}

}  // namespace
