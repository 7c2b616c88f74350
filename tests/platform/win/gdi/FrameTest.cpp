/*
 * Draws edges, frame controls and icons into small in-memory canvases and compares single pixels
 * or colour counts with what they should be. Most expected colours are read from GetSysColor while
 * the test runs and turned by px into the canvas's pixel layout. Where the shape of a symbol is
 * left open, a test asks just for a minimum number of pixels in its colour. Canvases release their
 * own handles, while icons, bitmaps and DCs made by hand are released by the test that made them.
 */
#include <gtest/gtest.h>

#include "platform/win/Gdi.h"
#include "platform/win/SysColors.h"
#include "tests/platform/win/gdi/GdiTestSupport.h"

namespace {

// A COLORREF keeps red in its low byte and a canvas pixel keeps blue there, so the outer two bytes
// change places: 0x00030201 becomes 0x00010203. The top byte comes out zero, so a match also
// requires a zero top byte in the canvas.
std::uint32_t px(int index) {
    const DWORD c = GetSysColor(index);
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

TEST(GdiEdges, ClassicEdgeColoursPerRing) {
    struct Case {
        UINT edge;
        int outerUpperLeft, outerLowerRight, innerUpperLeft, innerLowerRight;
    };
    // An edge is two one-pixel rings. Etched pairs the outer ring of sunken with the inner ring of
    // raised, and bump pairs them the other way round, so a changed colour usually touches two
    // rows.
    const Case cases[] = {
        {EDGE_RAISED, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW},
        {EDGE_SUNKEN, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
        {EDGE_ETCHED, COLOR_3DSHADOW, COLOR_3DHIGHLIGHT, COLOR_3DHIGHLIGHT, COLOR_3DSHADOW},
        {EDGE_BUMP, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT},
    };
    for (const auto& c : cases) {
        Canvas32 canvas(8, 8);
        RECT r{0, 0, 8, 8};
        ASSERT_TRUE(DrawEdge(canvas.dc(), &r, c.edge, BF_RECT | BF_ADJUST | BF_MIDDLE));
        // BF_ADJUST takes both rings off every side: 0 + 2 and 8 - 2.
        EXPECT_EQ(r, RECT(2, 2, 6, 6));
        EXPECT_EQ(canvas.at(0, 3), px(c.outerUpperLeft)) << c.edge;
        EXPECT_EQ(canvas.at(3, 0), px(c.outerUpperLeft)) << c.edge;
        EXPECT_EQ(canvas.at(7, 3), px(c.outerLowerRight)) << c.edge;
        EXPECT_EQ(canvas.at(7, 0), px(c.outerLowerRight)) << c.edge;  // the corner belongs to the lower right
        // Row 3 lies clear of the corners, so columns 0, 1, 6 and 7 each cross one straight side.
        EXPECT_EQ(canvas.at(1, 3), px(c.innerUpperLeft)) << c.edge;
        EXPECT_EQ(canvas.at(6, 3), px(c.innerLowerRight)) << c.edge;
        EXPECT_EQ(canvas.at(3, 3), px(COLOR_3DFACE)) << c.edge;
    }
}

TEST(GdiEdges, OnlyTheRequestedSides) {
    Canvas32 canvas(6, 6);
    RECT r{0, 0, 6, 6};
    DrawEdge(canvas.dc(), &r, BDR_SUNKENOUTER, BF_BOTTOM | BF_ADJUST);
    // Only the bottom was drawn, so only that side moves, by the single outer ring.
    EXPECT_EQ(r, RECT(0, 0, 6, 5));
    // Thirty untouched pixels plus the six of the line.
    EXPECT_EQ(canvas.count(px(COLOR_3DHIGHLIGHT)), 36);  // white lower line on a white canvas
    Canvas32 grey(6, 6);
    grey.fill(0);
    RECT g{0, 0, 6, 6};
    DrawEdge(grey.dc(), &g, BDR_SUNKENOUTER, BF_LEFT);
    // The left line covers five of the six rows, although no bottom line was asked for.
    EXPECT_EQ(grey.count(px(COLOR_3DSHADOW)), 5);
}

TEST(GdiFrameControls, CheckBoxAndRadioStates) {
    Canvas32 unchecked(13, 13), checked(13, 13), inactive(13, 13);
    RECT r{0, 0, 13, 13};
    DrawFrameControl(unchecked.dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK);
    DrawFrameControl(checked.dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED);
    DrawFrameControl(inactive.dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_CHECKED | DFCS_INACTIVE);
    // The mark is counted over the whole canvas, so these checks need the border colours to differ
    // from the window-text colour.
    EXPECT_EQ(unchecked.at(0, 0), px(COLOR_3DSHADOW));
    EXPECT_EQ(unchecked.at(6, 6), px(COLOR_WINDOW));
    EXPECT_GT(checked.count(px(COLOR_WINDOWTEXT)), 8);
    EXPECT_EQ(unchecked.count(px(COLOR_WINDOWTEXT)), 0);
    EXPECT_GT(inactive.count(px(COLOR_GRAYTEXT)), 8);
    // (6, 2) is inside the box but off the mark, so it shows the background behind it.
    EXPECT_EQ(inactive.at(6, 2), px(COLOR_3DFACE));
    Canvas32 third(13, 13);
    DrawFrameControl(third.dc(), &r, DFC_BUTTON, DFCS_BUTTONCHECK | DFCS_BUTTON3STATE | DFCS_CHECKED);
    // The third state has a mark too, but not in the window-text colour.
    EXPECT_EQ(third.count(px(COLOR_WINDOWTEXT)), 0);
    EXPECT_EQ(third.at(6, 2), px(COLOR_3DFACE));
    Canvas32 radio(12, 12);
    RECT rr{0, 0, 12, 12};
    DrawFrameControl(radio.dc(), &rr, DFC_BUTTON, DFCS_BUTTONRADIO | DFCS_CHECKED);
    EXPECT_EQ(radio.at(5, 5), px(COLOR_WINDOWTEXT));
    EXPECT_EQ(radio.at(0, 0), 0x00FFFFFFu);  // outside the circle
    EXPECT_EQ(radio.at(2, 1), px(COLOR_3DSHADOW));
}

TEST(GdiFrameControls, PushButtonCaptionAndScrollButtons) {
    Canvas32 up(16, 14), down(16, 14);
    RECT r{0, 0, 16, 14};
    DrawFrameControl(up.dc(), &r, DFC_BUTTON, DFCS_BUTTONPUSH);
    // DFCS_ADJUSTRECT writes to the rectangle it is given; the copy keeps r whole for the loop
    // below.
    RECT adj = r;
    DrawFrameControl(down.dc(), &adj, DFC_BUTTON, DFCS_BUTTONPUSH | DFCS_PUSHED | DFCS_ADJUSTRECT);
    EXPECT_EQ(adj, RECT(2, 2, 14, 12));
    EXPECT_EQ(up.at(15, 13), px(COLOR_3DDKSHADOW));
    EXPECT_EQ(down.at(0, 0), px(COLOR_3DSHADOW));
    // A pushed button has the same shadow colour at both opposite corners, unlike the raised one.
    EXPECT_EQ(down.at(15, 13), px(COLOR_3DSHADOW));
    for (UINT kind : {DFCS_CAPTIONCLOSE, DFCS_CAPTIONMIN, DFCS_CAPTIONMAX, DFCS_CAPTIONRESTORE, DFCS_CAPTIONHELP}) {
        Canvas32 c(16, 14);
        DrawFrameControl(c.dc(), &r, DFC_CAPTION, kind);
        EXPECT_GT(c.count(px(COLOR_BTNTEXT)), 3) << kind;
        Canvas32 grey(16, 14);
        DrawFrameControl(grey.dc(), &r, DFC_CAPTION, kind | DFCS_INACTIVE);
        EXPECT_EQ(grey.count(px(COLOR_BTNTEXT)), 0) << kind;
    }
    Canvas32 arrow(16, 16);
    RECT ar{0, 0, 16, 16};
    DrawFrameControl(arrow.dc(), &ar, DFC_SCROLL, DFCS_SCROLLUP);
    // The up arrow is wider at its bottom than at its top.
    int topRow = -1, bottomRow = -1;
    // Columns 0, 1, 14 and 15 are left out to avoid the button's sides. The test is for pixel
    // value 0, so the arrow has to be pure black and the scanned border rows must not be.
    for (int y = 0; y < 16; ++y)
        for (int x = 2; x < 14; ++x)
            if (arrow.at(x, y) == 0) {
                // The first hit fixes topRow, while bottomRow moves on with each later hit.
                if (topRow < 0) topRow = y;
                bottomRow = y;
            }
    // Without any black pixel topRow would still be -1 and the reads below would fall before the
    // bitmap.
    ASSERT_GE(topRow, 0);
    int topWidth = 0, bottomWidth = 0;
    for (int x = 2; x < 14; ++x) {
        topWidth += arrow.at(x, topRow) == 0;
        bottomWidth += arrow.at(x, bottomRow) == 0;
    }
    EXPECT_GT(bottomWidth, topWidth);
}

}  // namespace

namespace {

TEST(GdiIcons, MaskAndImageOrPerPixelAlpha) {
    // 2 x 1 icon: left pixel opaque red, right pixel transparent (mask 1, image black).
    const std::uint8_t maskBits[] = {0b01000000, 0};
    // The highest bit is the leftmost pixel, so 0b01000000 means 0 for the left pixel and 1 for
    // the right. Rows are padded to 16 bits, hence the second byte.
    HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
    HBITMAP color = CreateCompatibleBitmap(nullptr, 2, 1);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, color);
    SetPixel(mdc, 0, 0, RGB(255, 0, 0));
    SetPixel(mdc, 1, 0, RGB(0, 0, 0));
    ICONINFO info;
    info.hbmMask = mask;
    info.hbmColor = color;
    HICON icon = CreateIconIndirect(&info);
    ASSERT_NE(icon, nullptr);
    // Twice the icon's size both ways: the red pixel covers columns 0 and 1, the transparent one
    // columns 2 and 3.
    Canvas32 c(4, 2);
    c.fill(0x00336699);
    ASSERT_TRUE(DrawIconEx(c.dc(), 0, 0, icon, 4, 2, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(c.at(0, 0), 0x00FF0000u);
    EXPECT_EQ(c.at(1, 1), 0x00FF0000u);
    EXPECT_EQ(c.at(2, 0), 0x00336699u);
    ICONINFO back;
    ASSERT_TRUE(GetIconInfo(icon, &back));
    // GetIconInfo hands out new bitmaps, which the caller has to delete, as done below.
    EXPECT_NE(back.hbmMask, mask);
    BITMAP bm;
    GetObject(back.hbmColor, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 2);
    DeleteObject(back.hbmMask);
    DeleteObject(back.hbmColor);
    EXPECT_TRUE(DestroyIcon(icon));
    // A destroyed handle must be refused.
    EXPECT_FALSE(DrawIcon(c.dc(), 0, 0, icon));
    // The colour bitmap has to leave the DC before it can be deleted.
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(mask);
    DeleteObject(color);
}

TEST(GdiIcons, AlphaIconsBlendEachPixel) {
    BITMAPINFO bi{};
    bi.bmiHeader.biWidth = 1;
    bi.bmiHeader.biHeight = -1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    *static_cast<std::uint32_t*>(bits) = 0x80FF0000;  // half-transparent red, straight alpha
    HBITMAP mask = CreateBitmap(1, 1, 1, 1, nullptr);
    ICONINFO info;
    info.hbmMask = mask;
    info.hbmColor = color;
    HICON icon = CreateIconIndirect(&info);
    Canvas32 c(1, 1);
    c.fill(0x000000FF);
    // Zero width and height without DI_DEFAULTSIZE mean the icon's own size, here 1 x 1.
    DrawIconEx(c.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
    // Alpha 0x80 is 128 of 255: red gives 255 * 128 / 255 = 0x80, the blue behind keeps 255 * 127
    // / 255 = 0x7F, and the alpha byte becomes 0x80 over a background of 0.
    EXPECT_EQ(c.at(0, 0), 0x8080007Fu);
    DestroyIcon(icon);
    DeleteObject(mask);
    DeleteObject(color);
}

}  // namespace
