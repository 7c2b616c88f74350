// The skinned dialog window: its caption buttons (layout, hit codes, hot and pressed looks, what
// a click does), the caption of a dialog without buttons, its brush and its placement.
#include <gtest/gtest.h>

#include <vector>

#include "platform/win/Metrics.h"
#include "tests/skin/dialogs/DialogFixture.h"

namespace {

using namespace dialogtest;
using namespace testskin;
using testing_support::windowPixel;

class DialogWindows : public DialogSkinning {
protected:
    HWND dialog = nullptr;

    // A modeless dialog of 200 x 100 client pixels with the given style, shown.
    HWND make(DWORD style, std::vector<DialogItemTemplate> items = {}, DWORD exStyle = 0) {
        DialogTemplate t;
        t.style = style;
        t.exStyle = exStyle;
        t.x = 100;
        t.y = 100;
        t.cx = 200;
        t.cy = 100;
        t.title = "Dialog";
        t.pixels = true;
        t.items = std::move(items);
        dialog = CreateDialogIndirect(nullptr, &t, nullptr, RecordingDialogProcedure);
        ShowWindow(dialog, SW_SHOW);
        testing_support::pumpMessages();
        return dialog;
    }
    int width() const {
        RECT r;
        GetWindowRect(dialog, &r);
        return r.Width();
    }
    LPARAM screenPoint(int x, int y) const {
        RECT r;
        GetWindowRect(dialog, &r);
        return MAKELPARAM(static_cast<WORD>(r.Left + x), static_cast<WORD>(r.Top + y));
    }
    LRESULT hitAt(int x, int y) const { return SendMessage(dialog, WM_NCHITTEST, 0, screenPoint(x, y)); }
};

constexpr DWORD kSizeable = WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
// A sizing frame is SM_CXFRAME = 4 wide. The big images (16 x 14) stand from the right: close
// 4..20 from the right edge, maximize 20..36, minimize 36..52 (the skin's spacing is 0); their
// top is (19 - 14 + 4) / 2 = 4, so the row's middle is at y 11.
constexpr int kFrame = 4, kRow = 11;

TEST_F(DialogWindows, CaptionButtonsAnswerTheirHitCodesFromTheRight) {
    make(kSizeable);
    TvnDialogWnd* adapter = adapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const int w = width();
    EXPECT_EQ(adapter->FBtnClose.BtnRect, (TRect{w - 20, 4, w - 4, 18}));
    EXPECT_EQ(adapter->FBtnMax.BtnRect, (TRect{w - 36, 4, w - 20, 18}));
    EXPECT_EQ(adapter->FBtnMin.BtnRect, (TRect{w - 52, 4, w - 36, 18}));
    EXPECT_EQ(adapter->TitleBtnsWidth(), 48);
    struct Case {
        const char* where;
        int x, y;
        LRESULT code;
    } cases[] = {
        {"close", w - 12, kRow, HTCLOSE},
        {"maximize", w - 28, kRow, HTMAXBUTTON},
        {"minimize", w - 44, kRow, HTMINBUTTON},
        // The icon's place: from the frame's inner edge, 16 wide.
        {"icon", kFrame + 8, kRow, HTSYSMENU},
        {"between icon and buttons", w / 2, kRow, HTCAPTION},
        // Below the buttons' row the window's own answer stands: still the caption.
        {"caption below the row", w / 2, 20, HTCAPTION},
        {"client", w / 2, 60, HTCLIENT},
    };
    for (const Case& c : cases) EXPECT_EQ(hitAt(c.x, c.y), c.code) << c.where;
}

TEST_F(DialogWindows, AHotAndAPressedButtonShowTheirFrames) {
    // Without glowing effects the buttons are redrawn in the dialog itself, not faded.
    manager()->Effects()->AllowGlowing = false;
    make(kSizeable);
    TvnDialogWnd* adapter = adapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    const int w = width();
    // Pixel (5, 5) of the close image in frames 0, 1 and 2 at the button's place.
    const POINT probe{w - 20 + 5, 4 + 5};
    EXPECT_EQ(windowPixel(dialog, probe), rgbOf(buttonPixel(CloseButton, 0, 5, 5)));
    hitAt(w - 12, kRow);
    EXPECT_EQ(adapter->FHotHitCode, HTCLOSE);
    EXPECT_EQ(windowPixel(dialog, probe), rgbOf(buttonPixel(CloseButton, 1, 5, 5)));
    // Moving to maximize: close is normal again, maximize hot.
    hitAt(w - 28, kRow);
    EXPECT_EQ(windowPixel(dialog, probe), rgbOf(buttonPixel(CloseButton, 0, 5, 5)));
    EXPECT_EQ(windowPixel(dialog, POINT{w - 36 + 5, 9}), rgbOf(buttonPixel(MaxButton, 1, 5, 5)));
    SendMessage(dialog, WM_NCLBUTTONDOWN, HTCLOSE, screenPoint(w - 12, kRow));
    EXPECT_TRUE(DlgBtnPressed);
    EXPECT_EQ(adapter->FBtnClose.BtnState, 2);
    EXPECT_EQ(windowPixel(dialog, probe), rgbOf(buttonPixel(CloseButton, 2, 5, 5)));
    // Releasing it closes the dialog as its system command: the dialog is asked to cancel.
    SendMessage(dialog, WM_NCLBUTTONUP, HTCLOSE, screenPoint(w - 12, kRow));
    testing_support::pumpMessages();
    EXPECT_EQ(recordedCommands, std::vector<int>{IDCANCEL});
}

TEST_F(DialogWindows, AMinimizePressReleasedElsewhereLeavesTheDialogAlone) {
    make(kSizeable);
    const int w = width();
    SendMessage(dialog, WM_NCLBUTTONDOWN, HTMINBUTTON, screenPoint(w - 44, kRow));
    EXPECT_TRUE(DlgBtnPressed);
    SendMessage(dialog, WM_NCLBUTTONUP, HTMINBUTTON, screenPoint(w / 2, kRow));
    testing_support::pumpMessages();
    EXPECT_FALSE(IsIconic(dialog));
    // Released on the button it minimizes.
    SendMessage(dialog, WM_NCLBUTTONDOWN, HTMINBUTTON, screenPoint(w - 44, kRow));
    SendMessage(dialog, WM_NCLBUTTONUP, HTMINBUTTON, screenPoint(w - 44, kRow));
    testing_support::pumpMessages();
    EXPECT_TRUE(IsIconic(dialog));
}

TEST_F(DialogWindows, ADialogWithoutSystemMenuHasNoCaptionButtons) {
    make(WS_POPUP | WS_CAPTION | DS_MODALFRAME);
    TvnDialogWnd* adapter = adapterOf(dialog);
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(adapter->TitleBtnsWidth(), 0);
    const int w = width();
    // Where a close button would be: caption.
    EXPECT_EQ(hitAt(w - 12, kRow), HTCAPTION);
    // A double click on its caption does nothing (no maximize box) and is not passed on.
    RECT before;
    GetWindowRect(dialog, &before);
    SendMessage(dialog, WM_NCLBUTTONDBLCLK, HTCAPTION, screenPoint(w / 2, kRow));
    EXPECT_FALSE(IsZoomed(dialog));
    RECT after;
    GetWindowRect(dialog, &after);
    EXPECT_EQ(after, before);
}

TEST_F(DialogWindows, TheDialogBrushIsTheGlobalColourAndIsMadeOnce) {
    make(kSizeable);
    const auto first = SendMessage(dialog, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(dialog));
    const auto second = SendMessage(dialog, WM_CTLCOLORDLG, 0, reinterpret_cast<LPARAM>(dialog));
    ASSERT_NE(first, 0);
    EXPECT_EQ(first, second);
    // The brush fills with the skin's global colour.
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, 2, 2);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT r{0, 0, 2, 2};
    FillRect(dc, &r, reinterpret_cast<HBRUSH>(first));
    EXPECT_EQ(GetPixel(dc, 1, 1), rgbOf(kGlobalColor));
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
}

TEST_F(DialogWindows, APlacementAskedForMovesTheNextDialogThere) {
    struct Case {
        int left, top;
        bool moved;
    } cases[] = {{-1, -1, false}, {50, 60, true}, {50, -1, true}};
    for (const Case& c : cases) {
        DlgLeft = c.left;
        DlgTop = c.top;
        make(kSizeable);
        DlgLeft = DlgTop = -1;
        RECT r;
        GetWindowRect(dialog, &r);
        // The template puts the client at (100, 100): the window starts 4 + 19 above it.
        const POINT expected = c.moved ? POINT{c.left, c.top} : POINT{100 - kFrame, 100 - kFrame - 19};
        EXPECT_EQ(r.Left, expected.X) << c.left << "," << c.top;
        EXPECT_EQ(r.Top, expected.Y) << c.left << "," << c.top;
        DestroyWindow(dialog);
    }
}

TEST_F(DialogWindows, ACaptionDoubleClickMaximizesOnlyADialogWithAMaximizeBox) {
    struct Case {
        const char* what;
        DWORD style;
        bool zoomed;
    } cases[] = {
        {"maximize box", kSizeable, true},
        {"no maximize box", kSizeable & ~static_cast<DWORD>(WS_MAXIMIZEBOX), false},
    };
    for (const Case& c : cases) {
        make(c.style);
        ASSERT_NE(adapterOf(dialog), nullptr) << c.what;
        SendMessage(dialog, WM_NCLBUTTONDBLCLK, HTCAPTION, screenPoint(60, kRow));
        testing_support::pumpMessages();
        EXPECT_EQ(IsZoomed(dialog) != 0, c.zoomed) << c.what;
        EXPECT_FALSE(IsIconic(dialog)) << c.what;
        if (c.zoomed) {
            // Once more: back to the normal size.
            SendMessage(dialog, WM_NCLBUTTONDBLCLK, HTCAPTION, screenPoint(60, kRow));
            testing_support::pumpMessages();
            EXPECT_FALSE(IsZoomed(dialog)) << c.what;
        }
        DestroyWindow(dialog);
        testing_support::pumpMessages();
    }
}

}  // namespace
