// The scroll-bar control adapter on a plain vertical TScrollBar of 17 x 200 at the form's origin:
// its own geometry from the system metric (17), the parts' colours and states, the mirror of
// SBM_SETSCROLLINFO, a thumb dragged by hit tests, and the disabled look.

#include <memory>

#include <gtest/gtest.h>

#include "platform/vcl/StdCtrls.h"
#include "platform/win/ModalLoop.h"
#include "skin/adapters/vnSBWnd.h"
#include "tests/skin/bars/BarsFixture.h"

namespace barskin {
namespace {

TEST_F(ScrollBarAdapterFixture, ThumbGeometryFollowsTheMirror) {
    // Arrows 17 long (the system metric); work size 200 - 34 = 166; m = page - 1 (0 without page).
    struct Case {
        int maximum, page, position;
        TRect thumb;
        const char* why;
    };
    const Case cases[] = {
        // No page: a 14-pixel thumb; centre 17 + 7 + nearest(152 / 100 x 0) = 24, top 24 - 7.
        {100, 0, 0, TRect(0, 17, 17, 31), "no page"},
        // Centre 17 + 7 + nearest(152 / 100 x 50) = 100.
        {100, 0, 50, TRect(0, 93, 17, 107), "half way"},
        // Thumb nearest(166 / (100 - 19 + 20) x 20) = 33; at Max - PageSize it lies flush
        // against the lower arrow: 183 - 33 = 150.
        {100, 20, 80, TRect(0, 150, 17, 183), "at the end"},
        // A page that is a tiny fraction of the range: nearest(166 / 10000 x 1) = 0, so 14.
        {10000, 1, 0, TRect(0, 17, 17, 31), "tiny page"},
        // nMax - nMin = nPage - 1: the centre is the bar's middle, 100; the thumb 166 long.
        {19, 20, 0, TRect(0, 17, 17, 183), "whole range in one page"},
    };
    for (const Case& c : cases) {
        makeBar(c.maximum, c.page, c.position);
        EXPECT_EQ(adapter->SliderRect(), c.thumb) << c.why;
        delete adapter;
        adapter = nullptr;
        bar->Free();
        bar = nullptr;
    }
}

TEST_F(ScrollBarAdapterFixture, PartsArePaintedFromTheirSections) {
    makeBar(100, 0, 50);
    EXPECT_EQ(at(8, 8), colorRef(kArrowTop));
    EXPECT_EQ(at(8, 190), colorRef(kArrowBottom));
    // Thumb 93..106, the track before it down to the centre 100 and after it from there.
    EXPECT_EQ(at(8, 92), colorRef(kTrackBeforeV));
    EXPECT_EQ(at(8, 100), colorRef(kThumbV));
    EXPECT_EQ(at(8, 107), colorRef(kTrackAfterV));
}

TEST_F(ScrollBarAdapterFixture, HotAndPressedArrowThenRelease) {
    makeBar();
    const POINT arrow{8, 190};
    input.moveTo(arrow);
    EXPECT_EQ(adapter->FArrow2State, 1);
    EXPECT_EQ(adapter->FTrack1State, 1);
    EXPECT_EQ(at(8, 190), colorRef(kArrowBottomHot));
    {
        // The bar tracks the press until the release; meanwhile the arrow shows pressed.
        win::ScopedModalIdleHandler held([&] {
            EXPECT_EQ(adapter->FArrow2State, 2);
            EXPECT_EQ(adapter->FLastCode, SB_LINEDOWN);
            // The control's own processing scrolled one line.
            EXPECT_EQ(bar->Position(), 1);
            input.release(arrow);
            return true;
        });
        input.press(arrow);
    }
    EXPECT_EQ(adapter->FArrow2State, 1);
    EXPECT_EQ(adapter->FLastCode, SB_ENDSCROLL);
    // Leaving clears every part.
    input.moveTo(POINT{150, 150});
    EXPECT_EQ(adapter->FArrow2State, 0);
    EXPECT_EQ(adapter->FTrack1State, 0);
    EXPECT_EQ(adapter->FTrack2State, 0);
}

TEST_F(ScrollBarAdapterFixture, DraggedThumbMovesThePositionOnHitTests) {
    makeBar();
    // Pressed at y 20 on the thumb (17..30): grab offset nearest(((20 - 17) - 7) x 100 / 152) = -3.
    adapter->LMouseDown(8, 20);
    EXPECT_EQ(adapter->FThumbState, 2);
    EXPECT_EQ(adapter->FGrabOffset, -3);
    // At y 96: nearest(((96 - 17) - 7) x 100 / 152) = 47, so 47 + 3 = 50.
    SendMessage(bar->Handle(), WM_NCHITTEST, 0, MAKELPARAM(8, 96));
    EXPECT_EQ(bar->Position(), 50);
    adapter->LMouseUp(8, 96);
    EXPECT_EQ(adapter->FLastCode, SB_ENDSCROLL);
    EXPECT_NE(adapter->FThumbState, 2);
}

TEST_F(ScrollBarAdapterFixture, ThumbGlyphWithoutFramesIsNotDrawn) {
    // A thumb glyph whose entry has no frames (or a negative mask kind) has no frame size; a
    // sound one (4 x 4 above its mask) is drawn in the thumb.
    struct Case {
        int frames, maskKind;
        bool drawn;
    };
    for (const Case c : {Case{1, 1, true}, Case{0, 1, false}, Case{1, -2, false}}) {
        const int frames = c.frames;
        makeSkin(BarsSkinOptions{.withArrow = false});
        auto picture = bmptest::solid(4, 8, 0xFF000000u);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x) bmptest::px(*picture, x, y) = 0xFF0A0A0Au;
        TvMaskData glyph;
        glyph.ImageBitmap = picture.release();
        glyph.SectionName = "SCROLLSLIDERV";
        glyph.KeyName = "GLYPHMASK";
        glyph.SrcRect = TRect{0, 0, 4, 8};
        glyph.FrameCount = frames;
        glyph.MaskKind = c.maskKind;
        glyph.EntryType = itisaGlyph;
        glyph.OwnerManager = skin->manager.get();
        skin->manager->SkinImages().push_back(glyph);
        skin->manager->InitConstantIndexes();
        makeBar(100, 0, 50);
        EXPECT_EQ(at(8, 94), colorRef(kThumbV)) << frames;
        EXPECT_EQ(count(bar, TRect{0, 0, 17, 200}, 0x000A0A0Au) > 0, c.drawn) << frames << " " << c.maskKind;
        delete adapter;
        adapter = nullptr;
        data.reset();
    }
}

TEST_F(ScrollBarAdapterFixture, MirrorTakesAnInvertedRangeAsNone) {
    makeBar();
    SCROLLINFO info;
    info.cbSize = sizeof info;
    info.fMask = SIF_RANGE;
    info.nMin = 5;
    info.nMax = 2;
    SendMessage(bar->Handle(), SBM_SETSCROLLINFO, TRUE, reinterpret_cast<LPARAM>(&info));
    EXPECT_EQ(adapter->FScrollInfo.nMin, 0);
    EXPECT_EQ(adapter->FScrollInfo.nMax, 0);
}

TEST_F(ScrollBarAdapterFixture, DisabledBarHasNoThumbAndNoSkinWithoutTheTrackSection) {
    makeBar(100, 0, 50);
    bar->SetEnabled(false);
    bar->Invalidate();
    EXPECT_NE(at(8, 100), colorRef(kThumbV));
    EXPECT_NE(at(8, 100), colorRef(kTrackBeforeV));

    // Without "SCROLLBAR1V" nothing is painted from the skin.
    bar->SetEnabled(true);
    skin->manager->ConstData.ScrollBar1V = -1;
    bar->Invalidate();
    EXPECT_NE(at(8, 8), colorRef(kArrowTop));
    EXPECT_NE(at(8, 150), colorRef(kTrackAfterV));
}

}  // namespace
}  // namespace barskin
