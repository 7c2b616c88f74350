// Glyph buttons, radio groups, shapes, splitters and scroll boxes of the class library, driven by
// mouse input and read back from their windows and pixels.

#include <gtest/gtest.h>

#include "platform/vcl/Buttons.h"
#include "platform/vcl/ExtCtrls.h"
#include "tests/support/DesktopFixture.h"
#include "tests/support/InputInjector.h"
#include "tests/support/ScreenCapture.h"

using namespace testing_support;

namespace {

class ExtraControls : public DesktopFixture {
protected:
    void SetUp() override {
        form = NewObject<TForm>(Application);
        form->SetBounds(100, 100, 400, 300);
    }
    void TearDown() override {
        form->Free();
        DesktopFixture::TearDown();
    }
    template <class T>
    T* place(TWinControl* parent, int left, int top, int width, int height) {
        T* control = NewObject<T>(form);
        control->SetParent(parent);
        control->SetBounds(left, top, width, height);
        return control;
    }
    void show() {
        form->Show();
        pumpMessages();
    }
    // A pixel of the form's client area.
    COLORREF formPixel(int x, int y) {
        const TPoint screen = form->ClientToScreen(TPoint(x, y));
        return screenPixel(POINT{screen.X, screen.Y});
    }
    TForm* form = nullptr;
    InputInjector input;
};

constexpr COLORREF white = RGB(255, 255, 255);
constexpr COLORREF black = RGB(0, 0, 0);
constexpr COLORREF darkShadow = RGB(64, 64, 64);  // the classic scheme's 3-D dark shadow
constexpr COLORREF shadow = RGB(128, 128, 128);
constexpr COLORREF face = RGB(212, 208, 200);

TEST_F(ExtraControls, SpeedButtonsOfAGroupStayDownOneAtATime) {
    TSpeedButton* buttons[3];
    for (int i = 0; i < 3; ++i) {
        buttons[i] = place<TSpeedButton>(form, 10 + 30 * i, 10, 25, 25);
        buttons[i]->SetGroupIndex(1);
    }
    auto* plain = place<TSpeedButton>(form, 120, 10, 25, 25);
    int clicks = 0;
    plain->OnClick = [&](TObject*) { ++clicks; };
    show();
    auto centre = [](TControl* c) { return c->ClientToScreen(TPoint(12, 12)); };
    input.click(centre(buttons[0]));
    EXPECT_TRUE(buttons[0]->Down());
    input.click(centre(buttons[1]));
    EXPECT_TRUE(buttons[1]->Down());
    EXPECT_FALSE(buttons[0]->Down());
    // The last one down stays down unless all may be up.
    input.click(centre(buttons[1]));
    EXPECT_TRUE(buttons[1]->Down());
    buttons[1]->SetAllowAllUp(true);
    input.click(centre(buttons[1]));
    EXPECT_FALSE(buttons[1]->Down());
    // Every button of the group took the group's AllowAllUp.
    EXPECT_TRUE(buttons[2]->AllowAllUp());
    // A button without a group clicks and springs back.
    input.click(centre(plain));
    EXPECT_EQ(clicks, 1);
    EXPECT_FALSE(plain->Down());
    plain->SetDown(true);
    EXPECT_FALSE(plain->Down());
}

TEST_F(ExtraControls, ABitmapButtonsKindGivesCaptionResultAndDefaultAndItsFaceIsTheClassicOne) {
    auto* ok = place<TBitBtn>(form, 10, 10, 75, 25);
    ok->SetKind(bkOK);
    auto* no = place<TBitBtn>(form, 100, 10, 75, 25);
    no->SetKind(bkNo);
    EXPECT_EQ(ok->Caption(), "OK");
    EXPECT_EQ(ok->ModalResult(), mrOk);
    EXPECT_TRUE(ok->Default());
    EXPECT_EQ(no->Caption(), "&No");
    EXPECT_EQ(no->ModalResult(), mrNo);
    EXPECT_TRUE(no->Cancel());
    show();
    // The default button: a black frame, then the raised edge (highlight, dark shadow).
    EXPECT_EQ(windowPixel(ok->Handle(), POINT{0, 0}), black);
    EXPECT_EQ(windowPixel(ok->Handle(), POINT{1, 1}), white);
    EXPECT_EQ(windowPixel(ok->Handle(), POINT{73, 23}), darkShadow);
    // Another button: the raised edge from its very border.
    EXPECT_EQ(windowPixel(no->Handle(), POINT{0, 0}), white);
    EXPECT_EQ(windowPixel(no->Handle(), POINT{74, 24}), darkShadow);
    // Held down, the default button is flat: a shadow line inside the black frame, then face.
    const TPoint middle = ok->ClientToScreen(TPoint(37, 12));
    input.press(middle);
    EXPECT_EQ(windowPixel(ok->Handle(), POINT{1, 1}), shadow);
    EXPECT_EQ(windowPixel(ok->Handle(), POINT{2, 2}), face);
    input.moveTo(TPoint(middle.X + 200, middle.Y + 200));
    input.release(TPoint(middle.X + 200, middle.Y + 200));
}

TEST_F(ExtraControls, GlyphAndCaptionAreLaidOutByMarginAndSpacing) {
    TBitmap bitmap(10, 10);
    TCanvas* canvas = bitmap.Canvas();
    const int w = canvas->TextWidth("OK");
    const TRect client = Rect(0, 0, 75, 25);
    const TSize glyph(16, 16);
    struct Case {
        const char* caption;
        TButtonLayout layout;
        int margin;
        int spacing;
        TPoint glyphAt;
        int textLeft;
    };
    const Case cases[] = {
        // No caption: no spacing; margin (75 - 16) / 2 = 29; across, (25 - 16 + 1) / 2 = 5.
        {"", blGlyphLeft, -1, 4, TPoint(29, 5), -1},
        // Glyph on top: across (75 - 16 + 1) / 2 = 30; along, margin (25 - 16) / 2 = 4.
        {"", blGlyphTop, -1, 4, TPoint(30, 4), -1},
        // Right with margin 4: glyph at 75 - 4 - 16 = 55; text 4 before it.
        {"OK", blGlyphRight, 4, 4, TPoint(55, 5), 55 - 4 - w},
        // Left, centred pair: margin (75 - (16 + 4 + w)) / 2; text after glyph and spacing.
        {"OK", blGlyphLeft, -1, 4, TPoint((75 - (16 + 4 + w)) / 2, 5), (75 - (16 + 4 + w)) / 2 + 20},
        // Left with margin 4 and free spacing: spacing (75 - 20 - w) / 2.
        {"OK", blGlyphLeft, 4, -1, TPoint(4, 5), 4 + 16 + (75 - 20 - w) / 2},
    };
    for (const Case& c : cases) {
        TPoint glyphAt;
        TRect text;
        CalcButtonLayout(canvas, client, TPoint(0, 0), c.caption, c.layout, c.margin, c.spacing, glyph, glyphAt, text);
        EXPECT_EQ(glyphAt, c.glyphAt) << c.caption << " " << c.layout;
        if (c.textLeft >= 0) {
            EXPECT_EQ(text.Left, c.textLeft) << c.layout;
        }
    }
    // Pressed, everything moves by the offset.
    TPoint glyphAt;
    TRect text;
    CalcButtonLayout(canvas, client, TPoint(1, 1), "", blGlyphLeft, -1, 4, glyph, glyphAt, text);
    EXPECT_EQ(glyphAt, TPoint(30, 6));
}

TEST_F(ExtraControls, ARadioGroupLaysOutOneButtonPerItemAndItsIndexFollowsTheChecks) {
    auto* group = place<TRadioGroup>(form, 10, 10, 185, 105);
    group->SetCaption("Input");
    for (const char* item : {"Serial", "Network", "Sound"}) group->Items()->Add(item);
    int clicks = 0;
    group->OnClick = [&](TObject*) { ++clicks; };
    show();
    ASSERT_EQ(group->ButtonCount(), 3);
    TEXTMETRIC metrics{};
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, group->Font()->Handle());
    GetTextMetrics(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    // Below the caption line: room = 105 - text height - 5, shared by 3 rows; the odd pixels go
    // above. Width (185 - 10) / 1 column = 175, from x = 8.
    const int room = 105 - metrics.tmHeight - 5;
    for (int i = 0; i < 3; ++i) {
        const TGroupButton* button = group->Buttons(i);
        EXPECT_EQ(button->BoundsRect(), Bounds(8, i * (room / 3) + metrics.tmHeight + 1 + (room % 3) / 2, 175, room / 3))
            << i;
    }
    group->SetItemIndex(1);
    EXPECT_TRUE(group->Buttons(1)->Checked());
    EXPECT_EQ(clicks, 1);
    input.click(group->Buttons(2)->ClientToScreen(TPoint(8, 6)));
    EXPECT_EQ(group->ItemIndex(), 2);
    EXPECT_FALSE(group->Buttons(1)->Checked());
    EXPECT_EQ(clicks, 2);
    // Two columns: the first two items in the first column.
    group->SetColumns(2);
    EXPECT_EQ(group->Buttons(2)->Left(), 8 + (185 - 10) / 2);
    EXPECT_EQ(group->Buttons(2)->Top(), group->Buttons(0)->Top());
}

TEST_F(ExtraControls, AShapeDrawsItsFigureWithItsPenAndBrush) {
    place<TShape>(form, 10, 10, 65, 65);
    auto* circle = place<TShape>(form, 100, 10, 65, 40);
    circle->SetShape(stCircle);
    circle->Brush()->SetColor(clLime);
    show();
    // A 1-pixel pen: the rectangle's edge on the outermost pixels, the brush inside.
    EXPECT_EQ(formPixel(10, 10), black);
    EXPECT_EQ(formPixel(10 + 64, 10 + 64), black);
    EXPECT_EQ(formPixel(10 + 1, 10 + 1), white);
    EXPECT_EQ(formPixel(10 + 32, 10 + 32), white);
    // A circle of the smaller side, 40, centred across: x from (65 - 40) / 2 = 12 to 52.
    EXPECT_EQ(formPixel(100 + 32, 10 + 20), RGB(0, 255, 0));
    EXPECT_EQ(formPixel(100 + 5, 10 + 20), face);
    EXPECT_EQ(formPixel(100 + 60, 10 + 20), face);
}

// A single border is a client edge (2 pixels each side), or a plain line without Ctl3D; the
// client area shrinks by it.
TEST_F(ExtraControls, APanelsSingleBorderFramesItsWindow) {
    auto* panel = place<TPanel>(form, 10, 10, 100, 50);
    show();
    struct Case {
        TFormBorderStyle style;
        bool ctl3D;
        DWORD styleBit, exStyleBit;
        int clientWidth;
    };
    const Case cases[] = {{bsNone, true, 0, 0, 100},
                          {bsSingle, true, 0, WS_EX_CLIENTEDGE, 96},
                          {bsSingle, false, WS_BORDER, 0, 98}};
    for (const Case& c : cases) {
        panel->SetBorderStyle(bsNone);
        panel->SetCtl3D(c.ctl3D);
        panel->SetBorderStyle(c.style);
        const auto style = static_cast<DWORD>(GetWindowLongPtr(panel->Handle(), GWL_STYLE));
        const auto exStyle = static_cast<DWORD>(GetWindowLongPtr(panel->Handle(), GWL_EXSTYLE));
        EXPECT_EQ(style & WS_BORDER, c.styleBit) << c.style << " " << c.ctl3D;
        EXPECT_EQ(exStyle & WS_EX_CLIENTEDGE, c.exStyleBit) << c.style << " " << c.ctl3D;
        EXPECT_EQ(panel->ClientWidth(), c.clientWidth) << c.style << " " << c.ctl3D;
    }
}

TEST_F(ExtraControls, DraggingASplitterResizesItsNeighbourAndSnapsItShutBelowTheMinimum) {
    auto* panel = place<TPanel>(form, 0, 0, 100, 100);
    panel->SetAlign(alLeft);
    auto* splitter = place<TSplitter>(form, 100, 0, 3, 100);
    splitter->SetAlign(alLeft);
    splitter->SetResizeStyle(rsUpdate);
    int moves = 0;
    splitter->OnMoved = [&](TObject*) { ++moves; };
    show();
    ASSERT_EQ(splitter->Left(), 100);
    const TPoint grip = splitter->ClientToScreen(TPoint(1, 50));
    input.press(grip);
    input.moveTo(TPoint(grip.X + 30, grip.Y));
    EXPECT_EQ(panel->Width(), 130);  // live while dragging
    input.release(TPoint(grip.X + 30, grip.Y));
    EXPECT_EQ(panel->Width(), 130);
    EXPECT_EQ(splitter->Left(), 130);
    EXPECT_GE(moves, 1);
    // 130 - 120 = 10 is below MinSize 30: the panel closes.
    const TPoint again = splitter->ClientToScreen(TPoint(1, 50));
    input.press(again);
    input.moveTo(TPoint(again.X - 120, again.Y));
    input.release(TPoint(again.X - 120, again.Y));
    EXPECT_EQ(panel->Width(), 0);
}

TEST_F(ExtraControls, AScrollBoxShowsABarForChildrenBeyondItsClientAndScrollsThemIntoView) {
    auto* box = place<TScrollBox>(form, 10, 10, 185, 100);
    auto* low = place<TPanel>(box, 0, 150, 50, 50);
    show();
    RECT client;
    GetClientRect(box->Handle(), &client);
    SCROLLINFO info{};
    info.cbSize = sizeof info;
    info.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(box->Handle(), SB_VERT, &info));
    // The content reaches down to 150 + 50 = 200; the page is the client's height.
    EXPECT_EQ(info.nMax, 199);
    EXPECT_EQ(static_cast<int>(info.nPage), client.Height());
    EXPECT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
    EXPECT_FALSE(box->HorzScrollBar()->IsScrollBarVisible());
    SendMessage(box->Handle(), WM_VSCROLL, SB_LINEDOWN, 0);
    EXPECT_EQ(box->VertScrollBar()->Position(), 8);
    EXPECT_EQ(low->Top(), 142);
    SendMessage(box->Handle(), WM_VSCROLL, SB_BOTTOM, 0);
    // As far as the last page: 200 - page.
    EXPECT_EQ(box->VertScrollBar()->Position(), 200 - client.Height());
    EXPECT_EQ(low->Top(), 150 - (200 - client.Height()));
    box->VertScrollBar()->SetPosition(0);
    EXPECT_EQ(low->Top(), 150);
    box->ScrollInView(low);
    EXPECT_EQ(low->Top() + low->Height(), client.Height());
}

} // namespace
