// The adapters of plain tool bars and status bars on a form: the skin's look through the host's
// own drawing, and the host's look back when the adapter goes.

#include <algorithm>
#include <cstdlib>
#include <memory>

#include <gtest/gtest.h>

#include "platform/controls/ComCtl.h"
#include "platform/vcl/ImgList.h"
#include "skin/adapters/vnStatusBarWnd.h"
#include "skin/adapters/vnToolBarVCLWnd.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/bars/BarsFixture.h"

namespace barskin {
namespace {

// Adapts a control as the form's control adapter does: skin data of its own (kind 227) whose
// host is the control.
class AdaptedFixture : public BarsFixture {
protected:
    std::unique_ptr<TvCommonData> data;
    TvnMainWnd* adapter = nullptr;

    void TearDown() override {
        delete adapter;
        adapter = nullptr;
        data.reset();
        BarsFixture::TearDown();
    }
    template <class Adapter>
    Adapter* adapt(TWinControl* control) {
        data = std::make_unique<TvCommonData>(nullptr, true);
        data->CtrlKind = 227;
        data->HostControl = control;
        data->HostObject = control;
        auto* result = new Adapter(control->Handle(), data.get(), skin->manager.get(), String(), true);
        adapter = result;
        control->Invalidate();
        testing_support::pumpMessages();
        return result;
    }
};

TEST_F(AdaptedFixture, ToolBarAdapterDrawsTheButtonsFromTheSkin) {
    TToolBar* bar = placeToolBar<TToolBar>(true, {tbsButton, tbsCheck, tbsDropDown});
    bar->Buttons(1)->SetDown(true);
    testing_support::pumpMessages();
    auto* toolBar = adapt<TvnToolBarVCLWnd>(bar);
    EXPECT_EQ(data->SkinSection, "TOOLBAR");
    // Buttons 0..23, 23..46 and 46..84 (23 + 15 for the drop-down part); frames 2 wide.
    EXPECT_EQ(pixel(bar, 1, 10), colorRef(kButtonFrame[0]));
    EXPECT_EQ(pixel(bar, 10, 10), colorRef(kButtonColor));
    EXPECT_EQ(pixel(bar, 24, 10), colorRef(kButtonFrame[2]));
    // The face's frame leaves the drop-down part out: its right band ends at 84 - 15 = 69 and
    // the part 69..84 has a frame of its own.
    EXPECT_EQ(pixel(bar, 67, 10), colorRef(kButtonFrame[0]));
    EXPECT_EQ(pixel(bar, 70, 3), colorRef(kButtonFrame[0]));
    // The arrow at x = (15 - 3 - 7) div 2 + 23 + 2 = 27, y = (22 - 4) div 2 = 9 in the button.
    EXPECT_EQ(pixel(bar, 46 + 27, 9), colorRef(arrowPixel(0, 0, 0)));
    EXPECT_EQ(pixel(bar, 200, 10), colorRef(kToolBarColor));

    // Freed, the adapter leaves the bar to its own drawing.
    delete adapter;
    adapter = nullptr;
    bar->OnAdvancedCustomDraw = nullptr;
    bar->OnAdvancedCustomDrawButton = nullptr;
    bar->Invalidate();
    EXPECT_NE(pixel(bar, 1, 10), colorRef(kButtonFrame[0]));
    (void)toolBar;
}

TEST_F(AdaptedFixture, ToolBarAdapterVeilsADisabledButtonEvenWithDisabledImages) {
    input.moveTo(POINT{250, 150});
    TToolBar* bar = placeToolBar<TToolBar>(true, {tbsButton, tbsButton});
    bar->SetDisabledImages(new TImageList(form.get()));
    bar->Buttons(1)->SetEnabled(false);
    testing_support::pumpMessages();
    adapt<TvnToolBarVCLWnd>(bar);
    // The disabled button 23..46 is drawn in state 0 and veiled: 0.4 of frame 0 (0x11 in every
    // channel) over 0.6 of the bar's section (red 0x80, green 0x60, blue 0x40):
    // red 6.8 + 76.8 = 83.6 -> 84, green 6.8 + 57.6 = 64.4 -> 64, blue 6.8 + 38.4 = 45.2 -> 45.
    EXPECT_EQ(pixel(bar, 24, 10), 0x002D4054u);
    EXPECT_EQ(pixel(bar, 1, 10), colorRef(kButtonFrame[0]));
}

// Captions "AB" in the fixed test face (12 high, boxes in rows 1..8 of each cell) on buttons with
// a 16 x 16 image list: with List they stand right of the image (16 + 6 from the button's left),
// without it below the image and centred across the button; the pressed (Down) check button's
// caption lies one pixel further right and down than the normal button's.
TEST_F(AdaptedFixture, ToolBarAdapterPlacesCaptionsBesideOrBelowTheImageAndMovesPressedOnes) {
    input.moveTo(POINT{250, 150});
    struct Box {
        int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    };
    for (const bool list : {true, false}) {
        TToolBar* bar = placeToolBar<TToolBar>(true, {tbsButton, tbsCheck});
        bar->Font()->SetName("QuaymorTestFixed");
        bar->Font()->SetHeight(-12);
        auto* images = new TImageList(form.get());
        images->SetWidth(16);
        images->SetHeight(16);
        bar->SetImages(images);
        bar->SetList(list);
        bar->SetShowCaptions(true);
        for (int i = 0; i < 2; ++i) {
            bar->Buttons(i)->SetCaption("AB");
            bar->Buttons(i)->SetImageIndex(0);
        }
        bar->Buttons(1)->SetDown(true);
        testing_support::pumpMessages();
        adapt<TvnToolBarVCLWnd>(bar);
        Box boxes[2];
        for (int i = 0; i < 2; ++i) {
            TToolButton* b = bar->Buttons(i);
            for (int y = 0; y < b->Height(); ++y)
                for (int x = 0; x < b->Width(); ++x) {
                    const COLORREF c = pixel(bar, b->Left() + x, b->Top() + y);
                    if (c != colorRef(kButtonFont) && c != colorRef(kButtonHotFont)) continue;
                    Box& box = boxes[i];
                    box.left = std::min(box.left, x), box.right = std::max(box.right, x);
                    box.top = std::min(box.top, y), box.bottom = std::max(box.bottom, y);
                }
        }
        const Box& normal = boxes[0];
        const Box& pressed = boxes[1];
        // Two characters of 6: boxes from column 1 of the first to column 4 of the second, 8 rows.
        ASSERT_EQ(normal.right - normal.left + 1, 6 + 4) << list;
        ASSERT_EQ(normal.bottom - normal.top + 1, 8) << list;
        const int w = bar->Buttons(0)->Width(), h = bar->Buttons(0)->Height();
        if (list) {
            EXPECT_GE(normal.left, 16 + 6) << "right of the image";
        } else {
            // p = (h - 16 - 12 - 3) div 2; the caption's rectangle starts 16 + p + 3 down.
            EXPECT_GE(normal.top, 16 + (h - 16 - 12 - 3) / 2 + 3) << "below the image";
            // Centred: as much room left of the boxes (less the first cell's column 0) as right
            // of them (less the last cell's column 5), give or take one.
            EXPECT_LE(std::abs((normal.left - 1) - (w - 1 - normal.right - 1)), 1);
        }
        EXPECT_EQ(pressed.left, normal.left + 1) << list;
        EXPECT_EQ(pressed.top, normal.top + 1) << list;
        delete adapter;
        adapter = nullptr;
        data.reset();
        bar->Free();
    }
}

TEST_F(AdaptedFixture, ToolBarAdapterRemovesItsHandlersWithTheSkin) {
    auto* bar = new TToolBar(form.get());
    bar->SetParent(form.get());
    testing_support::pumpMessages();
    adapt<TvnToolBarVCLWnd>(bar);
    EXPECT_TRUE(bar->OnAdvancedCustomDrawButton != nullptr);
    SendMessage(bar->Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_REMOVESKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
    EXPECT_TRUE(bar->OnAdvancedCustomDraw == nullptr);
    EXPECT_TRUE(bar->OnAdvancedCustomDrawButton == nullptr);
    SendMessage(bar->Handle(), SM_SKINCMD, MAKEWPARAM(0, SCMD_NEWSKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
    EXPECT_TRUE(bar->OnAdvancedCustomDrawButton != nullptr);
}

TEST_F(AdaptedFixture, StatusBarAdapterDrawsDividersBetweenTheHostsParts) {
    auto* bar = new TStatusBar(form.get());
    bar->SetAlign(alNone);
    bar->SetBounds(0, 100, 300, 20);
    for (const char* text : {"MMMM", "", ""}) bar->Panels()->Add()->SetText(text);
    bar->Panels()->Items(0)->SetWidth(50);
    bar->Panels()->Items(1)->SetWidth(60);
    bar->SetParent(form.get());
    testing_support::pumpMessages();
    adapt<TvnStatusBarWnd>(bar);
    EXPECT_EQ(data->SkinSection, "STATUSBAR");
    // The host's parts: (0, 2, 50, 20), (52, 2, 110, 20), (112, 2, 300, 20); each is drawn
    // shrunk by 1, so the first ends at 49. A divider of w = 2 sits at x = 49 - 2 = 47, rows
    // 1 .. height - 2.
    for (int left : {47, 107}) {
        EXPECT_EQ(pixel(bar, left - 1, 10), colorRef(kStatusColor)) << left;
        EXPECT_EQ(pixel(bar, left, 10), colorRef(kDividerPixel)) << left;
        EXPECT_EQ(pixel(bar, left + 1, 10), colorRef(kDividerPixel)) << left;
        EXPECT_EQ(pixel(bar, left + 2, 10), colorRef(kStatusColor)) << left;
        EXPECT_EQ(pixel(bar, left, 1), colorRef(kDividerPixel)) << left;
        EXPECT_EQ(pixel(bar, left, 18), colorRef(kDividerPixel)) << left;
    }
    EXPECT_EQ(count(bar, TRect{112, 0, 300, 20}, colorRef(kDividerPixel)), 0);
    // The first panel's text in the section's font colour, none in the empty ones.
    EXPECT_GT(count(bar, TRect{0, 0, 47, 20}, colorRef(kStatusFont)), 0);
    EXPECT_EQ(count(bar, TRect{50, 0, 300, 20}, colorRef(kStatusFont)), 0);
}

TEST_F(AdaptedFixture, StatusBarAdapterFramesEveryPartWithAPanelFrame) {
    makeSkin(BarsSkinOptions{.withPanelFrame = true});
    auto* bar = new TStatusBar(form.get());
    bar->SetAlign(alNone);
    bar->SetBounds(0, 100, 300, 20);
    for (int i = 0; i < 2; ++i) bar->Panels()->Add()->SetWidth(50);
    bar->SetParent(form.get());
    testing_support::pumpMessages();
    adapt<TvnStatusBarWnd>(bar);
    // Part 0 (0, 2, 50, 20) drawn shrunk by 1: the frame's ring at x 1 and 48, rows 3 and 18.
    EXPECT_EQ(pixel(bar, 1, 10), colorRef(kPanelRing));
    EXPECT_EQ(pixel(bar, 48, 10), colorRef(kPanelRing));
    EXPECT_EQ(pixel(bar, 25, 3), colorRef(kPanelRing));
    EXPECT_EQ(pixel(bar, 25, 18), colorRef(kPanelRing));
    EXPECT_EQ(pixel(bar, 25, 1), colorRef(kStatusColor));
    EXPECT_EQ(count(bar, TRect{0, 0, 300, 20}, colorRef(kDividerPixel)), 0);
}

// In simple mode the bar shows its window text and no part of its own: the panel frame, when the
// skin has one, goes round the whole bar (0, 0, 300, 20), and no divider is drawn between the
// hidden parts.
TEST_F(AdaptedFixture, StatusBarAdapterInSimpleModeShowsTheTextOverTheWholeBar) {
    for (const bool frame : {true, false}) {
        makeSkin(BarsSkinOptions{.withPanelFrame = frame});
        auto* bar = new TStatusBar(form.get());
        bar->SetAlign(alNone);
        bar->SetBounds(0, 100, 300, 20);
        for (int i = 0; i < 2; ++i) bar->Panels()->Add()->SetWidth(50);
        bar->SetSimplePanel(true);
        bar->SetParent(form.get());
        SetWindowText(bar->Handle(), "MMMM");
        testing_support::pumpMessages();
        adapt<TvnStatusBarWnd>(bar);
        EXPECT_GT(count(bar, TRect{0, 0, 300, 20}, colorRef(kStatusFont)), 0) << frame;
        EXPECT_EQ(count(bar, TRect{0, 0, 300, 20}, colorRef(kDividerPixel)), 0) << frame;
        if (frame) {
            for (POINT p : {POINT{0, 10}, POINT{299, 10}, POINT{150, 0}, POINT{150, 19}})
                EXPECT_EQ(pixel(bar, p.X, p.Y), colorRef(kPanelRing)) << p.X << "," << p.Y;
            // Not round the first part (0 .. 50) as in part mode.
            EXPECT_NE(pixel(bar, 48, 10), colorRef(kPanelRing));
        }
        delete adapter;
        adapter = nullptr;
        data.reset();
        bar->Free();
    }
}

}  // namespace
}  // namespace barskin
