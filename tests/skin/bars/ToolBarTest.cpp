// The skinned tool bar: button states from the tool-button section's frames, the divider band,
// the drop-down arrow and its part, hot tracking on a bar that is not flat, the border strips.
//
// Geometry of the host bar (no edges, no images, no captions): buttons 23 x 22 from (0, 0), a
// separator 8 wide, a drop-down button 23 + 15 = 38 wide. The drop-down part is
// SM_CXVSCROLL - 2 = 15 wide, so the content width is 38 - 15 = 23.

#include <gtest/gtest.h>

#include "platform/vcl/ImgList.h"
#include "platform/vcl/Menus.h"
#include "platform/win/ModalLoop.h"
#include "skin/controls/vToolBar.h"
#include "tests/skin/bars/BarsFixture.h"

namespace barskin {
namespace {

class ToolBarFixture : public BarsFixture {
protected:
    TvToolBar* bar = nullptr;

    TvToolBar* makeBar(bool flat, std::initializer_list<TToolButtonStyle> styles) {
        bar = placeToolBar<TvToolBar>(flat, styles);
        testing_support::pumpMessages();
        return bar;
    }
    COLORREF at(int x, int y) { return pixel(bar, x, y); }
};

TEST_F(ToolBarFixture, ButtonsDividerAndDropDownArrowFromTheSkin) {
    makeBar(true, {tbsButton, tbsSeparator, tbsCheck, tbsDropDown});
    bar->Buttons(2)->SetDown(true);
    testing_support::pumpMessages();
    ASSERT_EQ(bar->Buttons(3)->BoundsRect(), TRect(54, 0, 92, 22));

    // A button in the normal state shows frame 0 of the tool-button image in its 2-pixel border,
    // the section's normal colour inside; a checked one frame 2 and the section's hot colour.
    EXPECT_EQ(at(1, 10), colorRef(kButtonFrame[0]));
    EXPECT_EQ(at(10, 10), colorRef(kButtonColor));
    EXPECT_EQ(at(32, 10), colorRef(kButtonFrame[2]));
    EXPECT_EQ(at(40, 10), colorRef(kButtonHotColor));
    // The separator 23..31: the bar's background with the divider band 8 / 2 - 2 = 2 .. 6 wide
    // (x 25..28), 2 pixels short at the top and bottom (y 2..19): the divider image's 1-pixel
    // border around the divider section's colour.
    EXPECT_EQ(at(23, 10), colorRef(kToolBarColor));
    EXPECT_EQ(at(24, 10), colorRef(kToolBarColor));
    EXPECT_EQ(at(25, 10), colorRef(kDividerPixel));
    EXPECT_EQ(at(26, 10), colorRef(kDividerColor));
    EXPECT_EQ(at(27, 10), colorRef(kDividerColor));
    EXPECT_EQ(at(28, 10), colorRef(kDividerPixel));
    EXPECT_EQ(at(29, 10), colorRef(kToolBarColor));
    EXPECT_EQ(at(26, 1), colorRef(kToolBarColor));
    EXPECT_EQ(at(26, 2), colorRef(kDividerPixel));
    EXPECT_EQ(at(26, 19), colorRef(kDividerPixel));
    EXPECT_EQ(at(26, 20), colorRef(kToolBarColor));
    // The drop-down button 54..92: its part 77..92 in frame 0; the arrow (7 x 4) at
    // x = (15 - (7 + 3)) div 2 + 23 + 2 = 27, y = (22 - 4) div 2 = 9 inside the button.
    EXPECT_EQ(at(55, 10), colorRef(kButtonFrame[0]));
    EXPECT_EQ(at(78, 3), colorRef(kButtonFrame[0]));
    EXPECT_EQ(at(77 + 13, 10), colorRef(kButtonFrame[0]));
    EXPECT_EQ(at(54 + 27, 9), colorRef(arrowPixel(0, 0, 0)));
    EXPECT_EQ(at(54 + 27 + 6, 9 + 3), colorRef(arrowPixel(0, 6, 3)));
    EXPECT_EQ(at(54 + 26, 9), colorRef(kButtonColor));
    // The rest of the bar is the tool-bar section.
    EXPECT_EQ(at(200, 10), colorRef(kToolBarColor));
    EXPECT_EQ(at(10, 25), colorRef(kToolBarColor));
}

TEST_F(ToolBarFixture, ArrowImageWithoutFramesOrWithANegativeMaskKindDrawsNoArrow) {
    struct Case {
        int frames, maskKind;
    };
    for (const Case c : {Case{0, 1}, Case{3, -1}}) {
        makeSkin();
        TvMaskData& arrow = skin->manager->SkinImages()[static_cast<std::size_t>(skin->manager->ConstData.MaskArrowBottom)];
        arrow.FrameCount = c.frames;
        arrow.MaskKind = c.maskKind;
        makeBar(true, {tbsDropDown});
        // The button itself is drawn; where the arrow would be, the part's inside stays plain.
        EXPECT_EQ(at(1, 10), colorRef(kButtonFrame[0])) << c.frames << " " << c.maskKind;
        EXPECT_EQ(at(27, 9), colorRef(kButtonColor)) << c.frames << " " << c.maskKind;
    }
}

TEST_F(ToolBarFixture, NonFlatBarTracksItsOwnHotButton) {
    makeBar(false, {tbsButton, tbsButton, tbsButton});
    bar->Buttons(1)->SetEnabled(false);
    testing_support::pumpMessages();
    struct Step {
        POINT to;
        int hot;
        std::uint32_t first, third;
    };
    // Buttons at x 0..23, 23..46, 46..69; the form and the bar sit at the screen's origin.
    const Step steps[] = {
        {POINT{10, 10}, 0, kButtonFrame[1], kButtonFrame[0]},
        // Over the disabled button: the hot button stays.
        {POINT{33, 10}, 0, kButtonFrame[1], kButtonFrame[0]},
        {POINT{56, 10}, 2, kButtonFrame[0], kButtonFrame[1]},
        // Off the bar: nothing is hot.
        {POINT{150, 150}, -1, kButtonFrame[0], kButtonFrame[0]},
    };
    for (const Step& step : steps) {
        input.moveTo(step.to);
        EXPECT_EQ(bar->HotIndex(), step.hot) << step.to.X;
        EXPECT_EQ(at(1, 10), colorRef(step.first)) << step.to.X;
        EXPECT_EQ(at(47, 10), colorRef(step.third)) << step.to.X;
    }
}

TEST_F(ToolBarFixture, PressedButtonShowsThePressedFrame) {
    makeBar(true, {tbsButton, tbsButton});
    // The second button lies at x 23..46; its border band starts at x 23.
    input.moveTo(POINT{35, 10});
    EXPECT_EQ(at(24, 10), colorRef(kButtonFrame[1]));
    input.press(POINT{35, 10});
    EXPECT_EQ(at(24, 10), colorRef(kButtonFrame[2]));
    EXPECT_EQ(at(1, 10), colorRef(kButtonFrame[0]));
    input.release(POINT{35, 10});
    EXPECT_EQ(at(24, 10), colorRef(kButtonFrame[1]));
}

TEST_F(ToolBarFixture, OpenDropDownMenuShowsItsPartPressedUntilItCloses) {
    makeBar(true, {tbsDropDown});
    auto* menu = new TPopupMenu(form.get());
    auto* item = new TMenuItem(menu);
    item->SetCaption("One");
    menu->Items()->Add(item);
    bar->Buttons(0)->SetDropdownMenu(menu);
    testing_support::pumpMessages();

    COLORREF arrowWhileOpen = 0, partWhileOpen = 0;
    TToolButton* dropped = nullptr;
    bool asked = false;
    win::ScopedModalIdleHandler idle([&] {
        if (asked) return false;
        asked = true;
        dropped = bar->DroppedButton();
        arrowWhileOpen = testing_support::windowPixel(bar->Handle(), POINT{27, 9}) & 0xFFFFFF;
        partWhileOpen = testing_support::windowPixel(bar->Handle(), POINT{36, 20}) & 0xFFFFFF;
        win::injectKey(VK_ESCAPE, true);
        return true;
    });
    // The drop-down part of the button 0..38 lies at x 23..38.
    input.click(POINT{30, 10});
    testing_support::pumpMessages();
    ASSERT_TRUE(asked);
    EXPECT_EQ(dropped, bar->Buttons(0));
    EXPECT_EQ(arrowWhileOpen, colorRef(arrowPixel(2, 0, 0)));
    EXPECT_EQ(partWhileOpen, colorRef(kButtonFrame[2]));
    // The menu closed: the button is no longer the dropped one and its arrow is not pressed.
    EXPECT_EQ(bar->DroppedButton(), nullptr);
    EXPECT_NE(at(27, 9), colorRef(arrowPixel(2, 0, 0)));
}

TEST_F(ToolBarFixture, DisabledButtonIsVeiledUnlessTheBarHasDisabledImages) {
    // Buttons 0..23 and 23..46, the second disabled. Veiled: 0.4 of frame 0 (0x11 in every
    // channel) over 0.6 of the bar's section (red 0x80, green 0x60, blue 0x40):
    // red 6.8 + 76.8 = 83.6 -> 84, green 6.8 + 57.6 = 64.4 -> 64, blue 6.8 + 38.4 = 45.2 -> 45.
    input.moveTo(POINT{250, 150});
    makeBar(true, {tbsButton, tbsButton});
    bar->Buttons(1)->SetEnabled(false);
    testing_support::pumpMessages();
    EXPECT_EQ(at(24, 10), 0x002D4054u);
    // A bar with disabled images of its own shows the button as it is.
    bar->SetDisabledImages(new TImageList(form.get()));
    bar->Invalidate();
    EXPECT_EQ(at(24, 10), colorRef(kButtonFrame[0]));
}

TEST_F(ToolBarFixture, OnABarThatIsNotFlatOnlyADividerShowsTheDividerImage) {
    struct Case {
        TToolButtonStyle style;
        bool divider;
    };
    for (const Case c : {Case{tbsSeparator, false}, Case{tbsDivider, true}}) {
        input.moveTo(POINT{250, 150});
        makeBar(false, {tbsButton, c.style, tbsButton});
        const TRect between = bar->Buttons(1)->BoundsRect();
        const int dividerPixels = count(bar, between, colorRef(kDividerPixel));
        EXPECT_EQ(dividerPixels > 0, c.divider) << c.style;
        if (!c.divider) {
            // Only the bar's background over the separator.
            EXPECT_EQ(count(bar, between, colorRef(kToolBarColor)), between.Width() * between.Height()) << c.style;
        }
        bar->Free();
    }
}

TEST_F(ToolBarFixture, EdgesAreCopiedFromTheCache) {
    makeBar(true, {tbsButton});
    bar->SetEdgeBorders(TEdgeBorders{ebTop});
    testing_support::pumpMessages();
    // Two edges (inner and outer) on top: the client starts 2 pixels down, and so do the buttons.
    EXPECT_EQ(bar->OffsetY(), 2);
    EXPECT_EQ(bar->OffsetX(), 0);
    EXPECT_EQ(at(100, 0), colorRef(kToolBarColor));
    EXPECT_EQ(at(100, 1), colorRef(kToolBarColor));
    EXPECT_EQ(at(10, 1), colorRef(kToolBarColor));
    EXPECT_EQ(at(10, 2), colorRef(kButtonFrame[0]));
    EXPECT_EQ(at(10, 4), colorRef(kButtonColor));
}

TEST_F(ToolBarFixture, RemovingTheSkinGivesTheHostDrawingBack) {
    makeBar(true, {tbsButton});
    EXPECT_TRUE(bar->OnAdvancedCustomDrawButton != nullptr);
    skin->manager->SkinData()->SkinActive = false;
    skin->manager->SkinSections().clear();
    bar->SkinData()->UpdateIndexes();
    bar->UpdateEvents();
    EXPECT_TRUE(bar->OnAdvancedCustomDraw == nullptr);
    EXPECT_TRUE(bar->OnAdvancedCustomDrawButton == nullptr);
    bar->Invalidate();
    EXPECT_NE(at(1, 10), colorRef(kButtonFrame[0]));
    EXPECT_NE(at(200, 10), colorRef(kToolBarColor));
}

TEST_F(ToolBarFixture, ApplicationsOwnDrawingStaysOverTheSkinAndComesBackWithoutIt) {
    // The application marks the bar and each button in the pre-paint stage. Skinned, the marks
    // lie over the skinned background and buttons, also when a button is drawn hot under the
    // mouse (by the host on a flat bar, by the bar itself otherwise); with the skin removed the
    // application's handlers are the bar's again.
    constexpr COLORREF barMark = 0x00123456, buttonMark = 0x00654321;
    auto mark = [](TCanvas* canvas, COLORREF colour, const TRect& r) {
        canvas->Brush()->SetColor(static_cast<TColor>(colour));
        canvas->FillRect(r);
    };
    for (bool flat : {true, false}) {
        makeSkin();
        makeBar(flat, {tbsButton, tbsButton});
        bar->OnAdvancedCustomDraw = [&](TToolBar* sender, const TRect&, TCustomDrawStage stage, bool&) {
            if (stage == cdPrePaint) mark(sender->Canvas(), barMark, TRect{250, 4, 256, 10});
        };
        bar->OnAdvancedCustomDrawButton = [&](TToolBar* sender, TToolButton* button, TCustomDrawState,
                                              TCustomDrawStage stage, TTBCustomDrawFlags&, bool&) {
            // After the host's own drawing too, which would cover the mark without a skin.
            if (stage != cdPrePaint && stage != cdPostPaint) return;
            const TRect b = button->BoundsRect();
            mark(sender->Canvas(), buttonMark, TRect{b.Left + 8, b.Top + 8, b.Left + 12, b.Top + 12});
        };
        bar->Invalidate();
        testing_support::pumpMessages();
        EXPECT_EQ(at(252, 6), barMark) << flat;
        EXPECT_EQ(at(200, 10), colorRef(kToolBarColor)) << flat;
        // Buttons at x 0..23 and 23..46.
        for (int left : {0, 23}) {
            EXPECT_EQ(at(left + 9, 9), buttonMark) << flat << left;
            EXPECT_EQ(at(left + 1, 10), colorRef(kButtonFrame[0])) << flat << left;
            EXPECT_EQ(at(left + 16, 16), colorRef(kButtonColor)) << flat << left;
        }
        input.moveTo(POINT{35, 16});
        EXPECT_EQ(at(24, 10), colorRef(kButtonFrame[1])) << flat;
        EXPECT_EQ(at(23 + 9, 9), buttonMark) << flat;
        input.moveTo(POINT{250, 150});

        skin->manager->SendRemoveSkin();
        testing_support::pumpMessages();
        bar->Invalidate();
        testing_support::pumpMessages();
        EXPECT_EQ(at(252, 6), barMark) << flat;
        EXPECT_NE(at(200, 10), colorRef(kToolBarColor)) << flat;
        EXPECT_EQ(at(9, 9), buttonMark) << flat;
        EXPECT_NE(at(1, 10), colorRef(kButtonFrame[0])) << flat;
    }
}

TEST_F(ToolBarFixture, ListCaptionStartsBesideTheImage) {
    // A list bar with 16-wide images: a button with an image writes its caption in (16 + 6, 2,
    // content width - 2, ..), so none of it lies left of x 22 (the image is drawn in a colour of
    // its own); a button without an image writes it from x 1 instead.
    constexpr COLORREF imageColour = 0x00C0C0C0;
    input.moveTo(POINT{250, 150});
    auto* images = new TImageList(form.get());
    images->SetWidth(16);
    images->SetHeight(16);
    auto picture = bmptest::solid(16, 16, 0xFF000000u | imageColour);
    images->Add(picture.get(), nullptr);
    struct Case {
        int imageIndex;
        bool captionLeftOf22;
    };
    for (const Case c : {Case{0, false}, Case{-1, true}}) {
        makeBar(true, {tbsButton});
        bar->SetImages(images);
        bar->SetList(true);
        bar->SetShowCaptions(true);
        bar->Buttons(0)->SetCaption("MMMM");
        bar->Buttons(0)->SetImageIndex(c.imageIndex);
        bar->Invalidate();
        const TRect button = bar->Buttons(0)->BoundsRect();
        ASSERT_GT(button.Width(), 30) << c.imageIndex;
        EXPECT_EQ(count(bar, TRect{0, 0, 22, button.Bottom}, colorRef(kButtonFont)) > 0, c.captionLeftOf22) << c.imageIndex;
        EXPECT_GT(count(bar, TRect{22, 0, button.Right, button.Bottom}, colorRef(kButtonFont)), 0) << c.imageIndex;
        bar->Free();
    }
}

TEST_F(ToolBarFixture, DoubleClickOnACustomizableBarLeavesTheButtonsToTheHostMeanwhile) {
    // While the host handles the double click (on a customizable bar it offers its customize
    // dialog) the buttons are drawn its own way; afterwards the skinned drawing is back.
    for (bool customizable : {true, false}) {
        makeBar(true, {tbsButton});
        bar->SetCustomizable(customizable);
        bool skinnedMeanwhile = false;
        bar->OnDblClick = [&](TObject*) { skinnedMeanwhile = bar->OnAdvancedCustomDrawButton != nullptr; };
        SendMessage(bar->Handle(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 10));
        EXPECT_EQ(skinnedMeanwhile, !customizable) << customizable;
        EXPECT_TRUE(bar->OnAdvancedCustomDrawButton != nullptr) << customizable;
        bar->Free();
    }
}

}  // namespace
}  // namespace barskin
