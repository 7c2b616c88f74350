// The frame adapter: only on a frame, painting the frame from its section directly or from its
// cache, and giving the frame its own painting back when freed.

#include <gtest/gtest.h>

#include "skin/adapters/vnSBUtils.h"
#include "skin/controls/vFrameAdapter.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/bars/BarsFixture.h"

namespace barskin {
namespace {

class FrameAdapterFixture : public BarsFixture {
protected:
    TFrame* frame = nullptr;

    void makeFrame() {
        frame = new TFrame(form.get());
        frame->SetBounds(10, 10, 100, 60);
        frame->SetParent(form.get());
        testing_support::pumpMessages();
    }
    TvFrameAdapter* adaptFrame(const char* section) { return adapt(frame, section); }
    TvFrameAdapter* adapt(TFrame* target, const char* section) {
        auto* adapter = NewObject<TvFrameAdapter>(target);
        adapter->SkinData()->SetSkinSection(section);
        UpdateSkinState(adapter->SkinData(), false);
        target->Invalidate();
        testing_support::pumpMessages();
        return adapter;
    }
    COLORREF at(int x, int y) { return pixel(frame, x, y); }
    // A frame of `bounds` inside `parent`, adapted with `section`.
    TFrame* innerFrame(TWinControl* parent, const TRect& bounds, const char* section) {
        auto* inner = new TFrame(form.get());
        inner->SetBounds(bounds.Left, bounds.Top, bounds.Width(), bounds.Height());
        inner->SetParent(parent);
        testing_support::pumpMessages();
        adapt(inner, section);
        return inner;
    }
};

TEST_F(FrameAdapterFixture, OnlyAFrameTakesTheAdapter) {
    try {
        NewObject<TvFrameAdapter>(form.get());
        FAIL() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.Message(), "TvFrameAdapter adapter must be placed on the handled frame");
    }
    EXPECT_EQ(form->ComponentCount(), 0);
}

TEST_F(FrameAdapterFixture, SectionDefaultsToGroupBoxAndAnswersForTheFrame) {
    makeFrame();
    auto* adapter = NewObject<TvFrameAdapter>(frame);
    EXPECT_EQ(adapter->SkinData()->SkinSection, "GROUPBOX");
    EXPECT_EQ(adapter->SkinData()->CtrlKind, 226);
    EXPECT_EQ(adapter->SkinData()->HostControl, frame);
    EXPECT_EQ(adapter->AdaptedFrame(), frame);
    EXPECT_EQ(SendAMessage(frame, SCMD_ISSKINNED), 1);
}

TEST_F(FrameAdapterFixture, PlainSectionPaintsTheFrameUntilTheAdapterGoes) {
    makeFrame();
    TvFrameAdapter* adapter = adaptFrame("PROBE");
    EXPECT_EQ(at(50, 30), colorRef(kProbeColor));
    EXPECT_EQ(at(0, 0), colorRef(kProbeColor));
    adapter->Free();
    frame->Invalidate();
    EXPECT_NE(at(50, 30), colorRef(kProbeColor));
    EXPECT_EQ(SendAMessage(frame, SCMD_ISSKINNED), 0);
}

TEST_F(FrameAdapterFixture, AFramePlacingItsChildrenKeepsItsBarsWaiting) {
    makeFrame();
    TvFrameAdapter* adapter = adaptFrame("PROBE");
    TvCommonData* data = adapter->SkinData();
    TvnScrollWnd* bars = adapter->ScrollAdapter();
    TvnScrollWnd* own = nullptr;
    if (!bars) {
        RefreshScrolls(data, own);
        bars = own;
    }
    ASSERT_NE(bars, nullptr);
    // While the frame aligns its children, the parent's update leaves the frame waiting.
    frame->SetControlState(frame->ControlState() + TControlState{csAligning});
    data->PaintSuspended = true;
    SendAMessage(frame, SCMD_PARENTUPDATED);
    EXPECT_TRUE(data->PaintSuspended);
    frame->SetControlState(frame->ControlState() - TControlState{csAligning});
    SendAMessage(frame, SCMD_PARENTUPDATED);
    EXPECT_FALSE(data->PaintSuspended);
    delete own;
}

TEST_F(FrameAdapterFixture, GradientSectionPaintsFromTheCache) {
    makeFrame();
    TvFrameAdapter* adapter = adaptFrame("CONTAINER");
    ASSERT_NE(adapter->SkinData()->CacheBitmap, nullptr);
    // Red at the top, blue at the bottom.
    const COLORREF top = at(50, 0), bottom = at(50, 59);
    EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF);
    EXPECT_GT((bottom >> 16) & 0xFF, bottom & 0xFF);
}

TEST_F(FrameAdapterFixture, FullyTransparentFrameShowsExactlyItsCachedParentsPixels) {
    // The parent frame runs from red at the top to blue at the bottom: every row has one colour,
    // so each row of the inner frame must match the parent's row beside it.
    makeFrame();
    adaptFrame("CONTAINER");
    TFrame* inner = innerFrame(frame, TRect{20, 10, 60, 50}, "CLEAR");
    for (int y : {10, 11, 30, 49}) EXPECT_EQ(pixel(inner, 5, y - 10), at(80, y)) << y;
}

TEST_F(FrameAdapterFixture, BackgroundColourBlendsTheSectionWithTheParentsReply) {
    // The parent frame answers white (an opaque plain section); the inner section is black.
    skin->section("PROBE").Color = skin->section("PROBE").Props[0].Color = static_cast<TColor>(0x00FFFFFF);
    TvGeneralData& half = skin->section("HALF");
    ASSERT_EQ(half.Props[0].Color, 0);
    makeFrame();
    adaptFrame("PROBE");
    struct Case {
        int transparency;
        LRESULT expected;
    };
    // 0: the section's black; 100: the parent's white; 50: 0 + (255 - 0) x 50 / 100 = 127.5,
    // rounded down to 127 in each channel.
    const Case cases[] = {{0, 0x000000}, {100, 0xFFFFFF}, {50, 0x7F7F7F}};
    for (const Case& c : cases) {
        half.Transparency = half.Props[0].Transparency = c.transparency;
        TFrame* inner = innerFrame(frame, TRect{20, 10, 60, 50}, "HALF");
        auto* adapter = dynamic_cast<TvFrameAdapter*>(inner->Components(0));
        ASSERT_NE(adapter, nullptr);
        if (c.transparency == 50) {
            // A half-transparent section keeps a cache of its own, which its children take
            // instead of a colour; the blend is the reply of a frame painted without one.
            EXPECT_EQ(SendAMessage(inner, SCMD_GETBGCOLOR), 0xFF00FF);
            adapter->SkinData()->CacheState |= csfNoOwnCache;
        }
        EXPECT_EQ(SendAMessage(inner, SCMD_GETBGCOLOR), c.expected) << c.transparency;
        inner->Free();
    }
}

TEST_F(FrameAdapterFixture, FrameWithItsCornerOutsideTheParentRebuildsItsCacheAtEveryPaint) {
    // A 30-percent transparent frame keeps a cache and, over a gradient parent, repaints when it
    // moves. A mark put into its cache after the first paint survives a repaint of a frame that
    // lies wholly inside the parent, and is painted over by the rebuilt cache of a frame whose
    // top-left corner lies outside the parent's client area.
    constexpr COLORREF mark = 0x00010203;
    struct Case {
        TRect bounds;
        bool rebuilt;
    };
    const Case cases[] = {{TRect{20, 10, 70, 50}, false}, {TRect{-10, -10, 40, 30}, true}};
    makeFrame();
    adaptFrame("CONTAINER");
    for (const Case& c : cases) {
        TFrame* inner = innerFrame(frame, c.bounds, "HALF");
        auto* adapter = dynamic_cast<TvFrameAdapter*>(inner->Components(0));
        ASSERT_NE(adapter, nullptr);
        ASSERT_TRUE(adapter->SkinData()->RepaintIfMoved());
        TBitmap* cache = adapter->SkinData()->CacheBitmap;
        ASSERT_NE(cache, nullptr);
        cache->Canvas()->Brush()->SetColor(static_cast<TColor>(mark));
        cache->Canvas()->FillRect(TRect{20, 20, 30, 30});
        InvalidateRect(inner->Handle(), nullptr, TRUE);
        EXPECT_EQ(pixel(inner, 25, 25) == mark, !c.rebuilt) << c.bounds.Left;
        inner->Free();
    }
}

}  // namespace
}  // namespace barskin
