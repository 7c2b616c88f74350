// The provider as a component and its answers: the layout and hit codes of the caption, the
// frame metrics, printing, the form colour, layered windows and the work area.
#include <gtest/gtest.h>

#include "platform/vcl/Forms.h"
#include "platform/win/Gdi.h"
#include "platform/win/Input.h"
#include "platform/win/ModalLoop.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "skin/engine/vCommonData.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vVclUtils.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vSysMenu.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/support/BitmapTestSupport.h"
#include "tests/support/InputInjector.h"

namespace {

using namespace formtest;
using testing_support::InputInjector;

// Works a skinned form of 300 x 200 placed at (100, 100) and checks the provider's answers against
// numbers worked out from that geometry: a frame of 4 and a caption of 19 put the client at (4,
// 23). Tests set up a skin, form and provider, change one property or field, let pending messages
// or a forced redraw take effect where painting or layout matters, then read rectangles, hit
// codes, styles or pixels. Pixel checks use window coordinates, while WM_NCHITTEST carries screen
// coordinates, so this helper adds the form's position and packs the two words.
LPARAM screenPoint(int x, int y) { return MAKELPARAM(static_cast<WORD>(kLeft + x), static_cast<WORD>(kTop + y)); }

// The right frame edge is 300 - 4 = 296, and each system button takes 16 to the left of the
// previous one: 280, 264, 248. The user button follows after a gap of 6, so it ends at 248 - 6 =
// 242 and starts at 226.
TEST_F(FormSkinning, CaptionLayoutPlacesButtonsFromTheRight) {
    show();
    EXPECT_EQ(provider->BtnClose.BtnRect, (TRect{280, 4, 296, 18}));
    EXPECT_EQ(provider->BtnMax.BtnRect, (TRect{264, 4, 280, 18}));
    EXPECT_EQ(provider->BtnMin.BtnRect, (TRect{248, 4, 264, 18}));
    EXPECT_EQ(provider->TitleButtons()->Items(0)->BtnData.BtnRect, (TRect{226, 4, 242, 18}));
    EXPECT_EQ(provider->OffsetX(), 4);
    EXPECT_EQ(provider->OffsetY(), 23);
    EXPECT_EQ(provider->CaptionHeight(), 19);
    EXPECT_EQ(provider->SysButtonsCount(), 3);
    // 3 buttons of 16, then 6 and a 16-wide user button.
    EXPECT_EQ(provider->TitleBtnsWidth(), 3 * 16 + 6 + 16);
}

TEST_F(FormSkinning, RawHitCodesOfDisabledElements) {
    show();
    TMessage m{};
    m.Msg = WM_NCHITTEST;
    // Calls the provider directly, so its own code is seen without the rest of the window's
    // message handling. The same message is reused, and only its point changes between calls.
    auto raw = [&](int x, int y) {
        m.LParam = screenPoint(x, y);
        return provider->HTProcess(m);
    };
    // A disabled title button has no code of its own: the caption band takes the point.
    provider->TitleButtons()->Items(0)->Enabled = false;
    EXPECT_EQ(raw(234, 11), HTCAPTION);
    EXPECT_EQ(hitAt(234, 11), HTCAPTION);
    // The last row of the caption band belongs to the menu line.
    EXPECT_EQ(raw(150, 23), HTMENU);
    EXPECT_EQ(raw(150, 22), HTCAPTION);
    // Frame sides of a sizing frame: strictly inside the frame width.
    EXPECT_EQ(raw(3, 100), HTLEFT);
    // The right side begins past 300 - 4 = 296: column 297 is frame, while 296 itself still
    // answers as client.
    EXPECT_EQ(raw(297, 100), HTRIGHT);
    EXPECT_EQ(raw(296, 100), HTCLIENT);
    EXPECT_EQ(raw(2, 2), HTTOPLEFT);
    EXPECT_EQ(raw(298, 199), HTBOTTOMRIGHT);
    // Without maximize only minimize stays beside close, in maximize's place.
    form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    testing_support::pumpMessages();
    EXPECT_FALSE(provider->SkinSysMenu()->VisibleMax());
    EXPECT_FALSE(provider->SkinSysMenu()->EnabledMax());
    // (272, 11) is the middle of 264..280, where maximize stood. The old minimize place, 248..264
    // with its middle at 256, falls back to the caption.
    EXPECT_EQ(raw(272, 11), HTMINBUTTON);
    EXPECT_EQ(raw(256, 11), HTCAPTION);
}

TEST_F(FormSkinning, ApplicationIconIsTheSystemMenuPlace) {
    skin = std::make_unique<FrameSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    // The provider is attached before the form is shown, so the first layout and paint already
    // include the icon.
    provider = new TvSkinProvider(form.get());
    form->Show();
    testing_support::pumpMessages();
    ASSERT_TRUE(provider->IconVisible());
    // Caption 19: a 16 x 16 icon at the frame's inner edge, centred on line 11.
    EXPECT_EQ(provider->IconRect, (TRect{4, 3, 20, 19}));
    EXPECT_EQ(hitAt(10, 11), HTSYSMENU);
    // A press on the icon drops the system menu once, below the icon: (100 + 4, 100 + 4 + 16 + 4).
    std::vector<RECT> shown;
    {
        // An open menu runs its own modal loop inside the click, so the test cannot go on until
        // the menu closes. This handler works from within that loop: it records the menu's
        // rectangle and then dismisses it with Escape.
        win::ScopedModalIdleHandler dismiss([&] {
            // "#32768" is the system's window class for popup menus. The visibility check keeps a
            // menu window that exists but is not shown from being recorded.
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
        testing_support::InputInjector input;
        input.click(at(10, 11));
    }
    // Every menu that appears adds an entry, so a second drop from the same press would make this
    // 2. The assertion also guards the indexing below.
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].Left, kLeft + 4);
    EXPECT_EQ(shown[0].Top, kTop + 24);
    provider->TitleIcon()->Width = 8;
    EXPECT_EQ(provider->TitleIconWidth(), 8);
    // Only single and sizeable frames show the icon.
    form->SetBorderStyle(bsToolWindow);
    testing_support::pumpMessages();
    EXPECT_FALSE(provider->IconVisible());
    // Width is still 8 here: an icon that is not shown takes no room, whatever width was set.
    EXPECT_EQ(provider->TitleIconWidth(), 0);
}

TEST_F(FormSkinning, PressingADisabledMaximizeDrawsNothingAndLeavesNoHotCode) {
    show();
    form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize});
    testing_support::pumpMessages();
    provider->SkinSysMenu()->UpdateItems(false);
    // The press is set directly because no point gives this code any more: with these border
    // icons, minimize answers in maximize's place.
    provider->SetPressedHT(HTMAXBUTTON);
    EXPECT_EQ(provider->HotHitCode, 0);
    // This flag is shared outside the provider. Left set by a refused press, it would keep other
    // caption buttons from turning hot.
    EXPECT_FALSE(CaptionBtnDown);
    EXPECT_EQ(provider->BtnMax.BtnState, 0);
}

TEST_F(FormSkinning, WhileAButtonIsPressedNoOtherTurnsHot) {
    show();
    // Without glowing effects the states are drawn into the frame itself, with no fade window.
    skin->manager->Effects()->AllowGlowing = false;
    provider->SetPressedHT(HTCLOSE);
    EXPECT_EQ(provider->BtnClose.BtnState, 2);
    // Moving away from the held close button returns it from state 2 to 0, yet maximize stays at
    // 0: only the hit code is remembered.
    provider->SetHotHT(HTMAXBUTTON);
    EXPECT_EQ(provider->BtnClose.BtnState, 0);
    EXPECT_EQ(provider->BtnMax.BtnState, 0);
    EXPECT_EQ(provider->HotHitCode, HTMAXBUTTON);
    // Maximize starts at (264, 4), so window pixel (265, 5) is pixel (1, 1) of its picture, here
    // in state 0.
    EXPECT_EQ(windowPixel(hwnd(), POINT{265, 5}), colorRef(buttonPixel(MaxButton, 0, 1, 1)));
    // Clearing the flag stands in for the release of the mouse button. HotHitCode already holds
    // HTMAXBUTTON, so the next call must light the button even though the code has not changed.
    CaptionBtnDown = false;
    provider->SetHotHT(HTMAXBUTTON);
    EXPECT_EQ(provider->BtnMax.BtnState, 1);
    EXPECT_EQ(windowPixel(hwnd(), POINT{265, 5}), colorRef(buttonPixel(MaxButton, 1, 1, 1)));
}

TEST_F(FormSkinning, InactiveFormDrawsRestingButtonsHalfTransparent) {
    show();
    Owned<TForm> other{new TForm(nullptr)};
    // Placed clear of the tested form, the second window takes the activation without covering the
    // pixels read below.
    other->SetBounds(500, 400, 100, 100);
    other->Show();
    testing_support::pumpMessages();
    ASSERT_FALSE(provider->FormActive);
    // Look 2 lightens the (black) mask to 100 of 256: each channel keeps 156/256 of the button's
    // and takes 100/256 of the title colour behind it: for red, ((0xC0 - 0x80) * 100 + 0x80 * 256) >> 8.
    const COLORREF shown = windowPixel(hwnd(), POINT{281, 5});
    EXPECT_NE(shown, colorRef(buttonPixel(CloseButton, 0, 1, 1)));
    const std::uint32_t button = buttonPixel(CloseButton, 0, 1, 1);
    // The two colours keep red at different ends: an image pixel has it in bits 16 to 23, a TColor
    // in the low byte.
    const int pr = static_cast<int>((button >> 16) & 0xFF), dr = static_cast<int>(kTitleColor & 0xFF);
    // With the figures above: (64 * 100 + 128 * 256) >> 8 = 39168 >> 8 = 153, between the button's
    // 128 and the title's 192.
    EXPECT_EQ(GetRValue(shown), ((dr - pr) * 100 + pr * 256) >> 8);
}

TEST_F(FormSkinning, PrintingGivesTheSkinnedFrameAndClient) {
    show();
    std::unique_ptr<TBitmap> picture(CreateBmp32(kWidth, kHeight));
    SendMessage(hwnd(), WM_PRINT, reinterpret_cast<WPARAM>(picture->Canvas()->Handle()), PRF_NONCLIENT | PRF_CLIENT);
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 1, 197)), bmptest::rgb(borderPixel(1, 1, 17)));
    EXPECT_EQ(bmptest::rgb(bmptest::px(*picture, 281, 5)), bmptest::rgb(buttonPixel(CloseButton, 0, 1, 1)));
    // The plain form section fills the client with its active colour (TColor is BGR).
    const std::uint32_t client = bmptest::px(*picture, 150, 100);
    // The image pixel is taken apart and rebuilt because RGB() puts red in the low byte, the
    // reverse of the bitmap's order.
    EXPECT_EQ(RGB((client >> 16) & 0xFF, (client >> 8) & 0xFF, client & 0xFF), colorRef(kFormHotColor));
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 100}), colorRef(kFormHotColor));
}

TEST_F(FormSkinning, FormColourFollowsTheSectionUnlessCustom) {
    show();
    EXPECT_EQ(provider->FormColor(), kFormHotColor);
    // Writing the field sends no activation message, so FormColor has to work out its answer from
    // the current state at each call.
    provider->FormActive = false;
    EXPECT_EQ(provider->FormColor(), kFormColor);
    provider->SkinData()->CustomColor = true;
    form->SetColor(0x00010203);
    EXPECT_EQ(provider->FormColor(), 0x00010203);
    provider->SkinData()->CustomColor = false;
    // A single-state section has no active look.
    const int index = provider->SkinData()->SectionIndex;
    skin->manager->SkinSections()[static_cast<std::size_t>(index)].StateCount = 1;
    provider->FormActive = true;
    EXPECT_EQ(provider->FormColor(), kFormColor);
    // The global colour goes and comes with UseGlobalColor.
    provider->SetUseGlobalColor(false);
    // The form still had the custom 0x00010203 from above; switching the global colour off gives
    // the default button face, not that earlier colour.
    EXPECT_EQ(form->Color(), clBtnFace);
    provider->SetUseGlobalColor(true);
    EXPECT_EQ(form->Color(), kGlobalColor);
}

TEST_F(FormSkinning, MetricsOfFramesAndCaptions) {
    show();
    EXPECT_EQ(SysBorderWidth(hwnd(), nullptr, true), 4);
    EXPECT_EQ(SysBorderHeight(hwnd(), nullptr, true), 4);
    EXPECT_EQ(SysCaptHeight(form.get()), 19);
    EXPECT_EQ(provider->HeaderHeight(), 23);
    EXPECT_EQ(provider->CaptionWidth(), kWidth);
    form->SetBorderStyle(bsDialog);
    testing_support::pumpMessages();
    // The handle is asked for again after each style change, since the VCL can recreate the window
    // when its border style changes.
    EXPECT_EQ(SysBorderWidth(hwnd(), nullptr, true), 3);  // a dialog frame
    form->SetBorderStyle(bsNone);
    testing_support::pumpMessages();
    EXPECT_EQ(SysBorderWidth(hwnd(), nullptr, true), 0);
    EXPECT_EQ(provider->CaptionHeight(), 0);
    EXPECT_FALSE(IsBorderUnchanged(provider->SkinData()->BorderImageIndex, skin->manager.get()));
    // An index of -1, meaning no border image, counts as an unchanged border; the skin's own
    // border image does not.
    EXPECT_TRUE(IsBorderUnchanged(-1, skin->manager.get()));
}

TEST_F(FormSkinning, LayeringAWindowTwiceChangesNothingTheSecondTime) {
    show();
    ASSERT_TRUE(DoLayered(hwnd(), true));
    EXPECT_TRUE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    EXPECT_FALSE(DoLayered(hwnd(), true));
    EXPECT_TRUE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // The result is true only for the call that adds the layered style. Removing it also answers
    // false although the style does go, so callers cannot read the result as "something changed".
    EXPECT_FALSE(DoLayered(hwnd(), false));
    EXPECT_FALSE(GetWindowLongW(hwnd(), GWL_EXSTYLE) & WS_EX_LAYERED);
    // Taking the layered style off leaves the window hidden; whoever does it has to show the
    // window again.
    EXPECT_FALSE(GetWindowLongW(hwnd(), GWL_STYLE) & WS_VISIBLE);
}

TEST_F(FormSkinning, WorkRectOfAStayOnTopFormIsTheWholeMonitor) {
    show();
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    TRect r;
    vnWorkRect(form.get(), r);
    EXPECT_EQ(r, TRect(work));
    form->SetFormStyle(fsStayOnTop);
    vnWorkRect(form.get(), r);
    // A form that stays on top may cover the taskbar, so its rectangle is the full screen size
    // instead of the system's work area.
    EXPECT_EQ(r, (TRect{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)}));
}

TEST_F(FormSkinning, GivingBackTheSystemMenuOnlyWhenItWasTaken) {
    show(false, false);
    provider = new TvSkinProvider(form.get());
    ASSERT_FALSE(provider->SysMenuTaken);
    // The style is removed by hand so that a wrong give-back would show: CheckSysMenu(false) may
    // restore WS_SYSMENU only if the provider had taken it.
    SetWindowLongW(hwnd(), GWL_STYLE, GetWindowLongW(hwnd(), GWL_STYLE) & ~WS_SYSMENU);
    provider->CheckSysMenu(false);
    EXPECT_FALSE(GetWindowLongW(hwnd(), GWL_STYLE) & WS_SYSMENU);
    provider->CheckSysMenu(true);
    // With the style already absent there is nothing to take. A set flag here would make a later
    // give-back add a system menu the window did not have.
    EXPECT_FALSE(provider->SysMenuTaken);
}

TEST_F(FormSkinning, SizeGripSitsInTheClientCornerAndSizesTheForm) {
    show();
    provider->GripMode = gmRightBottom;
    // GripMode is a plain field and repaints nothing by itself, so the redraw above, done at once
    // by RDW_UPDATENOW, has to come before the pixel checks.
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_UPDATENOW);
    // Grip point in the form image: 300 - 8 - 4 - 1 = 287, 200 - 8 - 4 - 1 = 187.
    EXPECT_EQ(provider->RBGripPoint(skin->manager->ConstData.GripRightBottom), (TPoint{287, 187}));
    EXPECT_EQ(windowPixel(hwnd(), POINT{288, 188}), colorRef(gripPixel(1, 1)));
    EXPECT_EQ(windowPixel(hwnd(), POINT{294, 194}), colorRef(gripPixel(7, 7)));
    EXPECT_EQ(hitAt(290, 190), HTBOTTOMRIGHT);
    // The grip's first pixel itself still answers as client; the sizing code starts inside it, as
    // at (290, 190).
    EXPECT_EQ(hitAt(287, 187), HTCLIENT);
    // Without the grip the corner is client area.
    provider->GripMode = gmNone;
    EXPECT_EQ(hitAt(290, 190), HTCLIENT);
}

TEST_F(FormSkinning, ChildrenTakeTheirBackgroundFromTheFormImageAtTheClientOrigin) {
    show(true);
    TvnBGInfo info;
    ASSERT_TRUE(GetBGInfo(&info, form.get(), false));
    EXPECT_EQ(info.BgKind, btCache);
    EXPECT_EQ(info.BgBitmap, provider->SkinData()->CacheBitmap);
    // The source offset is the client origin in the form image: a child at client (10, 10) copies
    // its background from image pixel (14, 33).
    EXPECT_EQ(info.SourceX, 4);
    EXPECT_EQ(info.SourceY, 23);
}

TEST_F(FormSkinning, APlainFormGivesItsChildrenItsActiveColour) {
    show();
    TvnBGInfo info;
    ASSERT_TRUE(GetBGInfo(&info, form.get(), false));
    EXPECT_EQ(info.BgKind, btFill);
    EXPECT_EQ(info.BgColor, kFormHotColor);
    // The colour command answers the resting state's colour.
    EXPECT_EQ(SendAMessage(hwnd(), SCMD_GETBGCOLOR), static_cast<LRESULT>(kFormColor));
}

TEST_F(FormSkinning, CompositionAnswersFollowTheSystem) {
    show();
    EXPECT_FALSE(AeroIsEnabled());
    EXPECT_TRUE(ForbidSysAnimating());
    BOOL value = TRUE;
    EXPECT_EQ(DwmSetWindowAttribute(hwnd(), 3, &value, sizeof(value)), E_NOTIMPL);
    EXPECT_FALSE(SetThumbIcon(hwnd(), provider, 200, 200));
    EXPECT_FALSE(SetPreviewBmp(hwnd(), provider));
    {
        // The scope restores the platform settings at the end of the block, which the last check
        // relies on.
        win::ScopedPlatformSettings settings;
        win::platformSettings().compositionEnabled = true;
        EXPECT_TRUE(AeroIsEnabled());
        EXPECT_FALSE(ForbidSysAnimating());
        // A manager without the thumbnail call takes no picture.
        EXPECT_FALSE(SetThumbIcon(hwnd(), provider, 200, 200));
        // A refused picture must not leave this bit set in Flags.
        EXPECT_EQ(provider->Flags & 0x800u, 0u);
    }
    EXPECT_FALSE(AeroIsEnabled());
}

TEST_F(FormSkinning, AFramelessFormGetsNoRegionAndTheSkinsClientColour) {
    showFrameless();
    EXPECT_EQ(provider->CaptionHeight(), 0);
    EXPECT_EQ(provider->OffsetX(), 0);
    EXPECT_EQ(provider->OffsetY(), 0);
    HRGN region = CreateRectRgn(0, 0, 0, 0);
    // GetWindowRgn answers ERROR when a window has no region. It copies into a region the caller
    // has already created, which the caller must also delete.
    EXPECT_EQ(GetWindowRgn(hwnd(), region), ERROR);
    DeleteObject(region);
    EXPECT_EQ(screenPixel(at(0, 0)), colorRef(kFormHotColor));
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 100}), colorRef(kFormHotColor));
    // No caption: the hit test is the system's.
    EXPECT_EQ(hitAt(150, 5), HTCLIENT);
}

TEST_F(FormSkinning, ButtonImagesWithoutFramesGiveNoWidthAndPaintNothing) {
    show();
    // A skin whose button images claim 0 frames: widths come out 0 instead of a division by zero.
    const int close = provider->BtnClose.MaskIndex;
    const int user = skin->manager->GetMaskIndex(skin->manager->GetSkinIndex("GLOBALINFO"), "GLOBALINFO", "TITLEBUTTON");
    // An index below 0 would become a huge one when cast to size_t, so both are checked before
    // they address the image list.
    ASSERT_GE(close, 0);
    ASSERT_GE(user, 0);
    skin->manager->SkinImages()[static_cast<std::size_t>(close)].FrameCount = 0;
    skin->manager->SkinImages()[static_cast<std::size_t>(user)].FrameCount = 0;
    EXPECT_EQ(provider->SysButtonWidth(provider->BtnClose), 0);
    EXPECT_EQ(provider->UserButtonWidth(provider->TitleButtons()->Items(0)), 0);
    // Marking the background dirty makes the form image be built again; otherwise the redraw could
    // reuse the picture made before the frame counts became 0.
    provider->SkinData()->BackgroundDirty = true;
    RedrawWindow(hwnd(), nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    InputInjector input;
    // The mouse goes to where the close button's last column normally lies, so the hover handling
    // also meets the zero-width buttons.
    input.moveTo(at(295, 11));
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 1}), colorRef(kTitleHotColor));
}

}  // namespace
