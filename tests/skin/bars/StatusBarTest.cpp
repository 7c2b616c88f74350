// The skinned status bar: dividers or panel frames, the simple panel, the grip, panel texts in the
// section's font colour, owner-drawn panels on the cache.
//
// The bar is 300 x 20 at (0, 100) of the form, panels 50, 60 and the rest wide; with SizeGrip the
// last panel ends 18 pixels before the right edge (at 282).

#include <vector>

#include <gtest/gtest.h>

#include "skin/controls/vStatusBar.h"
#include "tests/skin/bars/BarsFixture.h"

namespace barskin {
namespace {

class StatusBarFixture : public BarsFixture {
protected:
    TvStatusBar* bar = nullptr;

    TvStatusBar* makeBar(std::initializer_list<const char*> texts, bool sizeGrip = true) {
        bar = NewObject<TvStatusBar>(form.get());
        bar->SetAlign(alNone);
        bar->SetBounds(0, 100, 300, 20);
        bar->SetSizeGrip(sizeGrip);
        for (const char* text : texts) {
            TStatusPanel* panel = bar->Panels()->Add();
            panel->SetText(text);
        }
        if (bar->Panels()->Count() > 0) bar->Panels()->Items(0)->SetWidth(50);
        if (bar->Panels()->Count() > 1) bar->Panels()->Items(1)->SetWidth(60);
        bar->SetParent(form.get());
        testing_support::pumpMessages();
        return bar;
    }
    COLORREF at(int x, int y) { return pixel(bar, x, y); }
};

TEST_F(StatusBarFixture, WithoutPanelFrameDividersSitOnThePanelEdgesButTheLast) {
    makeBar({"", "", ""});
    // A panel is drawn in its rectangle shrunk by 1 (right edge 49 for the first panel). The
    // divider is 2 wide (borders 1 + 1) at x = 49 - 2 div 2 - 1 = 47, rows 1..18 (height - 2).
    for (int right : {49, 109}) {
        EXPECT_EQ(at(right - 3, 10), colorRef(kStatusColor)) << right;
        EXPECT_EQ(at(right - 2, 10), colorRef(kDividerPixel)) << right;
        EXPECT_EQ(at(right - 1, 10), colorRef(kDividerPixel)) << right;
        EXPECT_EQ(at(right, 10), colorRef(kStatusColor)) << right;
        EXPECT_EQ(at(right - 2, 0), colorRef(kStatusColor)) << right;
        EXPECT_EQ(at(right - 2, 1), colorRef(kDividerPixel)) << right;
        EXPECT_EQ(at(right - 2, 18), colorRef(kDividerPixel)) << right;
        EXPECT_EQ(at(right - 2, 19), colorRef(kStatusColor)) << right;
    }
    EXPECT_EQ(count(bar, TRect{111, 0, 292, 20}, colorRef(kDividerPixel)), 0);
    // The grip (8 x 8) in the bottom-right corner.
    EXPECT_EQ(at(292, 12), colorRef(gripPixel(0, 0)));
    EXPECT_EQ(at(299, 19), colorRef(gripPixel(7, 7)));
    EXPECT_EQ(at(291, 12), colorRef(kStatusColor));
}

TEST_F(StatusBarFixture, PanelFramesReplaceTheDividers) {
    makeSkin(BarsSkinOptions{.withPanelFrame = true});
    makeBar({"", "", ""}, false);
    // Each panel framed over its own rectangle shrunk by 1: the first (1, 1, 49, 19), the second
    // from x 51, the last (no grip) to 300 - 1 = 299.
    EXPECT_EQ(at(0, 10), colorRef(kStatusColor));
    EXPECT_EQ(at(1, 10), colorRef(kPanelRing));
    EXPECT_EQ(at(48, 10), colorRef(kPanelRing));
    EXPECT_EQ(at(25, 1), colorRef(kPanelRing));
    EXPECT_EQ(at(25, 18), colorRef(kPanelRing));
    EXPECT_EQ(at(25, 0), colorRef(kStatusColor));
    EXPECT_EQ(at(51, 10), colorRef(kPanelRing));
    EXPECT_EQ(at(298, 10), colorRef(kPanelRing));
    EXPECT_EQ(count(bar, TRect{0, 0, 300, 20}, colorRef(kDividerPixel)), 0);
}

TEST_F(StatusBarFixture, PanelFramesAndTheGripTogether) {
    // With the grip the last panel (110, 0, 282, 20) is framed over (111, 1, 281, 19): its ring
    // ends at column 280; the 8 x 8 grip sits in the corner from (292, 12).
    makeSkin(BarsSkinOptions{.withPanelFrame = true});
    makeBar({"", "", ""});
    EXPECT_EQ(at(111, 10), colorRef(kPanelRing));
    EXPECT_EQ(at(280, 10), colorRef(kPanelRing));
    EXPECT_EQ(at(281, 10), colorRef(kStatusColor));
    EXPECT_EQ(at(291, 12), colorRef(kStatusColor));
    EXPECT_EQ(at(292, 12), colorRef(gripPixel(0, 0)));
    EXPECT_EQ(at(299, 19), colorRef(gripPixel(7, 7)));
}

TEST_F(StatusBarFixture, SimplePanelIsOneFrameWithTheSimpleText) {
    makeSkin(BarsSkinOptions{.withPanelFrame = true});
    makeBar({"", ""}, false);
    bar->SetSimpleText("MMMM");
    bar->SetSimplePanel(true);
    bar->SkinData()->BackgroundDirty = true;
    bar->Invalidate();
    EXPECT_EQ(at(0, 10), colorRef(kPanelRing));
    EXPECT_EQ(at(50, 0), colorRef(kPanelRing));
    EXPECT_EQ(at(50, 19), colorRef(kPanelRing));
    EXPECT_EQ(at(299, 10), colorRef(kPanelRing));
    // The text, in the section's font colour, from x = 3 (R shrunk by 1, plus 2).
    EXPECT_EQ(count(bar, TRect{0, 0, 3, 20}, colorRef(kStatusFont)), 0);
    EXPECT_GT(count(bar, TRect{3, 0, 60, 20}, colorRef(kStatusFont)), 0);
}

TEST_F(StatusBarFixture, PanelTextsAreWrittenInTheirPanels) {
    makeBar({"MMMM", "", "WW"});
    EXPECT_GT(count(bar, TRect{0, 0, 50, 20}, colorRef(kStatusFont)), 0);
    EXPECT_EQ(count(bar, TRect{50, 0, 110, 20}, colorRef(kStatusFont)), 0);
    EXPECT_GT(count(bar, TRect{110, 0, 282, 20}, colorRef(kStatusFont)), 0);
}

TEST_F(StatusBarFixture, OwnerDrawnPanelDrawsOnTheCache) {
    makeBar({"", "", ""});
    std::vector<TRect> rects;
    bar->OnDrawPanel = [&](TCustomStatusBar* statusBar, TStatusPanel* panel, const TRect& r) {
        if (panel != bar->Panels()->Items(1)) return;
        rects.push_back(r);
        statusBar->Canvas()->Brush()->SetColor(static_cast<TColor>(0x00010203));
        statusBar->Canvas()->FillRect(r);
    };
    bar->Panels()->Items(1)->SetText("MMMM");
    bar->Panels()->Items(1)->SetStyle(psOwnerDraw);
    bar->SkinData()->BackgroundDirty = true;
    bar->Invalidate();
    testing_support::pumpMessages();
    // Panel 1 covers 50..110; the skinned bar hands it in shrunk by 1.
    ASSERT_FALSE(rects.empty());
    EXPECT_NE(std::find(rects.begin(), rects.end(), TRect(51, 1, 109, 19)), rects.end());
    EXPECT_EQ(at(80, 10), 0x00010203u);
    // No text of its own.
    EXPECT_EQ(count(bar, TRect{50, 0, 110, 20}, colorRef(kStatusFont)), 0);
}

TEST_F(StatusBarFixture, GripSitsInsideTheBorderWidth) {
    // With a border 2 wide the grip (8 x 8) is drawn into the cache, which covers the whole
    // window, 2 pixels before the bottom-right corner: at (300 - 8 - 2, 20 - 8 - 2) = (290, 10).
    bar = NewObject<TvStatusBar>(form.get());
    bar->SetAlign(alNone);
    bar->SetBounds(0, 100, 300, 20);
    bar->SetSizeGrip(true);
    bar->SetBorderWidth(2);
    bar->SetParent(form.get());
    testing_support::pumpMessages();
    TBitmap* cache = bar->SkinData()->CacheBitmap;
    ASSERT_NE(cache, nullptr);
    auto cached = [&](int x, int y) { return GetPixel(cache->Canvas()->Handle(), x, y) & 0x00FFFFFFu; };
    EXPECT_EQ(cached(290, 10), colorRef(gripPixel(0, 0)));
    EXPECT_EQ(cached(297, 17), colorRef(gripPixel(7, 7)));
    EXPECT_EQ(cached(289, 10), colorRef(kStatusColor));
    EXPECT_EQ(cached(298, 18), colorRef(kStatusColor));
    EXPECT_EQ(cached(299, 19), colorRef(kStatusColor));
}

}  // namespace
}  // namespace barskin
