// Control trees painted into bitmaps: a form with a panel holding a skinned check box, a hidden
// control that leaves its parent's background, and the graphic children of a panel (placed with
// the offset, none on an empty clip, none in a nested call, no tool buttons but separators).

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>

#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "skin/controls/vCheckBox.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/controls/CheckControlsFixture.h"
#include "tests/support/MessageSpy.h"

namespace checkskin {
namespace {

using VclUtilsPaintTest = CheckFixture;

TEST_F(VclUtilsPaintTest, SkinPaintToDrawsTheWholeTree) {
    auto* panel = new TPanel(form.get());
    panel->SetBevelOuter(bvNone);
    panel->SetBounds(50, 50, 120, 80);
    panel->SetColor(0x00112233);
    panel->SetParent(form.get());
    auto* box = new TvCheckBox(panel);
    box->SetAutoSize(false);
    box->SetBounds(10, 10, 40, 20);
    box->SetParent(panel);
    form->HandleNeeded();
    box->HandleNeeded();
    testing_support::pumpMessages();

    std::unique_ptr<TBitmap> picture(CreateBmp32(300, 200));
    SkinPaintTo(picture.get(), form.get());
    // Pixels as 0xAARRGGBB; the form is white, the panel TColor 0x112233 (red 0x33).
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 5, 5)), 0xFFFFFFu);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 160, 120)), 0x332211u);
    // The box's glyph centre (8, 10) inside the box at (10, 10) of the panel at (50, 50):
    // BOXUNCHECKED frame 0, red 0x20, green 0x30, blue 0x90.
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 68, 70)), 0x203090u);
    // The box's section background beside its glyph, at (30, 2) of the box.
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 90, 62)), 0x664422u);
}

TEST_F(VclUtilsPaintTest, HiddenControlLeavesTheParentBackground) {
    auto* box = place<TvCheckBox>(TRect{10, 10, 50, 30});
    box->SetVisible(false);
    std::unique_ptr<TBitmap> picture(CreateBmp32(60, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) bmptest::px(*picture, x, y) = 0xFF000000u;
    SkinPaintTo(picture.get(), box, 5, 5);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 5, 5)), 0xFFFFFFu);    // the form's colour
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 44, 24)), 0xFFFFFFu);  // the area's last pixel
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 45, 25)), 0u) << "nothing outside the box's area";
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 4, 4)), 0u);
}

}  // namespace
}  // namespace checkskin

namespace checkskin {
namespace {

// A panel with a shape (a graphic control) at (10, 10), 20 x 10, solid blue without a frame.
class PaintControlsTest : public CheckFixture {
protected:
    TPanel* panel = nullptr;
    TShape* shape = nullptr;
    void SetUp() override {
        CheckFixture::SetUp();
        panel = new TPanel(form.get());
        panel->SetBevelOuter(bvNone);
        panel->SetBounds(20, 20, 100, 60);
        panel->SetParent(form.get());
        shape = new TShape(panel);
        shape->SetBounds(10, 10, 20, 10);
        shape->Brush()->SetColor(0x00FF0000);
        shape->Pen()->SetStyle(psClear);
        shape->SetParent(panel);
        panel->HandleNeeded();
        testing_support::pumpMessages();
    }
};

TEST_F(PaintControlsTest, GraphicChildrenAreCopiedAtTheirPlacePlusTheOffset) {
    std::unique_ptr<TBitmap> picture(CreateBmp32(60, 40));
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) bmptest::px(*picture, x, y) = 0xFF000000u;
    PaintControls(picture->Canvas()->Handle(), panel, false, TPoint{5, 3});
    // The shape's area lands at (10 + 5, 10 + 3) to (34, 22). Without a pen its rectangle fills
    // up to but not including its last column and row (33, 21); blue is 0x0000FF as 0xAARRGGBB.
    // Under it lies the panel's colour, clBtnFace (212, 208, 200).
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 15, 13)), 0x0000FFu);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 33, 21)), 0x0000FFu);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 34, 22)), 0xD4D0C8u);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 35, 13)), 0u);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 14, 13)), 0u);
    EXPECT_FALSE(vnGraphPainting);
}

TEST_F(PaintControlsTest, EmptyClipBoxOnlyTellsTheOwner) {
    testing_support::MessageLog log;
    testing_support::MessageSpy spy(panel->Handle(), log);
    std::unique_ptr<TBitmap> picture(CreateBmp32(60, 40));
    HDC dc = picture->Canvas()->Handle();
    IntersectClipRect(dc, 0, 0, 0, 0);
    PaintControls(dc, panel, false, TPoint{0, 0});
    int partlyVisible = 0;
    for (const testing_support::MessageRecord& r : log.records())
        if (r.message == SM_SKINCMD && HIWORD(r.wParam) == SCMD_SETPARTLYVISIBLE) ++partlyVisible;
    EXPECT_EQ(partlyVisible, 1);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 15, 15)), 0xFFFFFFu) << "a new bitmap stays white";
}

// A graphic child that counts the paints it is asked for and may run something, once, while
// painting.
template <class Base>
class Watched : public Base {
public:
    using Base::Base;
    int paints = 0;
    std::function<void()> whilePainting;
    void WndProc(TMessage& message) override {
        if (message.Msg == WM_PAINT) {
            ++paints;
            if (whilePainting) std::exchange(whilePainting, nullptr)();
        }
        Base::WndProc(message);
    }
};

// A child that paints the tree again (as a skinned child asking for its background may) gets no
// second painting: the inner call leaves its bitmap as it was; the outer one still paints.
TEST_F(PaintControlsTest, ANestedCallPaintsNothing) {
    auto* nesting = new Watched<TShape>(panel);
    nesting->SetBounds(50, 10, 20, 10);
    nesting->Pen()->SetStyle(psClear);
    nesting->SetParent(panel);
    std::unique_ptr<TBitmap> inner(CreateBmp32(100, 60));
    const std::uint32_t untouched = bmptest::px(*inner, 15, 15);
    int innerShapePaints = -1;
    nesting->whilePainting = [&] {
        const int before = nesting->paints;
        PaintControls(inner->Canvas()->Handle(), panel, false, TPoint{0, 0});
        innerShapePaints = nesting->paints - before;
    };
    std::unique_ptr<TBitmap> picture(CreateBmp32(100, 60));
    PaintControls(picture->Canvas()->Handle(), panel, false, TPoint{0, 0});
    EXPECT_EQ(nesting->paints, 1);
    EXPECT_EQ(innerShapePaints, 0);
    EXPECT_EQ(bmptest::px(*inner, 15, 15), untouched) << "the shape is not painted again";
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 15, 15)), 0x0000FFu) << "the outer call painted the shape";
    EXPECT_FALSE(vnGraphPainting);
}

// Tool buttons are painted by their bar; only separators and dividers are painted here.
TEST_F(PaintControlsTest, ToolButtonsAreLeftToTheirBarButSeparatorsArePainted) {
    struct Case {
        TToolButtonStyle style;
        int paints;
    };
    const Case cases[] = {{tbsButton, 0}, {tbsCheck, 0}, {tbsDropDown, 0}, {tbsSeparator, 1}, {tbsDivider, 1}};
    for (const Case& c : cases) {
        auto* tool = new Watched<TToolButton>(panel);
        tool->SetStyle(c.style);
        tool->SetBounds(40, 30, 20, 20);
        tool->SetParent(panel);
        std::unique_ptr<TBitmap> picture(CreateBmp32(100, 60));
        PaintControls(picture->Canvas()->Handle(), panel, false, TPoint{0, 0});
        EXPECT_EQ(tool->paints, c.paints) << c.style;
        tool->Free();
    }
}

}  // namespace
}  // namespace checkskin
