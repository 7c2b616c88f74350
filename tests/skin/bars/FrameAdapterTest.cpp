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
    TvFrameAdapter* adaptFrame(const char* section) {
        auto* adapter = NewObject<TvFrameAdapter>(frame);
        adapter->SkinData()->SetSkinSection(section);
        UpdateSkinState(adapter->SkinData(), false);
        frame->Invalidate();
        testing_support::pumpMessages();
        return adapter;
    }
    COLORREF at(int x, int y) { return pixel(frame, x, y); }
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

}  // namespace
}  // namespace barskin
