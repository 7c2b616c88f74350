// A skinned form's painting in the cases the ordinary paint does not reach: a paint while an
// animation captures the form, a border window lost or hidden, a form that leaves its frame to
// the system, a menu that does not know its window yet, a print of a form with a border window,
// the added title alone, and the form's own inner border under a border window.
#include <gtest/gtest.h>

#include <vector>

#include "platform/vcl/ExtCtrls.h"
#include "platform/win/Gdi.h"
#include "skin/engine/vVclUtils.h"
#include "tests/skin/forms/WatchedForm.h"

namespace formtest {
namespace {

using Passed = std::vector<std::pair<UINT, WPARAM>>;

class FormPainting : public WatchedForm {
protected:
    // A marker painted over the window's caption band (window coordinates).
    static constexpr COLORREF kMarker = RGB(1, 2, 3);
    void markCaption() {
        HDC dc = GetWindowDC(hwnd());
        HBRUSH brush = CreateSolidBrush(kMarker);
        const RECT band{10, 5, 200, 20};
        FillRect(dc, &band, brush);
        DeleteObject(brush);
        ReleaseDC(hwnd(), dc);
    }
};

TEST_F(FormPainting, APaintWithoutADcWhileAnAnimationCapturesTheFormOnlyValidatesIt) {
    build();
    InvalidateRect(hwnd(), nullptr, FALSE);
    InAnimationProcess = true;
    SendMessage(hwnd(), WM_PAINT, 0, 0);
    InAnimationProcess = false;
    RECT update{};
    EXPECT_FALSE(GetUpdateRect(hwnd(), &update, FALSE));
}

TEST_F(FormPainting, ABorderWindowThatLostItsWindowGetsItBackWithTheFormsPaint) {
    build(true);
    const HWND border = borderWindow();
    ASSERT_NE(border, nullptr);
    // The border window's own window goes (as at a minimize), the object stays.
    provider->BorderForm()->FreeWindow();
    InvalidateRect(hwnd(), nullptr, FALSE);
    UpdateWindow(hwnd());
    const HWND again = borderWindow();
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(IsWindowVisible(again));
    EXPECT_EQ(GetWindow(hwnd(), GW_HWNDNEXT), again);
}

TEST_F(FormPainting, AFormLeavingItsFrameToTheSystemHasItsMenuBarDrawnWithItsPaint) {
    for (const bool withMenu : {true, false}) {
        build(false, withMenu);
        provider->SetDrawNonClientArea(false);
        testing_support::pumpMessages();
        const Passed passed = passedWhile({WM_NCPAINT}, [&] {
            InvalidateRect(hwnd(), nullptr, FALSE);
            UpdateWindow(hwnd());
        });
        EXPECT_EQ(passed, withMenu ? (Passed{{WM_NCPAINT, 0}}) : Passed{}) << withMenu;
        form.reset();
    }
}

TEST_F(FormPainting, AMenuLineIsNotDrawnBeforeItsMenuKnowsTheWindow) {
    build(false, true);
    markCaption();
    form->Menu()->SetWindowHandle(nullptr);
    SendMessage(hwnd(), WM_NCPAINT, 1, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 11}), kMarker);
    form->Menu()->SetWindowHandle(hwnd());
    SendMessage(hwnd(), WM_NCPAINT, 1, 0);
    testing_support::pumpMessages();
    EXPECT_EQ(windowPixel(hwnd(), POINT{150, 11}), colorRef(provider->FormActive ? kTitleHotColor : kTitleColor));
}

TEST_F(FormPainting, APrintOfAFormWithABorderWindowHoldsItsGraphicControls) {
    // The gradient keeps the client in the form image, which then holds no graphic controls.
    auto gradient = std::make_unique<FrameSkin>(true);
    EnableExtendedBorders(*gradient->manager);
    showWith(std::move(gradient));
    ASSERT_NE(provider->BorderForm(), nullptr);
    auto* shape = new TShape(form.get());
    shape->Brush()->SetColor(TColor(0x0000FF));
    shape->SetParent(form.get());
    shape->SetBounds(100, 50, 60, 40);
    testing_support::pumpMessages();
    // The whole image: 320 x 219 (FormsTestSkin.h).
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP target = CreateCompatibleBitmap(screen, 320, 219);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, target);
    const int saved = SaveDC(dc);
    SendMessage(hwnd(), WM_PRINT, reinterpret_cast<WPARAM>(dc), PRF_NONCLIENT | PRF_CLIENT);
    RestoreDC(dc, saved);
    // The shape's middle: client origin (14, 32) + (100 + 30, 50 + 20).
    EXPECT_EQ(GetPixel(dc, 144, 102), RGB(0xFF, 0, 0));
    SelectObject(dc, old);
    DeleteObject(target);
    DeleteDC(dc);
}

TEST_F(FormPainting, TheAddedTitleAloneIsWrittenWhole) {
    show();
    provider->AddedTitle()->Font()->SetColor(TColor(0x0000FF));
    provider->AddedTitle()->SetShowMainCaption(false);
    provider->AddedTitle()->SetText("WWWWWWWW");
    testing_support::pumpMessages();
    // The text starts at the text rectangle's left 8 (frame 4 + 4) + 4 = 12: without its width
    // it would end in an ellipsis before x 20.
    int red = 0;
    for (int y = 4; y < 23; ++y)
        for (int x = 20; x < 200; ++x) {
            const COLORREF p = windowPixel(hwnd(), POINT{x, y});
            if (GetRValue(p) > 0x80 && GetGValue(p) < 0x40 && GetBValue(p) < 0x40) ++red;
        }
    EXPECT_GT(red, 0);
}

TEST_F(FormPainting, TheFormsOwnBorderUnderTheBorderWindowIsDrawnAllRound) {
    build(true, false, false);
    form->SetBorderWidth(5);
    form->Show();
    testing_support::pumpMessages();
    ASSERT_NE(provider->BorderForm(), nullptr);
    ASSERT_TRUE(provider->FormActive);
    // The form's window shows its client and the inner border 5 around it from y 4 + 19 = 23
    // on: its top rows come from the image below the caption band (24 + 8 = 32), at x 6 + 8 =
    // 14 for the window's x 4. The form section's active colour lies there.
    EXPECT_EQ(windowPixel(hwnd(), POINT{14, 25}), colorRef(kFormHotColor));
}

}  // namespace
}  // namespace formtest
