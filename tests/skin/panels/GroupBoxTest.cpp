// The skinned group box (caption box, frame and caption gap) and the radio group (layout,
// limits, refused changes, loading).

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "skin/controls/vGroupBox.h"
#include "skin/controls/vPanel.h"
#include "skin/engine/vMessages.h"
#include "tests/skin/panels/PanelSkin.h"
#include "tests/support/InputInjector.h"

namespace paneltest {
namespace {

class GroupBox : public PanelFixture {
protected:
    // A 200 x 100 box at (20, 20) in the fixed face, 16 pixels high: a caption character is 8
    // wide, TextHeight is max(4, 16) + 2 = 18.
    TvGroupBox* box(const String& caption) {
        auto* b = place<TvGroupBox>(TRect{20, 20, 220, 120});
        b->Font()->SetName("QuaymorTestFixed");
        b->Font()->SetHeight(-16);
        b->SetCaption(caption);
        return b;
    }
};

TEST_F(GroupBox, CaptionBoxFollowsLayoutWidthAndMargins) {
    makeSkin();
    struct Case {
        vGroupBox::TvCaptionLayout layout;
        int captionWidth;
        const char* caption;
        int left, right;
    };
    const Case cases[] = {
        // Text 40 wide, margins 2 and 2 (h = 4): Right = Left + 40 + 2h.
        {clTopLeft, 0, "ABCDE", 6, 54},
        {clTopRight, 0, "ABCDE", 200 - 40 - 8 - 6, 194},
        {clTopCenter, 0, "ABCDE", (200 - 40 - 4 - 6) / 2, 75 + 48},
        // A fixed width 60: Right = Left + 60 + margin left.
        {clTopLeft, 60, "ABCDE", 2 + 6, 70},
        {clTopCenter, 60, "ABCDE", (200 - 60 - 6) / 2, 67 + 62},
        {clTopRight, 60, "ABCDE", 200 - 60 - 2 - 6, 132 + 62},
        // 25 characters (200 pixels): Left raised to 0 or kept, Right lowered to the width.
        {clTopRight, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY", 0, 200},
        {clTopLeft, 0, "ABCDEFGHIJKLMNOPQRSTUVWXY", 6, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "layout " << c.layout << " width " << c.captionWidth << " " << c.caption);
        auto* b = box(c.caption);
        b->SetCaptionLayout(c.layout);
        b->SetCaptionWidth(c.captionWidth);
        const TRect r = b->CaptionRect();
        EXPECT_EQ(r.Left, c.left);
        EXPECT_EQ(r.Right, c.right);
        EXPECT_EQ(r.Top, 0);
        EXPECT_EQ(r.Bottom, 18);
        b->Free();
    }
}

// The frame starts at half the caption box's height (18 / 2 = 9); the caption box (6, 0, 54, 18)
// lies over it, its text "ABCDE" centred: left 6 + 2 + (44 - 40) / 2 = 10, top (18 - 16) / 2 = 1.
// The box's background: over a parent without a picture (the plain form) the parent's colour, over
// a cached parent the CHECKBOX section, and with CaptionSkin that section. The cached parent is a
// panel at (0, 0) whose row y is RGB(y, 0x40, 0x80).
TEST_F(GroupBox, CaptionGapInterruptsTheFrame) {
    makeSkin();
    auto* pictured = place<TvPanel>(TRect{0, 0, 300, 200});
    stripe(pictured);
    pictured->Hide();
    struct Look {
        const char* what;
        bool overPicture;
        const char* captionSkin;
        COLORREF boxColor, fontColor;
    };
    const Look looks[] = {
        {"over the form", false, "", kFormBack, colorRef(kGroupFont)},
        {"over a picture", true, "", colorRef(kCheckColor), colorRef(kGroupFont)},
        {"own caption section", false, "CAPTIONBOX", colorRef(kCaptionBoxColor), colorRef(kCaptionBoxFont)},
    };
    for (const Look& look : looks) {
        SCOPED_TRACE(look.what);
        pictured->SetVisible(look.overPicture);
        auto* b = place<TvGroupBox>(TRect{20, 20, 220, 120}, look.overPicture ? static_cast<TWinControl*>(pictured) : form.get());
        b->Font()->SetName("QuaymorTestFixed");
        b->Font()->SetHeight(-16);
        b->SetCaption("ABCDE");
        b->SetCaptionSkin(look.captionSkin);
        repaint(look.overPicture ? static_cast<TWinControl*>(pictured) : b);
        // What lies behind row y of the box.
        auto behind = [&](int y) { return look.overPicture ? RGB(20 + y, 0x40, 0x80) : kFormBack; };
        const PixelCase cases[] = {
            {"above the frame", 100, 2, behind(2)},
            // Image column 3 + (100 - 3) mod 6 = 4 of the top border.
            {"top border", 100, 9, colorRef(borderPixel(GroupBorder, 4, 0))},
            {"top border left of the caption", 5, 9, colorRef(borderPixel(GroupBorder, 5, 0))},
            {"cut corner", 0, 9, behind(9)},
            {"caption box over the border", 8, 9, look.boxColor},
            {"caption box right of the text", 52, 9, look.boxColor},
            {"first pixel of A", 11, 2, look.fontColor},
            {"inside the frame", 100, 50, colorRef(kGroupColor)},
            // Left border: image row 3 + (50 - 12) mod 6 = 5.
            {"left border", 0, 50, colorRef(borderPixel(GroupBorder, 0, 5))},
        };
        for (const PixelCase& c : cases) EXPECT_EQ(pixel(b, c.x, c.y), c.expected) << c.what;
        b->Free();
    }
}

TEST_F(GroupBox, NegativeCaptionOffsetRaisesCaptionFrameAndClientArea) {
    makeSkin();
    auto* b = box("ABCDE");
    auto* aligned = place<TPanel>(TRect{0, 0, 50, 20}, b);
    aligned->SetAlign(alTop);
    // The standard client area starts 15 below the top.
    EXPECT_EQ(aligned->Top(), 15);
    b->SetCaptionYOffset(-4);
    b->Realign();
    EXPECT_EQ(aligned->Top(), 11);
    const TRect r = b->CaptionRect();
    EXPECT_EQ(r.Top, -4);
    EXPECT_EQ(r.Bottom, 14);
    repaint(b);
    EXPECT_EQ(pixel(b, 100, 0), colorRef(borderPixel(GroupBorder, 4, 0))) << "the frame starts at the top";
}

class RadioGroup : public PanelFixture {
protected:
    TvRadioGroup* group(int items, int height = 13) {
        auto* g = place<TvRadioGroup>(TRect{10, 10, 210, 110});
        g->Font()->SetName("QuaymorTestFixed");
        g->Font()->SetHeight(-height);
        TStringList lines;
        for (int i = 0; i < items; ++i) lines.Add("Item" + IntToStr(i));
        g->SetItems(&lines);
        g->SetColumns(2);
        testing_support::pumpMessages();
        return g;
    }
};

// 200 x 100, 5 items, 2 columns, character height 13: per column (5 + 1) div 2 = 3, width
// (200 - 10) div 2 = 95, I = 100 - 13 - 5 = 82, height 82 div 3 = 27, top (82 mod 3) div 2 + 14 = 14.
TEST_F(RadioGroup, ButtonsFillColumnsTopToBottom) {
    auto* g = group(5);
    ASSERT_EQ(g->ButtonCount(), 5);
    const TRect expected[] = {{8, 14, 103, 41},  {8, 41, 103, 68},    {8, 68, 103, 95},
                              {103, 14, 198, 41}, {103, 41, 198, 68}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(g->Buttons(i)->BoundsRect(), expected[i]) << i;
        EXPECT_TRUE(g->Buttons(i)->Visible());
        EXPECT_EQ(g->Buttons(i)->Caption(), "Item" + IntToStr(i));
    }
}

TEST_F(RadioGroup, ColumnsAndItemIndexStayWithinTheirRanges) {
    auto* g = group(5);
    struct Case {
        int value, kept;
    };
    for (const Case& c : {Case{0, 1}, Case{20, 16}, Case{3, 3}}) {
        g->SetColumns(c.value);
        EXPECT_EQ(g->Columns(), c.kept) << c.value;
    }
    for (const Case& c : {Case{10, 4}, Case{-5, -1}, Case{2, 2}}) {
        g->SetItemIndex(c.value);
        EXPECT_EQ(g->ItemIndex(), c.kept) << c.value;
        for (int i = 0; i < 5; ++i) EXPECT_EQ(g->Buttons(i)->Checked(), i == c.kept);
    }
}

// OnChanging refuses index 2: a click or the space bar on the third button keeps the selection;
// a change to button 1 goes through and is reported once. With and without a skin.
TEST_F(RadioGroup, RefusedChangeKeepsTheSelection) {
    for (const bool skinned : {false, true}) {
        SCOPED_TRACE(skinned ? "skinned" : "standard");
        if (skinned) makeSkin();
        auto* g = group(3, 16);
        g->SetColumns(1);
        g->SetItemIndex(0);
        std::vector<int> asked;
        int clicks = 0;
        g->OnChanging = [&](TObject*, int index, bool& allow) {
            asked.push_back(index);
            allow = index != 2;
        };
        g->OnClick = [&](TObject*) { ++clicks; };
        testing_support::InputInjector input;
        auto centre = [&](int i) {
            const TPoint p = g->Buttons(i)->ClientToScreen(TPoint{g->Buttons(i)->Width() / 2, g->Buttons(i)->Height() / 2});
            return POINT{p.X, p.Y};
        };
        input.click(centre(2));
        EXPECT_EQ(g->ItemIndex(), 0);
        EXPECT_FALSE(g->Buttons(2)->Checked());
        g->Buttons(2)->SetFocus();
        input.key(VK_SPACE);
        EXPECT_EQ(g->ItemIndex(), 0);
        EXPECT_FALSE(g->Buttons(2)->Checked());
        EXPECT_EQ(clicks, 0);
        input.click(centre(1));
        EXPECT_EQ(g->ItemIndex(), 1);
        EXPECT_TRUE(g->Buttons(1)->Checked());
        EXPECT_FALSE(g->Buttons(0)->Checked());
        EXPECT_EQ(clicks, 1);
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.front(), 2);
        EXPECT_EQ(asked.back(), 1);
        g->Free();
        skin.reset();
    }
}

TEST_F(RadioGroup, SelectionReadWithTheFormIsCheckedWithoutAClick) {
    auto* g = new TvRadioGroup(form.get());
    int clicks = 0;
    g->OnClick = [&](TObject*) { ++clicks; };
    g->BeginLoad();
    TStringList lines;
    for (const char* item : {"a", "b", "c"}) lines.Add(item);
    g->SetItems(&lines);
    g->SetItemIndex(2);
    EXPECT_EQ(g->ButtonCount(), 0) << "no buttons while reading";
    g->SetBounds(10, 10, 200, 100);
    g->SetParent(form.get());
    g->EndLoad();
    ASSERT_EQ(g->ButtonCount(), 3);
    EXPECT_EQ(g->ItemIndex(), 2);
    EXPECT_TRUE(g->Buttons(2)->Checked());
    EXPECT_EQ(clicks, 0);
}

}  // namespace
}  // namespace paneltest
