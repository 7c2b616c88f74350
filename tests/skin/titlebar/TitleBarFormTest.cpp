// Title-bar items on a skinned form: their place on the caption, their pixels from the skin, the
// hit codes 2000 + index, hot tracking with the fade over ten steps, clicks and hints, and the
// same over the extended border window.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/vcl/Forms.h"
#include "platform/vcl/ImgList.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/Screen.h"
#include "skin/engine/vSkinManager.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnTitleBar.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/titlebar/TitleBarTestSkin.h"
#include "tests/support/InputInjector.h"

namespace titlebartest {
namespace {

using formtest::at;
using formtest::colorRef;
using formtest::kLeft;
using formtest::kTop;
using testing_support::InputInjector;
using testing_support::screenPixel;
using testing_support::windowPixel;

// Without a border window (FormFixture.h): the caption's centre line is 11, the band runs from
// 0 to 4 + 19 = 23, and the items' band from the (hidden) icon box at x 4 to the user title
// button (226) less 6: 220. A default item (22 x 18) left in it spans 4..26 and 11 - 9 = 2..20.
const TRect kFirstItem{4, 2, 26, 20};

class TitleBarOnForm : public formtest::FormSkinning {
protected:
    TvTitleBar* bar = nullptr;

    void TearDown() override {
        bar = nullptr;
        FormSkinning::TearDown();
    }
    // A skinned form with a title bar of `count` default items; the caption is rebuilt.
    void showWithItems(int count, bool extendedBorders = false) {
        showWith(std::make_unique<TitleBarSkin>(extendedBorders));
        bar = new TvTitleBar(form.get());
        for (int i = 0; i < count; ++i) bar->Items()->Add();
        rebuild();
    }
    void rebuild() {
        bar->Invalidate();
        testing_support::pumpMessages();
    }
    TvnTitleBarItem* item(int i) const { return bar->Items()->Items(i); }
    POINT centreOf(const TRect& r) const { return at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2); }
    static bool near(COLORREF a, COLORREF b, int tolerance = 2) {
        return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
               std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
    }
};

TEST_F(TitleBarOnForm, TheProviderTakesTheTitleBarAndPlacesItsItemsInTheCaption) {
    showWithItems(1);
    EXPECT_EQ(provider->TitleBar(), bar);
    EXPECT_EQ(bar->ItemsArea, (TRect{4, 0, 220, 23}));
    EXPECT_EQ(bar->CenterY, 11);
    // The caption's right limit before any button: 300 - 4.
    EXPECT_EQ(bar->RightLimit, 296);
    EXPECT_EQ(item(0)->ItemRect, kFirstItem);
    // The item is drawn in the "TB_BTN" section's normal colour; the hit code is 2000 + index.
    EXPECT_EQ(windowPixel(hwnd(), POINT{15, 11}), colorRef(kItemColor));
    EXPECT_EQ(hitAt(15, 11), HTITEM);
    // Freeing the title bar drops the provider's link.
    bar->Free();
    bar = nullptr;
    EXPECT_EQ(provider->TitleBar(), nullptr);
}

TEST_F(TitleBarOnForm, HitCodesOfItemsAndWhatStopsTheSearch) {
    showWithItems(4);
    item(1)->SetStyle(bsSpacing);
    item(2)->Enabled = false;
    item(3)->SetStyle(bsTab);
    item(3)->SetAutoSize(false);
    rebuild();
    // Left edge to edge: 4..26, the spacer 26..48, the disabled item 48..70, the tab 70..92.
    struct Case {
        int x, y;
        LRESULT code;
    };
    const std::vector<Case> cases{
        {15, 11, HTITEM},       // the first item
        {37, 11, HTCAPTION},    // a spacer is no button: the caption
        {59, 11, HTCAPTION},    // a disabled item neither
        {81, 20, HTITEM + 3},   // the tab, standing on the band's bottom (23 - 18 = 5..23)
        {150, 11, HTCAPTION},   // the free caption
    };
    for (const Case& c : cases) EXPECT_EQ(hitAt(c.x, c.y), c.code) << c.x;
    // A tab that is down is no button any more.
    item(3)->SetDown(true);
    EXPECT_EQ(hitAt(81, 20), HTCAPTION);
}

TEST_F(TitleBarOnForm, AHotItemFadesInOverTenStepsAndClicksOnRelease) {
    showWithItems(1);
    int clicks = 0, entered = 0, left = 0;
    item(0)->OnClick = [&](TObject*) { ++clicks; };
    item(0)->OnMouseEnter = [&](TObject*) { ++entered; };
    item(0)->OnMouseLeave = [&](TObject*) { ++left; };
    InputInjector input;
    input.moveTo(centreOf(kFirstItem));
    EXPECT_EQ(provider->HotHitCode, HTITEM);
    EXPECT_EQ(item(0)->GetState(), 1);
    EXPECT_EQ(entered, 1);
    TvnItemAnimation* fade = item(0)->Animation;
    ASSERT_NE(fade, nullptr);
    // Step = 255 div 10 = 25; the first step shows at once, one more each 12 ms up to 225, then
    // 255 when the fade-in is complete.
    std::vector<int> shown{fade->ShownAlpha()};
    for (int tick = 0; tick < 9; ++tick) {
        time.advance(12);
        shown.push_back(fade->ShownAlpha());
    }
    EXPECT_EQ(shown, (std::vector<int>{25, 50, 75, 100, 125, 150, 175, 200, 225, 255}));
    // Over the form the fade window shows the hot look; the form image keeps the resting one.
    EXPECT_TRUE(near(screenPixel(centreOf(kFirstItem)), colorRef(kItemHotColor))) << std::hex << screenPixel(centreOf(kFirstItem));
    EXPECT_EQ(windowPixel(hwnd(), POINT{15, 11}), colorRef(kItemColor));

    input.click(centreOf(kFirstItem));
    EXPECT_EQ(clicks, 1);
    // Leaving makes it normal again and fires its leave event.
    input.moveTo(at(150, 100));
    EXPECT_EQ(item(0)->GetState(), 0);
    EXPECT_EQ(left, 1);
    // Nothing is hot any more (0 or -1 both mean none).
    EXPECT_LE(provider->HotHitCode, 0);
}

TEST_F(TitleBarOnForm, PressingAHotItemCrossFadesToThePressedLook) {
    showWithItems(1);
    InputInjector input;
    input.moveTo(centreOf(kFirstItem));
    time.advance(120);
    TvnItemAnimation* fade = item(0)->Animation;
    ASSERT_NE(fade, nullptr);
    TForm* hotWindow = fade->FadeForm;
    ASSERT_NE(hotWindow, nullptr);
    provider->SetPressedHT(HTITEM);
    // The hot window stays under the pressed one until that one is whole.
    EXPECT_EQ(fade->OldFadeForm, hotWindow);
    EXPECT_TRUE(IsWindowVisible(hotWindow->Handle()));
    time.advance(12);
    EXPECT_EQ(fade->OldFadeForm, nullptr);
    EXPECT_EQ(fade->ShownAlpha(), 255);
    // "TB_BTN" has three states: the pressed look is the hot one.
    EXPECT_TRUE(near(screenPixel(centreOf(kFirstItem)), colorRef(kItemHotColor)));
    CaptionBtnDown = false;
}

TEST_F(TitleBarOnForm, AHotItemShowsItsHintBelowTheMouse) {
    showWithItems(1);
    item(0)->Hint = "Pin";
    item(0)->ShowHint = true;
    InputInjector input;
    const POINT p = centreOf(kFirstItem);
    input.moveTo(p);
    ASSERT_NE(item(0)->HintWnd, nullptr);
    const HWND hint = item(0)->HintWnd->Handle();
    EXPECT_TRUE(IsWindowVisible(hint));
    RECT r;
    GetWindowRect(hint, &r);
    // At the mouse + (8, 16).
    EXPECT_EQ(r.Left, p.X + 8);
    EXPECT_EQ(r.Top, p.Y + 16);
    input.moveTo(at(150, 100));
    EXPECT_EQ(item(0)->HintWnd, nullptr);
}

TEST_F(TitleBarOnForm, AHintNearTheWorkAreasEdgeIsPulledInside) {
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    SetCursorPos(work.Right - 5, work.Bottom - 5);
    std::unique_ptr<THintWindow, TvFreeObject> hint(ShowCaptionHint("A hint with some words in it", TRect{work}));
    RECT r;
    GetWindowRect(hint->Handle(), &r);
    // Its right and bottom edges lie on the work area's (the bottom 4 pixels taller).
    EXPECT_EQ(r.Right, work.Right);
    EXPECT_EQ(r.Bottom, work.Bottom + 4);
}

TEST_F(TitleBarOnForm, TheStylesAndStatesOfItemsAsPainted) {
    showWithItems(3);
    item(1)->SetStyle(bsMenu);
    item(1)->SetAutoSize(false);
    item(2)->Enabled = false;
    rebuild();
    // A menu button without "TB_MENUBTN" in the skin: the title bar's own picture, top-aligned.
    // Left edge column, row 8 of the item: the normal plate's rim after preparing, 131, 77, 29.
    const TRect menu = item(1)->ItemRect;
    EXPECT_EQ(menu.Top, 0);
    EXPECT_EQ(windowPixel(hwnd(), POINT{menu.Left, menu.Top + 8}), RGB(131, 77, 29));
    // A disabled item is blended at half strength over the caption's title colour.
    const TRect disabled = item(2)->ItemRect;
    const COLORREF half = RGB((GetRValue(colorRef(kItemColor)) + GetRValue(colorRef(testskin::kTitleHotColor))) / 2,
                              (GetGValue(colorRef(kItemColor)) + GetGValue(colorRef(testskin::kTitleHotColor))) / 2,
                              (GetBValue(colorRef(kItemColor)) + GetBValue(colorRef(testskin::kTitleHotColor))) / 2);
    EXPECT_TRUE(near(windowPixel(hwnd(), POINT{disabled.Left + 5, disabled.Top + 5}), half))
        << std::hex << windowPixel(hwnd(), POINT{disabled.Left + 5, disabled.Top + 5});

    // Painted into a picture of its own (as a fade does): states 0, 1 and 2 of a three-state
    // section show its normal, hot and again hot colour, opaque and premultiplied (each channel
    // c * 255 >> 8, one below c).
    struct Case {
        int state;
        TColor colour;
    };
    for (const Case& c : {Case{0, kItemColor}, Case{1, kItemHotColor}, Case{2, kItemHotColor}}) {
        item(0)->FState = c.state;
        std::unique_ptr<TBitmap> picture(CreateBmp32(22, 18));
        provider->PaintTitleItem(item(0), TRect{0, 0, 22, 18}, picture.get(), true);
        const std::uint32_t pixel = bmptest::px(*picture, 11, 9);
        EXPECT_EQ(pixel >> 24, 255u) << c.state;
        EXPECT_TRUE(near(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF), colorRef(c.colour), 1))
            << c.state << std::hex << " " << pixel;
    }
}

TEST_F(TitleBarOnForm, AnItemWithoutAPainterFadesAYellowRectangle) {
    showWithItems(1);
    item(0)->PaintProc = nullptr;
    item(0)->SetState(1);
    StartItemAnimation(item(0), 1, 10, true, nullptr);
    TvnItemAnimation* fade = item(0)->Animation;
    ASSERT_NE(fade, nullptr);
    ASSERT_NE(fade->FadeImage, nullptr);
    EXPECT_EQ(fade->FadeImage->Width(), 22);
    EXPECT_EQ(bmptest::px(*fade->FadeImage, 0, 0), 0xFFFFFF00u);
    EXPECT_EQ(bmptest::px(*fade->FadeImage, 21, 17), 0xFFFFFF00u);
}

// With extended borders the frame is the border window's (FormsTestSkin.h): shadow 8, border 6,
// title 24. The items' band starts at 6 + 8 = 14 and at the button row's top 8 (shadow + BITOP);
// the centre line is 8 + 24 / 2 + 24 - 24 = 20, so a default item spans 14..36 and 11..29 of the
// border window, which lies at (90, 91): on the screen (104..126, 102..120).
TEST_F(TitleBarOnForm, OverTheBorderWindowItemsTurnHotAndADoubleClickClicks) {
    showWithItems(1, true);
    TvnBorderForm* border = provider->BorderForm();
    ASSERT_NE(border, nullptr);
    ASSERT_NE(border->BorderWindow, nullptr);
    EXPECT_EQ(item(0)->ItemRect, (TRect{14, 11, 36, 29}));
    int clicks = 0;
    item(0)->OnClick = [&](TObject*) { ++clicks; };
    const HWND window = border->BorderWindow->Handle();
    const LPARAM point = MAKELPARAM(115, 110);
    SendMessage(window, WM_NCMOUSEMOVE, HTOBJECT, point);
    EXPECT_EQ(provider->HotHitCode, HTITEM);
    SendMessage(window, WM_NCLBUTTONDBLCLK, HTOBJECT, point);
    EXPECT_EQ(clicks, 1);
    CaptionBtnDown = false;
}

TEST_F(TitleBarOnForm, CaptionButtonsKeepTheirGapsAndBigOnesFollowTheSkinsTopAlignment) {
    showWithItems(1);
    form->SetBorderIcons(TBorderIcons{biSystemMenu, biMinimize, biMaximize, biHelp});
    testing_support::pumpMessages();
    rebuild();
    // From the right (FormFixture.h): close 280..296, maximize 264..280, minimize 248..264, each
    // 14 high about the centre line 11; help 6 further left; the user button 6 left of help; the
    // items' area ends 6 before the user button.
    EXPECT_EQ(provider->BtnClose.BtnRect, (TRect{280, 4, 296, 18}));
    EXPECT_EQ(provider->BtnMax.BtnRect, (TRect{264, 4, 280, 18}));
    EXPECT_EQ(provider->BtnMin.BtnRect, (TRect{248, 4, 264, 18}));
    EXPECT_EQ(provider->BtnHelp.BtnRect.Right, 242);
    EXPECT_EQ(provider->BtnHelp.BtnRect.Top, 4);
    TvTitleButton* user = provider->TitleButtons()->Items(0);
    EXPECT_EQ(user->BtnData.BtnRect.Right, provider->BtnHelp.BtnRect.Left - 6);
    EXPECT_EQ(bar->ItemsArea.Right, user->BtnData.BtnRect.Left - 6);

    // Top alignment: the big images of a normal form's buttons go to the top, the small help
    // button stays centred.
    skin->manager->SkinData()->BIVAlign = 1;
    rebuild();
    EXPECT_EQ(provider->BtnClose.BtnRect.Top, 0);
    EXPECT_EQ(provider->BtnMin.BtnRect.Top, 0);
    EXPECT_EQ(provider->BtnClose.BtnRect.Bottom, 14);
    EXPECT_EQ(provider->BtnHelp.BtnRect.Top, 4);

    // Maximized: 7 from the top; the maximize button shows the restore image.
    ShowWindow(hwnd(), SW_MAXIMIZE);
    testing_support::pumpMessages();
    rebuild();
    ASSERT_TRUE(IsZoomed(hwnd()));
    EXPECT_EQ(provider->BtnClose.BtnRect.Top, 7);
    EXPECT_EQ(provider->BtnMax.BtnRect.Top, 7);
    EXPECT_EQ(provider->BtnMax.MaskIndex, skin->manager->GetMaskIndex("GLOBALINFO", "BICONNORM"));
    EXPECT_EQ(provider->BtnMin.MaskIndex, skin->manager->GetMaskIndex("GLOBALINFO", "BICONMIN"));
    skin->manager->SkinData()->BIVAlign = 0;
}

TEST_F(TitleBarOnForm, AnImageIndexOutsideTheListFallsBackToTheGlyph) {
    showWithItems(1);
    const COLORREF listColour = RGB(0x20, 0x20, 0xE0), glyphColour = RGB(0xE0, 0x20, 0x20);
    auto* images = new TImageList(form.get());
    images->SetWidth(8);
    images->SetHeight(8);
    TBitmap picture;
    picture.SetSize(8, 8);
    picture.Canvas()->Brush()->SetColor(static_cast<TColor>(listColour));
    picture.Canvas()->FillRect(TRect{0, 0, 8, 8});
    images->Add(&picture, nullptr);
    bar->SetImages(images);
    // A 24-bit glyph: its top-left pixel's colour is see-through, the rest one colour.
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(8, 8);
    glyph.Canvas()->Brush()->SetColor(static_cast<TColor>(glyphColour));
    glyph.Canvas()->FillRect(TRect{0, 0, 8, 8});
    glyph.Canvas()->SetPixel(0, 0, static_cast<TColor>(RGB(0, 0xFF, 0)));
    item(0)->SetGlyph(&glyph);
    struct Case {
        int index;
        bool fromList;
    } cases[] = {{0, true}, {5, false}, {1, false}};
    for (const Case& c : cases) {
        item(0)->SetImageIndex(1, c.index);
        rebuild();
        const TRect r = item(0)->ItemRect;
        int list = 0, fromGlyph = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x) {
                const COLORREF p = windowPixel(hwnd(), POINT{x, y});
                if (p == listColour) ++list;
                if (p == glyphColour) ++fromGlyph;
            }
        // The whole 8 x 8 picture, or the glyph less its see-through corner.
        EXPECT_EQ(list, c.fromList ? 64 : 0) << c.index;
        EXPECT_EQ(fromGlyph, c.fromList ? 0 : 63) << c.index;
    }
}

}  // namespace
}  // namespace titlebartest
