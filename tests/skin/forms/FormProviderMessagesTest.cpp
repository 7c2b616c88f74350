// What the provider does with the messages around a skinned form's menus, wheel, caption buttons
// and border window: the menus it attaches to the skinned menus, the wheel it routes to a scroll
// box, the fades it lets go of, the extra title height and the border window it keeps in step
// through maximize, restore, moves and style changes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/Menus.h"
#include "platform/win/Gdi.h"
#include "platform/win/Metrics.h"
#include "platform/win/SystemLibraries.h"
#include "skin/controls/vScrollBox.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vSkinManager.h"
#include "skin/engine/vSkinMenus.h"
#include "skin/forms/vSkinProvider.h"
#include "skin/forms/vnBorderForm.h"
#include "skin/forms/vnDials.h"
#include "skin/forms/vnFormAnimations.h"
#include "tests/skin/forms/FormFixture.h"
#include "tests/skin/forms/FormsTestSkin.h"
#include "tests/support/InputInjector.h"
#include "tests/support/MessageSpy.h"

namespace formtest {
namespace {

using testing_support::InputInjector;

class ProviderMessages : public FormSkinning {
protected:
    void showForms(bool extendedBorders = false) { showWith(std::make_unique<FormsSkin>(extendedBorders)); }
    TvSkinableMenus* menus() const { return skin->manager->SkinableMenus(); }
    bool skinnedItem(TMenuItem* item) const { return menus()->holdsDrawHandler(item->OnAdvancedDrawItem, false); }
    // The user title button (226..242, FormFixture.h) under the mouse, fading in.
    TvTitleButton* fadingTitleButton(InputInjector& input) {
        show();
        input.moveTo(at(234, 11));
        TvTitleButton* button = provider->TitleButtons()->Items(0);
        EXPECT_NE(button->BtnData.FadeTimer, nullptr);
        return button;
    }
    // A form with a main menu "File" holding "Open", skinned with the menu sections.
    TMenuItem* showWithMenu(TMenuItem*& open) {
        skin = std::make_unique<FormsSkin>();
        form.reset(new TForm(nullptr));
        form->SetBounds(kLeft, kTop, kWidth, kHeight);
        auto* menu = new TMainMenu(form.get());
        auto* file = new TMenuItem(form.get());
        file->SetCaption("File");
        open = new TMenuItem(form.get());
        open->SetCaption("Open");
        file->Add(open);
        menu->Items()->Add(file);
        form->SetMenu(menu);
        provider = new TvSkinProvider(form.get());
        form->Show();
        testing_support::pumpMessages();
        return file;
    }
};

// ---- Title buttons ----

TEST_F(ProviderMessages, ATitleButtonDeletedWhileItFadesTakesItsFadeWithIt) {
    InputInjector input;
    fadingTitleButton(input);
    provider->TitleButtons()->Delete(0);
    // The fade's steps keep coming on the clock: they must find nothing of the button (sanitizers).
    time.advance(120);
    input.moveTo(at(150, 100));
    time.advance(120);
    EXPECT_EQ(provider->TitleButtons()->Count(), 0);
}

TEST_F(ProviderMessages, ANewGlyphDropsTheTitleButtonsFade) {
    InputInjector input;
    TvTitleButton* button = fadingTitleButton(input);
    TBitmap glyph;
    glyph.SetSize(8, 8);
    button->SetGlyph(&glyph);
    EXPECT_EQ(button->BtnData.FadeTimer, nullptr);
    // The next fade starts from the new picture.
    input.moveTo(at(150, 100));
    input.moveTo(at(234, 11));
    EXPECT_NE(button->BtnData.FadeTimer, nullptr);
}

// ---- Menus ----

TEST_F(ProviderMessages, MenusTheFormOwnsFollowTheSkin) {
    skin = std::make_unique<FormsSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    auto* popup = new TPopupMenu(form.get());
    auto* copy = new TMenuItem(form.get());
    popup->Items()->Add(copy);
    // A frame's own popup menu is reached through the frame.
    auto* frame = new TFrame(form.get());
    auto* framePopup = new TPopupMenu(frame);
    auto* paste = new TMenuItem(frame);
    framePopup->Items()->Add(paste);
    provider = new TvSkinProvider(form.get());
    ASSERT_FALSE(skinnedItem(copy));
    form->Show();
    testing_support::pumpMessages();
    // Activated with the skin on: every popup of the form is drawn by the skinned menus.
    EXPECT_TRUE(popup->OwnerDraw());
    EXPECT_TRUE(skinnedItem(copy));
    EXPECT_TRUE(framePopup->OwnerDraw());
    EXPECT_TRUE(skinnedItem(paste));
    skin->manager->SetActive(false);
    testing_support::pumpMessages();
    EXPECT_FALSE(popup->OwnerDraw());
    EXPECT_FALSE(skinnedItem(copy));
    EXPECT_FALSE(skinnedItem(paste));
}

TEST_F(ProviderMessages, AContextMenuHooksTheFormsPopupMenu) {
    showForms();
    // A popup of nobody's: only the right click brings it to the skinned menus.
    Owned<TPopupMenu> popup(new TPopupMenu(nullptr));
    // It is only hooked here, not shown.
    popup->SetAutoPopup(false);
    auto* item = new TMenuItem(popup.get());
    popup->Items()->Add(item);
    form->SetPopupMenu(popup.get());
    ASSERT_FALSE(skinnedItem(item));
    SendMessage(hwnd(), WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd()), MAKELPARAM(200, 200));
    EXPECT_TRUE(popup->OwnerDraw());
    EXPECT_TRUE(skinnedItem(item));
    form->SetPopupMenu(nullptr);
}

TEST_F(ProviderMessages, MeasuringAMenuItemSkinsItAgain) {
    TMenuItem* open = nullptr;
    showWithMenu(open);
    ASSERT_TRUE(skinnedItem(open));
    // An item that lost the skinned drawing gets it back when the system measures it.
    open->OnAdvancedDrawItem = nullptr;
    open->OnMeasureItem = nullptr;
    MEASUREITEMSTRUCT measure;
    measure.CtlType = ODT_MENU;
    measure.itemID = open->Command();
    SendMessage(hwnd(), WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure));
    EXPECT_TRUE(skinnedItem(open));
    EXPECT_TRUE(menus()->holdsMeasureHandler(open->OnMeasureItem, false));
}

TEST_F(ProviderMessages, AHotMenuLineItemTurnsNormalWhenTheCaptionTakesTheMouse) {
    TMenuItem* open = nullptr;
    TMenuItem* file = showWithMenu(open);
    std::vector<std::pair<TRect, bool>> drawn;
    file->OnAdvancedDrawItem = [&](TObject*, TCanvas*, TRect r, TOwnerDrawState state) {
        drawn.emplace_back(r, state.Empty());
    };
    HotItem = file;
    HotItemRect = TRect{4, 23, 40, 41};
    provider->SetHotHT(0, true);
    EXPECT_EQ(HotItem, nullptr);
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].first, (TRect{4, 23, 40, 41}));
    EXPECT_TRUE(drawn[0].second);
}

// ---- The wheel ----

TEST_F(ProviderMessages, AnUnansweredWheelGoesToTheScrollBoxUnderTheMouse) {
    showForms();
    auto* box = NewObject<TvScrollBox>(form.get());
    box->SetBounds(0, 0, 200, 100);
    box->SetAutoMouseWheel(true);
    box->VertScrollBar()->SetTracking(true);
    auto* panel = new TPanel(form.get());
    panel->SetBounds(0, 0, 100, 300);
    panel->SetParent(box);
    box->SetParent(form.get());
    testing_support::pumpMessages();
    // The client starts at screen (104, 123): (150, 150) lies on the box, (150, 300) below it.
    const WPARAM down = MAKEWPARAM(0, static_cast<WORD>(-120));
    form->Perform(CM_MOUSEWHEEL, down, MAKELPARAM(150, 300));
    EXPECT_EQ(box->VertScrollBar()->Position(), 0);
    EXPECT_EQ(form->Perform(CM_MOUSEWHEEL, down, MAKELPARAM(150, 150)), 1);
    // One step down: Position - (-120 div 120) x Increment (8) = 8.
    EXPECT_EQ(box->VertScrollBar()->Position(), 8);
    EXPECT_FALSE(InWheelRouting);
}

// ---- The tall title and the border window ----

TEST_F(ProviderMessages, AMaximizedFormKeepsTheSkinsTallerTitleInsideTheWorkArea) {
    showForms(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    // Skin title 24 against the system caption 19 + 4: 1 pixel taller.
    EXPECT_EQ(provider->ExtraTitleHeight(), 1);
    EXPECT_EQ(SkinMenuOffset(provider), (TPoint{6 - 4, 24 - 19}));
    EXPECT_FALSE(provider->TallTitle);
    TRect work;
    vnWorkRect(form.get(), work);
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    ASSERT_TRUE(IsZoomed(hwnd()));
    EXPECT_TRUE(provider->TallTitle);
    // Frame 4 outside the work area on each side, the extra pixel taken from the top.
    RECT r;
    GetWindowRect(hwnd(), &r);
    EXPECT_EQ(r.Left, work.Left - 4);
    EXPECT_EQ(r.Top, work.Top - 4 + 1);
    EXPECT_EQ(r.Right - r.Left, work.Width() + 8);
    EXPECT_EQ(r.Bottom - r.Top, work.Height() + 8 - 1);
    // The caption keeps at least the system caption + 4.
    EXPECT_EQ(provider->CaptionHeight(true), 24);
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    testing_support::pumpMessages();
    EXPECT_FALSE(provider->TallTitle);
}

TEST_F(ProviderMessages, WithoutBordersWhenMaximizedTheBorderWindowGoesAndComesBack) {
    const bool saved = vn_NoExtBordersIfMax;
    vn_NoExtBordersIfMax = true;
    showForms(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(provider->BorderForm(), nullptr);
    SendMessage(hwnd(), WM_SYSCOMMAND, SC_RESTORE, 0);
    testing_support::pumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    ASSERT_NE(provider->BorderForm()->BorderWindow, nullptr);
    EXPECT_TRUE(IsWindowVisible(provider->BorderForm()->BorderWindow->Handle()));
    // A form in its normal state that lost its border window gets it back when it moves.
    provider->InitExBorders(false);
    ASSERT_EQ(provider->BorderForm(), nullptr);
    form->SetBounds(kLeft + 10, kTop, kWidth, kHeight);
    testing_support::pumpMessages();
    EXPECT_NE(provider->BorderForm(), nullptr);
    vn_NoExtBordersIfMax = saved;
}

TEST_F(ProviderMessages, SnappingLinesUpTheBorderWindowsVisibleFrame) {
    showForms(true);
    provider->ScreenSnap = true;
    TRect work;
    vnWorkRect(form.get(), work);
    // The visible frame reaches DiffBorder 2 + shadow inset 2 = 4 left of the form and
    // DiffTitle 1 + 2 = 3 above it: 6 and 8 pixels off the work area's corner lie within the
    // buffer of 10 of it (6 - 4 = 2, 8 - 3 = 5), and snap the frame onto it.
    form->SetBounds(work.Left + 6, work.Top + 8, kWidth, kHeight);
    EXPECT_EQ(form->Left(), work.Left + 4);
    EXPECT_EQ(form->Top(), work.Top + 3);
    // The right edge: x + 300 + 4 lies 5 from the work area's right: x = right - 304.
    form->SetBounds(work.Right - 309, kTop + 100, kWidth, kHeight);
    EXPECT_EQ(form->Left(), work.Right - 304);
}

TEST_F(ProviderMessages, ALayeredStyleChangeShowsTheBorderWindowAgain) {
    showForms(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    const HWND border = provider->BorderForm()->BorderWindow->Handle();
    STYLESTRUCT change;
    change.styleOld = 0;
    change.styleNew = WS_EX_TOOLWINDOW;
    ShowWindow(border, SW_HIDE);
    SendMessage(hwnd(), WM_STYLECHANGED, static_cast<WPARAM>(GWL_EXSTYLE), reinterpret_cast<LPARAM>(&change));
    EXPECT_FALSE(IsWindowVisible(border));
    change.styleNew = WS_EX_LAYERED;
    SendMessage(hwnd(), WM_STYLECHANGED, static_cast<WPARAM>(GWL_EXSTYLE), reinterpret_cast<LPARAM>(&change));
    EXPECT_TRUE(IsWindowVisible(border));
}

TEST_F(ProviderMessages, TheEndOfAMoveRepaintsTheHooksWindowsWhenABorderWindowExists) {
    showForms(true);
    ASSERT_NE(provider->BorderForm(), nullptr);
    testing_support::MessageLog log;
    testing_support::SpyWindowClass spyClass{log, "QuaymorHookedDialog"};
    const HWND dialog = spyClass.create(WS_POPUP, RECT{0, 0, 50, 50});
    const bool ownList = !vnSupportedList;
    if (ownList) vnSupportedList = new TList;
    auto* hooked = NewObject<TvnProvider>(nullptr);
    hooked->FDlgHandle = dialog;
    vnSupportedList->Add(hooked);
    auto repaints = [&] {
        int count = 0;
        for (const auto& record : log.records())
            if (record.hwnd == dialog && record.message == SM_SKINCMD && HIWORD(record.wParam) == SCMD_REPAINT) ++count;
        return count;
    };
    SendMessage(hwnd(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(repaints(), 1);
    // Without a border window nothing moved behind the form.
    provider->InitExBorders(false);
    SendMessage(hwnd(), WM_EXITSIZEMOVE, 0, 0);
    EXPECT_EQ(repaints(), 1);
    vnSupportedList->Remove(hooked);
    hooked->FDlgHandle = nullptr;
    hooked->Free();
    if (ownList) {
        delete vnSupportedList;
        vnSupportedList = nullptr;
    }
    DestroyWindow(dialog);
}

// ---- Caption clicks ----

TEST_F(ProviderMessages, AClosePressOnAFormThatStaysEndsItsFades) {
    show();
    form->OnCloseQuery = [](TObject*, bool& canClose) { canClose = false; };
    InputInjector input;
    input.moveTo(at(288, 11));
    TvnSBAnimation* hotFade = provider->BtnClose.FadeTimer;
    ASSERT_NE(hotFade, nullptr);
    // Marked, since a new fade may take the address of the freed one.
    hotFade->SetTag(4242);
    input.click(at(288, 11));
    EXPECT_TRUE(form->Visible());
    // The fade of the press is gone; the button fades out again with a new one.
    ASSERT_NE(provider->BtnClose.FadeTimer, nullptr);
    EXPECT_NE(provider->BtnClose.FadeTimer->Tag(), 4242);
    form->OnCloseQuery = nullptr;
}

// ---- The caption's pictures ----

TEST_F(ProviderMessages, TheCaptionShowsTheFormsOwnIcon) {
    skin = std::make_unique<FrameSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    // A 16 x 16 icon of one colour.
    constexpr COLORREF kIconColour = RGB(0x20, 0xC0, 0x40);
    HDC screen = GetDC(nullptr);
    HBITMAP colour = CreateCompatibleBitmap(screen, 16, 16);
    ReleaseDC(nullptr, screen);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, colour);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) SetPixel(dc, x, y, kIconColour);
    SelectObject(dc, old);
    DeleteDC(dc);
    // An all-zero mask: every pixel opaque (rows of 16 bits).
    const std::vector<std::uint8_t> opaque(2 * 16, 0);
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, opaque.data());
    ICONINFO info;
    info.hbmMask = mask;
    info.hbmColor = colour;
    TIcon icon;
    icon.SetHandle(CreateIconIndirect(&info));
    DeleteObject(mask);
    DeleteObject(colour);
    form->SetIcon(&icon);
    provider = new TvSkinProvider(form.get());
    form->Show();
    testing_support::pumpMessages();
    // The icon box (4, 3)-(20, 19) (caption 19: a 16 x 16 icon) shows the form's icon.
    ASSERT_EQ(provider->IconRect, (TRect{4, 3, 20, 19}));
    EXPECT_EQ(windowPixel(hwnd(), POINT{12, 11}), kIconColour);
}

TEST_F(ProviderMessages, AGlyphTitleIconShowsItsFuchsiaAsTheCaption) {
    skin = std::make_unique<FrameSkin>();
    form.reset(new TForm(nullptr));
    form->SetBounds(kLeft, kTop, kWidth, kHeight);
    provider = new TvSkinProvider(form.get());
    // A 24-bit 16 x 16 glyph of red with a fuchsia top-left quarter.
    TBitmap glyph;
    glyph.SetPixelFormat(pf24bit);
    glyph.SetSize(16, 16);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) glyph.Canvas()->SetPixel(x, y, x < 8 && y < 8 ? TColor(0xFF00FF) : TColor(0x0000FF));
    provider->TitleIcon()->SetGlyph(&glyph);
    form->Show();
    testing_support::pumpMessages();
    ASSERT_EQ(provider->IconRect, (TRect{4, 3, 20, 19}));
    // Blended at full alpha: red within one step of rounding.
    const COLORREF red = windowPixel(hwnd(), POINT{4 + 12, 3 + 12});
    EXPECT_GE(GetRValue(red), 0xFE);
    EXPECT_EQ(GetGValue(red), 0);
    EXPECT_EQ(GetBValue(red), 0);
    EXPECT_EQ(windowPixel(hwnd(), POINT{4 + 2, 3 + 2}), colorRef(kTitleHotColor));
    EXPECT_EQ(provider->TitleIcon()->Glyph()->PixelFormat(), pf32bit);
}

TEST_F(ProviderMessages, TheAddedTitleIsOpaqueInTheBorderWindow) {
    showForms(true);
    provider->AddedTitle()->SetText("WWWWWWWW");
    testing_support::pumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    // The caption band inside the shadow: x 8..312, y 8..32 of the 320 x 219 image. Its text is
    // written with alpha too: no pixel there lets the desktop through.
    TBitmap* image = provider->SkinData()->CacheBitmap;
    ASSERT_NE(image, nullptr);
    // The title's hot font colour 0x0000FFFF (red and green) as an image pixel.
    constexpr std::uint32_t kTextPixel = 0x00FFFF00u;
    int transparent = 0, text = 0;
    for (int y = 8; y < 32; ++y)
        for (int x = 8; x < 312; ++x) {
            const std::uint32_t p = bmptest::px(*image, x, y);
            if ((p >> 24) == 0) ++transparent;
            if (bmptest::rgb(p) == kTextPixel) ++text;
        }
    EXPECT_EQ(transparent, 0);
    EXPECT_GT(text, 0);
}

TEST_F(ProviderMessages, PrintingAFramelessSizingFormCopiesItsWholeSizingFrame) {
    showFrameless();
    SetWindowLongW(hwnd(), GWL_STYLE, GetWindowLongW(hwnd(), GWL_STYLE) | WS_THICKFRAME);
    SetWindowPos(hwnd(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    testing_support::pumpMessages();
    ASSERT_EQ(provider->OffsetX(), 4);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, kWidth, kHeight);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    constexpr COLORREF kMarker = RGB(1, 2, 3);
    HBRUSH brush = CreateSolidBrush(kMarker);
    const RECT all{0, 0, kWidth, kHeight};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    // The form leaves the DC at its client's origin; the pixels are read as the caller sees them.
    const int saved = SaveDC(dc);
    SendMessage(hwnd(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT);
    RestoreDC(dc, saved);
    // The bands are the sizing frame 4 + 3 wide: column 3 and column 296, outside the client,
    // are copied from the form image too.
    TBitmap* image = provider->SkinData()->CacheBitmap;
    for (const int x : {3, kWidth - 4}) {
        const COLORREF printed = GetPixel(dc, x, 100);
        EXPECT_NE(printed, kMarker) << x;
        EXPECT_EQ(printed, colorRef(bmptest::px(*image, x, 100))) << x;
    }
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

// The desktop window manager's picture calls as this test gives them: they keep what they are
// handed (size and one pixel) and take it only while a test takes pictures.
struct TaskbarPictures {
    bool taking = false;
    POINT probe{0, 0};
    std::vector<std::pair<SIZE, COLORREF>> thumbnails, previews;
};
TaskbarPictures pictures;

std::pair<SIZE, COLORREF> describe(HBITMAP bitmap) {
    BITMAP info{};
    GetObject(bitmap, sizeof(info), &info);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF pixel = GetPixel(dc, pictures.probe.X, pictures.probe.Y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return {SIZE{info.bmWidth, info.bmHeight}, pixel};
}

HRESULT takeThumbnail(HWND, HBITMAP bitmap, DWORD) {
    if (!pictures.taking) return static_cast<HRESULT>(0x80004005u);
    pictures.thumbnails.push_back(describe(bitmap));
    return S_OK;
}

HRESULT takePreview(HWND, HBITMAP bitmap, const POINT*, DWORD) {
    if (!pictures.taking) return static_cast<HRESULT>(0x80004005u);
    pictures.previews.push_back(describe(bitmap));
    return S_OK;
}

TEST_F(ProviderMessages, TheTaskbarPicturesShowTheWholeForm) {
    showForms();
    auto* panel = new TPanel(form.get());
    panel->SetParent(form.get());
    panel->SetBounds(100, 50, 60, 40);
    testing_support::pumpMessages();
    win::ScopedPlatformSettings settings;
    settings->compositionEnabled = true;
    win::addSystemExports("dwmapi", {{"DwmSetIconicThumbnail", reinterpret_cast<void*>(&takeThumbnail)},
                                     {"DwmSetIconicLivePreviewBitmap", reinterpret_cast<void*>(&takePreview)}});
    // The panel's middle: client origin (4, 23) + (100 + 30, 50 + 20).
    pictures = TaskbarPictures{};
    pictures.taking = true;
    pictures.probe = POINT{134, 93};
    // What the screen shows there: the panel's own window over the form.
    const COLORREF shown = screenPixel(at(pictures.probe.X, pictures.probe.Y));
    // A box as large as the form: the thumbnail is 300 x 200. It is handed over twice, the
    // frame first and then the whole form with its controls.
    EXPECT_TRUE(SetThumbIcon(hwnd(), provider, kWidth, kHeight));
    ASSERT_EQ(pictures.thumbnails.size(), 2u);
    // The frame alone has no panel in it.
    EXPECT_NE(pictures.thumbnails[0].second, shown);
    EXPECT_EQ(pictures.thumbnails[1].first.cx, kWidth);
    EXPECT_EQ(pictures.thumbnails[1].first.cy, kHeight);
    EXPECT_EQ(pictures.thumbnails[1].second, shown);
    EXPECT_TRUE(SetPreviewBmp(hwnd(), provider));
    ASSERT_EQ(pictures.previews.size(), 1u);
    EXPECT_EQ(pictures.previews[0].first.cx, kWidth);
    EXPECT_EQ(pictures.previews[0].second, shown);
    EXPECT_EQ(provider->Flags & 0x800u, 0u);
    pictures.taking = false;
}

}  // namespace
}  // namespace formtest
