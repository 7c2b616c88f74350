// The skinned form on the desktop: the frame, caption and buttons it shows, what the mouse does on
// its caption, its cut corners and its client background.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/support/ClockDriver.h"
#include "tests/support/InputInjector.h"

namespace {

using namespace formtest;
using testing_support::InputInjector;

TEST_F(FormSkinning, BorderPixelsAreTheActiveFrameOfTheBorderImage) {
    show();
    // Bottom corners are copied unchanged: (1, 197) is frame pixel (1, 16 + 1); (297, 197) is
    // (16 + 1, 17); the whole caption band is the title section's hot colour.
    EXPECT_EQ(windowPixel(hwnd(), POINT{1, 197}), colorRef(borderPixel(1, 1, 17)));
    EXPECT_EQ(windowPixel(hwnd(), POINT{3, 199}), colorRef(borderPixel(1, 3, 19)));
    EXPECT_EQ(windowPixel(hwnd(), POINT{297, 197}), colorRef(borderPixel(1, 17, 17)));
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kTitleHotColor));
}

TEST_F(FormSkinning, CaptionTextTakesTheTitleFontColourOfTheActiveState) {
    show();
    EXPECT_GT(countInCaption(colorRef(kTitleHotFontColor)), 0);
    EXPECT_EQ(countInCaption(colorRef(kTitleFontColor)), 0);
    // Another form takes the activation: the caption turns to the inactive colours.
    Owned<TForm> other{new TForm(nullptr)};
    other->SetBounds(500, 400, 100, 100);
    other->Show();
    testing_support::pumpMessages();
    EXPECT_FALSE(provider->FormActive);
    EXPECT_GT(countInCaption(colorRef(kTitleFontColor)), 0);
    EXPECT_EQ(countInCaption(colorRef(kTitleHotFontColor)), 0);
}

TEST_F(FormSkinning, ACaptionSectionPutsAPlateUnderTheText) {
    show();
    // Without a caption section the text starts at 4 + 4 = 8; the band is the title's.
    EXPECT_EQ(windowPixel(hwnd(), POINT{7, 11}), colorRef(kTitleHotColor));
    constexpr TColor kPlateColor = 0x00109050;
    TvGeneralData plate;
    plate.SectionName = "CAPTION";
    plate.StateCount = 1;
    plate.Color = plate.Props[0].Color = kPlateColor;
    plate.Props[0].FontColor = plate.Props[1].FontColor = kTitleHotFontColor;
    plate.Props[1].Color = kPlateColor;
    skin->manager->SkinSections().push_back(plate);
    SendMessage(hwnd(), SM_SKINCMD, MAKEWPARAM(0, SCMD_NEWSKIN), reinterpret_cast<LPARAM>(skin->manager.get()));
    testing_support::pumpMessages();
    // With it the text starts at 4 + 2 + 4 = 10 and its plate 4 pixels before.
    EXPECT_EQ(windowPixel(hwnd(), POINT{7, 11}), colorRef(kPlateColor));
    EXPECT_EQ(windowPixel(hwnd(), POINT{5, 11}), colorRef(kTitleHotColor));
    EXPECT_GT(countInCaption(colorRef(kTitleHotFontColor)), 0);
}

TEST_F(FormSkinning, ANewSkinRepaintsTheFrame) {
    show();
    constexpr TColor kNewTitle = 0x00206040;
    TvGeneralData& title = skin->manager->SkinSections()[static_cast<std::size_t>(provider->TitleSkinIndex())];
    title.Color = title.HotColor = title.Props[0].Color = title.Props[1].Color = kNewTitle;
    // With the skin-change animation: the forms are locked while the skin changes, and shown
    // again through the animation's 12 ms steps.
    {
        testing_support::ClockDriver driver(time.clock(), 12);
        skin->manager->UpdateSkin(true);
    }
    testing_support::pumpMessages();
    EXPECT_FALSE(provider->PaintingLocked);
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kNewTitle));
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 0, 1, 1)));
}

TEST_F(FormSkinning, CloseButtonShowsItsImageAndTurnsHotUnderTheMouse) {
    show();
    // Without glowing effects the hot look is drawn into the frame itself, with no fade window.
    skin->manager->Effects()->AllowGlowing = false;
    // Close button at (280, 4): its pixel (1, 1) lands at (281, 5).
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 0, 1, 1)));
    EXPECT_EQ(windowPixel(hwnd(), POINT{265, 5}), colorRef(buttonPixel(MaxButton, 0, 1, 1)));
    EXPECT_EQ(windowPixel(hwnd(), POINT{249, 5}), colorRef(buttonPixel(MinButton, 0, 1, 1)));
    EXPECT_EQ(windowPixel(hwnd(), POINT{227, 5}), colorRef(buttonPixel(TitleButton, 0, 1, 1)));
    InputInjector input;
    input.moveTo(at(288, 11));
    EXPECT_EQ(provider->HotHitCode, HTCLOSE);
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 1, 1, 1)));
    input.moveTo(at(150, 100));
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 0, 1, 1)));
    // Leaving the window from the hot button leaves nothing hot.
    input.moveTo(at(288, 11));
    ASSERT_EQ(provider->HotHitCode, HTCLOSE);
    input.moveTo(POINT{50, 50});
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 0, 1, 1)));
    EXPECT_LT(provider->HotHitCode, 1);
}

// The frame skin with a caption band whose colour changes from column to column (black at the
// left to white at the right) and a close button whose first two columns are the transparent key.
std::unique_ptr<FrameSkin> stripedCaptionSkin() {
    auto striped = std::make_unique<FrameSkin>();
    TvSkinManager& m = *striped->manager;
    for (TvGeneralData& title : m.SkinSections()) {
        if (title.SectionName != "FORMTITLE") continue;
        title.GradientPercent = title.HotGradientPercent = title.Props[0].GradientPercent = title.Props[1].GradientPercent = 100;
        title.GradientData = title.Props[0].GradientData = title.Props[1].GradientData =
            IntToStr(0x000000) + ";" + IntToStr(0xFFFFFF) + ";100;" + IntToStr(gtLeftRight) + ";0";
        PrepareGradArray(title.GradientData, title.GradientArray);
        title.Props[0].GradientArray = title.Props[1].GradientArray = title.GradientArray;
    }
    TBitmap* close = m.SkinImages()[static_cast<std::size_t>(m.GetMaskIndex("GLOBALINFO", "BICONCLOSE"))].ImageBitmap;
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < kButtonHeight; ++y)
            for (int x = 0; x < 2; ++x) bmptest::px(*close, f * kButtonWidth + x, y) = 0x00FF00FFu;
    return striped;
}

TEST_F(FormSkinning, AButtonTurningHotKeepsTheCaptionBehindItInPlace) {
    showWith(stripedCaptionSkin());
    // Without glowing effects the hot look is drawn into the frame itself, with no fade window.
    skin->manager->Effects()->AllowGlowing = false;
    // The close button at (280, 4), 16 x 14: its first two columns (280 and 281) show the caption.
    // Three neighbouring columns of the band are never all alike (255 steps over less than 300
    // columns), so a background put back one column off shows as another picture.
    auto behindTheButton = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 4; y < 18; ++y)
            for (int x = 280; x < 282; ++x) pixels.push_back(windowPixel(hwnd(), POINT{x, y}));
        return pixels;
    };
    const std::vector<COLORREF> atRest = behindTheButton();
    ASSERT_NE(atRest.front(), atRest.back());
    EXPECT_EQ(windowPixel(hwnd(), POINT{283, 5}), colorRef(buttonPixel(CloseButton, 0, 3, 1)));
    InputInjector input;
    input.moveTo(at(288, 11));
    ASSERT_EQ(provider->HotHitCode, HTCLOSE);
    EXPECT_EQ(windowPixel(hwnd(), POINT{283, 5}), colorRef(buttonPixel(CloseButton, 1, 3, 1)));
    EXPECT_EQ(behindTheButton(), atRest);
    input.moveTo(at(150, 100));
    EXPECT_EQ(windowPixel(hwnd(), POINT{283, 5}), colorRef(buttonPixel(CloseButton, 0, 3, 1)));
    EXPECT_EQ(behindTheButton(), atRest);
}

TEST_F(FormSkinning, HitTestNamesTheButtonsCaptionAndFrame) {
    show();
    struct Case {
        int x, y;
        LRESULT code;
    };
    const Case cases[] = {
        {288, 11, HTCLOSE},     {280, 4, HTCLOSE},       {295, 17, HTCLOSE},   {272, 11, HTMAXBUTTON},
        {256, 11, HTMINBUTTON}, {234, 11, HTUDBTN + 0},  {226, 4, HTUDBTN + 0}, {150, 11, HTCAPTION},
        {245, 11, HTCAPTION},   {1, 100, HTLEFT},        {150, 1, HTTOP},      {150, 100, HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(hitAt(c.x, c.y), c.code) << c.x << ", " << c.y;
}

TEST_F(FormSkinning, RemovingTheSkinRestoresThePlainFramePixelForPixel) {
    show(false, false);
    std::vector<COLORREF> plain;
    const auto frame = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (y < 23 || x < 4 || x >= kWidth - 4 || y >= kHeight - 4) pixels.push_back(windowPixel(hwnd(), POINT{x, y}));
        return pixels;
    };
    plain = frame();
    form.reset();
    skin.reset();
    show();
    ASSERT_NE(frame(), plain);
    skin->manager->SetActive(false);
    testing_support::pumpMessages();
    EXPECT_EQ(frame(), plain);
    // The region is gone: the corner is the window's again.
    EXPECT_NE(screenPixel(at(0, 0)), desktop);
    // The system answers the hit test again: its own buttons, no user title button.
    EXPECT_EQ(hitAt(234, 11), HTCAPTION);
    EXPECT_EQ(provider->SysMenuTaken, false);
}

TEST_F(FormSkinning, PressAndReleaseOnTheCloseButtonClosesTheForm) {
    show();
    // Without glowing effects the states are drawn into the frame itself, with no fade window.
    skin->manager->Effects()->AllowGlowing = false;
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    InputInjector input;
    input.press(at(288, 11));
    EXPECT_TRUE(CaptionBtnDown);
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 2, 1, 1)));
    EXPECT_EQ(closes, 0);
    input.release(at(288, 11));
    EXPECT_EQ(closes, 1);
    EXPECT_FALSE(form->Visible());
    EXPECT_FALSE(CaptionBtnDown);
}

TEST_F(FormSkinning, ACloseClickReachesTheFormOnlyAsItsCommand) {
    skin = std::make_unique<FrameSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    // The form's own procedure records the mouse and command messages it is given.
    struct Seen {
        UINT msg;
        WPARAM wParam;
        bool operator==(const Seen&) const = default;
    };
    std::vector<Seen> seen;
    TWndMethod own = form->WindowProc;
    form->WindowProc = [&](TMessage& m) {
        if (m.Msg == WM_NCLBUTTONDOWN || m.Msg == WM_NCLBUTTONUP || m.Msg == WM_SYSCOMMAND || m.Msg == WM_CLOSE)
            seen.push_back(Seen{m.Msg, m.WParam});
        own(m);
    };
    provider = new TvSkinProvider(form.get());
    provider->SetShowAppIcon(false);
    form->Show();
    testing_support::pumpMessages();
    InputInjector input;
    input.press(at(288, 11));
    input.release(at(288, 11));
    const std::vector<Seen> expected{{WM_SYSCOMMAND, SC_CLOSE}, {WM_CLOSE, 0}};
    EXPECT_EQ(seen, expected);
    // A press on the caption goes on to the form (the system's move loop runs there).
    seen.clear();
    win::ScopedModalIdleHandler release([&] {
        win::injectMouseButton(win::MouseButton::Left, false, at(150, 11));
        return true;
    });
    form->Show();
    testing_support::pumpMessages();
    input.click(at(150, 11));
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.front(), (Seen{WM_NCLBUTTONDOWN, HTCAPTION}));
    provider->Free();
    form->WindowProc = own;
}

TEST_F(FormSkinning, ReleaseAwayFromThePressedButtonClosesNothing) {
    show();
    int closes = 0;
    form->OnClose = [&](TObject*, TCloseAction&) { ++closes; };
    InputInjector input;
    input.press(at(288, 11));
    input.moveTo(at(256, 11));
    input.release(at(256, 11));
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(form->Visible());
}

TEST_F(FormSkinning, DoubleClickOnTheCaptionMaximisesToTheWorkArea) {
    show();
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // The first press starts the system's move loop; it ends with the release.
    win::ScopedModalIdleHandler release([&] {
        win::injectMouseButton(win::MouseButton::Left, false, at(150, 11));
        return true;
    });
    InputInjector input;
    input.click(at(150, 11));
    input.click(at(150, 11));
    EXPECT_TRUE(IsZoomed(hwnd()));
    RECT window;
    GetWindowRect(hwnd(), &window);
    // The frame (4 pixels) lies just outside the work area; the region shows the work area.
    EXPECT_EQ(window.Left, work.Left - 4);
    EXPECT_EQ(window.Top, work.Top - 4);
    EXPECT_EQ(window.Right, work.Right + 4);
    EXPECT_EQ(window.Bottom, work.Bottom + 4);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    ASSERT_NE(GetWindowRgn(hwnd(), region), ERROR);
    RECT box;
    GetRgnBox(region, &box);
    DeleteObject(region);
    EXPECT_EQ(box.Left, 4);
    EXPECT_EQ(box.Top, 4);
    EXPECT_EQ(box.Right, window.Width() - 4);
    EXPECT_EQ(box.Bottom, window.Height() - 4);
}

TEST_F(FormSkinning, MaximizeAndMinimizeButtonsCarryOutTheirCommands) {
    show();
    InputInjector input;
    input.click(at(272, 11));
    ASSERT_TRUE(IsZoomed(hwnd()));
    // Maximized, the maximize place shows the restore image; the caption line moves 2 down:
    // centre 13, top 13 - 7 = 6; close at width - 4 - 16, maximize 16 further left.
    RECT window;
    GetWindowRect(hwnd(), &window);
    const int maxLeft = window.Width() - 4 - 16 - 16;
    EXPECT_EQ(provider->BtnMax.BtnRect, (TRect{maxLeft, 6, maxLeft + 16, 20}));
    EXPECT_EQ(windowPixel(hwnd(), POINT{maxLeft + 1, 7}), colorRef(buttonPixel(NormButton, 0, 1, 1)));
    // Restore, then minimize.
    const POINT restore{window.Left + maxLeft + 8, window.Top + 13};
    input.click(restore);
    ASSERT_FALSE(IsZoomed(hwnd()));
    EXPECT_EQ(form->Left(), kLeft);
    input.click(at(256, 11));
    EXPECT_TRUE(IsIconic(hwnd()));
}

TEST_F(FormSkinning, DoubleClickDoesNothingWhenMaximizeAndRestoreAreOff) {
    show();
    form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    testing_support::pumpMessages();
    win::ScopedModalIdleHandler release([&] {
        win::injectMouseButton(win::MouseButton::Left, false, at(150, 11));
        return true;
    });
    InputInjector input;
    input.click(at(150, 11));
    input.click(at(150, 11));
    EXPECT_FALSE(IsZoomed(hwnd()));
    EXPECT_EQ(form->Left(), kLeft);
}

TEST_F(FormSkinning, AMaximizedFormDoesNotMoveByItsCaption) {
    show();
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    ASSERT_TRUE(IsZoomed(hwnd()));
    RECT before;
    GetWindowRect(hwnd(), &before);
    int step = 0;
    win::ScopedModalIdleHandler drag([&] {
        ++step;
        if (step <= 3) win::injectMouseMove(POINT{200 + 10 * step, 10 + 10 * step});
        else win::injectMouseButton(win::MouseButton::Left, false, POINT{230, 40});
        return true;
    });
    InputInjector input;
    input.press(POINT{200, 10});
    input.moveTo(POINT{230, 40});
    input.release(POINT{230, 40});
    RECT after;
    GetWindowRect(hwnd(), &after);
    EXPECT_EQ(after, before);
    EXPECT_TRUE(IsZoomed(hwnd()));
}

TEST_F(FormSkinning, ANewCaptionTextIsDrawnAtOnce) {
    show();
    ASSERT_GT(countInCaption(colorRef(kTitleHotFontColor)), 0);
    form->SetCaption("");
    testing_support::pumpMessages();
    EXPECT_EQ(countInCaption(colorRef(kTitleHotFontColor)), 0);
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kTitleHotColor));
    form->SetCaption("WWWW");
    testing_support::pumpMessages();
    EXPECT_GT(countInCaption(colorRef(kTitleHotFontColor)), 0);
}

TEST_F(FormSkinning, ARunTimeProviderSkinsTheFormAtItsFirstFramePaint) {
    show(false, false);
    provider = new TvSkinProvider(form.get(), true);
    provider->SetShowAppIcon(false);
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kTitleHotColor));
    EXPECT_EQ(windowPixel(hwnd(), POINT{281, 5}), colorRef(buttonPixel(CloseButton, 0, 1, 1)));
}

TEST_F(FormSkinning, DraggingTheCaptionMovesTheForm) {
    show();
    int step = 0;
    win::ScopedModalIdleHandler drag([&] {
        ++step;
        if (step <= 4) win::injectMouseMove(at(150 + 10 * step, 11 + 5 * step));
        else win::injectMouseButton(win::MouseButton::Left, false, at(190, 31));
        return true;
    });
    InputInjector input;
    input.press(at(150, 11));
    EXPECT_EQ(form->Left(), kLeft + 40);
    EXPECT_EQ(form->Top(), kTop + 20);
}

TEST_F(FormSkinning, CutCornersShowTheDesktop) {
    show();
    // The key-coloured 2 x 2 corners of the border image are cut from the window region.
    EXPECT_EQ(screenPixel(at(0, 0)), desktop);
    EXPECT_EQ(screenPixel(at(1, 1)), desktop);
    EXPECT_EQ(screenPixel(at(kWidth - 1, kHeight - 1)), desktop);
    EXPECT_EQ(screenPixel(at(298, 198)), desktop);
    // Next to them the frame is drawn.
    EXPECT_EQ(screenPixel(at(2, 0)), colorRef(kTitleHotColor));
    EXPECT_EQ(screenPixel(at(297, 197)), colorRef(borderPixel(1, 17, 17)));
}

TEST_F(FormSkinning, ClientBackgroundContinuesTheFrameTexture) {
    show(true);
    TBitmap* image = provider->SkinData()->CacheBitmap;
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->Width(), kWidth);
    ASSERT_EQ(image->Height(), kHeight);
    // The section painted over the whole window on its own: the client shows the same rows.
    std::unique_ptr<TBitmap> reference(CreateBmp32(kWidth, kHeight));
    PaintItem(provider->SkinData()->SectionIndex, "FORM", EmptyCI, true, 1, TRect{0, 0, kWidth, kHeight},
              TPoint{kLeft, kTop}, reference.get(), skin->manager.get());
    for (const int y : {0, 50, 100, 172}) {
        const POINT p{4 + 10, 23 + y};
        EXPECT_EQ(windowPixel(hwnd(), p), colorRef(bmptest::px(*reference, p.X, p.Y))) << y;
    }
    // A gradient: red above, blue below.
    const COLORREF top = windowPixel(hwnd(), POINT{14, 24});
    const COLORREF bottom = windowPixel(hwnd(), POINT{14, 194});
    EXPECT_GT(GetRValue(top), GetBValue(top));
    EXPECT_GT(GetBValue(bottom), GetRValue(bottom));
}

TEST_F(FormSkinning, CommandsOfTheSkinnedFormAnswerAsTheEngineExpects) {
    show();
    EXPECT_EQ(SendAMessage(hwnd(), SCMD_ISSKINNED), 1);
    EXPECT_EQ(reinterpret_cast<TvSkinProvider*>(SendAMessage(hwnd(), SCMD_GETPROVIDER)), provider);
    // Client origin in the form image: (4, 23).
    EXPECT_EQ(SendAMessage(hwnd(), SCMD_GETFORMOFFSET), MAKELONG(4, 23));
}

TEST_F(FormSkinning, AltSpaceAndARightClickDropTheSystemMenu) {
    show();
    std::vector<RECT> shown;
    win::ScopedModalIdleHandler dismiss([&] {
        if (HWND popup = FindWindow("#32768", nullptr); popup && IsWindowVisible(popup)) {
            RECT r;
            GetWindowRect(popup, &r);
            shown.push_back(r);
            win::injectKey(VK_ESCAPE, true);
            win::injectKey(VK_ESCAPE, false);
            return true;
        }
        return false;
    });
    // Alt+Space: below the caption's (hidden) icon: (100 + 4, 100 + 4 + 0).
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_KEYMENU, ' ');
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Left, kLeft + 4);
    EXPECT_EQ(shown[0].Top, kTop + 4);
    // A right click on the caption: at the mouse.
    InputInjector input;
    input.click(at(150, 11), win::MouseButton::Right);
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[1].Left, kLeft + 150);
    EXPECT_EQ(shown[1].Top, kTop + 11);
}

TEST_F(FormSkinning, EndOfSessionWaitsForAnimationsAtMostThreeSeconds) {
    show();
    // A helper window's message advances the clock by 500 ms and comes again, as a running
    // animation's ticks would; the animation itself never ends.
    constexpr UINT kTick = WM_USER + 1;
    int ticks = 0, endAfter = 100;
    HWND helper = nullptr;
    helper = AllocateHWnd([&](TMessage& m) {
        if (m.Msg != kTick) {
            m.Result = DefWindowProc(helper, m.Msg, m.WParam, m.LParam);
            return;
        }
        ++ticks;
        time.clock().advance(500);
        if (ticks >= endAfter) vnAnimCount = 0;
        else PostMessage(helper, kTick, 0, 0);
    });
    vnAnimCount = 1;
    PostMessage(helper, kTick, 0, 0);
    SendMessage(hwnd(), WM_QUERYENDSESSION, 0, 0);
    // 6 x 500 ms reach the 3000 ms bound.
    EXPECT_EQ(ticks, 6);
    EXPECT_TRUE(FadingForbidden);
    // An animation that ends on the second tick ends the wait with it.
    ticks = 0;
    endAfter = 2;
    vnAnimCount = 1;
    PostMessage(helper, kTick, 0, 0);
    SendMessage(hwnd(), WM_QUERYENDSESSION, 0, 0);
    EXPECT_EQ(ticks, 2);
    EXPECT_EQ(vnAnimCount, 0);
    testing_support::pumpMessages();
    DeallocateHWnd(helper);
    vnAnimCount = 0;
    FadingForbidden = false;
}

TEST_F(FormSkinning, ScreenSnapPullsTheFormOntoTheWorkAreaEdgeWithinTheBuffer) {
    show();
    provider->ScreenSnap = true;
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    // 9 pixels from the right edge (buffer 10): the right side goes onto the edge.
    form->SetBounds(work.Right - kWidth - 9, 300, kWidth, kHeight);
    EXPECT_EQ(form->Left() + kWidth, work.Right);
    // 10 pixels away: no snap.
    form->SetBounds(work.Right - kWidth - 10, 300, kWidth, kHeight);
    EXPECT_EQ(form->Left() + kWidth, work.Right - 10);
    // Near the top edge, 5 pixels below it: the top goes onto it.
    form->SetBounds(400, work.Top + 5, kWidth, kHeight);
    EXPECT_EQ(form->Top(), work.Top);
}

TEST_F(FormSkinning, TheSystemMenuBarStaysBetweenCaptionAndClient) {
    // The unskinned form's menu band, then the skinned one's with popups left unskinned: the
    // skinned menus then do not draw the line, and the system does.
    const auto menuBand = [&] {
        std::vector<COLORREF> pixels;
        for (int y = 23; y < 23 + GetSystemMetrics(SM_CYMENU); ++y)
            for (int x = 4; x < kWidth - 4; ++x) pixels.push_back(windowPixel(hwnd(), POINT{x, y}));
        return pixels;
    };
    const auto withMenu = [&](bool skinned) {
        skin = std::make_unique<FrameSkin>();
        skin->manager->SetSkinnedPopups(false);
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        auto* menu = new TMainMenu(form.get());
        auto* item = new TMenuItem(form.get());
        item->SetCaption("File");
        menu->Items()->Add(item);
        form->SetMenu(menu);
        if (skinned) provider = new TvSkinProvider(form.get());
        form->Show();
        testing_support::pumpMessages();
    };
    withMenu(false);
    const std::vector<COLORREF> plain = menuBand();
    const RECT plainClient = [&] { RECT r; GetClientRect(hwnd(), &r); return r; }();
    form.reset();
    skin.reset();
    withMenu(true);
    EXPECT_EQ(menuBand(), plain);
    RECT client;
    GetClientRect(hwnd(), &client);
    EXPECT_EQ(client.Height(), plainClient.Height());
    EXPECT_EQ(hitAt(100, 30), HTMENU);
    // The caption above it is the skin's.
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kTitleHotColor));
}

TEST_F(FormSkinning, ARunTimeProviderGivesWayAndASecondOneStaysInert) {
    skin = std::make_unique<FrameSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    auto* runTime = new TvSkinProvider(form.get(), true);
    EXPECT_EQ(reinterpret_cast<TvSkinProvider*>(form->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_GETPROVIDER), 0)), runTime);
    auto* designed = new TvSkinProvider(form.get());
    EXPECT_EQ(reinterpret_cast<TvSkinProvider*>(form->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_GETPROVIDER), 0)), designed);
    int providers = 0;
    for (int i = 0; i < form->ComponentCount(); ++i)
        if (dynamic_cast<TvSkinProvider*>(form->Components(i))) ++providers;
    EXPECT_EQ(providers, 1);
    auto* second = new TvSkinProvider(form.get());
    EXPECT_EQ(reinterpret_cast<TvSkinProvider*>(form->Perform(SM_SKINCMD, MAKEWPARAM(0, SCMD_GETPROVIDER), 0)), designed);
    // Freeing the inert one leaves the form skinned by the first.
    second->Free();
    form->Show();
    testing_support::pumpMessages();
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kTitleHotColor));
}

TEST_F(FormSkinning, SkinCommandsReachTheFormsOwnProcedureOnlyWhileUnskinned) {
    skin = std::make_unique<FrameSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    // The form's own procedure, recording the skin commands it sees.
    std::vector<WORD> seen;
    TWndMethod own = form->WindowProc;
    form->WindowProc = [&](TMessage& m) {
        if (m.Msg == SM_SKINCMD) seen.push_back(HIWORD(m.WParam));
        own(m);
    };
    provider = new TvSkinProvider(form.get());
    form->Show();
    testing_support::pumpMessages();
    auto command = [&](WORD code, WORD argument = 0, LPARAM lParam = 0) {
        return SendMessage(hwnd(), SM_SKINCMD, MAKEWPARAM(argument, code), lParam);
    };
    seen.clear();
    // Skinned: answered here; an unknown command is swallowed.
    EXPECT_EQ(command(SCMD_ISSKINNED), 1);
    EXPECT_EQ(command(SCMD_CACHESTATE), provider->SkinData()->CacheState);
    command(99);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SendMessage(hwnd(), kSkinEditorMessage, 4, 0), 1);
    // Suspension with argument 0 clears it without dirtying the image.
    provider->SkinData()->BackgroundDirty = false;
    command(SCMD_SETSUSPENDED, 1);
    EXPECT_TRUE(provider->SkinData()->PaintSuspended);
    provider->SkinData()->BackgroundDirty = false;
    command(SCMD_SETSUSPENDED, 0);
    EXPECT_FALSE(provider->SkinData()->PaintSuspended);
    EXPECT_FALSE(provider->SkinData()->BackgroundDirty);
    // The title-bar notice dirties the image only with lParam exactly 1.
    command(SCMD_TITLEBARCHANGED, 0, 2);
    EXPECT_FALSE(provider->SkinData()->BackgroundDirty);
    command(SCMD_TITLEBARCHANGED, 0, 1);
    testing_support::pumpMessages();
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kTitleHotColor));
    // Unskinned: still skinned-aware, everything else goes to the form.
    skin->manager->SetActive(false);
    testing_support::pumpMessages();
    seen.clear();
    EXPECT_EQ(command(SCMD_ISSKINNED), 1);
    EXPECT_EQ(reinterpret_cast<TvSkinProvider*>(command(SCMD_GETPROVIDER)), provider);
    command(99);
    command(SCMD_BGCHANGED);
    EXPECT_EQ(seen, (std::vector<WORD>{99, SCMD_BGCHANGED}));
    EXPECT_EQ(SendMessage(hwnd(), kSkinEditorMessage, 4, 0), 0);
    provider->Free();  // gives back the recording procedure
    form->WindowProc = own;
}

TEST_F(FormSkinning, OwnerOtherThanAFormIsRefused) {
    Owned<TComponent> owner{new TComponent(nullptr)};
    EXPECT_THROW(new TvSkinProvider(owner.get()), EAbort);
}

}  // namespace
