// The list view adapter on a skinned form: the list takes the edit section's colours, its
// report-view header is painted from the "COLHEADER" section with hot and sorted columns, the
// columns follow their display order, and dragging the thumb scrolls by whole rows.
#include <gtest/gtest.h>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ImgList.h"
#include "skin/adapters/vnListViewWnd.h"
#include "tests/skin/dialogs/DialogsFixture.h"
#include "tests/skin/dialogs/ListSkin.h"
#include "tests/skin/support/BitmapTestSupport.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::windowPixel;

class ListViews : public ControlAdapting {
protected:
    TListView* list = nullptr;

    std::unique_ptr<FrameSkin> makeSkin() override { return std::make_unique<ListSkin>(); }
    // A report view with two columns of 60 and 50 pixels (empty captions: no text is drawn)
    // and `rows` items.
    void build(int rows = 0) {
        prepare();
        names(tpListView, "TListView");
        list = add<TListView>(10, 10, 200, 120);
        list->SetViewStyle(vsReport);
        for (int width : {60, 50}) list->Columns()->Add()->SetWidth(width);
        for (int i = 0; i < rows; ++i) list->Items()->Add()->SetCaption("Row");
        showSkinned();
    }
    TvnListViewWnd* adapter() {
        const int index = ControlAdapting::adapter()->IndexOf(list);
        return index < 0 ? nullptr : dynamic_cast<TvnListViewWnd*>(ControlAdapting::adapter()->GetItem(index)->FWndAdapter);
    }
    HWND header() const { return FindWindowEx(list->Handle(), nullptr, WC_HEADER, nullptr); }
    // Header height: the caption at x, y in the header.
    COLORREF headerPixel(int x, int y = 4) const { return windowPixel(header(), POINT{x, y}); }
    void hover(int x) {
        POINT p{x, 4};
        ClientToScreen(header(), &p);
        SendMessage(header(), WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(p.X), static_cast<WORD>(p.Y)));
    }
};

TEST_F(ListViews, TheListTakesTheEditSectionsColours) {
    build();
    ASSERT_NE(adapter(), nullptr);
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETBKCOLOR, 0, 0), static_cast<LRESULT>(kEditColor));
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETTEXTBKCOLOR, 0, 0), static_cast<LRESULT>(kEditColor));
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETTEXTCOLOR, 0, 0), static_cast<LRESULT>(kEditFontColor));
    // The skin goes: the list's own text colour comes back.
    manager()->SendRemoveSkin();
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETTEXTCOLOR, 0, 0), static_cast<LRESULT>(ColorToRGB(clWindowText)));
}

TEST_F(ListViews, HeaderColumnsAreDrawnFromTheSkinAndTheHoveredOneIsHot) {
    build();
    ASSERT_NE(adapter(), nullptr);
    ASSERT_NE(header(), nullptr);
    EXPECT_EQ(adapter()->FHeaderWnd, header());
    struct Sample {
        const char* what;
        int x;
        COLORREF expected;
    };
    // Columns 0..60 and 60..110; the header's rest from 110 is painted as a column too.
    const Sample normal[] = {{"first", 30, rgbOf(kColumnColor)},
                             {"second", 85, rgbOf(kColumnColor)},
                             {"rest", 150, rgbOf(kColumnColor)}};
    for (const Sample& s : normal) EXPECT_EQ(headerPixel(s.x), s.expected) << s.what;
    hover(85);
    EXPECT_EQ(adapter()->FHotColumn, 1);
    EXPECT_EQ(headerPixel(85), rgbOf(kColumnHotColor));
    EXPECT_EQ(headerPixel(30), rgbOf(kColumnColor));
    EXPECT_EQ(headerPixel(150), rgbOf(kColumnColor));
    // The mouse over the list itself: no column stays hot.
    SendMessage(list->Handle(), WM_NCHITTEST, 0, 0);
    EXPECT_EQ(adapter()->FHotColumn, -1);
    EXPECT_EQ(headerPixel(85), rgbOf(kColumnColor));
}

TEST_F(ListViews, ReorderedColumnsKeepTheirItemsState) {
    build();
    ASSERT_NE(adapter(), nullptr);
    SetWindowLongW(header(), GWL_STYLE, GetWindowLongW(header(), GWL_STYLE) | HDS_DRAGDROP);
    int order[] = {1, 0};
    SendMessage(header(), HDM_SETORDERARRAY, 2, reinterpret_cast<LPARAM>(order));
    // Item 1 (50 wide) is shown first: 0..50, item 0 at 50..110.
    hover(20);
    EXPECT_EQ(adapter()->FHotColumn, 1);
    EXPECT_EQ(headerPixel(20), rgbOf(kColumnHotColor));
    EXPECT_EQ(headerPixel(80), rgbOf(kColumnColor));
    // On to the second position (item 0): the hot look moves with the mouse, although the shown
    // position (1) equals the item index that was hot before.
    hover(80);
    EXPECT_EQ(adapter()->FHotColumn, 0);
    EXPECT_EQ(headerPixel(80), rgbOf(kColumnHotColor));
    EXPECT_EQ(headerPixel(20), rgbOf(kColumnColor));
}

// A column whose image index is 0 shows the first image of the small images: an 8 x 8 image of
// one colour. The text rectangle (4 in from the sides, 1 from top and bottom) moves right by the
// image's width + 4, and the image stands that indent left of it, at x 4; across, at half of the
// text rectangle's height less the image's (counted from the column's top).
TEST_F(ListViews, AColumnWithImageIndexZeroShowsTheFirstSmallImage) {
    build();
    ASSERT_NE(adapter(), nullptr);
    constexpr std::uint32_t kImage = 0xFF20A040u;
    auto* images = new TImageList(form.get());
    images->SetWidth(8);
    images->SetHeight(8);
    auto picture = bmptest::solid(8, 8, kImage);
    ASSERT_EQ(images->Add(picture.get(), nullptr), 0);
    list->SetSmallImages(images);
    list->Columns()->Items(0)->SetImageIndex(0);
    testing_support::pumpMessages();
    InvalidateRect(header(), nullptr, TRUE);
    RECT r;
    GetClientRect(header(), &r);
    const int top = (r.Height() - 2 - 8) / 2;
    EXPECT_EQ(headerPixel(4, top), rgbOf(kImage));
    EXPECT_EQ(headerPixel(11, top + 7), rgbOf(kImage));
    EXPECT_NE(headerPixel(3, top), rgbOf(kImage));
    EXPECT_NE(headerPixel(12, top), rgbOf(kImage));
    EXPECT_NE(headerPixel(4, top + 8), rgbOf(kImage));
    // The second column has no image.
    EXPECT_EQ(headerPixel(64, top), rgbOf(kColumnColor));
}

TEST_F(ListViews, ASortedColumnShowsTheArrowOfItsDirection) {
    build();
    ASSERT_NE(adapter(), nullptr);
    struct Case {
        int format;
        int image;  // 0 top arrow, 1 bottom arrow
    } cases[] = {{HDF_SORTDOWN, 1}, {HDF_SORTUP, 0}};
    for (const Case& c : cases) {
        HDITEM item;
        item.mask = HDI_FORMAT;
        item.fmt = HDF_LEFT | c.format;
        SendMessage(header(), HDM_SETITEM, 0, reinterpret_cast<LPARAM>(&item));
        UpdateWindow(header());
        // No text: its width is 0 + 5 from the text rectangle's left 4, so the arrow stands at
        // x = 4 + 5 + 6 = 15, y = (header height - 2 - 6) / 2, in the normal frame.
        RECT r;
        GetClientRect(header(), &r);
        const int top = (r.Height() - 2 - kArrowHeight) / 2;
        EXPECT_EQ(headerPixel(15 + 2, top + 3), rgbOf(arrowPixel(c.image, 0, 2, 3))) << c.format;
    }
}

TEST_F(ListViews, DraggingTheVerticalThumbScrollsByWholeRows) {
    build(30);
    ASSERT_NE(adapter(), nullptr);
    RECT first{};
    first.Left = LVIR_BOUNDS;
    SendMessage(list->Handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
    ASSERT_GT(first.Height(), 0);
    nLastSBPos = 0;
    SendMessage(list->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 0);
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETTOPINDEX, 0, 0), 3);
    // The same position again scrolls nothing.
    nLastSBPos = 3;
    SendMessage(list->Handle(), WM_VSCROLL, MAKEWPARAM(SB_THUMBTRACK, 3), 0);
    EXPECT_EQ(SendMessage(list->Handle(), LVM_GETTOPINDEX, 0, 0), 3);
    nLastSBPos = 0;
}

}  // namespace
