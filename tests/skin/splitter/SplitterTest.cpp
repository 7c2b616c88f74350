// The skinned splitter: dragging resizes its neighbour, hints are off while it is held, its state
// picture (normal, hot, pressed during a live resize), the grip dots and a centred glyph.

#include <memory>

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "skin/controls/vSplitter.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/skin/support/FreeObject.h"
#include "tests/skin/support/TestSkin.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

namespace {

using testskin::FreeObject;

constexpr COLORREF kWhite = 0xFFFFFF, kBlack = 0x000000;

// A form 300 x 200 at the desktop's origin: a panel on the left (100 wide), the splitter beside
// it, a panel filling the rest.
class SplitterFixture : public testing_support::DesktopFixture {
protected:
    void SetUp() override {
        form->SetBorderStyle(bsNone);
        form->SetBounds(0, 0, 300, 200);
        left = new TPanel(form.get());
        left->SetAlign(alLeft);
        left->SetWidth(100);
        left->SetParent(form.get());
        splitter = NewObject<TvSplitter>(form.get());
        splitter->SetLeft(150);
        splitter->SetParent(form.get());
        auto* rest = new TPanel(form.get());
        rest->SetAlign(alClient);
        rest->SetParent(form.get());
        form->Show();
        testing_support::pumpMessages();
    }
    void TearDown() override {
        form.reset();
        Application->SetShowHint(true);
        DesktopFixture::TearDown();
    }
    COLORREF pixel(int x, int y) {
        testing_support::pumpMessages();
        return testing_support::windowPixel(form->Handle(), POINT{x, y});
    }

    std::unique_ptr<TForm, FreeObject> form{new TForm(nullptr)};
    TPanel* left = nullptr;
    TvSplitter* splitter = nullptr;
    testing_support::InputInjector input;
};

using Splitter = SplitterFixture;

TEST_F(Splitter, DraggingResizesTheNeighbour) {
    ASSERT_EQ(splitter->Left(), 100);
    ASSERT_EQ(splitter->Width(), 6);
    for (TResizeStyle style : {rsUpdate, rsPattern}) {
        splitter->SetResizeStyle(style);
        const int start = left->Width();
        const POINT from{splitter->Left() + 3, 50}, to{splitter->Left() + 3 + 40, 50};
        input.press(from);
        input.moveTo(to);
        // Live with rsUpdate, on release with the others.
        EXPECT_EQ(left->Width(), style == rsUpdate ? start + 40 : start) << style;
        input.release(to);
        EXPECT_EQ(left->Width(), start + 40) << style;
        EXPECT_EQ(splitter->Left(), start + 40) << style;
    }
}

TEST_F(Splitter, HintsAreOffWhileHeldAndComeBackAsTheyWere) {
    for (bool before : {true, false}) {
        Application->SetShowHint(before);
        input.press(POINT{103, 50});
        EXPECT_FALSE(Application->ShowHint());
        EXPECT_TRUE(ShowHintStored);
        input.release(POINT{103, 50});
        EXPECT_EQ(Application->ShowHint(), before);
        EXPECT_FALSE(ShowHintStored);
    }
}

TEST_F(Splitter, AutoSnapBringsACollapsedNeighbourToTheSplitterFirst) {
    splitter->SetAlign(alTop);
    splitter->SetHeight(6);
    auto* collapsed = new TPanel(form.get());
    collapsed->SetBounds(0, 150, 100, 0);
    collapsed->SetParent(form.get());
    testing_support::pumpMessages();
    ASSERT_EQ(splitter->Top(), 0);
    input.press(POINT{150, splitter->Top() + 3});
    EXPECT_EQ(collapsed->Top(), splitter->Top());
    input.release(POINT{150, splitter->Top() + 3});
}

TEST_F(Splitter, GripDotsAreCentredAcrossTheBar) {
    splitter->SetShowGrip(true);
    // Vertical bar 6 x 200: 4 x 21 at ((6 - 4) div 2, (200 - 21) div 2) = (1, 89); white at even
    // steps from the corner, black one pixel right and down.
    const int x = 100 + 1, y = 89;
    EXPECT_EQ(pixel(x, y), kWhite);
    EXPECT_EQ(pixel(x + 2, y + 20), kWhite);
    EXPECT_EQ(pixel(x + 1, y + 1), kBlack);
    EXPECT_EQ(pixel(x + 3, y + 19), kBlack);
    const COLORREF face = pixel(100, 50);
    EXPECT_EQ(pixel(x + 1, y), face);
    EXPECT_EQ(pixel(x, y - 2), face);

    // A bar across: 21 x 4 at ((300 - 21) div 2, (6 - 4) div 2) = (139, 1).
    splitter->SetAlign(alTop);
    splitter->SetHeight(6);
    testing_support::pumpMessages();
    const int top = splitter->Top();
    EXPECT_EQ(pixel(139, top + 1), kWhite);
    EXPECT_EQ(pixel(139 + 20, top + 3), kWhite);
    EXPECT_EQ(pixel(140, top + 2), kBlack);
    EXPECT_EQ(pixel(139, top + 5), face);
}

TEST_F(Splitter, GlyphLargerThanTheBarIsStillCentred) {
    // 10 x 10 alpha glyph on the 6-wide bar: left (6 - 10) div 2 = -2, top (200 - 10) div 2 = 95.
    auto glyph = bmptest::solid(10, 10, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 10; ++x)
            bmptest::px(*glyph, x, y) = 0xFF000000u | static_cast<std::uint32_t>(x * 16) << 16 |
                                        static_cast<std::uint32_t>(y * 16) << 8;
    splitter->SetGlyph(glyph.get());
    // Splitter column 0 shows glyph column 2 (red 32), row 95 glyph row 0; opaque, so exact.
    EXPECT_EQ(pixel(100, 95), 0x000020u);
    EXPECT_EQ(pixel(105, 104), 0x009070u);  // glyph (7, 9): red 112, green 144
}

// ---- Skinned ----

// The section's border image is the test skin's three-frame picture: a drawn pixel's red byte
// (the COLORREF's low byte) names the frame, that is the state.
class SkinnedSplitter : public SplitterFixture {
protected:
    void SetUp() override {
        TvGeneralData s = skin.section(testskin::ButtonSection);
        s.SectionName = "SPLITTER";
        skin.manager->SkinSections().push_back(s);
        TvMaskData border = skin.image(testskin::PlainBorder);
        border.SectionName = "SPLITTER";
        skin.manager->SkinImages().push_back(border);
        skin.manager->InitConstantIndexes();
        SplitterFixture::SetUp();
    }
    int state() { return static_cast<int>(pixel(101, 100) & 0xFF); }
    // The application tracks the control under the mouse as it takes the move from its queue.
    void hover(POINT point) {
        testing_support::InputInjector queued(false);
        queued.moveTo(point);
        Application->ProcessMessages();
    }
    testskin::TestSkin skin;
};

TEST_F(SkinnedSplitter, HotUnderTheMousePressedDuringALiveResize) {
    ASSERT_TRUE(splitter->SkinData()->Skinned(true));
    EXPECT_EQ(state(), 0);
    hover(POINT{103, 50});
    EXPECT_EQ(state(), 1);
    splitter->SetResizeStyle(rsUpdate);
    input.press(POINT{103, 50});
    EXPECT_EQ(state(), 2);
    input.release(POINT{103, 50});
    EXPECT_EQ(state(), 1);
    hover(POINT{250, 50});
    EXPECT_EQ(state(), 0);
    // Resizing on release only: held, it stays hot.
    splitter->SetResizeStyle(rsNone);
    hover(POINT{103, 50});
    input.press(POINT{103, 50});
    splitter->Repaint();
    EXPECT_EQ(state(), 1);
    input.release(POINT{103, 50});
}

TEST_F(SkinnedSplitter, MouseEventsFire) {
    int entered = 0, left = 0;
    splitter->OnMouseEnter = [&entered](TObject*) { ++entered; };
    splitter->OnMouseLeave = [&left](TObject*) { ++left; };
    hover(POINT{103, 50});
    hover(POINT{250, 50});
    EXPECT_EQ(entered, 1);
    EXPECT_EQ(left, 1);
}

TEST_F(SkinnedSplitter, GripWithoutASkinImageIsDottedOverTheSection) {
    splitter->SetShowGrip(true);
    EXPECT_EQ(pixel(101, 89), kWhite);
    EXPECT_EQ(pixel(102, 90), kBlack);
    EXPECT_EQ(pixel(102, 89) & 0xFF, 0u);  // the section's normal frame between the dots
}

TEST_F(SkinnedSplitter, GripImageOfTheSkinIsCentredInItsStateFrame) {
    // The three-frame 10 x 10 picture as GRIPVERT: at ((6 - 10) div 2, (200 - 10) div 2) = (-2, 95).
    skin.manager->ConstData.GripVertical = testskin::PlainBorder;
    splitter->SetShowGrip(true);
    // Splitter (1, 100) shows frame 0's pixel (3, 5): 0xFF000503 (green 5, blue 3), as a COLORREF
    // (blue, green, red from the top byte down) 0x030500; splitter (5, 104) frame pixel (7, 9).
    EXPECT_EQ(pixel(101, 100), 0x030500u);
    EXPECT_EQ(pixel(105, 104), 0x070900u);
}

}  // namespace
