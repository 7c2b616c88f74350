// The skinned scroll box: skinned bars that scroll the content (thumb drag), the before- and
// after-scroll events around every scroll message, the painted background and OnPaint, the frame
// width, and the plain box once the skin is removed.

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vPanel.h"
#include "skin/controls/vScrollBox.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/bars/BarsFixture.h"
#include "tests/support/MessageSpy.h"

namespace barskin {
namespace {

using Codes = std::vector<std::pair<WORD, WORD>>;


class ScrollBoxFixture : public BarsFixture {
protected:
    TvScrollBox* box = nullptr;
    TPanel* panel = nullptr;

    void SetUp() override { makeSkin(BarsSkinOptions{.withArrow = false}); }

    // A 200 x 100 box at the form's origin holding a panel 300 pixels high.
    TvScrollBox* makeBox(TFormBorderStyle border, const char* section = "PROBE") {
        box = NewObject<TvScrollBox>(form.get());
        box->SkinData()->SetSkinSection(section);
        box->SetBorderStyle(border);
        box->SetBounds(0, 0, 200, 100);
        box->VertScrollBar()->SetTracking(true);
        panel = new TPanel(form.get());
        panel->SetBounds(0, 0, 100, 300);
        panel->SetParent(box);
        box->SetParent(form.get());
        testing_support::pumpMessages();
        return box;
    }
};

TEST_F(ScrollBoxFixture, BoxDecidesFromItsSectionWhetherItKeepsACacheAndATransparentChildFollows) {
    // Asked for its cache state, the box works it out from its section: a plain colour needs no
    // cache of its own (1), a gradient does (0). A fully transparent panel in it answers as the
    // box does. Neither is left undecided (2).
    struct Case {
        const char* section;
        LRESULT state;
    };
    for (const Case c : {Case{"PROBE", 1}, Case{"CONTAINER", 0}}) {
        makeBox(bsNone, c.section);
        auto* clear = NewObject<TvPanel>(form.get());
        clear->SkinData()->SetSkinSection("CLEAR");
        clear->SetBounds(120, 10, 40, 40);
        clear->SetParent(box);
        testing_support::pumpMessages();
        EXPECT_EQ(SendAMessage(clear, SCMD_CACHESTATE) & 3, c.state) << c.section;
        EXPECT_EQ(SendAMessage(box, SCMD_CACHESTATE) & 3, c.state) << c.section;
        box->Free();
    }
}

TEST_F(ScrollBoxFixture, ThumbDragScrollsTheContentThroughTheSkinnedBar) {
    makeBox(bsNone);
    ASSERT_NE(box->ScrollAdapter(), nullptr);
    int before = 0, after = 0;
    box->OnBeforeScroll = [&](TObject*) { ++before; };
    box->OnAfterScroll = [&](TObject*) { ++after; };
    // The skinned bar at x 183..199: top arrow 0..16 in its section's colour, the track after it.
    EXPECT_EQ(pixel(box, 191, 5), colorRef(kArrowTop));
    EXPECT_EQ(pixel(box, 191, 95), colorRef(kArrowBottom));

    testing_support::MessageLog log;
    testing_support::MessageSpy spy(box->Handle(), log);
    // Track 100 - 2 x 17 = 66 long; range 0..299 with a page of 100: thumb MulDiv(100, 66, 300)
    // = 22 at 17..38. Pressed at y 25, 8 into the thumb.
    input.press(POINT{191, 25});
    // y 36: the thumb starts at 28, 11 into a travel of 66 - 22 = 44:
    // MulDiv(11, 299 - 100 + 2, 44) = 50.25 -> 50.
    input.moveTo(POINT{191, 36});
    EXPECT_EQ(panel->Top(), -50);
    // Far below: the end of the track, which the bar reports as 299 - 100 + 2 = 201; the box
    // scrolls as far as it can, 200.
    input.moveTo(POINT{191, 300});
    input.release(POINT{191, 300});
    testing_support::pumpMessages();

    Codes codes;
    for (const auto& record : log.records())
        if (record.message == WM_VSCROLL) codes.emplace_back(LOWORD(record.wParam), HIWORD(record.wParam));
    EXPECT_TRUE((codes == Codes{{SB_THUMBTRACK, 50}, {SB_THUMBTRACK, 201}, {SB_THUMBPOSITION, 201}, {SB_ENDSCROLL, 201}}));
    EXPECT_EQ(panel->Top(), -200);
    EXPECT_EQ(box->VertScrollBar()->Position(), 200);
    // Each scroll message is framed by the before- and after-scroll commands.
    EXPECT_EQ(before, 4);
    EXPECT_EQ(after, 4);
}

TEST_F(ScrollBoxFixture, ScrollByIsFramedByTheScrollEvents) {
    makeBox(bsNone);
    int before = 0, after = 0;
    box->OnBeforeScroll = [&](TObject*) { ++before; };
    box->OnAfterScroll = [&](TObject*) { ++after; };
    box->ScrollBy(0, -20);
    EXPECT_EQ(before, 1);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(panel->Top(), -20);
}

TEST_F(ScrollBoxFixture, WheelScrollsTheBoxWhenNoFocusedControlTakesIt) {
    makeBox(bsNone);
    box->SetAutoMouseWheel(true);
    int before = 0, after = 0;
    box->OnBeforeScroll = [&](TObject*) { ++before; };
    box->OnAfterScroll = [&](TObject*) { ++after; };
    // One step down (-120): Position - (-120 div 120) x Increment (8) = 8.
    SendMessage(box->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(50, 50));
    testing_support::pumpMessages();
    EXPECT_EQ(box->VertScrollBar()->Position(), 8);
    EXPECT_EQ(panel->Top(), -8);
    // Once directly and once through the commands around the scroll message.
    EXPECT_EQ(before, 2);
    EXPECT_EQ(after, 2);
}

TEST_F(ScrollBoxFixture, PlainSectionPaintsBorderAndBackgroundDirectly) {
    makeBox(bsSingle);
    // The 3-D single border is a 2-pixel client edge, painted in the section's colour; so is the
    // background beside the panel.
    EXPECT_EQ(box->FrameWidth(), 2);
    EXPECT_EQ(pixel(box, 0, 50), colorRef(kProbeColor));
    EXPECT_EQ(pixel(box, 1, 50), colorRef(kProbeColor));
    EXPECT_EQ(pixel(box, 150, 50), colorRef(kProbeColor));
}

TEST_F(ScrollBoxFixture, OnPaintDrawsIntoTheCachedBackgroundFromTheFrameWidth) {
    box = NewObject<TvScrollBox>(form.get());
    box->SkinData()->SetSkinSection("PROBE");
    box->SetBorderWidth(3);
    box->SetBounds(0, 0, 200, 100);
    // bw = 2 + 3 = 5: the client's first pixel is the cache's (5, 5).
    box->OnPaint = [](TBitmap* bitmap) {
        bitmap->Canvas()->Brush()->SetColor(static_cast<TColor>(0x00010203));
        bitmap->Canvas()->FillRect(TRect{5, 5, 6, 6});
        bitmap->Canvas()->FillRect(TRect{100, 50, 110, 60});
    };
    box->SetParent(form.get());
    testing_support::pumpMessages();
    EXPECT_EQ(box->FrameWidth(), 5);
    ASSERT_NE(box->SkinData()->CacheBitmap, nullptr);
    // The client area starts at window (2, 2) inside the sunken edge.
    EXPECT_EQ(pixel(box, 2, 2), 0x00010203u);
    EXPECT_EQ(pixel(box, 3, 3), colorRef(kProbeColor));
    EXPECT_EQ(pixel(box, 100 - 5 + 2, 50 - 5 + 2), 0x00010203u);
}

TEST_F(ScrollBoxFixture, RemovingTheSkinFreesTheBarsAndRecreatesThePlainBox) {
    makeBox(bsSingle);
    ASSERT_NE(box->ScrollAdapter(), nullptr);
    const HWND before = box->Handle();
    ASSERT_EQ(box->SkinData()->GetSkinManager(), skin->manager.get());
    // The manager has let its skin go when it tells the controls.
    skin->manager->SkinSections().clear();
    SendMessage(box->Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
    testing_support::pumpMessages();
    EXPECT_EQ(box->ScrollAdapter(), nullptr);
    EXPECT_NE(box->Handle(), before);
    EXPECT_EQ(box->SkinData()->SectionIndex, -1);
}

TEST_F(ScrollBoxFixture, CachedBoxWithTrackingDrawsOnceWithItsChildrenAfterEachStep) {
    // A gradient section keeps the box's picture in a cache. One line down (Increment 8) through
    // the skinned bar's road: with Tracking the step runs with drawing off, then the box and its
    // children are drawn once; without it only the box is drawn again.
    struct Case {
        bool tracking;
        std::vector<WPARAM> redrawSwitches;
        int panelPaints;
    };
    const Case cases[] = {{true, {0, 1}, 1}, {false, {}, 0}};
    for (const Case& c : cases) {
        makeBox(bsNone, "CONTAINER");
        box->VertScrollBar()->SetTracking(c.tracking);
        testing_support::pumpMessages();
        testing_support::MessageLog log;
        testing_support::MessageSpy boxSpy(box->Handle(), log);
        testing_support::MessageSpy panelSpy(panel->Handle(), log);
        SendScrollMessage(box->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(panel->Top(), -8) << c.tracking;
        std::vector<WPARAM> switches;
        for (const auto& record : log.records())
            if (record.message == WM_SETREDRAW && record.hwnd == box->Handle()) switches.push_back(record.wParam);
        EXPECT_EQ(switches, c.redrawSwitches) << c.tracking;
        EXPECT_EQ(log.count(WM_PAINT, box->Handle()), 1) << c.tracking;
        EXPECT_EQ(log.count(WM_PAINT, panel->Handle()), c.panelPaints) << c.tracking;
        box->Free();
    }
}

TEST_F(ScrollBoxFixture, WheelGoesToTheFocusedMemoFirst) {
    makeBox(bsNone);
    box->SetAutoMouseWheel(true);
    auto* memo = new TMemo(form.get());
    memo->SetBounds(110, 0, 60, 40);
    memo->SetScrollBars(ssVertical);
    for (int i = 0; i < 30; ++i) memo->Lines()->Add("line");
    memo->SetParent(box);
    testing_support::pumpMessages();
    memo->SetFocus();
    ASSERT_EQ(form->ActiveControl(), memo);
    ASSERT_EQ(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    // One step down over the box: the focused memo is offered the step and scrolls its text on.
    SendMessage(box->Handle(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-120)), MAKELPARAM(130, 20));
    testing_support::pumpMessages();
    EXPECT_GT(SendMessage(memo->Handle(), EM_GETFIRSTVISIBLELINE, 0, 0), 0);
}

TEST_F(ScrollBoxFixture, DirectBoxWithTrackingDrawsTheUncoveredStripDuringTheScroll) {
    // A box keeping its own colour paints straight onto its window, without a cache. With
    // Tracking, a line down is drawn before the scroll message returns; without it the strip the
    // scroll uncovered waits for the next paint.
    struct Case {
        bool tracking;
        int paintsDuringTheScroll;
    };
    const Case cases[] = {{true, 1}, {false, 0}};
    for (const Case& c : cases) {
        makeBox(bsNone);
        box->SkinData()->SetCustomColor(true);
        box->VertScrollBar()->SetTracking(c.tracking);
        RedrawWindow(box->Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
        ASSERT_EQ(box->SkinData()->CacheBitmap, nullptr);
        testing_support::MessageLog log;
        testing_support::MessageSpy spy(box->Handle(), log);
        SendScrollMessage(box->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
        EXPECT_EQ(panel->Top(), -8) << c.tracking;
        EXPECT_EQ(log.count(WM_PAINT, box->Handle()), c.paintsDuringTheScroll) << c.tracking;
        testing_support::pumpMessages();
        EXPECT_EQ(log.count(WM_PAINT, box->Handle()), 1) << c.tracking;
        EXPECT_EQ(box->SkinData()->CacheBitmap, nullptr) << c.tracking;
        box->Free();
    }
}

TEST_F(ScrollBoxFixture, ChildrenShowWhatOnPaintDrewBehindThem) {
    // A cached box (gradient section) whose OnPaint marks the cache's (45, 35)..(55, 45); a fully
    // transparent panel at (30, 20) inside a frame of bw = 2 + 3 = 5 takes its background from the
    // box's cache at (5 + 30, 5 + 20), so the mark shows at the panel's (10, 10)..(20, 20).
    constexpr COLORREF mark = 0x00010203;
    box = NewObject<TvScrollBox>(form.get());
    box->SkinData()->SetSkinSection("CONTAINER");
    box->SetBorderWidth(3);
    box->SetBounds(0, 0, 200, 100);
    box->OnPaint = [](TBitmap* bitmap) {
        bitmap->Canvas()->Brush()->SetColor(static_cast<TColor>(mark));
        bitmap->Canvas()->FillRect(TRect{45, 35, 55, 45});
    };
    auto* child = new TvPanel(form.get());
    child->SetCaption("");
    child->SkinData()->SetSkinSection("CLEAR");
    child->SetBounds(30, 20, 50, 40);
    child->SetParent(box);
    box->SetParent(form.get());
    testing_support::pumpMessages();
    ASSERT_EQ(box->FrameWidth(), 5);
    for (POINT p : {POINT{10, 10}, POINT{19, 19}}) EXPECT_EQ(pixel(child, p.X, p.Y), mark) << p.X << ", " << p.Y;
    // Beside the mark the child shows the box's gradient, not the mark.
    EXPECT_NE(pixel(child, 9, 9), mark);
    EXPECT_NE(pixel(child, 20, 20), mark);
}

}  // namespace
}  // namespace barskin
