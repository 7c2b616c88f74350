// A skinned form coming and going: the show animation's frames read from the screen while its
// steps sleep on the virtual clock, the hide animation that follows a close (its picture frozen
// with the form's controls, faded out on the timer), nothing left on the screen afterwards; and
// the caption cover laid over the caption while the system draws its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/ScreenCapture.h"

namespace formtest {
namespace {

// Within one step of each channel.
using testing_support::nearColour;

int visibleTopLevelWindows() {
    int count = 0;
    EnumWindows(
        [](HWND window, LPARAM data) -> BOOL {
            if (IsWindowVisible(window)) ++*reinterpret_cast<int*>(data);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&count));
    return count;
}

class ShowHide : public FormSkinning {
protected:
    // The client point (150, 100) of the form: the plain form section's active colour.
    const POINT probe = at(150, 100);

    // Called with every message that reaches the form's own procedure.
    std::function<void(TMessage&)> watcher;

    void TearDown() override {
        // The watcher may hold the test body's locals; the form still hears messages as it goes.
        watcher = nullptr;
        FormSkinning::TearDown();
    }

    // The skinned form, not shown yet.
    void build() {
        // One manager at a time: the one going would take the default role with it.
        skin.reset();
        skin = std::make_unique<FrameSkin>();
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        form->SetCaption("MMMM");
        watchMessages(*form, watcher);
        provider = new TvSkinProvider(form.get());
        provider->SetShowAppIcon(false);
    }
    TvnAnimEffects* effects() const { return skin->manager->AnimEffects(); }
    // The screen at a point, read while each 12 ms step of the action sleeps on the virtual clock.
    std::vector<COLORREF> sampledWhile(POINT point, const std::function<void()>& action) {
        std::vector<COLORREF> seen;
        testing_support::sampleEachSleep(time.clock(), 12, [&] { seen.push_back(screenPixel(point)); }, action);
        return seen;
    }
};

TEST_F(ShowHide, ShowingFadesTheFormInFrameByFrameUpToItsPicture) {
    build();
    TvnFormShow* show = effects()->FormShow();
    show->Active = true;
    show->Time = 120;
    show->Mode = atFading;
    const COLORREF under = screenPixel(probe);
    const int windows = visibleTopLevelWindows();
    const std::vector<COLORREF> seen = sampledWhile(probe, [&] { form->Show(); });
    // n = 120 div 12 = 10 steps, 11 frames; the opacity rises by 255 / 10 = 25.5 a frame, capped
    // at 255, rounded half to even: 26, 51, 76, 102, 128, 153, 178, 204, 230, 255, 255. The
    // form itself shows nothing meanwhile: under the overlay it is layered at alpha 1, which may
    // move a channel of the desktop by one.
    const int opacities[] = {26, 51, 76, 102, 128, 153, 178, 204, 230, 255, 255};
    ASSERT_EQ(seen.size(), 11u);
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_TRUE(nearColour(seen[i], composed(colorRef(kFormHotColor), opacities[i], under))) << i << std::hex << " " << seen[i];
    testing_support::pumpMessages();
    // Then the form itself: its client and its frame, and no overlay left.
    EXPECT_EQ(screenPixel(probe), colorRef(kFormHotColor));
    EXPECT_EQ(screenPixel(at(297, 197)), colorRef(borderPixel(1, 17, 17)));
    EXPECT_EQ(WindowFromPoint(probe), hwnd());
    EXPECT_EQ(visibleTopLevelWindows(), windows + 1);
    EXPECT_EQ(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED, 0);
    EXPECT_FALSE(provider->PaintingLocked);
    EXPECT_FALSE(provider->ShowAnimating);
    EXPECT_FALSE(InAnimationProcess);
}

TEST_F(ShowHide, WithoutTheAnimationTheFormIsShownAtOnce) {
    struct Case {
        const char* what;
        bool effect, allowed;
    };
    const Case cases[] = {{"effect off", false, true}, {"provider forbids", true, false}};
    for (const Case& c : cases) {
        build();
        effects()->FormShow()->Active = c.effect;
        effects()->FormShow()->Time = 120;
        provider->AllowAnimation = c.allowed;
        const std::uint64_t waits = time.clock().waitsBegun();
        form->Show();
        testing_support::pumpMessages();
        EXPECT_EQ(time.clock().waitsBegun(), waits) << c.what << ": no step slept";
        EXPECT_EQ(screenPixel(probe), colorRef(kFormHotColor)) << c.what;
        EXPECT_FALSE(provider->PaintingLocked) << c.what;
        form.reset();
    }
}

TEST_F(ShowHide, AFormWithItsOwnOpacityKeepsItAfterTheShow) {
    build();
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(200);
    TvnFormShow* show = effects()->FormShow();
    show->Time = 24;
    show->Mode = atFading;
    const COLORREF under = screenPixel(probe);
    const std::vector<COLORREF> seen = sampledWhile(probe, [&] { form->Show(); });
    // The form is layered already: the overlay rises to the form's own 200, by 200 / 2 = 100 a
    // frame over n = 24 div 12 = 2 steps: 100, 200, 200.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], composed(colorRef(kFormHotColor), 100, under));
    EXPECT_EQ(seen[2], composed(colorRef(kFormHotColor), 200, under));
    testing_support::pumpMessages();
    EXPECT_EQ(form->AlphaBlendValue(), 200);
    BYTE alpha = 0;
    ASSERT_TRUE(GetLayeredWindowAttributes(hwnd(), nullptr, &alpha, nullptr));
    EXPECT_EQ(alpha, 200);
}

TEST_F(ShowHide, ASkinRemovedWhileTheFormIsShownLeavesItPlainAndReadyForTheNextSkin) {
    // Nothing of the show animation stays behind: a next skin's frame paints are not swallowed.
    build();
    form->SetAlphaBlend(true);
    form->SetAlphaBlendValue(200);
    effects()->FormShow()->Time = 0;
    // The form's own show handler takes the skin away while the form is being shown.
    form->OnShow = [this](TObject*) { skin->manager->SendRemoveSkin(); };
    form->Show();
    testing_support::pumpMessages();
    EXPECT_FALSE(provider->ShowAnimating);
    EXPECT_FALSE(provider->PaintingLocked);
    // The form keeps its own opacity, not the 0 it was hidden at for the animation.
    EXPECT_EQ(form->AlphaBlendValue(), 200);
}

TEST_F(ShowHide, ClosingFadesTheLastPictureOutOnTheTimerAndLeavesNothing) {
    build();
    TvnFormHide* hide = effects()->FormHide();
    hide->Active = true;
    hide->Time = 120;
    hide->Mode = atFading;
    const COLORREF under = screenPixel(probe);
    const int windows = visibleTopLevelWindows();
    // The form's own procedure hears that its window is hidden: the picture is still on the
    // screen then, in the cover laid over the form.
    COLORREF whileHidden = 0;
    bool covered = false;
    watcher = [&](TMessage& message) {
        if (message.Msg == WM_WINDOWPOSCHANGED && (reinterpret_cast<const WINDOWPOS*>(message.LParam)->flags & SWP_HIDEWINDOW)) {
            covered = provider->HideCover && IsWindowVisible(provider->HideCover->Handle());
            whileHidden = screenPixel(probe);
        }
    };
    form->Show();
    testing_support::pumpMessages();
    ASSERT_EQ(screenPixel(probe), colorRef(kFormHotColor));

    SendMessage(hwnd(), WM_CLOSE, 0, 0);
    EXPECT_FALSE(form->Visible());
    EXPECT_TRUE(covered);
    EXPECT_EQ(whileHidden, colorRef(kFormHotColor));
    // The hide window took the cover's place.
    EXPECT_EQ(provider->HideCover, nullptr);
    ASSERT_NE(vnHideTimer, nullptr);
    ASSERT_NE(vnHideTimer->HideWindow, nullptr);
    const HWND hideWindow = vnHideTimer->HideWindow->Handle();
    // 10 steps of 255 / 10 = 25.5 down from 255, rounded half to even, the first at once.
    const int opacities[] = {230, 204, 178, 153, 128, 102, 76, 51, 26, 0};
    for (int opacity : opacities) {
        EXPECT_EQ(screenPixel(probe), composed(colorRef(kFormHotColor), opacity, under)) << opacity;
        time.advance(12);
    }
    // The eleventh step shows 0 again; the twelfth frees the window.
    time.advance(12);
    EXPECT_FALSE(IsWindow(hideWindow));
    EXPECT_EQ(screenPixel(probe), under);
    EXPECT_EQ(visibleTopLevelWindows(), windows);

    // Shown again, the form paints itself anew.
    form->Show();
    testing_support::pumpMessages();
    EXPECT_EQ(provider->Flags & 0x200u, 0u);
    EXPECT_EQ(screenPixel(probe), colorRef(kFormHotColor));
}

TEST_F(ShowHide, AFormFreedOnCloseFadesOutWithItsControls) {
    build();
    TvnFormHide* hide = effects()->FormHide();
    hide->Time = 120;
    hide->Mode = atFading;
    auto* shape = new TShape(form.get());
    shape->SetBounds(20, 20, 30, 30);
    shape->Brush()->SetColor(0x0000C000);
    shape->SetParent(form.get());
    // The shape's centre: client (35, 35), the client at (4, 23) of the window.
    const POINT centre = at(4 + 35, 23 + 35);
    const COLORREF under = screenPixel(centre);
    const int windows = visibleTopLevelWindows();
    form->Show();
    testing_support::pumpMessages();
    const COLORREF green = RGB(0, 0xC0, 0);
    ASSERT_EQ(screenPixel(centre), green);

    form->OnClose = [](TObject*, TCloseAction& action) { action = caFree; };
    TForm* closing = form.release();
    SendMessage(closing->Handle(), WM_CLOSE, 0, 0);
    // The release comes through the queue; the form's window is hidden as it is destroyed.
    testing_support::pumpMessages();
    provider = nullptr;
    ASSERT_NE(vnHideTimer, nullptr);
    ASSERT_NE(vnHideTimer->HideWindow, nullptr);
    // The picture taken at the close still holds the shape, at 255 - 25.5 = 229.5, so 230.
    EXPECT_EQ(screenPixel(centre), composed(green, 230, under));
    time.advance(12 * 11);
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
    EXPECT_EQ(screenPixel(centre), under);
    EXPECT_EQ(visibleTopLevelWindows(), windows);
}

// ---- The caption cover ----

class CaptionCover : public ShowHide {
protected:
    struct Seen {
        bool cover = false;
        RECT rect{};
        HWND below = nullptr;
        bool topmost = false;
    };
    // What the form's own procedure sees of the cover while the message passes.
    Seen seen;
    UINT watched = 0;

    void buildWatched() {
        build();
        watcher = [this](TMessage& message) {
            if (message.Msg != watched) return;
            TForm* cover = provider->CaptionCover();
            seen.cover = cover && IsWindowVisible(cover->Handle());
            if (seen.cover) {
                GetWindowRect(cover->Handle(), &seen.rect);
                seen.below = GetWindow(cover->Handle(), GW_HWNDNEXT);
                seen.topmost = (GetWindowLongW(cover->Handle(), GWL_EXSTYLE) & WS_EX_TOPMOST) != 0;
            }
        };
        form->Show();
        testing_support::pumpMessages();
    }
    void send(UINT message) {
        seen = Seen{};
        watched = message;
        if (message == WM_SETTEXT) SendMessage(hwnd(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>("WWWW"));
        else SendMessage(hwnd(), message, 0, 0);
        watched = 0;
    }
};

TEST_F(CaptionCover, LiesRightAboveTheCaptionWhileTheSystemDrawsIt) {
    buildWatched();
    for (UINT message : {UINT(WM_NCACTIVATE), UINT(WM_SETTEXT)}) {
        send(message);
        ASSERT_TRUE(seen.cover) << message;
        // Over the caption band: the form's place, its width, and the header height 23 (the
        // caption 19 and the sizing frame 4); right above the form.
        EXPECT_EQ(seen.rect, (RECT{kLeft, kTop, kLeft + kWidth, kTop + 19 + 4})) << message;
        EXPECT_EQ(seen.below, hwnd()) << message;
        EXPECT_FALSE(seen.topmost) << message;
        // Afterwards it is gone, and the skinned caption is on the screen.
        EXPECT_EQ(provider->CaptionCover(), nullptr) << message;
        EXPECT_EQ(WindowFromPoint(at(150, 11)), hwnd()) << message;
    }
    EXPECT_EQ(screenPixel(at(2, 0)), colorRef(kTitleColor)) << "inactive after WM_NCACTIVATE 0";
}

TEST_F(CaptionCover, IsLeftOutWhileTheFormsDrawingIsOffOrItPaintsItself) {
    buildWatched();
    // Drawing switched off by the application: no cover.
    SendMessage(hwnd(), WM_SETREDRAW, 0, 0);
    send(WM_SETTEXT);
    EXPECT_FALSE(seen.cover);
    SendMessage(hwnd(), WM_SETREDRAW, 1, 0);
    send(WM_SETTEXT);
    EXPECT_TRUE(seen.cover);
    // A form with its own painting gets no cover on activation.
    form->OnPaint = [](TObject*) {};
    send(WM_NCACTIVATE);
    EXPECT_FALSE(seen.cover);
}

TEST_F(CaptionCover, OverAStayOnTopFormItIsTopmostToo) {
    buildWatched();
    SetWindowPos(hwnd(), HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    testing_support::pumpMessages();
    send(WM_NCACTIVATE);
    ASSERT_TRUE(seen.cover);
    EXPECT_TRUE(seen.topmost);
}

}  // namespace
}  // namespace formtest
