// The skinned scroll bars of an AutoScroll form that a provider skins: made by the provider
// itself when the form is shown, dragged with the mouse, counted in the frame metrics and the hit
// tests, and given back when the provider or the skin goes.
//
// Numbers (sizing frame 4, caption 19, bar thickness and arrow length 17): a form of 300 x 200 at
// (100, 100) has its client at screen (104, 123) to (396, 296), 292 x 173; the vertical bar takes
// x 379..396 of it, leaving a client 275 wide; with the horizontal bar too, y 279..296.

#include <gtest/gtest.h>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "skin/adapters/vnSBUtils.h"
#include "skin/engine/vMessages.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"

namespace {

using namespace formtest;
using Codes = std::vector<std::pair<WORD, WORD>>;

class FormScrollBars : public testing_support::DesktopFixture {
protected:
    std::unique_ptr<FormsSkin> skin;
    Owned<TForm> form;
    TvSkinProvider* provider = nullptr;
    TPanel* panel = nullptr;

    void TearDown() override {
        form.reset();
        skin.reset();
        DesktopFixture::TearDown();
    }
    // An AutoScroll form whose panel reaches `panelWidth` x `panelHeight`.
    void show(int panelWidth, int panelHeight, bool extendedBorders = false) {
        skin = std::make_unique<FormsSkin>(extendedBorders);
        AddScrollBarSections(*skin->manager);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetAutoScroll(true);
        form->VertScrollBar()->SetTracking(true);
        panel = new TPanel(form.get());
        panel->SetParent(form.get());
        panel->SetBounds(0, 0, panelWidth, panelHeight);
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
        form->Show();
        testing_support::pumpMessages();
    }
    HWND hwnd() const { return form->Handle(); }
    TMessage hit(int screenX, int screenY) {
        return MakeMessage(WM_NCHITTEST, 0, MAKELPARAM(static_cast<WORD>(screenX), static_cast<WORD>(screenY)), 0);
    }
};

TEST_F(FormScrollBars, DraggingTheSkinnedThumbScrollsTheContent) {
    show(100, 600);
    ASSERT_NE(provider->FScrollAdapter, nullptr);
    ASSERT_TRUE(provider->FScrollAdapter->FVertBar->FVisible);
    EXPECT_FALSE(provider->FScrollAdapter->FHorzBar->FVisible);
    SCROLLINFO info;
    info.fMask = SIF_ALL;
    GetScrollInfo(hwnd(), SB_VERT, &info);
    ASSERT_EQ(info.nMax, 599);
    ASSERT_EQ(info.nPage, 173u);
    // The client starts where it did without the bar: (300 - 275 - 17) / 2 = 4 and
    // 200 - 173 - 4 = 23; without the bar's term the left offset would be (300 - 275) / 2 = 12.
    EXPECT_EQ(provider->OffsetX(), 4);
    EXPECT_EQ(provider->OffsetY(), 23);
    // Frame 4 and caption 19 above the client: 200 - 173 - 4 = 23.
    EXPECT_EQ(provider->HeaderHeight(), 23);

    testing_support::MessageLog log;
    testing_support::MessageSpy spy(hwnd(), log);
    testing_support::InputInjector input;
    // Bar at screen x 379..396, y 123..296: arrows 17, track 173 - 34 = 139, thumb
    // MulDiv(173, 139, 600) = 40 at 140..180. Pressed at y 150: 10 below the thumb's start.
    input.press(POINT{387, 150});
    // y 170: thumb at 160, 20 into a travel of 139 - 40 = 99: MulDiv(20, 599 - 173 + 2, 99) =
    // 8560 / 99 = 86.5 -> 86.
    input.moveTo(POINT{387, 170});
    EXPECT_EQ(panel->Top(), -86);
    // y 171: MulDiv(21, 428, 99) = 8988 / 99 = 90.8 -> 91.
    input.moveTo(POINT{387, 171});
    // Far below: the thumb stops at the track's end, reported as 599 - 173 + 2 = 428; the form
    // scrolls as far as it can, 600 - 173 = 427.
    input.moveTo(POINT{387, 500});
    input.release(POINT{387, 500});
    testing_support::pumpMessages();

    Codes codes;
    for (const auto& record : log.records())
        if (record.message == WM_VSCROLL) codes.emplace_back(LOWORD(record.wParam), HIWORD(record.wParam));
    EXPECT_TRUE((codes == Codes{{SB_THUMBTRACK, 86},
                                {SB_THUMBTRACK, 91},
                                {SB_THUMBTRACK, 428},
                                {SB_THUMBPOSITION, 428},
                                {SB_ENDSCROLL, 428}}));
    EXPECT_EQ(panel->Top(), -427);
    EXPECT_EQ(form->VertScrollBar()->Position(), 427);
    // The bar shows the thumb at the end: 140 + 99 = 239..279 on the screen, window y 139..179.
    EXPECT_EQ(windowPixel(hwnd(), POINT{287, 138}), colorRef(kTrackBeforeV));
    EXPECT_EQ(windowPixel(hwnd(), POINT{287, 160}), colorRef(kThumbV));
    // The frame around it is still the skin's: the bottom-right corner's pixel (297, 197) is
    // frame pixel (20 - 3, 20 - 3) of the active look.
    EXPECT_EQ(windowPixel(hwnd(), POINT{297, 197}), colorRef(borderPixel(1, 17, 17)));
}

TEST_F(FormScrollBars, TheCornerBetweenTwoBarsIsTheGripsPlace) {
    show(600, 600);
    ASSERT_NE(provider->FScrollAdapter, nullptr);
    ASSERT_TRUE(provider->FScrollAdapter->FVertBar->FVisible);
    ASSERT_TRUE(provider->FScrollAdapter->FHorzBar->FVisible);
    // Both bars: the client is 275 x 156; the horizontal bar lies below it, not above: the
    // client's top stays 200 - 156 - 4 - 17 = 23, the header 200 - 156 - 4 - 17 = 23.
    EXPECT_EQ(provider->OffsetY(), 23);
    EXPECT_EQ(provider->HeaderHeight(), 23);
    // The grip corner in the 300 x 200 image: (300 - 8 - 4 - 1, 200 - 8 - 4 - 1) = (287, 187);
    // the box between the bars is x 279..296, y 179..196 of the window.
    TMessage beyond = hit(kLeft + 290, kTop + 190);
    EXPECT_EQ(provider->HTProcess(beyond), HTBOTTOMRIGHT);
    TMessage before = hit(kLeft + 285, kTop + 183);
    EXPECT_EQ(provider->HTProcess(before), HTCLIENT);
    // On a bar, outside the box, the grip does not reach.
    TMessage onBar = hit(kLeft + 290, kTop + 150);
    EXPECT_EQ(provider->HTProcess(onBar), HTCLIENT);
}

TEST_F(FormScrollBars, TheBorderWindowLeavesTheBarsToTheFormAndAnswersTheCorner) {
    show(600, 600, true);
    TvnBorderForm* border = provider->BorderForm();
    ASSERT_NE(border, nullptr);
    ASSERT_NE(border->BorderWindow, nullptr);
    ASSERT_NE(provider->FScrollAdapter, nullptr);
    ASSERT_TRUE(provider->FScrollAdapter->FVertBar->FVisible);
    ASSERT_TRUE(provider->FScrollAdapter->FHorzBar->FVisible);
    // The border window stands at (90, 91); the form's client at screen (104, 123), 275 x 156,
    // its bars to 396 and 296: in the border window's coordinates the hole runs from (14, 32)
    // to (306, 205), bars included.
    HRGN region = border->MakeRgn(0, 0);
    ASSERT_NE(region, nullptr);
    EXPECT_FALSE(PtInRegion(region, 390 - 90, 150 - 91));  // on the vertical bar
    EXPECT_FALSE(PtInRegion(region, 200 - 90, 290 - 91));  // on the horizontal bar
    EXPECT_TRUE(PtInRegion(region, 398 - 90, 150 - 91));   // the frame right of the bar
    DeleteObject(region);
    // The grip corner in the 320 x 219 image: (320 - 8 - 6 - 8 - 1, 219 - 8 - 6 - 8 - 1) =
    // (297, 196); the box between the bars is x 289..306, y 188..205 of the border window.
    TMessage beyond = hit(90 + 302, 91 + 201);
    EXPECT_EQ(border->Ex_WMNCHitTest(beyond), HTBOTTOMRIGHT);
    TMessage before = hit(90 + 295, 91 + 192);
    EXPECT_EQ(border->Ex_WMNCHitTest(before), -1);
}

TEST_F(FormScrollBars, AFloatedFormGetsItsBarsAgain) {
    show(100, 600);
    TvnScrollWnd* before = provider->FScrollAdapter;
    ASSERT_NE(before, nullptr);
    // The old adapter is told from a new one by a mark, not by its address, which a new one may
    // take once the old is freed.
    before->FWindowText = "the adapter before floating";
    form->Perform(CM_FLOAT, 0, 0);
    testing_support::pumpMessages();
    ASSERT_NE(provider->FScrollAdapter, nullptr);
    EXPECT_NE(provider->FScrollAdapter->FWindowText, "the adapter before floating");
    EXPECT_EQ(Ac_GetScrollWndFromHwnd(hwnd()), provider->FScrollAdapter);
    EXPECT_TRUE(provider->FScrollAdapter->FVertBar->FVisible);
}

TEST_F(FormScrollBars, TheBarsGoWithTheSkin) {
    show(100, 600);
    ASSERT_NE(provider->FScrollAdapter, nullptr);
    ASSERT_EQ(Ac_GetScrollWndFromHwnd(hwnd()), provider->FScrollAdapter);
    skin->manager->SetActive(false);
    testing_support::pumpMessages();
    // The system's own bar is back: no adapter on the window.
    EXPECT_EQ(provider->FScrollAdapter, nullptr);
    EXPECT_EQ(Ac_GetScrollWndFromHwnd(hwnd()), nullptr);
}

TEST_F(FormScrollBars, FreeingTheProviderGivesTheFormItsOwnProcedure) {
    show(100, 600);
    ASSERT_NE(provider->FScrollAdapter, nullptr);
    // The provider goes while the form stays: the adapter in front of it goes first, so that the
    // form gets its own procedure back and not the provider's.
    provider->Free();
    provider = nullptr;
    testing_support::pumpMessages();
    EXPECT_EQ(Ac_GetScrollWndFromHwnd(hwnd()), nullptr);
    SendMessage(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("still here"));
    SendMessage(hwnd(), WM_NCPAINT, 1, 0);
    EXPECT_EQ(form->Caption(), "still here");
}

}  // namespace
