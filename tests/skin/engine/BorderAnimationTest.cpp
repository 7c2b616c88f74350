// Animations of forms inside an extended border window: the picture of the form with its frame
// and shadow, the show drawn in the border window, the hide that takes it over (or the provider's
// prepared cover), the hide of a program that ends, the cross-fade of a skin change from the old
// border window into a new one, and the locking of border forms around a skin change.
//
// Numbers from FormsTestSkin.h: a form at (100, 100), 300 x 200, with a sizing frame 4 and a
// caption 19; its border window stands at (90, 91), 320 x 219; the client starts at (14, 32) of
// the form image and is 300 - 2 x 4 = 292 wide and 200 - 2 x 4 - 19 = 173 high; the shadow bands
// are 8 wide on every side and hold the pixel 0x40000000.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vStyleSimply.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnFormAnimations.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/MessageSpy.h"

namespace formtest {
namespace {

// Runs `action`; whenever it sleeps on the virtual clock, `sample` hears the step's number and
// the clock moves on 12 ms. Returns how many times it slept.
int eachStep(rtl::VirtualClock& clock, const std::function<void()>& action, const std::function<void(int)>& sample) {
    int steps = 0;
    testing_support::sampleEachSleep(clock, 12, [&] { sample(steps++); }, action);
    return steps;
}

// Ends the application for a test and starts it again afterwards.
class TerminatedApplication {
public:
    TerminatedApplication() {
        Application->Terminate();
        Application->ProcessMessages();
    }
    ~TerminatedApplication() { Application->Initialize(); }
};

class BorderAnimation : public FormSkinning {
protected:
    void showForms(bool extendedBorders = true) { showWith(std::make_unique<FormsSkin>(extendedBorders)); }
    HWND borderWindow() const {
        TvnBorderForm* border = provider->BorderForm();
        return border && border->BorderWindow ? border->BorderWindow->Handle() : nullptr;
    }
    static bool hasRegion(HWND window) {
        HRGN region = CreateRectRgn(0, 0, 0, 0);
        const bool result = GetWindowRgn(window, region) != ERROR;
        DeleteObject(region);
        return result;
    }
    TvnFormHide* formHide(int time) {
        TvnFormHide* hide = skin->manager->AnimEffects()->FormHide();
        hide->Active = true;
        hide->Time = static_cast<std::uint16_t>(time);
        hide->Mode = atFading;
        return hide;
    }
    TvGeneralData& titleSection() {
        return skin->manager->SkinSections()[static_cast<std::size_t>(provider->TitleSkinIndex())];
    }
};

// A child outside the skin that copies red pixels without alpha onto its window, as a control
// that draws a 32-bit picture does.
class TPlainChild : public TCustomControl {
public:
    using TCustomControl::TCustomControl;

protected:
    void Paint() override {
        std::unique_ptr<TBitmap> red(CreateBmp32(Width(), Height()));
        for (int y = 0; y < Height(); ++y)
            for (int x = 0; x < Width(); ++x) bmptest::px(*red, x, y) = 0x00FF0000u;
        BitBlt(Canvas()->Handle(), 0, 0, Width(), Height(), red->Canvas()->Handle(), 0, 0, SRCCOPY);
    }
};

// A point in the caption band, which only the border window covers.
constexpr POINT kCaption{250, 100};

TEST_F(BorderAnimation, PictureOfABorderFormHoldsItsShadowAndAnOpaqueClient) {
    showForms();
    auto* plain = new TPlainChild(form.get());
    plain->SetParent(form.get());
    plain->SetBounds(40, 60, 40, 30);
    testing_support::pumpMessages();
    ASSERT_NE(borderWindow(), nullptr);
    std::unique_ptr<TBitmap> picture(CreateBmp32(320, 219));
    SkinPaintTo(picture.get(), form.get(), 0, 0, provider);
    // Not clipped to the form's own 300 x 200: the shadow right of x 312 and below y 211 is there.
    EXPECT_EQ(bmptest::px(*picture, 316, 100), kShadowPixel);
    EXPECT_EQ(bmptest::px(*picture, 100, 215), kShadowPixel);
    // The child at its place in the client, (14 + 40, 32 + 60) = (54, 92) to (94, 122), made
    // opaque with the whole client (14, 32)-(306, 205).
    EXPECT_EQ(bmptest::px(*picture, 54, 92), 0xFFFF0000u);
    EXPECT_EQ(bmptest::px(*picture, 93, 121), 0xFFFF0000u);
    EXPECT_EQ(bmptest::px(*picture, 53, 92), bmptest::px(*picture, 100, 150)) << "the client's colour left of it";
    for (const POINT p : {POINT{14, 32}, POINT{305, 204}, POINT{160, 150}})
        EXPECT_EQ(bmptest::px(*picture, p.X, p.Y) >> 24, 0xFFu) << p.X << "," << p.Y;
    // The picture's DC is left as it was found.
    POINT origin{1, 1};
    GetWindowOrgEx(picture->Canvas()->Handle(), &origin);
    EXPECT_EQ(origin.X, 0);
    EXPECT_EQ(origin.Y, 0);
}

TEST_F(BorderAnimation, ShowDrawsInTheBorderWindowAndGivesItsShapeBack) {
    showForms();
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    SendMessage(hwnd(), WM_SETREDRAW, 0, 0);
    std::vector<COLORREF> seen;
    const int steps = eachStep(time.clock(), [&] { AnimShowForm(provider, 36, 255, atFading); },
                               [&](int) {
                                   seen.push_back(screenPixel(kCaption));
                               });
    // n = 36 div 12 = 3: four frames at 255 / 3 = 85 a step: 85, 170, 255, 255.
    ASSERT_EQ(steps, 4);
    const COLORREF title = colorRef(kTitleHotColor);
    const std::vector<COLORREF> expected{composed(title, 85, desktop), composed(title, 170, desktop), title, title};
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(borderWindow(), border);
    EXPECT_TRUE(hasRegion(border));
    EXPECT_EQ(GetWindow(hwnd(), GW_HWNDNEXT), border) << "right behind the form";
    EXPECT_TRUE(IsWindowVisible(hwnd()));
    EXPECT_FALSE(InAnimationProcess);
    EXPECT_EQ(screenPixel(kCaption), title);
}

TEST_F(BorderAnimation, HideTakesTheBorderWindowOver) {
    showForms();
    formHide(60);
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    AnimHideForm(provider);
    ASSERT_NE(vnHideTimer, nullptr);
    ASSERT_NE(vnHideTimer->HideWindow, nullptr);
    EXPECT_EQ(vnHideTimer->HideWindow->Handle(), border);
    ASSERT_NE(provider->BorderForm(), nullptr) << "the border object stays while the program runs";
    EXPECT_EQ(provider->BorderForm()->BorderWindow, nullptr) << "it has let its window go";
    // 60 div 12 = 5 steps, the first at once; the sixth tick shows opacity 0, the seventh ends it.
    time.advance(6 * 12);
    EXPECT_FALSE(IsWindow(border));
}

TEST_F(BorderAnimation, HideWithoutBorderWindowTakesTheProvidersPreparedCover) {
    showForms(false);
    formHide(60);
    provider->HideCover.reset(MakeCoverForm(hwnd()));
    TForm* cover = provider->HideCover.get();
    AnimHideForm(provider);
    EXPECT_EQ(provider->HideCover, nullptr);
    ASSERT_NE(vnHideTimer, nullptr);
    EXPECT_EQ(vnHideTimer->HideWindow, cover);
    time.advance(6 * 12);
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
}

// An ending program has no timer: the hide's steps run inside the call and the border object goes.
TEST_F(BorderAnimation, HideOfAnEndingProgramRunsToItsEndInsideTheCall) {
    showForms();
    formHide(120);
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    TerminatedApplication ending;
    ASSERT_TRUE(Application->Terminated());
    const int steps = eachStep(time.clock(), [&] { AnimHideForm(provider); }, [](int) {});
    // 120 div 12 = 10: the steps 0 to 10 each wait 12 ms; the pass after them ends the hide.
    EXPECT_EQ(steps, 11);
    EXPECT_FALSE(IsWindow(border));
    EXPECT_EQ(provider->BorderForm(), nullptr);
    EXPECT_FALSE(InAnimationProcess);
}

// A hide whose steps stop advancing (its picture is gone) still ends: the loop of an ending
// program makes at most StepCount + 2 passes.
TEST_F(BorderAnimation, HideOfAnEndingProgramEndsWhenItsStepsStopAdvancing) {
    auto* window = new TForm(nullptr);
    window->SetBorderStyle(bsNone);
    window->SetBounds(150, 100, 40, 30);
    TerminatedApplication ending;
    int waits = 0;
    eachStep(time.clock(), [&] { HideHelper(window, CreateBmp32(40, 30), 60, atFading, 255); },
             [&](int step) {
                 waits = step + 1;
                 // While the second step waits, the picture goes: no step advances any more.
                 if (step == 1) {
                     delete vnHideTimer->SourcePicture;
                     vnHideTimer->SourcePicture = nullptr;
                 }
                 // Far beyond the bound: give the picture back so that a loop without one ends.
                 if (step == 100) vnHideTimer->SourcePicture = CreateBmp32(40, 30);
             });
    // 60 div 12 = 5: at most 5 + 2 passes, each waiting 12 ms; then the hide is ended.
    EXPECT_LE(waits, 7);
    ASSERT_NE(vnHideTimer, nullptr);
    EXPECT_EQ(vnHideTimer->HideWindow, nullptr);
}

// A skin change of a border form: the old picture fades out in the old border window, three
// times as fast as the new one fades in, above the form, in a new border window.
TEST_F(BorderAnimation, SkinChangeCrossFadesIntoANewBorderWindow) {
    showForms();
    const HWND oldBorder = borderWindow();
    ASSERT_NE(oldBorder, nullptr);
    // The picture kept from before the change: opaque blue all over.
    provider->KeptPicture.reset(CreateBmp32(320, 219));
    for (int y = 0; y < 219; ++y)
        for (int x = 0; x < 320; ++x) bmptest::px(*provider->KeptPicture, x, y) = 0xFF0000FFu;
    constexpr TColor kNewTitle = 0x00206040;
    TvGeneralData& title = titleSection();
    title.Color = title.HotColor = title.Props[0].Color = title.Props[1].Color = kNewTitle;
    // As the new skin's broadcast leaves the form: its image stale, its drawing off.
    provider->SkinData()->BackgroundDirty = true;
    SendMessage(hwnd(), WM_SETREDRAW, 0, 0);
    std::vector<COLORREF> seen;
    const int steps =
        eachStep(time.clock(), [&] { AnimShowControl(form.get(), 36, 255, atFading); },
                 [&](int) { seen.push_back(screenPixel(kCaption)); });
    // New opacity 85, 170, 255, 255; old opacity min(255, (255 - new) x 3): 255, 255, 0, 0. The
    // new window lies above the old one; the old picture at 255 hides the desktop.
    ASSERT_EQ(steps, 4);
    const COLORREF blue = RGB(0, 0, 255), newTitle = colorRef(kNewTitle);
    const std::vector<COLORREF> expected{composed(newTitle, 85, blue), composed(newTitle, 170, blue), newTitle, newTitle};
    EXPECT_EQ(seen, expected);
    EXPECT_FALSE(IsWindow(oldBorder));
    const HWND newBorder = borderWindow();
    ASSERT_NE(newBorder, nullptr);
    EXPECT_NE(newBorder, oldBorder);
    EXPECT_TRUE(hasRegion(newBorder));
    EXPECT_EQ(GetWindow(hwnd(), GW_HWNDNEXT), newBorder) << "back behind the form";
    EXPECT_EQ(provider->KeptPicture, nullptr);
    EXPECT_FALSE(InAnimationProcess);
    EXPECT_EQ(screenPixel(kCaption), newTitle);
}

// Around a skin change a border form keeps its picture: the border window shows it while the
// form is locked, and unlocking renews the border window.
TEST_F(BorderAnimation, LockedBorderFormShowsItsKeptPicture) {
    showForms();
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    ASSERT_EQ(HookedComponents, std::vector<TComponent*>{form.get()});
    TvSkinManager* manager = skin->manager.get();
    manager->AnimEffects()->SkinChanging()->Active = false;
    CopyExForms(manager);
    EXPECT_TRUE(provider->Flags & 0x1000u);
    ASSERT_NE(provider->KeptPicture, nullptr);
    EXPECT_EQ(provider->KeptPicture->Width(), 320);
    EXPECT_EQ(provider->KeptPicture->Height(), 219);
    EXPECT_TRUE(provider->PaintingLocked);
    // The kept picture goes blue: while locked the border window shows it.
    for (int y = 0; y < 219; ++y)
        for (int x = 0; x < 320; ++x) bmptest::px(*provider->KeptPicture, x, y) = 0xFF0000FFu;
    LockForms(manager);
    EXPECT_TRUE(provider->Flags & 0x10000u);
    EXPECT_EQ(screenPixel(kCaption), RGB(0, 0, 255));
    EXPECT_TRUE(hasRegion(border));

    UnLockForms(manager, true);
    EXPECT_EQ(provider->Flags & 0x11000u, 0u);
    EXPECT_EQ(provider->KeptPicture, nullptr);
    EXPECT_FALSE(provider->PaintingLocked);
    EXPECT_EQ(screenPixel(kCaption), colorRef(kTitleHotColor)) << "the border window shows the frame again";
    EXPECT_TRUE(hasRegion(borderWindow()));
}

// A maximized border form is maximized again when the skin's title height changed since the
// forms were last unlocked, and not otherwise.
TEST_F(BorderAnimation, UnlockingMaximizesAgainForANewTitleHeight) {
    showForms();
    form->SetWindowState(wsMaximized);
    testing_support::pumpMessages();
    ASSERT_NE(borderWindow(), nullptr);
    TvSkinManager* manager = skin->manager.get();
    manager->AnimEffects()->SkinChanging()->Active = false;
    auto unlockShows = [&] {
        testing_support::MessageLog log;
        testing_support::MessageSpy spy(hwnd(), log);
        LockForms(manager);
        UnLockForms(manager, true);
        return log.count(WM_SHOWWINDOW, hwnd());
    };
    unlockShows();  // whatever an earlier test left remembered
    EXPECT_EQ(unlockShows(), 0) << "same title height";
    manager->SkinData()->MaxHeight = kSkinTitle + 6;
    EXPECT_EQ(unlockShows(), 1);
    EXPECT_EQ(form->WindowState(), wsMaximized);
    EXPECT_TRUE(IsWindowVisible(hwnd()));
    EXPECT_EQ(unlockShows(), 0);
}

TEST_F(BorderAnimation, LockingDoesNothingWhileTheApplicationIsMinimized) {
    showForms();
    // The application's window minimized, as the application minimizes on the system.
    ShowWindow(Application->Handle(), SW_MINIMIZE);
    ASSERT_TRUE(IsIconic(Application->Handle()));
    LockForms(skin->manager.get());
    EXPECT_FALSE(provider->PaintingLocked);
    EXPECT_EQ(provider->Flags & 0x10000u, 0u);
    provider->Flags |= 0x10000u;
    UnLockForms(skin->manager.get(), true);
    EXPECT_TRUE(provider->Flags & 0x10000u);
    ShowWindow(Application->Handle(), SW_RESTORE);
    ShowWindow(Application->Handle(), SW_HIDE);
    provider->Flags &= ~0x10000u;
}

// The main form of an ending program is hidden through the main-window hook: its border window
// loses its shape to the frozen picture, the form goes layered, and the hide runs to its end.
TEST_F(BorderAnimation, MainFormOfAnEndingProgramHidesThroughTheHook) {
    showForms();
    formHide(60);
    TCustomForm* previousMain = Application->MainForm();
    Application->SetMainForm(form.get());
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    WINDOWPOS position{};
    position.hwnd = hwnd();
    position.flags = SWP_HIDEWINDOW;
    TMessage message = MakeMessage(WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&position), 0);
    bool handled = true;
    int steps = 0;
    {
        TerminatedApplication ending;
        steps = eachStep(time.clock(), [&] { handled = skin->manager->MainWindowHook(message); }, [](int) {});
    }
    Application->SetMainForm(previousMain);
    EXPECT_FALSE(handled);
    // 60 div 12 = 5: steps 0 to 5 wait.
    EXPECT_EQ(steps, 6);
    EXPECT_TRUE(provider->Flags & 0x200u);
    EXPECT_TRUE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FALSE(IsWindow(border));
    EXPECT_EQ(provider->BorderForm(), nullptr);
    EXPECT_FALSE(InAnimationProcess);
}

}  // namespace
}  // namespace formtest
