/*
 * Checks bitmaps, object lifetimes, device context state, clipping and device contexts bound to a
 * given surface. The tests mostly draw through ordinary GDI calls and then read the result from
 * pixel memory, by way of Canvas32 or gdi::GetSurfacePixels, so that a drawing call is not judged
 * by GDI's own reading alone. Memory pixels are 32 bits with alpha on top and then red, green and
 * blue, whereas a COLORREF has red lowest; RGB(1, 2, 3) is thus 0x00010203 in memory. The tests
 * share no state: each creates the objects it draws with.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/win/Gdi.h"
#include "platform/win/GdiDevice.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

TEST(GdiBitmaps, NewBitmapsAreWhiteWithAlphaZero) {
    HBITMAP bmp = CreateCompatibleBitmap(nullptr, 3, 2);
    gdi::SurfacePixels px;
    ASSERT_TRUE(gdi::GetSurfacePixels(bmp, &px));
    EXPECT_EQ(px.bitsPerPixel, 32);
    // Rows are reached through the stride, not the width, as a surface may pad its rows.
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(reinterpret_cast<std::uint32_t*>(px.bits + y * px.stride)[x], 0x00FFFFFFu);
    BITMAP bm;
    ASSERT_EQ(GetObject(bmp, sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 3);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // 3 pixels of 4 bytes each.
    EXPECT_EQ(bm.bmWidthBytes, 12);
    // This kind of bitmap does not reveal its memory through GetObject; a DIB section, tested
    // below, does.
    EXPECT_EQ(bm.bmBits, nullptr);
    DeleteObject(bmp);
}

TEST(GdiBitmaps, DibSectionRowsFollowTheRequestedDirection) {
    for (int direction : {1, -1}) {
        BITMAPINFO bi{};
        bi.bmiHeader.biWidth = 2;
        // A positive height stores the bottom row first, a negative one the top row first.
        bi.bmiHeader.biHeight = 3 * direction;
        bi.bmiHeader.biBitCount = 32;
        void* bits = nullptr;
        HBITMAP bmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        ASSERT_NE(bits, nullptr);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(dc, bmp);
        SetPixel(dc, 1, 0, RGB(1, 2, 3));  // the top row
        auto* p = static_cast<std::uint32_t*>(bits);
        // The top row of three is the last in memory (row 2) when stored bottom-up, so the pixel
        // at x = 1 is element 2 * 2 + 1 = 5; stored top-down it is element 1.
        const int memoryRow = direction < 0 ? 0 : 2;
        EXPECT_EQ(p[memoryRow * 2 + 1], 0x00010203u) << direction;
        DIBSECTION ds;
        ASSERT_EQ(GetObject(bmp, sizeof(ds), &ds), static_cast<int>(sizeof(DIBSECTION)));
        EXPECT_EQ(ds.dsBm.bmBits, bits);
        EXPECT_EQ(ds.dsBmih.biHeight, 3 * direction);
        // The bitmap is taken out of the context before either is deleted, since a selected bitmap
        // cannot be relied on to be deleted.
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
}

TEST(GdiBitmaps, MonochromeMaskFromWordAlignedBits) {
    // 10 pixels wide: two bytes per row, rows padded to 16 bits.
    const std::uint8_t bits[] = {0b10100000, 0b01000000, 0xFF, 0xC0};
    HBITMAP mask = CreateBitmap(10, 2, 1, 1, bits);
    BITMAP bm;
    GetObject(mask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidthBytes, 2);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, mask);
    // A set bit reads as white and a clear one as black. The leftmost pixel is the highest bit of
    // a byte, so pixels 8 and 9 are the top two bits of the row's second byte.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 0), RGB(255, 255, 255));
    EXPECT_EQ(GetPixel(dc, 8, 0), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(dc, 9, 1), RGB(255, 255, 255));
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(mask);
}

TEST(GdiObjects, SelectReturnsPreviousAndStockObjectsSurviveDeletion) {
    Canvas32 c(4, 4);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(c.dc(), red);
    // A new context starts with the white stock brush, and each selection returns the object it
    // replaced.
    EXPECT_EQ(old, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(SelectObject(c.dc(), old), red);
    // Deleting a stock object reports success but does nothing, so callers need not tell stock
    // objects from their own.
    EXPECT_TRUE(DeleteObject(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(GetObjectType(GetStockObject(BLACK_BRUSH)), static_cast<DWORD>(OBJ_BRUSH));
    EXPECT_TRUE(DeleteObject(red));
    EXPECT_FALSE(DeleteObject(red));  // stale handle
    EXPECT_EQ(GetObjectType(red), 0u);
    LOGBRUSH lb;
    EXPECT_EQ(GetObject(GetStockObject(NULL_BRUSH), sizeof(lb), &lb), static_cast<int>(sizeof(lb)));
    EXPECT_EQ(lb.lbStyle, BS_NULL);
}

TEST(GdiObjects, ObjectDeletedWhileSelectedStaysUsable) {
    Canvas32 c(4, 4);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(c.dc(), blue);
    // The context still uses the brush after this, so deletion must not take away what a selection
    // depends on.
    DeleteObject(blue);
    RECT r{0, 0, 2, 2};
    // Reaches one pixel past the 4 x 4 canvas on every side, so the outline falls outside and only
    // the brush shows.
    Rectangle(c.dc(), -1, -1, 5, 5);
    EXPECT_EQ(c.at(1, 1), 0x000000FFu);
    (void)r;
}

TEST(GdiFill, FillRectWritesBrushColourWithAlphaZeroAndIsHalfOpen) {
    Canvas32 c(6, 4);
    // Filled with alpha 0xFF first, so that the zero alpha expected below can only come from
    // FillRect.
    c.fill(0xFF123456);
    HBRUSH b = CreateSolidBrush(RGB(0x11, 0x22, 0x33));
    // The right and bottom edges are excluded: columns 1 to 3 and rows 1 to 2 are painted.
    RECT r{1, 1, 4, 3};
    FillRect(c.dc(), &r, b);
    EXPECT_EQ(c.mask(0x00112233),
              "......\n"
              ".###..\n"
              ".###..\n"
              "......\n");
    DeleteObject(b);
}

TEST(GdiFill, SystemColourIndexPlusOneStandsForABrush) {
    Canvas32 c(2, 2);
    RECT r{0, 0, 2, 2};
    // The one added keeps colour index 0 apart from a null handle.
    FillRect(c.dc(), &r, reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(15 + 1)));  // button face
    EXPECT_EQ(c.at(1, 1), 0x00D4D0C8u);
}

TEST(GdiPixels, SetPixelWritesAlphaZeroAndOutsideIsInvalid) {
    Canvas32 c(3, 3);
    c.fill(0xFF000000);
    EXPECT_EQ(SetPixel(c.dc(), 1, 1, RGB(10, 20, 30)), RGB(10, 20, 30));
    // 10, 20 and 30 are 0A, 14 and 1E, and the alpha of the earlier fill is cleared.
    EXPECT_EQ(c.at(1, 1), 0x000A141Eu);
    EXPECT_EQ(GetPixel(c.dc(), 1, 1), RGB(10, 20, 30));
    EXPECT_EQ(GetPixel(c.dc(), 3, 0), CLR_INVALID);
    EXPECT_EQ(GetPixel(c.dc(), -1, 0), CLR_INVALID);
    EXPECT_EQ(SetPixel(c.dc(), 0, 3, 0), CLR_INVALID);
}

TEST(GdiState, SaveAndRestoreBringBackObjectsColoursOriginsAndClip) {
    Canvas32 c(10, 10);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(255, 0, 0));
    const int level = SaveDC(c.dc());
    EXPECT_EQ(level, 1);
    SelectObject(c.dc(), pen);
    SetTextColor(c.dc(), RGB(1, 2, 3));
    SetViewportOrgEx(c.dc(), 3, 4, nullptr);
    IntersectClipRect(c.dc(), 0, 0, 2, 2);
    EXPECT_EQ(SaveDC(c.dc()), 2);
    SetBkMode(c.dc(), TRANSPARENT);
    // A negative level counts back from the latest save, so this undoes only what followed the
    // second SaveDC. The text colour set before it stays.
    EXPECT_TRUE(RestoreDC(c.dc(), -1));
    EXPECT_EQ(GetBkMode(c.dc()), OPAQUE);
    EXPECT_EQ(GetTextColor(c.dc()), RGB(1, 2, 3));
    // A positive level names the save itself. Restoring it also discards that save, which is why
    // asking for level 1 again fails below.
    EXPECT_TRUE(RestoreDC(c.dc(), level));
    EXPECT_EQ(GetCurrentObject(c.dc(), OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(GetTextColor(c.dc()), RGB(0, 0, 0));
    POINT org;
    GetViewportOrgEx(c.dc(), &org);
    EXPECT_EQ(org, POINT(0, 0));
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc(), &box), SIMPLEREGION);
    EXPECT_EQ(box, RECT(0, 0, 10, 10));
    EXPECT_FALSE(RestoreDC(c.dc(), 1));  // nothing saved any more
    DeleteObject(pen);
}

TEST(GdiState, ViewportAndWindowOriginsShiftDrawingAndClipBox) {
    Canvas32 c(10, 10);
    SetViewportOrgEx(c.dc(), 5, 2, nullptr);
    SetWindowOrgEx(c.dc(), 1, 1, nullptr);
    SetPixel(c.dc(), 1, 1, RGB(255, 0, 0));
    // A device position is the logical one minus the window origin plus the viewport origin: 1 - 1
    // + 5 = 5 and 1 - 1 + 2 = 2.
    EXPECT_EQ(c.at(5, 2), 0x00FF0000u);
    RECT box;
    GetClipBox(c.dc(), &box);
    // The clip box is in logical units, so the mapping runs backwards: 0 - 5 + 1 = -4 and 10 - 5 +
    // 1 = 6 across, 0 - 2 + 1 = -1 and 10 - 2 + 1 = 9 down.
    EXPECT_EQ(box, RECT(-4, -1, 6, 9));
    POINT prev;
    OffsetViewportOrgEx(c.dc(), -5, -2, &prev);
    EXPECT_EQ(prev, POINT(5, 2));
    POINT p{1, 1};
    LPtoDP(c.dc(), &p, 1);
    EXPECT_EQ(p, POINT(0, 0));
}

TEST(GdiClip, ClipOperationsReportRegionKinds) {
    Canvas32 c(20, 20);
    RECT box;
    // 0 means that no clip region has been set, which is not the same as an empty one.
    EXPECT_EQ(GetClipRgn(c.dc(), CreateRectRgn(0, 0, 0, 0)), 0);
    EXPECT_EQ(IntersectClipRect(c.dc(), 2, 2, 12, 12), SIMPLEREGION);
    EXPECT_EQ(ExcludeClipRect(c.dc(), 4, 4, 6, 6), COMPLEXREGION);
    EXPECT_EQ(GetClipBox(c.dc(), &box), COMPLEXREGION);
    // The box only bounds the region, so the hole does not change it.
    EXPECT_EQ(box, RECT(2, 2, 12, 12));
    EXPECT_FALSE(PtVisible(c.dc(), 4, 4));
    EXPECT_TRUE(PtVisible(c.dc(), 6, 6));
    RECT inHole{4, 4, 6, 6}, overlapping{5, 5, 7, 7};
    EXPECT_FALSE(RectVisible(c.dc(), &inHole));
    // One visible pixel is enough: this rectangle reaches column and row 6, just past the hole.
    EXPECT_TRUE(RectVisible(c.dc(), &overlapping));
    HRGN got = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(GetClipRgn(c.dc(), got), 1);
    EXPECT_FALSE(PtInRegion(got, 5, 5));
    EXPECT_TRUE(PtInRegion(got, 2, 2));
    // Nothing is left of two rectangles that do not meet, and an empty clip hides everything until
    // it is removed.
    EXPECT_EQ(IntersectClipRect(c.dc(), 30, 30, 40, 40), NULLREGION);
    EXPECT_EQ(GetClipBox(c.dc(), &box), NULLREGION);
    EXPECT_EQ(SelectClipRgn(c.dc(), nullptr), SIMPLEREGION);
    GetClipBox(c.dc(), &box);
    EXPECT_EQ(box, RECT(0, 0, 20, 20));
    DeleteObject(got);
}

TEST(GdiClip, SelectedClipRegionIsInDeviceUnitsAndCopied) {
    Canvas32 c(10, 10);
    HRGN rgn = CreateRectRgn(0, 0, 4, 4);
    SelectClipRgn(c.dc(), rgn);
    OffsetRgn(rgn, 5, 5);  // the DC keeps its own copy
    // Moving the origin later does not move the clip, which was given in device units: the fill
    // still covers 4 * 4 = 16 pixels.
    SetViewportOrgEx(c.dc(), 2, 2, nullptr);
    RECT r{-10, -10, 10, 10};
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 0));
    FillRect(c.dc(), &r, b);
    EXPECT_EQ(c.count(0x00000000), 16);
    EXPECT_EQ(c.at(3, 3), 0u);
    DeleteObject(b);
    DeleteObject(rgn);
}

TEST(GdiDevice, DeviceDcCombinesOriginSystemRegionAndApplicationClip) {
    HBITMAP store = CreateCompatibleBitmap(nullptr, 20, 20);
    HRGN visible = CreateRectRgn(5, 5, 15, 15);
    int owner = 0;
    // The origin is where the context's (0, 0) lies in the store, and the region is in the store's
    // coordinates. Less the origin, (5, 5) - (15, 15) becomes the clip box (1, 1) - (11, 11).
    HDC dc = gdi::CreateDeviceDC(store, {4, 4}, visible, &owner);
    ASSERT_NE(dc, nullptr);
    EXPECT_TRUE(gdi::IsDeviceDC(dc));
    EXPECT_EQ(gdi::GetDeviceDCOwner(dc), &owner);
    // The context is bound to its store, so selecting another bitmap is refused.
    EXPECT_EQ(SelectObject(dc, CreateCompatibleBitmap(nullptr, 2, 2)), nullptr);
    RECT box;
    EXPECT_EQ(GetClipBox(dc, &box), SIMPLEREGION);
    EXPECT_EQ(box, RECT(1, 1, 11, 11));
    IntersectClipRect(dc, 0, 0, 3, 3);
    GetClipBox(dc, &box);
    EXPECT_EQ(box, RECT(1, 1, 3, 3));
    HBRUSH black = CreateSolidBrush(0);
    RECT all{-50, -50, 50, 50};
    FillRect(dc, &all, black);
    gdi::SurfacePixels px;
    gdi::GetSurfacePixels(store, &px);
    int painted = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x)
            if (reinterpret_cast<std::uint32_t*>(px.bits + y * px.stride)[x] == 0) {
                ++painted;
                // The clip (1, 1) - (3, 3) plus the origin of 4 is (5, 5) - (7, 7) in the store,
                // four pixels in all.
                EXPECT_TRUE(x >= 5 && x < 7 && y >= 5 && y < 7) << x << "," << y;
            }
    EXPECT_EQ(painted, 4);
    // Moving the window: the new origin and visible region apply to the same DC.
    HRGN moved = CreateRectRgn(0, 0, 20, 20);
    gdi::SetDeviceDCOrigin(dc, {0, 0});
    gdi::SetDeviceDCSystemRegion(dc, moved);
    GetClipBox(dc, &box);
    // The application's clip moved with the origin; held in store coordinates it would now begin
    // at (4, 4).
    EXPECT_EQ(box, RECT(0, 0, 3, 3));
    // Drops the application's clip, but keeps the origin and the system region, so the whole store
    // is visible again.
    gdi::ResetDeviceDC(dc);
    GetClipBox(dc, &box);
    EXPECT_EQ(box, RECT(0, 0, 20, 20));
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    // Kept before px is filled again: the generation must grow with drawing, so that a reader can
    // tell that the pixels changed.
    const auto before = px.generation;
    SetPixel(dc, 0, 0, 0);
    gdi::GetSurfacePixels(store, &px);
    EXPECT_GT(px.generation, before);
    EXPECT_EQ(gdi::GetDCSurface(dc), store);
    DeleteDC(dc);
    DeleteObject(black);
    DeleteObject(visible);
    DeleteObject(moved);
    DeleteObject(store);
}

TEST(GdiDevice, DrawingOnAStaleDcFailsQuietly) {
    HDC dc = CreateCompatibleDC(nullptr);
    DeleteDC(dc);
    RECT r{0, 0, 1, 1};
    // Each call on the deleted handle returns its own failure value; for SaveDC that is 0, since
    // levels start at 1.
    EXPECT_EQ(FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH))), 0);
    EXPECT_EQ(GetPixel(dc, 0, 0), CLR_INVALID);
    EXPECT_EQ(SaveDC(dc), 0);
}

}  // namespace
