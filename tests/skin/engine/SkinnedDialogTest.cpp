// The skinned system dialogs and the engine: an open skinned dialog hears a new skin and is
// redrawn whole when the forms are repainted, a hidden one is left alone, and the magnifier form
// is refreshed with the forms; a dialog's client is printed into a picture from the screen or
// from its child windows.

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "platform/vcl/Forms.h"
#include "platform/win/WinCtrls.h"
#include "skin/engine/vConst.h"
#include "skin/engine/vMessages.h"
#include "skin/engine/vVclUtils.h"
#include "skin/graphics/vGraphUtils.h"
#include "tests/skin/dialogs/DialogFixture.h"
#include "tests/support/MessageSpy.h"

namespace {

using namespace dialogtest;
using testing_support::MessageLog;
using testing_support::MessageSpy;

// How many skin commands `command` reached the window.
int commands(const MessageLog& log, HWND window, WORD command) {
    int count = 0;
    for (const testing_support::MessageRecord& r : log.records())
        if (r.hwnd == window && r.message == SM_SKINCMD && HIWORD(r.wParam) == command) ++count;
    return count;
}

class SkinnedDialog : public DialogSkinning {
protected:
    void SetUp() override {
        DialogSkinning::SetUp();
        shown = MakeDialog(kDialogStyle | WS_VISIBLE);
        hidden = MakeDialog(kDialogStyle);
        ASSERT_NE(adapterOf(shown), nullptr);
        ASSERT_NE(adapterOf(hidden), nullptr);
        ASSERT_TRUE(IsWindowVisible(shown));
        ASSERT_FALSE(IsWindowVisible(hidden));
    }
    HWND shown = nullptr;
    HWND hidden = nullptr;
};

TEST_F(SkinnedDialog, AnOpenSkinnedDialogHearsANewSkin) {
    MessageLog log;
    MessageSpy shownSpy(shown, log), hiddenSpy(hidden, log);
    manager()->SendNewSkin(false);
    EXPECT_EQ(commands(log, shown, SCMD_NEWSKIN), 1);
    EXPECT_EQ(commands(log, hidden, SCMD_NEWSKIN), 0);
}

TEST_F(SkinnedDialog, RepaintingTheFormsRedrawsOpenDialogsWholeAndRefreshesTheMagnifier) {
    std::unique_ptr<TForm, void (*)(TForm*)> magnifier(new TForm(nullptr), [](TForm* f) { f->Free(); });
    // A window of the library's own: the dialog hook leaves it alone.
    magnifier->SetTag(-98);
    magnifier->SetBounds(400, 300, 60, 40);
    magnifier->HandleNeeded();
    vnMagnForm = magnifier.get();
    MessageLog log;
    MessageSpy shownSpy(shown, log), hiddenSpy(hidden, log), magnifierSpy(magnifier->Handle(), log);
    manager()->RepaintForms(false);
    vnMagnForm = nullptr;
    // The dialogs hear the refresh through the broadcast; the open one is then redrawn at once,
    // frame and client, before the call returns.
    EXPECT_EQ(commands(log, shown, SCMD_REFRESH), 1);
    EXPECT_GE(log.count(WM_NCPAINT, shown), 1);
    EXPECT_GE(log.count(WM_PAINT, shown), 1);
    EXPECT_EQ(commands(log, hidden, SCMD_REFRESH), 0);
    EXPECT_EQ(log.count(WM_NCPAINT, hidden), 0);
    // The magnifier is not the application's: it hears the refresh once, from the manager.
    EXPECT_EQ(commands(log, magnifier->Handle(), SCMD_REFRESH), 1);
    for (const testing_support::MessageRecord& r : log.records()) {
        if (r.hwnd == magnifier->Handle() && r.message == SM_SKINCMD && HIWORD(r.wParam) == SCMD_REFRESH) {
            EXPECT_EQ(r.lParam, reinterpret_cast<LPARAM>(manager()));
        }
    }
}

// The dialog's client origin in its picture: (frame, frame + caption) = (3, 22); a child at
// (10, 10), 40 x 20, that paints and prints itself red.
TEST_F(SkinnedDialog, TheClientIsPrintedFromTheScreenOrFromTheChildWindows) {
    MessageLog childLog;
    testing_support::SpyWindowClass childClass(childLog, "QuaymorRedChild");
    childClass.setHandler([](HWND window, UINT message, WPARAM wParam, LPARAM) -> std::optional<LRESULT> {
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        const RECT r{0, 0, 40, 20};
        std::optional<LRESULT> result;
        if (message == WM_PAINT) {
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(window, &ps);
            FillRect(dc, &r, red);
            EndPaint(window, &ps);
            result = 0;
        } else if (message == WM_PRINT) {
            FillRect(reinterpret_cast<HDC>(wParam), &r, red);
            result = 0;
        } else if (message == WM_ERASEBKGND) {
            result = 1;
        }
        DeleteObject(red);
        return result;
    });
    childClass.create(WS_CHILD | WS_VISIBLE, RECT{10, 10, 50, 30}, shown);
    testing_support::pumpMessages();
    TvnDialogWnd* adapter = adapterOf(shown);
    const POINT origin{kDialogFrame, kDialogFrame + kCaption};
    RECT window;
    GetWindowRect(shown, &window);
    auto blank = [&] {
        std::unique_ptr<TBitmap> picture(CreateBmp32(window.Right - window.Left, window.Bottom - window.Top));
        FillRect32(picture.get(), TRect{0, 0, picture->Width(), picture->Height()}, 0, 0);
        return picture;
    };
    auto px = [](TBitmap* b, int x, int y) { return static_cast<std::uint32_t*>(b->ScanLine(y))[x]; };

    // From the screen: the client as the dialog's window shows it, opaque; the frame's place
    // untouched.
    std::unique_ptr<TBitmap> screen = blank();
    PrintDlgClient(adapter, screen.get(), true);
    for (const POINT p : {POINT{origin.X + 2, origin.Y + 2}, POINT{origin.X + 70, origin.Y + 50}}) {
        const COLORREF shownThere = testing_support::windowPixel(shown, p);
        EXPECT_EQ(px(screen.get(), p.X, p.Y),
                  0xFF000000u | (GetRValue(shownThere) << 16) | (GetGValue(shownThere) << 8) | GetBValue(shownThere))
            << p.X << "," << p.Y;
    }
    EXPECT_EQ(px(screen.get(), origin.X - 1, origin.Y), 0u);
    EXPECT_EQ(px(screen.get(), 0, 0), 0u);

    // From the children: the child printed at its place, the whole picture opaque.
    std::unique_ptr<TBitmap> printed = blank();
    PrintDlgClient(adapter, printed.get(), false);
    EXPECT_EQ(px(printed.get(), origin.X + 15, origin.Y + 15), 0xFFFF0000u);
    EXPECT_EQ(px(printed.get(), 0, 0) >> 24, 0xFFu);
    POINT org{1, 1};
    GetWindowOrgEx(printed->Canvas()->Handle(), &org);
    EXPECT_EQ(org.X, 0);
    EXPECT_EQ(org.Y, 0);
}

}  // namespace
